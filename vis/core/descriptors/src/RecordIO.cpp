/*
 * Backs the typed reads with one template that reads into a zeroed value and lets ensure() throw
 * when the read fails, so record readers can chain getters without checking results. The put
 * functions test nothing, so a writer has to look at the file's error state once it is done.
 */
#include "RecordIO.h"

namespace record_io {

void fail(const char* what) { throw RWExternalErr(std::string("descriptor record: ") + what); }

namespace {
// Wire selects the RWFile::Read overload and with it the bytes consumed; Out is just the type
// handed back.
template <class Wire, class Out>
Out readAs(RWFile& f, const char* what) {
  Wire v{};
  ensure(f, f.Read(v), what);
  return static_cast<Out>(v);
}
}  // namespace

std::uint8_t getU8(RWFile& f) { return readAs<unsigned char, std::uint8_t>(f, "byte"); }
std::int16_t getI16(RWFile& f) { return readAs<short, std::int16_t>(f, "16-bit word"); }
std::uint16_t getU16(RWFile& f) { return readAs<unsigned short, std::uint16_t>(f, "16-bit word"); }
std::int32_t getI32(RWFile& f) { return readAs<int, std::int32_t>(f, "32-bit word"); }
std::uint32_t getU32(RWFile& f) { return readAs<unsigned int, std::uint32_t>(f, "32-bit word"); }
float getF32(RWFile& f) { return readAs<float, float>(f, "float"); }
double getF64(RWFile& f) { return readAs<double, double>(f, "double"); }

void putString(RWFile& f, const RWCString& s) { s.saveOn(f); }

void getString(RWFile& f, RWCString& s) {
  s.restoreFrom(f);
  // The restore call gives no result to test, so only the file's error state is checked.
  ensure(f, true, "string");
}

void putFilter(RWFile& f, const ZoFilter& filter) {
  putI16(f, static_cast<std::int16_t>(filter.GetMode()));
  putBool16(f, filter.GetFlag() != 0);
  putU16(f, filter.GetStep());
}

void getFilter(RWFile& f, ZoFilter& filter) {
  const std::int16_t mode = getI16(f);
  const std::uint16_t flagWord = getU16(f);
  const std::uint16_t step = getU16(f);
  filter.Reset();
  // SetMode takes the step before the flag, the reverse of their order in the file.
  filter.SetMode(mode, step, static_cast<char>(flagWord & 0xFF));
}

long offset(RWFile& f) {
  const long pos = f.CurOffset();
  if (pos < 0) fail("position");
  return pos;
}

void seekTo(RWFile& f, long position) { ensure(f, f.SeekTo(position), "seek"); }

void checkCount(RWFile& f, std::uint64_t count, std::uint64_t minBytes, std::uint64_t hardLimit) {
  if (count > hardLimit) fail("count beyond limit");
  // Dividing avoids the overflow that count * minBytes could hit. With 100 bytes left and 36 per
  // record, 100 / 36 = 2, so a count of 3 throws.
  if (minBytes != 0 && count > f.RemainingBytes() / minBytes) fail("count beyond end of file");
}

}  // namespace record_io
