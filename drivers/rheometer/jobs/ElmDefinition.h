// k_RWElmDefinition: one job element as a line of KEY:value items with a
// one-character separator between them. The host builds element texts with
// it, DevGetJobData fills it with the job header, and the driver reads the
// sensor keys of a job's first element through it.
//
// Host-visible record. The original 32-bit layout was: dispatch pointer at 0
// (4 bytes), text at 4 (4096 bytes), separator at 4100, a zero byte at 4101,
// 8 unused bytes at 4102. Under the 64-bit rule the dispatch pointer is
// pointer-sized, so every field behind it moves by sizeof(void*) - 4: text at
// 8, separator at 4104, zero byte at 4105, unused bytes at 4106; 4114 bytes in
// all. The record is packed; the static_asserts below pin it.
//
// Keys are found as text: "KEY:" (or the key alone for SETTABLE, RANGEX,
// CONDITION and AXISDEF). An occurrence that starts an item wins over one
// inside another key, so "OPTIONS" is not read from "LIFTROTOPTIONS".
//
// "SEPARATOR:x" names the separator only where it starts an item (at the
// start of the text or behind x itself). Writers refuse what the reader could
// not read back unchanged: any item while the separator is a letter, digit,
// blank, sign, point or colon, and a text value that holds the separator or
// "SEPARATOR:".
//
// Capacity: the text holds at most 4095 characters and a terminating zero.
// A writer whose item would not fit appends nothing and returns false, so a
// full text is never cut inside an item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)
class k_RWElmDefinition {
 public:
  static constexpr size_t kTextSize = 4096;
  static constexpr char kDefaultSeparator = '|';

  k_RWElmDefinition();
  k_RWElmDefinition(const k_RWElmDefinition& other);
  k_RWElmDefinition& operator=(const k_RWElmDefinition& other);
  virtual ~k_RWElmDefinition();

  // Copies `text` (at most 4095 characters); when it names a separator
  // ("SEPARATOR:x") x becomes the separator. Returns where "SEPARATOR:" was
  // found in the stored text, or nullptr.
  const char* SetText(const char* text);
  // Appends "SEPARATOR:x" unless the text names its separator; returns the text.
  const char* Finish();
  // Returns the previous separator.
  char SetSeparator(char separator);
  char Separator() const { return m_separator; }
  const char* Text() const { return m_text; }
  size_t Length() const;
  void Clear();

  // ---- writers: each appends the separator (when needed) and one item ----
  // Keys written as text ("%s"): ELEMENT, MEASUREDEVICENAME, KANDORDEVICENAME,
  // SENSORNAME, LIFT*MSG, GRAPHICTEMPLATE, TABLETEMPLATE.
  bool WriteText(const char* key, const char* text);
  // Keys written as "%u": MODE, SETSTEP, DATACOUNT, LIFTAUTOGAP, LIFTDILVEX,
  // LIFTSTARTBADGAP, RESETTOTALTIME, METHOD (single value).
  bool WriteUnsigned(const char* key, uint32_t value);
  // Keys written as "%i": SETDIST, ACQDIST, DELAY, REPEAT, FREQCOUNT,
  // FREQDIST, OSCOPT, AMPDIST, USEKANDORDEVICE, SENSORCLASS.
  bool WriteInt(const char* key, int32_t value);
  // Keys written as "%e": ROTSTART, ROTEND, ROTSTART_RHEO, ROTEND_RHEO,
  // DURATION, FREQSTART, FREQEND, AMP*, DELTADEFOR, DEFORMSTARTSTRESS,
  // SUPERPOSED, TEMP*, SENSORGAP, SENSORWIDTH, SENSORTHICKNESS,
  // LIFTMAXDURATION, LIFTSTANDBYVALUE, LIFTSPEED.
  bool WriteReal(const char* key, float value);
  // "SETTABLE:" followed by "%e " per value.
  bool WriteSetTable(const float* values, int count);
  // "STEPCRITERIA:%f %i %f %f ".
  bool WriteStepCriteria(float a, int32_t b, float c, float d);
  // "TRIGGER:%i %i %f %f ".
  bool WriteTrigger(int32_t a, int32_t b, float c, float d);
  // "DELTATEMP:%e" and "USEDELTATEMP:%i", always together.
  bool WriteDeltaTemp(float delta, int32_t use);
  // "SENSORA:%e" and "SENSORM:%e".
  bool WriteSensorAM(float a, float m);
  // "SENSORR1:%e" and "SENSORR2:%e".
  bool WriteSensorRadii(float r1, float r2);
  // "%u %u %u %u " (LIFTACTIONS, LIFTUSEMESSAGE).
  bool WriteFourShorts(const char* key, const uint16_t values[4]);
  // "LIFTROTOPTIONS:%i %f %i %f ".
  bool WriteLiftRotOptions(int16_t a, float b, int16_t c, float d);
  // "%e %i" (LIFTTENSION, LIFTNFORCEWAIT).
  bool WriteRealAndShort(const char* key, float value, int16_t flag);
  // "RANGEX:%e %e ".
  bool WriteRangeX(float low, float high);
  // "METHOD:" followed by "%u " (or "%i " when `signedValues`) per value.
  bool WriteMethodList(const int16_t* values, int count, bool signedValues);
  // "OPTIONS:%u" with a 16-bit value.
  bool WriteOptions(uint16_t options);
  // "SEGMENTS:" followed by "%i " with the 1-based number of each set flag.
  bool WriteSegments(const bool* flags, int count);
  // "CONDITION:%i %i %e ".
  bool WriteCondition(int32_t a, int32_t b, float value);
  // "AXISDEF<axis>:%u %u %e %e ".
  bool WriteAxisDef(const char* axis, uint16_t a, uint16_t b, float low, float high);
  // Generic: "%s:%s", or the text alone (unchanged) without a key.
  bool WriteItem(const char* key, const char* text);
  // Generic: "%s:%u %u %u %lu ".
  bool WriteFourValues(const char* key, uint16_t a, uint16_t b, uint16_t c, uint32_t d);
  // Generic: the key followed by "%e " per value.
  bool WriteRealList(const char* key, const float* values, int count);

  // ---- readers: true when the key was found ----
  // Text up to the next separator (cut to `capacity` - 1 characters).
  bool ReadText(const char* key, char* buffer, size_t capacity) const;
  bool ReadText(const char* key, std::string* value) const;
  bool ReadInt(const char* key, int32_t* value) const;
  bool ReadShort(const char* key, int16_t* value) const;
  bool ReadUnsigned(const char* key, uint32_t* value) const;
  bool ReadReal(const char* key, float* value) const;
  // SETSTEP values of SETTABLE; `count` receives how many were read.
  bool ReadSetTable(float* values, int capacity, int* count) const;
  bool ReadStepCriteria(float* a, int16_t* b, float* c, float* d) const;
  bool ReadTrigger(int32_t* a, int32_t* b, float* c, float* d) const;
  // The second value is read only when the first key is present.
  bool ReadDeltaTemp(float* delta, int32_t* use) const;
  bool ReadSensorAM(float* a, float* m) const;
  bool ReadSensorRadii(float* r1, float* r2) const;
  bool ReadFourShorts(const char* key, int16_t values[4]) const;
  // The integers are read as real numbers and truncated.
  bool ReadLiftRotOptions(int16_t* a, float* b, int16_t* c, float* d) const;
  bool ReadRealAndShort(const char* key, float* value, int16_t* flag) const;
  bool ReadRangeX(float* low, float* high) const;
  // Up to `count` values; `clearFirst` sets all `count` to 0 before reading.
  bool ReadMethodList(int16_t* values, int count, bool clearFirst) const;
  bool ReadOptions(int16_t* options) const;
  // Clears all `count` flags, then sets flag v - 1 for every listed 1 <= v <= count.
  bool ReadSegments(bool* flags, int count) const;
  bool ReadCondition(int32_t* a, int32_t* b, float* value) const;
  bool ReadAxisDef(const char* axis, int16_t* a, int16_t* b, float* low, float* high) const;
  // Generic four values (i16, i16, i16, i32); stops at the first missing one.
  bool ReadFourValues(const char* key, int16_t* a, int16_t* b, int16_t* c, int32_t* d) const;
  // Up to `capacity` reals; `count` receives how many were read.
  bool ReadRealList(const char* key, float* values, int capacity, int* count) const;

 private:
  friend struct ElmDefinitionLayout;
  // Start of the value of `key` (colon appended unless present), or nullptr.
  const char* FindValue(const char* key) const;
  // Start of the text right behind `key` and one more character, or nullptr.
  const char* FindBehindKey(const char* key) const;
  // The value of `key` as a text, up to the next separator.
  bool ValueText(const char* key, std::string* value) const;
  // Splits a list value at blanks into reals; returns how many were read.
  static int ReadNumbers(const std::string& list, double* values, int capacity);
  // Appends one complete item, or nothing when it would not fit.
  bool AppendItem(const std::string& item);

  char m_text[kTextSize];
  char m_separator;
  char m_separatorEnd;  // keeps the separator a one-character text
  uint8_t m_unused[8];
};
#pragma pack(pop)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(k_RWElmDefinition) == sizeof(void*) + 4096 + 1 + 1 + 8,
              "dispatch pointer, text, separator, zero byte, 8 unused bytes");
#pragma GCC diagnostic pop
