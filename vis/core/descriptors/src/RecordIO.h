// Typed reads and writes of descriptor records on RWFile. Every read throws
// RWExternalErr when the file ends early or reports an error, so a record
// reader can give up at the first bad field; counts read from a file are
// checked against the bytes left before anything is allocated.
#pragma once

#include <deredi/ZoFilter.h>
#include <rw/cstring.h>
#include <rw/rwerr.h>
#include <rw/rwfile.h>

#include <cstdint>

namespace record_io {

[[noreturn]] void fail(const char* what);

inline void ensure(RWFile& file, bool ok, const char* what) {
  if (!ok || file.Error()) fail(what);
}

inline void putU8(RWFile& f, std::uint8_t v) { f.Write(static_cast<unsigned char>(v)); }
inline void putI16(RWFile& f, std::int16_t v) { f.Write(static_cast<short>(v)); }
inline void putU16(RWFile& f, std::uint16_t v) { f.Write(static_cast<unsigned short>(v)); }
inline void putI32(RWFile& f, std::int32_t v) { f.Write(static_cast<int>(v)); }
inline void putU32(RWFile& f, std::uint32_t v) { f.Write(static_cast<unsigned int>(v)); }
inline void putF32(RWFile& f, float v) { f.Write(v); }
inline void putF64(RWFile& f, double v) { f.Write(v); }
// A boolean as a 16-bit word holding 0 or 1.
inline void putBool16(RWFile& f, bool v) { putU16(f, v ? 1 : 0); }

std::uint8_t getU8(RWFile& f);
std::int16_t getI16(RWFile& f);
std::uint16_t getU16(RWFile& f);
std::int32_t getI32(RWFile& f);
std::uint32_t getU32(RWFile& f);
float getF32(RWFile& f);
double getF64(RWFile& f);
// A 16-bit boolean word: true when non-zero.
inline bool getBool16(RWFile& f) { return getU16(f) != 0; }
// A 32-bit field stored as 16 bits in older layouts: widened with its sign.
inline std::int32_t getI32OrI16(RWFile& f, bool wide) { return wide ? getI32(f) : getI16(f); }

void putString(RWFile& f, const RWCString& s);
void getString(RWFile& f, RWCString& s);

// Filter as mode (i16), flag (16-bit word 0 or 1), step (u16).
void putFilter(RWFile& f, const ZoFilter& filter);
// Reads the three fields, then resets the filter and sets them again; the
// flag is the first byte of its word.
void getFilter(RWFile& f, ZoFilter& filter);
inline constexpr unsigned kFilterBytes = 6;

long offset(RWFile& f);
void seekTo(RWFile& f, long position);

// Throws unless count records of at least minBytes each can still be in the
// file, and count does not exceed hardLimit.
void checkCount(RWFile& f, std::uint64_t count, std::uint64_t minBytes, std::uint64_t hardLimit);

}  // namespace record_io
