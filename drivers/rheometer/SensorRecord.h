// The sensor record (value id 1): the measuring geometry mounted on the
// rheometer, 465 bytes, packed little-endian, and its radii record (id 2).
#pragma once

#include <cstdint>

class RWFile;
class RWvostream;
class RWvistream;

namespace rheo {

constexpr uint32_t kSensorGapDependent = 0x100000;

#pragma pack(push, 1)
struct SensorRecord {
  uint32_t flags;        // 0: the top byte is the sensor class
  float stressFactor;    // 4
  float strainFactor;    // 8
  float measuringGap;    // 12, mm
  float inertia;         // 16, kg m^2
  float switchPosition;  // 20, mm
  float value24;         // 24
  float currentGap;      // 28, mm
  float dimension32;     // 32: length of a bar
  float dimension36;     // 36: width of a bar
  float value40;         // 40
  float value44;         // 44: thickness of a bar
  float expansion;       // 48, m/K
  uint8_t byte52;        // 52
  uint8_t bytes53[4];    // 53
  float value57;         // 57
  float value61;         // 61
  float value65;         // 65
  float value69;         // 69
  float value73;         // 73
  float value77;         // 77
  float value81;         // 81
  uint8_t text[380];     // 85

  uint8_t SensorClass() const { return static_cast<uint8_t>(flags >> 24); }
  uint8_t FlagsByte() const { return static_cast<uint8_t>(flags); }
};

struct SensorRadii {
  float radius1;
  float radius2;
  uint32_t words[5];
};
#pragma pack(pop)
static_assert(sizeof(SensorRecord) == 465);
static_assert(sizeof(SensorRadii) == 28);

// Construction defaults.
void SetSensorDefaults(SensorRecord& r);

// Persistent forms: version 8, 467 bytes stored; radii version 1, 30 bytes.
// A record that cannot be read whole leaves the caller's record unchanged.
// The radii record's words are stored as floats: the reader refuses a float
// that is no 32-bit word (negative, fractional, NaN, beyond 2^32; 2^32 is
// 0xFFFFFFFF), the writer a word that would not read back unchanged.
constexpr uint16_t kSensorVersion = 8;
bool SaveSensor(const SensorRecord& r, RWFile& file);
bool RestoreSensor(SensorRecord& r, RWFile& file);
bool SaveRadii(const SensorRadii& r, RWFile& file);
bool RestoreRadii(SensorRadii& r, RWFile& file);
// The same items through virtual streams.
bool SaveSensor(const SensorRecord& r, RWvostream& stream);
bool RestoreSensor(SensorRecord& r, RWvistream& stream);
bool SaveRadii(const SensorRadii& r, RWvostream& stream);
bool RestoreRadii(SensorRadii& r, RWvistream& stream);

}  // namespace rheo
