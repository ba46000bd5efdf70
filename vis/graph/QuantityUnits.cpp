/*
 * Names a quantity's unit and converts values to the current unit, asking the units library first.
 * Where the library answers "(?)" or fails, the quantities 60 to 63 follow rules of their own. The
 * ConvertToCurrent overloads share DerivedToCurrent for this, which needs a usable pair for 61 and
 * 62. Other quantities keep the library's answer.
 */
#include "QuantityUnits.h"

#include <units/Units.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kTextSize = 80;

bool Usable(const t_QuantityPair* pair) { return pair && pair->first && pair->second; }

// Copies so that a second units call cannot overwrite the first text.
void Append(char* buffer, const char* text) {
  size_t used = std::strlen(buffer);
  // A text that does not fit is cut so that the buffer holds 79 characters and stays terminated;
  // null adds nothing.
  if (text && used + 1 < kTextSize) std::snprintf(buffer + used, kTextSize - used, "%s", text);
}

bool DerivedToCurrent(uint16_t quantity, double value, double& result, const t_QuantityPair* pair) {
  double a = 0, b = 0;
  switch (quantity) {
    case 60:
      return UnitGetCurrent(7, value, &result);
    case 61:
      // The conversions are chained: if first doubles and second triples, 5 becomes 10 and then
      // 30.
      if (!Usable(pair) || !UnitGetCurrent(pair->first, value, &a) ||
          !UnitGetCurrent(pair->second, a, &b))
        return false;
      result = b;
      return true;
    case 62:
      // Divides by what 1.0 of first converts to: if second multiplies by 10 and first by 2, 3
      // becomes 30 / 2 = 15.
      if (!Usable(pair) || !UnitGetCurrent(pair->second, value, &a) ||
          !UnitGetCurrent(pair->first, 1.0, &b) || b == 0)
        return false;
      result = a / b;
      return true;
    case 63:
      result = value;
      return true;
    default:
      return false;
  }
}

}  // namespace

const char* GetQuantityUnitText(uint16_t quantity, const t_QuantityPair* pair) {
  // One buffer per thread: two views asking at once do not mix their texts.
  thread_local char buffer[kTextSize];
  buffer[0] = '\0';
  Append(buffer, UnitGetUnitText(quantity));
  if (std::strcmp(buffer, "(?)") != 0) return buffer;
  char first[kTextSize] = "";
  switch (quantity) {
    case 60:
      buffer[0] = '\0';
      Append(buffer, UnitGetUnitText(7));
      break;
    case 61:
      buffer[0] = '\0';
      if (Usable(pair)) {
        Append(first, UnitGetUnitText(pair->first));
        Append(buffer, UnitGetUnitText(pair->second));
        // A leading 1 is dropped so that the texts join: "mm" and "1/s" give "mm/s".
        Append(buffer, first[0] == '1' ? first + 1 : first);
      } else {
        Append(buffer, UnitGetUnitText(2));
        Append(buffer, UnitGetUnitText(3));
      }
      break;
    case 62:
      buffer[0] = '\0';
      Append(buffer, UnitGetUnitText(25));
      Append(buffer, UnitGetUnitText(7));
      break;
    case 63:
      std::snprintf(buffer, kTextSize, "-");
      break;
    default:
      break;
  }
  return buffer;
}

bool ConvertToCurrent(uint16_t quantity, double value, double* result, const t_QuantityPair* pair) {
  if (!result) return false;
  if (UnitGetCurrent(quantity, value, result)) return true;
  double converted = 0;
  if (!DerivedToCurrent(quantity, value, converted, pair)) return false;
  *result = converted;
  return true;
}

bool ConvertToCurrent(uint16_t quantity, float value, float* result, const t_QuantityPair* pair) {
  if (!result) return false;
  if (UnitGetCurrent(quantity, value, result)) return true;
  double converted = 0;
  if (!DerivedToCurrent(quantity, double(value), converted, pair)) return false;
  *result = float(converted);
  return true;
}

bool ConvertToCurrent(uint16_t quantity, const double* values, double* results, int count,
                      const t_QuantityPair* pair) {
  // An empty array succeeds before the pointers are looked at; a negative count fails.
  if (count <= 0) return count == 0;
  if (!values || !results) return false;
  if (UnitGetCurrent(quantity, values, results, count)) return true;
  // Every element, for each derived quantity alike.
  for (int i = 0; i < count; ++i) {
    double converted = 0;
    // A failure ends the loop with the earlier elements already written.
    if (!DerivedToCurrent(quantity, values[i], converted, pair)) return false;
    results[i] = converted;
  }
  return true;
}
