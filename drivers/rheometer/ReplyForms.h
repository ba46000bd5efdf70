// The forms of the instrument's replies. A reply is parsed only when it has
// the form of its command; anything else (a reply of the right length with
// wrong letters or digits, bytes that are no text) is a failed transaction,
// never a value.
//
//   --> "R DZ"   <-- "DZ123456-3L"   speed: 6 digits, exponent sign and digit,
//                                    direction
//   --> "R WK"   <-- "WK123456x3R"   angle: count within the turn, a flag, the
//                                    turn digit, the sign of the position
//   --> "R WZ"   <-- "WZ00001234"    time in 0.01 s
//   --> "R MA"   <-- "MF02534"       'M', channel letter, number
//   --> "R OS"   <-- "OS8"           status word
//   --> "W OM 01" <-- "OM123"        phase index
//   --> "L=R K2" <-- "K2050000"      motor constant
//   --> "W ..."  <-- "OK"            any printable text (an 'F' reply is an error)
#pragma once

#include <cstdint>

#include "DriverCodes.h"

namespace rheo {

// True when every byte of `reply` is printable ASCII.
bool IsPrintableReply(const char* reply);

// True when `reply` has the form of the answer to `command` (the command
// without its module prefix "L=" or "E="). Error replies ('F' and a number)
// are not judged here.
bool HasReplyForm(const char* command, const char* reply, uint32_t module1Version);

// The angle line of "R WK" and of a streamed oscillation block.
bool IsAngleReply(const char* reply, uint32_t module1Version);

// A number as the instrument writes it: optional sign, digits, optional
// decimals and exponent, and nothing else; finite.
bool ParseReplyNumber(const char* text, double* value);

}  // namespace rheo
