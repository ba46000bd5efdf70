// DevMv: device error replies and their driver result codes.
//
//   --> "R DZ"   <-- "F026"   speed measurement lost: restarted, 0x2024002E
//                             (the framework repeats the command once)
//   --> "W DZ.." <-- "F001"   0x20210001, reply rewritten to "\xA7" "20210001"
//   --> "R DZ"   <-- "D?12x456-3R"  not the form of a speed reply: 0x2802FFFF,
//                             retried like a lost reply, never parsed
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DevMv.h"
#include "ReplyForms.h"

namespace {

struct Mapping {
  uint16_t number;
  uint32_t code;
};

const Mapping kMap[] = {
    {1, 0x20210001},  {2, 0x20410001},  {3, 0x20110001},  {4, 0x20210005},  {5, 0x20220047},
    {11, 0x20210002}, {12, 0x20410002}, {13, 0x20110002}, {16, 0x2041002D}, {21, 0x2021004C},
    {22, 0x2041004C}, {23, 0x2011004C}, {26, 0x2021002E}, {27, 0x20210034}, {28, 0x2021002F},
    {29, 0x2012002F}, {30, 0x20140031}, {31, 0x2021004D}, {32, 0x2041004D}, {33, 0x2011004D},
    {36, 0x2011004F}, {41, 0x2021004E}, {42, 0x2041004E}, {46, 0x20210030}, {51, 0x2021001F},
    {52, 0x20210020}, {71, 0x28010046},
};

// Writes `text` into the reply, never past the transaction's reply buffer.
void Rewrite(char* reply, const char* text) {
  uint16_t capacity = CurrentReplyCapacity();
  if (capacity == 0) capacity = static_cast<uint16_t>(strlen(reply) + 1);
  snprintf(reply, capacity, "%s", text);
}

}  // namespace

uint32_t DevMv::MapDeviceError(uint16_t number, uint32_t quiet) {
  for (const Mapping& m : kMap)
    if (m.number == number) return m.code;
  return quiet ? 0 : 0x28018000u + number;
}

uint32_t DevMv::CheckDeviceError(const char* command, char* reply, uint8_t relay) {
  if (!command || !reply) return 0;
  const char* cmd = (command[0] && command[1] == '=') ? command + 2 : command;
  if (!rheo::IsPrintableReply(reply)) return rheo::kMalformedReply;
  uint32_t result = 0;
  bool handled = false;

  if (strcmp(cmd, "R DZ") == 0 && strcmp(reply, "F026") == 0) {
    StopMeasure();
    if (StartOmega("*** Initialize RPM measurement")) {
      ClearRegression();
      result = 0x2024002E;
      handled = true;
    }
  } else if (strcmp(cmd, "R WK") == 0 || strcmp(cmd, "R WZ") == 0) {
    if (strcmp(reply, "F028") == 0) {
      if (StartAngle("*** Initialize angle measurement")) {
        ClearRegression();
        result = 0x2024002F;
        handled = true;
      }
    } else if (strcmp(cmd, "R WK") == 0 && strcmp(reply, "F029") == 0) {
      result = 0xA011002F;
      handled = true;
    }
  } else if (strcmp(cmd, "R MA") == 0) {
    if (strcmp(reply, "F016") == 0 && StartAnalog("*** Initialize analog measurement")) {
      SetAnalogChannel(nullptr);
      result = 0x2044002D;
      handled = true;
    }
    if (_strnicmp(reply, "UM", 2) == 0) {
      float value = 0.0f;
      float lower = 0.0f, upper = 0.0f;
      GetLimit(5, &lower, &upper);
      if (m_conversionReady) {
        double r = atof(reply + 2);
        int32_t n = static_cast<int32_t>(std::floor(r * 1.6383 * 0.2 + 0.499999));
        value = CurrentToTorque(n);
      }
      char text[64];
      snprintf(text, sizeof text, "UM%f", static_cast<double>(value));
      Rewrite(reply, text);
      if (value > upper) {
        result = 0x20410032;
        handled = true;
        if (m_state & rstate::kRunActive) m_state |= state::kBreak;
        // Inside the transaction TvlCommunic is held: stop without
        // taking TvlCommunicLocal (see Locks.h).
        MotorStopCore();
      }
    }
  }

  if (!handled && (cmd[0] == 'R' || cmd[0] == 'W') && reply[0] == 'F') {
    result = MapDeviceError(static_cast<uint16_t>(atoi(reply + 1)), relay);
    if (result) {
      char text[16];
      snprintf(text, sizeof text, "%c%04X", 0xA7, result);
      Rewrite(reply, text);
    }
  } else if (!handled && !rheo::HasReplyForm(cmd, reply, m_moduleNumbers[1])) {
    // Garbage of the right length must not become a value: the reply counts
    // as lost and the command is repeated while retries remain.
    result = rheo::kMalformedReply;
  }
  return result;
}
