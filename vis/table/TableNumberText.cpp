#include "TableNumberText.h"

#include <windows.h>

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Powers of ten as the formatter's pow gives them, looked up rather than
// computed for each of the millions of cells of an export.
constexpr int kPowers = 340;
struct PowersOfTen {
  double value[2 * kPowers + 1];
  PowersOfTen() {
    for (int k = -kPowers; k <= kPowers; ++k) value[k + kPowers] = std::pow(10.0, int16_t(k));
  }
};

const PowersOfTen kPowersOfTen;  // made as the library loads

double powerOfTen(int16_t k) {
  return k >= -kPowers && k <= kPowers ? kPowersOfTen.value[k + kPowers] : std::pow(10.0, k);
}

// A copy of the few characters of a cell, without a library call for each.
char* copyShort(char* to, const char* from, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
  return to + n;
}

// The decimal digits of w, written to end backwards, two at a time; where they start.
char* digitsBefore(char* end, uint64_t w) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  while (w > UINT32_MAX) {
    const unsigned pair = unsigned(w % 100);
    w /= 100;
    end -= 2;
    memcpy(end, kPairs + 2 * pair, 2);
  }
  uint32_t v = uint32_t(w);  // the usual case: cheaper divisions
  while (v >= 100) {
    const uint32_t pair = v % 100;
    v /= 100;
    end -= 2;
    memcpy(end, kPairs + 2 * pair, 2);
  }
  w = v;
  if (w >= 10) {
    end -= 2;
    memcpy(end, kPairs + 2 * w, 2);
  } else if (w > 0) {
    *--end = char('0' + w);
  }
  return end;
}

// The formatter's decade of a finite a > 0, int(log10(a)), found in the
// table of powers; log10 itself decides only next to a power of ten, where
// its rounding may cross it, and for the smallest numbers.
int16_t decade(double a) {
  uint64_t bits;
  memcpy(&bits, &a, sizeof bits);
  const int binary = int((bits >> 52) & 0x7FF) - 1023;
  if (binary < -1000 || binary > 1000) return int16_t(int(std::log10(a)));
  int k = (binary * 1233) >> 12;  // floor(binary * log10(2)), one below at most
  while (powerOfTen(int16_t(k + 1)) <= a) ++k;
  while (powerOfTen(int16_t(k)) > a) --k;
  // Now 10^k <= a < 10^(k+1).
  constexpr double kNear = 1e-9;
  if (a - powerOfTen(int16_t(k)) < kNear * a || powerOfTen(int16_t(k + 1)) - a < kNear * a)
    return int16_t(int(std::log10(a)));
  return int16_t(a >= 1 ? k : k + 1);  // toward zero, as the conversion to int
}

// floor(x), without the library call for the values a cell can hold.
double floorOf(double x) {
  if (!(std::fabs(x) < 4e15)) return std::floor(x);
  const double t = double(int64_t(x));
  return t > x ? t - 1 : t;
}

}  // namespace

size_t TableNumberText(double value, int digits, bool exponent, char decimal, char* out) {
  if (digits < 1 || digits > 15 || !std::isfinite(value)) return 0;
  // The formatter's rounding, step by step the same.
  int16_t e = value != 0 ? decade(std::fabs(value)) : int16_t(0);
  int16_t k = e >= 0 ? int16_t(digits - (e + 1)) : int16_t(digits - e);
  double factor = powerOfTen(k);
  double whole = floorOf(value * factor + 0.4999999);
  if (!std::isfinite(factor) || factor == 0 || !(std::fabs(whole) < 4e15)) return 0;
  // Only the powers of ten up to 10^22 are exact doubles; with any other
  // factor the digits of the whole number can differ from those of the
  // rounded value the formatter prints.
  if (k > 22 || (exponent && k < 0)) return 0;
  if (k < 0) {  // fixed notation of a rounded whole number: its nearest integer
    const double rounded = whole / factor;
    if (!(std::fabs(rounded) < 9e15)) return 0;
    // llrint, as the processor's conversion does it in the current rounding mode.
    const long long r = _mm_cvtsd_si64(_mm_set_sd(rounded));
    char digitsText[24];
    char* end = digitsText + sizeof digitsText;
    char* first = digitsBefore(end, r < 0 ? 0ULL - (unsigned long long)r : (unsigned long long)r);
    char* q = out;
    if (r < 0) *q++ = '-';
    if (first == end) *--first = '0';
    q = copyShort(q, first, size_t(end - first));
    *q = 0;
    return size_t(q - out);
  }

  char* p = out;
  if (whole == 0) {
    memcpy(out, exponent ? "0e+00" : "0", exponent ? 6 : 2);
    return exponent ? 5 : 1;
  }
  if (whole < 0) *p++ = '-';
  char digitsOfWhole[24];  // the digits of |whole|, written from the end
  char* d = digitsBefore(digitsOfWhole + sizeof digitsOfWhole, uint64_t(std::fabs(whole)));
  const int n = int(digitsOfWhole + sizeof digitsOfWhole - d);
  if (!exponent) {
    if (k == 0) {
      p = copyShort(p, d, size_t(n));
    } else if (n > k) {
      p = copyShort(p, d, size_t(n - k));
      *p++ = decimal;
      p = copyShort(p, d + n - k, size_t(k));
    } else {
      *p++ = '0';
      *p++ = decimal;
      for (int i = 0; i < k - n; ++i) *p++ = '0';
      p = copyShort(p, d, size_t(n));
    }
  } else {
    // More digits than significant ones only when rounding carried into a
    // new place (…999 to 1000…): then the rest are zeros.
    for (int i = digits; i < n; ++i)
      if (d[i] != '0') return 0;
    int e10 = n - 1 - k;
    *p++ = d[0];
    if (digits > 1) {
      *p++ = decimal;
      for (int i = 1; i < digits; ++i) *p++ = i < n ? d[i] : '0';
    }
    *p++ = 'e';
    *p++ = e10 < 0 ? '-' : '+';
    int a = e10 < 0 ? -e10 : e10;
    if (a >= 100) *p++ = char('0' + a / 100);
    *p++ = char('0' + a / 10 % 10);
    *p++ = char('0' + a % 10);
  }
  *p = 0;
  return size_t(p - out);
}

size_t TableIntegerText(int value, char* out) {
  char text[16];
  char* end = text + sizeof text;
  const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  char* first = digitsBefore(end, magnitude);
  if (first == end) *--first = '0';
  if (value < 0) *--first = '-';
  copyShort(out, first, size_t(end - first));
  out[end - first] = 0;
  return size_t(end - first);
}

char UserDecimalSeparator() {
  char separator[80] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator) == 0 ||
      !separator[0])
    return '.';
  return separator[0];
}
