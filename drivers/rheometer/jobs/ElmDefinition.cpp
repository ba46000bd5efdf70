/*
 * Builds and parses a job element held as one zero-terminated line of KEY:value items. Writers
 * format an item with Format and pass it to AppendItem, which checks the room, sets the separator
 * and stores it. Readers locate the key through FindValue or FindBehindKey, then convert numbers
 * directly in the stored text or in a copy that ValueText cuts at the separator. Both directions
 * depend on m_separator matching the text: SetText takes it over from a SEPARATOR item, and Finish
 * records it as one. Readers of fixed numeric fields leave an output untouched when its number is
 * missing, so callers can preset defaults.
 */
#include "ElmDefinition.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Layout pins of the host-visible record (see the header).
struct ElmDefinitionLayout {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  // The members are private, so these checks sit in a struct the class names as friend. The first
  // offset is one pointer because the virtual destructor puts the dispatch pointer in front of the
  // text.
  static_assert(offsetof(k_RWElmDefinition, m_text) == sizeof(void*));
  static_assert(offsetof(k_RWElmDefinition, m_separator) == sizeof(void*) + 4096);
  static_assert(offsetof(k_RWElmDefinition, m_separatorEnd) == sizeof(void*) + 4097);
  static_assert(offsetof(k_RWElmDefinition, m_unused) == sizeof(void*) + 4098);
#pragma GCC diagnostic pop
};

namespace {

// Formats one item in printf style into a buffer as large as the whole text; a formatting error
// gives an empty string.
std::string Format(const char* format, ...) {
  char buffer[k_RWElmDefinition::kTextSize];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  // vsnprintf returns the length the full result would need, not what it stored, so the length is
  // capped at the 4095 characters that are in the buffer.
  return std::string(
      buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

// Reads numbers separated by blanks from `p` on, as long as they parse.
int ScanNumbers(const char* p, double* values, int capacity) {
  // A null `p` gives 0 numbers. strtod skips leading blanks and leaves `end` at `p` when no number
  // follows, so the scan ends at a trailing blank, the separator or the end of the text: "1 2
  // |MODE:3" yields 1 and 2.
  int n = 0;
  while (p && n < capacity) {
    char* end = nullptr;
    double v = strtod(p, &end);
    if (end == p) break;
    values[n++] = v;
    p = end;
  }
  return n;
}

// Integers read as real numbers are truncated and keep their low bits, as an
// integer read of the same digits would.
int32_t ToInt32(double v) {
  // The step through int64_t and uint32_t keeps the low 32 bits of values above the signed range:
  // 4294967295 becomes -1, and -1.7 becomes -1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
}
// Same scheme with 16 bits: a field written with %u as 65535 comes back as -1, which has the same
// bit pattern.
int16_t ToInt16(double v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(v)));
}

// True when `p` starts an item: at the start of the text or behind the separator.
bool AtItemStart(const char* text, const char* p, char separator) {
  // The order of the tests matters: p[-1] may be read only when `p` is not the start of the text.
  return p == text || p[-1] == separator;
}

// "SEPARATOR:x" names the separator where it starts an item: at the start of
// the text or right behind the separator it names. Elsewhere (inside a text
// value) it is part of that value.
const char* FindSeparatorItem(const char* text) {
  // "SEPARATOR:" has ten characters, so p[10] is the character it names; a zero there means the
  // text ends without naming one. In "MODE:1;SEPARATOR:;" the character in front and the one named
  // are both ';', so the item counts.
  for (const char* p = strstr(text, "SEPARATOR:"); p; p = strstr(p + 1, "SEPARATOR:"))
    if (p[10] && (p == text || p[-1] == p[10])) return p;
  return nullptr;
}

// A separator that no value can absorb: numbers stop in front of it and it
// is neither the list blank nor the key's colon.
bool UsableSeparator(char c) {
  // The unsigned cast keeps characters above 0x7F from reaching isalnum as negative values. The
  // range test comes first and also rejects zero, which strchr would otherwise find as the end of
  // its list.
  const unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && !isalnum(u) && !strchr("+-.:", c);
}

// The first occurrence of `pattern` that starts an item, else the first one at all.
const char* FindKey(const char* text, const char* pattern, char separator) {
  // In "LIFTROTOPTIONS:1 |OPTIONS:4" the first hit for "OPTIONS:" lies behind a 'T' and is passed
  // over; the second lies behind the separator and wins. The first hit is returned only if no
  // occurrence starts an item.
  const char* first = strstr(text, pattern);
  for (const char* p = first; p; p = strstr(p + 1, pattern))
    if (AtItemStart(text, p, separator)) return p;
  return first;
}

}  // namespace

k_RWElmDefinition::k_RWElmDefinition()
    : m_text{}, m_separator(kDefaultSeparator), m_separatorEnd(0), m_unused{} {}

k_RWElmDefinition::k_RWElmDefinition(const k_RWElmDefinition& other)
    : m_text{}, m_separator(other.m_separator), m_separatorEnd(0), m_unused{} {
  memcpy(m_text, other.m_text, kTextSize);
  // The searches and Text() rely on a terminating zero, so it is forced into the last byte
  // whatever the source record holds there.
  m_text[kTextSize - 1] = 0;
}

k_RWElmDefinition& k_RWElmDefinition::operator=(const k_RWElmDefinition& other) {
  if (this != &other) {
    memcpy(m_text, other.m_text, kTextSize);
    m_text[kTextSize - 1] = 0;
    m_separator = other.m_separator;
    m_separatorEnd = 0;
  }
  return *this;
}

k_RWElmDefinition::~k_RWElmDefinition() = default;

// The limit of 4095 keeps the result within the range that AppendItem calculates with.
size_t k_RWElmDefinition::Length() const { return strnlen(m_text, kTextSize - 1); }

// Only the text is emptied; the separator stays in force for the items written next.
void k_RWElmDefinition::Clear() { m_text[0] = 0; }

const char* k_RWElmDefinition::SetText(const char* text) {
  // A null text counts as an empty one and clears the record.
  size_t n = text ? strnlen(text, kTextSize - 1) : 0;
  if (n) memcpy(m_text, text, n);
  m_text[n] = 0;
  const char* found = FindSeparatorItem(m_text);
  // A text that names no separator leaves the current one in place, so it is then split with
  // whatever was set before.
  if (found) m_separator = found[10];
  return found;
}

const char* k_RWElmDefinition::Finish() {
  // A second call adds nothing, because the item appended by the first one is then found behind
  // the separator it names.
  if (!FindSeparatorItem(m_text)) AppendItem(Format("SEPARATOR:%c", m_separator));
  return m_text;
}

// Changes the field only. Items already stored keep the old character between them, so set the
// separator before writing the first item.
char k_RWElmDefinition::SetSeparator(char separator) {
  char previous = m_separator;
  m_separator = separator;
  m_separatorEnd = 0;
  return previous;
}

// All checks come before the first byte is changed, so a refused item leaves the text as it was.
// With "MODE:1" stored (6 characters), appending "DELAY:5" (7) needs 8 with the separator and
// gives a length of 14.
bool k_RWElmDefinition::AppendItem(const std::string& item) {
  if (!UsableSeparator(m_separator)) return false;  // the reader could not split the text
  size_t length = Length();
  // No separator is added to an empty text or to one that already ends in it, which avoids an
  // empty item.
  bool separator = length > 0 && m_text[length - 1] != m_separator;
  size_t need = (separator ? 1 : 0) + item.size();
  // One byte stays reserved for the terminating zero: at length 4090, `need` may be 5 but not 6.
  if (length + need > kTextSize - 1) return false;
  if (separator) m_text[length++] = m_separator;
  memcpy(m_text + length, item.data(), item.size());
  m_text[length + item.size()] = 0;
  return true;
}

// ---- writers -----------------------------------------------------------------------------

bool k_RWElmDefinition::WriteText(const char* key, const char* text) {
  // A value holding the separator or a separator item would not read back.
  if (text && (strchr(text, m_separator) || strstr(text, "SEPARATOR:"))) return false;
  // A null text is stored as a key with an empty value, which ReadText finds and returns as an
  // empty text.
  return AppendItem(Format("%s:%s", key, text ? text : ""));
}

bool k_RWElmDefinition::WriteUnsigned(const char* key, uint32_t value) {
  return AppendItem(Format("%s:%u", key, value));
}

bool k_RWElmDefinition::WriteInt(const char* key, int32_t value) {
  return AppendItem(Format("%s:%i", key, value));
}

bool k_RWElmDefinition::WriteReal(const char* key, float value) {
  return AppendItem(Format("%s:%e", key, static_cast<double>(value)));
}

// The number of values is not part of this item. ReadSetTable takes it from SETSTEP, so that key
// has to be written as well.
bool k_RWElmDefinition::WriteSetTable(const float* values, int count) {
  std::string item = "SETTABLE:";
  for (int i = 0; i < count; ++i) item += Format("%e ", static_cast<double>(values[i]));
  return AppendItem(item);
}

bool k_RWElmDefinition::WriteStepCriteria(float a, int32_t b, float c, float d) {
  return AppendItem(Format("STEPCRITERIA:%f %i %f %f ", static_cast<double>(a), b,
                           static_cast<double>(c), static_cast<double>(d)));
}

bool k_RWElmDefinition::WriteTrigger(int32_t a, int32_t b, float c, float d) {
  return AppendItem(
      Format("TRIGGER:%i %i %f %f ", a, b, static_cast<double>(c), static_cast<double>(d)));
}

// Both items go through one AppendItem call with the separator already between them, so either
// both are stored or neither is.
bool k_RWElmDefinition::WriteDeltaTemp(float delta, int32_t use) {
  return AppendItem(
      Format("DELTATEMP:%e%cUSEDELTATEMP:%i", static_cast<double>(delta), m_separator, use));
}

bool k_RWElmDefinition::WriteSensorAM(float a, float m) {
  return AppendItem(Format("SENSORA:%e%cSENSORM:%e", static_cast<double>(a), m_separator,
                           static_cast<double>(m)));
}

bool k_RWElmDefinition::WriteSensorRadii(float r1, float r2) {
  return AppendItem(Format("SENSORR1:%e%cSENSORR2:%e", static_cast<double>(r1), m_separator,
                           static_cast<double>(r2)));
}

bool k_RWElmDefinition::WriteFourShorts(const char* key, const uint16_t values[4]) {
  return AppendItem(Format("%s:%u %u %u %u ", key, values[0], values[1], values[2], values[3]));
}

bool k_RWElmDefinition::WriteLiftRotOptions(int16_t a, float b, int16_t c, float d) {
  return AppendItem(
      Format("LIFTROTOPTIONS:%i %f %i %f ", a, static_cast<double>(b), c, static_cast<double>(d)));
}

bool k_RWElmDefinition::WriteRealAndShort(const char* key, float value, int16_t flag) {
  return AppendItem(Format("%s:%e %i", key, static_cast<double>(value), flag));
}

bool k_RWElmDefinition::WriteRangeX(float low, float high) {
  return AppendItem(Format("RANGEX:%e %e ", static_cast<double>(low), static_cast<double>(high)));
}

// The value -1 is written as "-1" or, unsigned, as "65535"; ReadMethodList turns both back into -1
// by its 16-bit cast.
bool k_RWElmDefinition::WriteMethodList(const int16_t* values, int count, bool signedValues) {
  std::string item = "METHOD:";
  for (int i = 0; i < count; ++i)
    item +=
        signedValues ? Format("%i ", values[i]) : Format("%u ", static_cast<uint16_t>(values[i]));
  return AppendItem(item);
}

bool k_RWElmDefinition::WriteOptions(uint16_t options) {
  return AppendItem(Format("OPTIONS:%u", options));
}

// Flags {true, false, true} give "SEGMENTS:1 3 "; with no flag set the key is still written, with
// an empty list.
bool k_RWElmDefinition::WriteSegments(const bool* flags, int count) {
  std::string item = "SEGMENTS:";
  for (int i = 0; i < count; ++i)
    if (flags[i]) item += Format("%i ", i + 1);
  return AppendItem(item);
}

bool k_RWElmDefinition::WriteCondition(int32_t a, int32_t b, float value) {
  return AppendItem(Format("CONDITION:%i %i %e ", a, b, static_cast<double>(value)));
}

bool k_RWElmDefinition::WriteAxisDef(const char* axis, uint16_t a, uint16_t b, float low,
                                     float high) {
  return AppendItem(Format("AXISDEF%s:%u %u %e %e ", axis, a, b, static_cast<double>(low),
                           static_cast<double>(high)));
}

bool k_RWElmDefinition::WriteItem(const char* key, const char* text) {
  // Without a key the text goes straight to AppendItem, past the separator check in WriteText, so
  // it may hold several ready-made items.
  if (!key || !*key) return AppendItem(text ? text : "");
  return WriteText(key, text);
}

bool k_RWElmDefinition::WriteFourValues(const char* key, uint16_t a, uint16_t b, uint16_t c,
                                        uint32_t d) {
  // %lu expects an unsigned long, whose size depends on the platform, hence the cast.
  return AppendItem(Format("%s:%u %u %u %lu ", key, a, b, c, static_cast<unsigned long>(d)));
}

bool k_RWElmDefinition::WriteRealList(const char* key, const float* values, int count) {
  std::string item = Format("%s:", key);
  for (int i = 0; i < count; ++i) item += Format("%e ", static_cast<double>(values[i]));
  return AppendItem(item);
}

// ---- finding -----------------------------------------------------------------------------

const char* k_RWElmDefinition::FindValue(const char* key) const {
  // The colon belongs to the pattern, so "ROTSTART" does not match "ROTSTART_RHEO:". The result
  // points into m_text and is not cut at the separator; ValueText does that for callers that need
  // it.
  if (!key || !*key) return nullptr;
  std::string pattern = key;
  if (pattern.back() != ':') pattern += ':';
  const char* found = FindKey(m_text, pattern.c_str(), m_separator);
  return found ? found + pattern.size() : nullptr;
}

const char* k_RWElmDefinition::FindBehindKey(const char* key) const {
  if (!key || !*key) return nullptr;
  const char* found = FindKey(m_text, key, m_separator);
  if (!found) return nullptr;
  const char* p = found + strlen(key);
  // Skips the one character behind the key, normally the colon, but does not step past the
  // terminating zero when the text ends with the key.
  return *p ? p + 1 : p;
}

bool k_RWElmDefinition::ValueText(const char* key, std::string* value) const {
  const char* p = FindValue(key);
  if (!p) return false;
  const char* end = strchr(p, m_separator);
  // The last item has no separator behind it, so its value runs to the end of the text.
  value->assign(p, end ? static_cast<size_t>(end - p) : strlen(p));
  return true;
}

int k_RWElmDefinition::ReadNumbers(const std::string& list, double* values, int capacity) {
  return ScanNumbers(list.c_str(), values, capacity);
}

// ---- readers -----------------------------------------------------------------------------

bool k_RWElmDefinition::ReadText(const char* key, char* buffer, size_t capacity) const {
  std::string value;
  if (!ValueText(key, &value)) return false;
  // With a null buffer or zero capacity the call only tells whether the key exists. Otherwise the
  // result is terminated: "PLATE" with capacity 4 becomes "PLA".
  if (buffer && capacity) {
    size_t n = value.size() < capacity - 1 ? value.size() : capacity - 1;
    memcpy(buffer, value.data(), n);
    buffer[n] = 0;
  }
  return true;
}

bool k_RWElmDefinition::ReadText(const char* key, std::string* value) const {
  return ValueText(key, value);
}

// strtol stops at a decimal point, so an item written by WriteReal, such as "2.500000e+01", would
// read as 2 here; use ReadReal for those.
bool k_RWElmDefinition::ReadInt(const char* key, int32_t* value) const {
  const char* p = FindValue(key);
  if (!p) return false;
  char* end = nullptr;
  long v = strtol(p, &end, 10);
  if (end == p) return false;  // no number behind the key: the value stays
  *value = static_cast<int32_t>(v);
  return true;
}

// Reads into a local first so that `value` stays unchanged on failure; of a larger number the low
// 16 bits are kept.
bool k_RWElmDefinition::ReadShort(const char* key, int16_t* value) const {
  int32_t v = 0;
  if (!ReadInt(key, &v)) return false;
  *value = static_cast<int16_t>(v);
  return true;
}

bool k_RWElmDefinition::ReadUnsigned(const char* key, uint32_t* value) const {
  const char* p = FindValue(key);
  if (!p) return false;
  char* end = nullptr;
  unsigned long v = strtoul(p, &end, 10);
  if (end == p) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

bool k_RWElmDefinition::ReadReal(const char* key, float* value) const {
  const char* p = FindValue(key);
  if (!p) return false;
  char* end = nullptr;
  double v = strtod(p, &end);
  if (end == p) return false;
  *value = static_cast<float>(v);
  return true;
}

// Needs both SETSTEP and SETTABLE; if either is missing it returns false and leaves `values` and
// `count` alone.
bool k_RWElmDefinition::ReadSetTable(float* values, int capacity, int* count) const {
  uint32_t steps = 0;
  if (!ReadUnsigned("SETSTEP", &steps)) return false;
  const char* p = FindBehindKey("SETTABLE");
  if (!p) return false;
  // The comparison is unsigned so that a huge SETSTEP cannot turn negative: 4294967295 with a
  // capacity of 50 gives 50.
  int wanted = static_cast<int>(
      steps < static_cast<uint32_t>(capacity) ? steps : static_cast<uint32_t>(capacity));
  int n = 0;
  while (n < wanted) {
    char* end = nullptr;
    double v = strtod(p, &end);
    // The table may hold fewer values than SETSTEP announces; the result is still true, so callers
    // must go by `count`.
    if (end == p) break;
    values[n++] = static_cast<float>(v);
    p = end;
  }
  if (count) *count = n;
  return true;
}

bool k_RWElmDefinition::ReadStepCriteria(float* a, int16_t* b, float* c, float* d) const {
  std::string list;
  if (!ValueText("STEPCRITERIA", &list)) return false;
  double v[4];
  // The numbers are positional. `n` tells how many leading ones were present, and each output is
  // set only if its own number was read.
  int n = ReadNumbers(list, v, 4);
  if (n > 0) *a = static_cast<float>(v[0]);
  if (n > 1) *b = ToInt16(v[1]);
  if (n > 2) *c = static_cast<float>(v[2]);
  if (n > 3) *d = static_cast<float>(v[3]);
  return true;
}

bool k_RWElmDefinition::ReadTrigger(int32_t* a, int32_t* b, float* c, float* d) const {
  std::string list;
  if (!ValueText("TRIGGER", &list)) return false;
  double v[4];
  int n = ReadNumbers(list, v, 4);
  // A double represents every 32-bit integer exactly, so reading integers as reals loses no
  // digits.
  if (n > 0) *a = ToInt32(v[0]);
  if (n > 1) *b = ToInt32(v[1]);
  if (n > 2) *c = static_cast<float>(v[2]);
  if (n > 3) *d = static_cast<float>(v[3]);
  return true;
}

bool k_RWElmDefinition::ReadDeltaTemp(float* delta, int32_t* use) const {
  if (!ReadReal("DELTATEMP", delta)) return false;
  // The result is ignored on purpose of the contract: a missing second key leaves `use` unchanged
  // and the call still succeeds.
  ReadInt("USEDELTATEMP", use);
  return true;
}

bool k_RWElmDefinition::ReadSensorAM(float* a, float* m) const {
  if (!ReadReal("SENSORA", a)) return false;
  ReadReal("SENSORM", m);
  return true;
}

bool k_RWElmDefinition::ReadSensorRadii(float* r1, float* r2) const {
  if (!ReadReal("SENSORR1", r1)) return false;
  ReadReal("SENSORR2", r2);
  return true;
}

bool k_RWElmDefinition::ReadFourShorts(const char* key, int16_t values[4]) const {
  std::string list;
  if (!ValueText(key, &list)) return false;
  double v[4];
  int n = ReadNumbers(list, v, 4);
  for (int i = 0; i < n; ++i) values[i] = ToInt16(v[i]);
  return true;
}

bool k_RWElmDefinition::ReadLiftRotOptions(int16_t* a, float* b, int16_t* c, float* d) const {
  std::string list;
  if (!ValueText("LIFTROTOPTIONS", &list)) return false;
  double v[4];
  int n = ReadNumbers(list, v, 4);
  if (n > 0) *a = ToInt16(v[0]);
  if (n > 1) *b = static_cast<float>(v[1]);
  if (n > 2) *c = ToInt16(v[2]);
  if (n > 3) *d = static_cast<float>(v[3]);
  return true;
}

bool k_RWElmDefinition::ReadRealAndShort(const char* key, float* value, int16_t* flag) const {
  std::string list;
  if (!ValueText(key, &list)) return false;
  double v[2];
  int n = ReadNumbers(list, v, 2);
  if (n > 0) *value = static_cast<float>(v[0]);
  if (n > 1) *flag = ToInt16(v[1]);
  return true;
}

bool k_RWElmDefinition::ReadRangeX(float* low, float* high) const {
  const char* p = FindBehindKey("RANGEX");
  if (!p) return false;
  double v[2];
  // Scans the stored text directly without a cut copy; the separator behind the item is no number
  // and ends the scan.
  int n = ScanNumbers(p, v, 2);
  if (n > 0) *low = static_cast<float>(v[0]);
  if (n > 1) *high = static_cast<float>(v[1]);
  return true;
}

bool k_RWElmDefinition::ReadMethodList(int16_t* values, int count, bool clearFirst) const {
  std::string list;
  if (!ValueText("METHOD", &list)) return false;
  // Clearing happens only once the key is found, so a text without METHOD leaves the caller's
  // values intact even with `clearFirst`.
  if (clearFirst)
    for (int i = 0; i < count; ++i) values[i] = 0;
  const char* p = list.c_str();
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    if (end == p) break;
    values[i] = static_cast<int16_t>(v);
    p = end;
  }
  return true;
}

bool k_RWElmDefinition::ReadOptions(int16_t* options) const {
  return ReadShort("OPTIONS", options);
}

bool k_RWElmDefinition::ReadSegments(bool* flags, int count) const {
  std::string list;
  if (!ValueText("SEGMENTS", &list)) return false;
  for (int i = 0; i < count; ++i) flags[i] = false;
  const char* p = list.c_str();
  for (;;) {
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    if (end == p) break;
    // Numbers outside the array are skipped, not treated as an error: "1 3 9" with `count` 4 sets
    // flags[0] and flags[2].
    if (v >= 1 && v <= count) flags[v - 1] = true;
    p = end;
  }
  return true;
}

bool k_RWElmDefinition::ReadCondition(int32_t* a, int32_t* b, float* value) const {
  const char* p = FindBehindKey("CONDITION");
  if (!p) return false;
  double v[3];
  int n = ScanNumbers(p, v, 3);
  if (n > 0) *a = ToInt32(v[0]);
  if (n > 1) *b = ToInt32(v[1]);
  if (n > 2) *value = static_cast<float>(v[2]);
  return true;
}

bool k_RWElmDefinition::ReadAxisDef(const char* axis, int16_t* a, int16_t* b, float* low,
                                    float* high) const {
  // The axis name is part of the key, so "X" looks for "AXISDEFX"; a null axis looks for the bare
  // "AXISDEF".
  std::string key = std::string("AXISDEF") + (axis ? axis : "");
  const char* p = FindBehindKey(key.c_str());
  if (!p) return false;
  double v[4];
  int n = ScanNumbers(p, v, 4);
  if (n > 0) *a = ToInt16(v[0]);
  if (n > 1) *b = ToInt16(v[1]);
  if (n > 2) *low = static_cast<float>(v[2]);
  if (n > 3) *high = static_cast<float>(v[3]);
  return true;
}

bool k_RWElmDefinition::ReadFourValues(const char* key, int16_t* a, int16_t* b, int16_t* c,
                                       int32_t* d) const {
  std::string list;
  if (!ValueText(key, &list)) return false;
  double v[4];
  int n = ReadNumbers(list, v, 4);
  if (n > 0) *a = ToInt16(v[0]);
  if (n > 1) *b = ToInt16(v[1]);
  if (n > 2) *c = ToInt16(v[2]);
  // A value written through %lu as 4294967295 arrives here as -1, with its 32 bits preserved.
  if (n > 3) *d = ToInt32(v[3]);
  return true;
}

// Unlike ReadSetTable this needs no separate count item: the list ends at the separator, at the
// first text that is no number, or at `capacity`. An empty list returns true with a count of 0.
bool k_RWElmDefinition::ReadRealList(const char* key, float* values, int capacity,
                                     int* count) const {
  std::string list;
  if (!ValueText(key, &list)) return false;
  const char* p = list.c_str();
  int n = 0;
  while (n < capacity) {
    char* end = nullptr;
    double v = strtod(p, &end);
    if (end == p) break;
    values[n++] = static_cast<float>(v);
    p = end;
  }
  if (count) *count = n;
  return true;
}
