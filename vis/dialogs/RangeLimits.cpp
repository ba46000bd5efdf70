/*
 * Converts limits both ways between stored floats and edit texts, with plus or minus the largest
 * float standing for no limit. Typed numbers go to the units library first and to DerivedToBase
 * when it refuses; the way back goes through ConvertToCurrent.
 */
#include "RangeLimits.h"

#include "graph/QuantityUnits.h"

#include <units/Units.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr float kNoLimit = 3.4028235e38f;

bool Usable(const t_QuantityPair* pair) { return pair && pair->first && pair->second; }

// Current -> base for the derived quantities (after the units library failed).
bool DerivedToBase(uint16_t quantity, float number, const t_QuantityPair* pair, float& result) {
  float a = 0, b = 0;
  switch (quantity) {
    case 60:
      return UnitGetBase(7, number, &result);
    case 61:
      if (!Usable(pair) || !UnitGetBase(pair->first, number, &a) ||
          !UnitGetBase(pair->second, a, &b))
        return false;
      result = b;
      return true;
    case 62:
      // A quotient: with one second unit worth 1000 base units and one first unit worth 60, the
      // number 6 gives 6000 / 60 = 100. A zero divisor counts as a failed conversion.
      if (!Usable(pair) || !UnitGetBase(pair->second, number, &a) ||
          !UnitGetBase(pair->first, 1.0f, &b) || b == 0)
        return false;
      result = a / b;
      return true;
    case 63:
      result = number;
      return true;
    default:
      return false;
  }
}

// NaN fails both comparisons and so counts as no limit, as do the infinities.
bool Limited(float v) { return v > -kNoLimit && v < kNoLimit; }

}  // namespace

bool RangeTextToValue(const char* text, float* value, uint16_t quantity, int16_t bound,
                      const t_QuantityPair* pair) {
  if (!text) return false;
  if (!value || (bound != 0 && bound != 1)) return true;
  float unlimited = bound == 0 ? -kNoLimit : kNoLimit;
  if (!*text || quantity == 0) {
    *value = unlimited;
    return true;
  }
  double number = std::strtod(text, nullptr);
  // Checked as a double before the cast to float, so 1e39 becomes no limit instead of overflowing.
  if (!(number > -kNoLimit && number < kNoLimit)) {
    *value = unlimited;
    return true;
  }
  float converted = 0;
  if (UnitGetBase(quantity, float(number), &converted) ||
      DerivedToBase(quantity, float(number), pair, converted))
    *value = converted;
  else
    *value = unlimited;
  return true;
}

bool RangeValueToText(char* text, size_t size, float value, uint16_t quantity, int16_t bound,
                      const char* format, const t_QuantityPair* pair) {
  if (!text) return false;
  // Emptied first, so the early returns below leave the text that means no limit.
  if (size > 0) text[0] = '\0';
  if (size == 0 || (bound != 0 && bound != 1) || !Limited(value)) return true;
  float shown = value;
  if (quantity != 0) {
    float converted = 0;
    if (ConvertToCurrent(quantity, value, &converted, pair))
      shown = converted;
    else
      return true;  // no conversion: shown as no limit
  }
  if (Limited(shown)) std::snprintf(text, size, format ? format : "%#.4G", double(shown));
  return true;
}
