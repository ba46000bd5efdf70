/*
 * Judges whether a reply has the shape its command calls for, before its values are used.
 * HasReplyForm refuses unprintable bytes, then picks a check by the exact command text; several
 * checks compare a two-letter code and leave the rest to ParseReplyNumber. The functions keep no
 * state and need zero-terminated strings.
 */
#include "ReplyForms.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace rheo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Digits(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!IsDigit(p[i])) return false;
  return true;
}

bool IsDirection(char c) { return c == 'R' || c == 'L' || c == 'r' || c == 'l'; }

// Two code letters followed by a number.
bool CodeAndNumber(const char* reply, const char* code) {
  return strncmp(reply, code, 2) == 0 && ParseReplyNumber(reply + 2, nullptr);
}

// The length test comes first, so the fixed indexes stay inside the string. In "DZ123456-3L" r[2]
// to r[7] are digits, r[8] is the sign, r[9] the exponent and r[10] the direction. A digit in
// place of the sign passes too.
bool IsSpeedReply(const char* r) {
  return strlen(r) == 11 && strncmp(r, "DZ", 2) == 0 && Digits(r + 2, 6) &&
         (r[8] == '+' || r[8] == '-' || IsDigit(r[8])) && IsDigit(r[9]) && IsDirection(r[10]);
}

bool IsAnalogReply(const char* r) {
  if (_strnicmp(r, "UM", 2) == 0) return ParseReplyNumber(r + 2, nullptr);
  return r[0] == 'M' && r[1] >= 'A' && r[1] <= 'Z' && ParseReplyNumber(r + 2, nullptr);
}

}  // namespace

bool IsPrintableReply(const char* reply) {
  for (const char* p = reply; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || static_cast<unsigned char>(*p) > 0x7E)
      return false;
  return true;
}

bool ParseReplyNumber(const char* text, double* value) {
  while (*text == ' ') ++text;
  bool digit = false;
  // The character check is needed because strtod alone would also take "inf", "nan" and
  // hexadecimal.
  for (const char* p = text; *p; ++p) {
    if (IsDigit(*p))
      digit = true;
    else if (!strchr("+-.eE", *p))
      return false;
  }
  if (!digit) return false;
  char* end = nullptr;
  const double v = strtod(text, &end);
  // "12-3" passes the character check but strtod stops at '-', so *end refuses it; "1e999"
  // overflows to infinity and fails isfinite.
  if (end == text || *end || !std::isfinite(v)) return false;
  if (value) *value = v;
  return true;
}

// Leaves the first two characters unchecked; HasReplyForm compares "WK" itself.
bool IsAngleReply(const char* r, uint32_t module1Version) {
  if (strlen(r) != 11 || !IsDirection(r[10])) return false;
  // Newer firmware: the count within the turn, a flag, the turn digit.
  return module1Version <= 10 ? Digits(r + 2, 8) : Digits(r + 2, 6) && IsDigit(r[9]);
}

bool HasReplyForm(const char* command, const char* reply, uint32_t module1Version) {
  if (!IsPrintableReply(reply)) return false;
  if (strcmp(command, "R DZ") == 0) return IsSpeedReply(reply);
  if (strcmp(command, "R WK") == 0)
    return strncmp(reply, "WK", 2) == 0 && IsAngleReply(reply, module1Version);
  if (strcmp(command, "R WZ") == 0) return CodeAndNumber(reply, "WZ");
  if (strcmp(command, "R MA") == 0) return IsAnalogReply(reply);
  if (strcmp(command, "R OS") == 0) return CodeAndNumber(reply, "OS");
  if (strcmp(command, "W OM 01") == 0) return CodeAndNumber(reply, "OM");
  if (strcmp(command, "R ZC") == 0) return CodeAndNumber(reply, "ZC");
  // Motor constants: 'K' and the constant's letter or digit ("L=R KF", "L=R K2").
  if (strncmp(command, "R K", 3) == 0 && strlen(command) == 4)
    return reply[0] == 'K' && reply[1] == command[3] && ParseReplyNumber(reply + 2, nullptr);
  // Lift readings: the command's two letters and a number.
  static const char* const lift[] = {"R MU", "R SP", "R LP", "R LG", "R UP", "R NI"};
  // c + 2 skips "R ", so "R MU" expects "MU".
  for (const char* c : lift)
    if (strcmp(command, c) == 0) return CodeAndNumber(reply, c + 2);
  // Commands without a form above need only be printable.
  return true;
}

}  // namespace rheo
