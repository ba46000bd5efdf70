#include "SensorRecord.h"

#include <cmath>
#include <cstring>

#include <rw/rwfile.h>
#include <rw/vstream.h>

#include "DataSet.h"

namespace rheo {

void SetSensorDefaults(SensorRecord& r) {
  uint8_t text[380];
  memcpy(text, r.text, sizeof text);
  memset(&r, 0, sizeof r);
  memcpy(r.text, text, sizeof text);  // the text block is kept
  r.stressFactor = 1.0f;
  r.strainFactor = 1.0f;
  r.inertia = 4e-7f;
  r.switchPosition = 1.0f;
  r.value24 = 30.0f;
  r.value40 = kMissing;
  r.value44 = kMissing;
  r.expansion = kMissing;
  r.value57 = 10.0f;
  r.value61 = kMissing;
  r.value65 = kMissing;
  r.value77 = 1.0f;
}

namespace {

// One item at a time through a file or a stream.
struct FileOut {
  RWFile& f;
  template <class T>
  bool operator()(T v) {
    return f.Write(v);
  }
  bool Bytes(const uint8_t* p, size_t n) { return f.Write(p, n); }
};
struct FileIn {
  RWFile& f;
  template <class T>
  bool operator()(T& v) {
    return f.Read(v);
  }
  bool Bytes(uint8_t* p, size_t n) { return f.Read(p, n); }
};
struct StreamOut {
  RWvostream& s;
  template <class T>
  bool operator()(T v) {
    return s.put(v).good();
  }
  bool Bytes(const uint8_t* p, size_t n) {
    return s.put(reinterpret_cast<const char*>(p), n).good();
  }
};
struct StreamIn {
  RWvistream& s;
  template <class T>
  bool operator()(T& v) {
    return s.get(v).good();
  }
  bool Bytes(uint8_t* p, size_t n) { return s.get(reinterpret_cast<char*>(p), n).good(); }
};

template <class Out>
bool Save(const SensorRecord& in, Out out) {
  SensorRecord r = in;
  bool ok = out(kSensorVersion) && out(r.flags);
  const float* first = &r.stressFactor;  // the twelve floats from offset 4 to 48
  for (int i = 0; i < 12 && ok; ++i) ok = out(first[i]);
  ok = ok && out(r.byte52) && out.Bytes(r.bytes53, 4);
  const float* last = &r.value57;  // the seven floats from 57 to 81
  for (int i = 0; i < 7 && ok; ++i) ok = out(last[i]);
  return ok && out.Bytes(r.text, sizeof r.text);
}

// Reads into `r`; the caller passes a scratch copy and keeps it only when
// the whole record was read.
template <class In>
bool RestoreInto(SensorRecord& r, In in) {
  uint16_t v = 0;
  if (!in(v) || !in(r.flags)) return false;
  bool ok = in(r.stressFactor) && in(r.strainFactor) && in(r.measuringGap) && in(r.inertia) &&
            in(r.switchPosition) && in(r.value24);
  if (ok && v > 1) ok = in(r.currentGap);
  if (ok && v > 2) ok = in(r.dimension32) && in(r.dimension36);
  r.expansion = 1.1e-6f;
  r.value69 = 0.0f;
  if (ok && v > 3) {
    ok = in(r.value40) && in(r.value44) && in(r.expansion);
    if (v < 6) r.expansion = kMissing;
    if (r.expansion == kMissing) r.expansion = 1.1e-6f;
    ok = ok && in(r.byte52) && in.Bytes(r.bytes53, 4) && in(r.value57) && in(r.value61) &&
         in(r.value65) && in(r.value69);
    if (v < 7) r.value69 = 0.0f;
    ok = ok && in(r.value73) && in(r.value77) && in(r.value81);
    if (v < 8) {
      r.value73 = 0.0f;
      r.value77 = 1.0f;
      r.value81 = 0.0f;
    }
    ok = ok && in.Bytes(r.text, sizeof r.text);
  }
  if (v < 5) r.flags &= kSensorGapDependent;
  return ok;
}

template <class In>
bool Restore(SensorRecord& r, In in) {
  SensorRecord scratch = r;  // fields an old version does not store keep their values
  if (!RestoreInto(scratch, in)) return false;
  r = scratch;
  return true;
}

// The five words of the radii record are stored as floats. Every word the
// writer stores reads back unchanged: words that a float holds exactly, and
// 0xFFFFFFFF, whose float is 2^32. Anything else does not fit a word.
constexpr float kTwoTo32 = 4294967296.0f;

bool WordToStored(uint32_t word, float* stored) {
  if (word == 0xFFFFFFFFu) {
    *stored = kTwoTo32;
    return true;
  }
  const float f = static_cast<float>(word);
  if (f >= kTwoTo32 || static_cast<uint32_t>(f) != word) return false;
  *stored = f;
  return true;
}

bool StoredToWord(float stored, uint32_t* word) {
  if (!(stored >= 0.0f) || stored > kTwoTo32 || std::floor(stored) != stored) return false;
  *word = stored == kTwoTo32 ? 0xFFFFFFFFu : static_cast<uint32_t>(stored);
  return true;
}

template <class Out>
bool SaveRadiiTo(const SensorRadii& r, Out out) {
  float values[7] = {r.radius1, r.radius2};
  for (int i = 0; i < 5; ++i)
    if (!WordToStored(r.words[i], &values[2 + i])) return false;  // nothing written
  bool ok = out(static_cast<uint16_t>(1));
  for (float v : values) ok = ok && out(v);
  return ok;
}

template <class In>
bool RestoreRadiiFrom(SensorRadii& r, In in) {
  uint16_t v = 0;
  float values[7] = {};
  if (!in(v)) return false;
  for (float& x : values)
    if (!in(x)) return false;
  SensorRadii scratch{values[0], values[1], {}};
  for (int i = 0; i < 5; ++i)
    if (!StoredToWord(values[2 + i], &scratch.words[i])) return false;
  r = scratch;
  return true;
}

}  // namespace

bool SaveSensor(const SensorRecord& r, RWFile& f) { return Save(r, FileOut{f}); }
bool RestoreSensor(SensorRecord& r, RWFile& f) { return Restore(r, FileIn{f}); }
bool SaveRadii(const SensorRadii& r, RWFile& f) { return SaveRadiiTo(r, FileOut{f}); }
bool RestoreRadii(SensorRadii& r, RWFile& f) { return RestoreRadiiFrom(r, FileIn{f}); }
bool SaveSensor(const SensorRecord& r, RWvostream& s) { return Save(r, StreamOut{s}); }
bool RestoreSensor(SensorRecord& r, RWvistream& s) { return Restore(r, StreamIn{s}); }
bool SaveRadii(const SensorRadii& r, RWvostream& s) { return SaveRadiiTo(r, StreamOut{s}); }
bool RestoreRadii(SensorRadii& r, RWvistream& s) { return RestoreRadiiFrom(r, StreamIn{s}); }

}  // namespace rheo
