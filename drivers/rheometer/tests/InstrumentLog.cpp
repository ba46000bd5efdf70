/*
 * Reads the simulator's exchange log for the tests. ModesBefore replays the accepted mode commands
 * into one mode per exchange, and SetValueSentInAnotherMode checks the same exchanges against that
 * list by index, so both need the same log.
 */
#include "InstrumentLog.h"

#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace rheotest {

double SpeedOfReply(const std::string& reply) {
  constexpr double kPi = 3.14159265358979323846;
  if (reply.size() < 11) return NAN;
  // Characters 2 to 7 "95.493" and 8 to 9 "+0" make 95.493e+0 rpm, about 10 rad/s, negated when
  // character 10 is L.
  const std::string number = reply.substr(2, 6) + "e" + reply.substr(8, 2);
  const double rpm = atof(number.c_str());
  return (toupper(static_cast<unsigned char>(reply[10])) == 'L' ? -rpm : rpm) * kPi / 30.0;
}

size_t WaitForExchange(const sim::RheometerSimulator& s, const char* command, size_t from) {
  const DWORD start = GetTickCount();
  // The log is searched before the first time check, so an exchange already there is found without
  // a wait.
  do {
    const std::vector<sim::Exchange> e = s.Exchanges();
    for (size_t i = from; i < e.size(); ++i)
      if (e[i].command.rfind(command, 0) == 0) return i;
    Sleep(1);
  } while (GetTickCount() - start < 5000);
  return SIZE_MAX;
}

std::vector<char> ModesBefore(const std::vector<sim::Exchange>& exchanges, char start) {
  std::vector<char> modes;
  char mode = start;
  for (const sim::Exchange& e : exchanges) {
    // Stored before the command takes effect: from 0, an accepted "W CR" gets 0 and the next
    // exchange 'R'.
    modes.push_back(mode);
    if (e.reply.rfind("OK", 0) != 0) continue;  // not taken
    if (e.command == "W CS")
      mode = 'S';
    else if (e.command == "W CR")
      mode = 'R';
    else if (e.command == "W MS")
      mode = 0;
  }
  return modes;
}

std::string SetValueSentInAnotherMode(const std::vector<sim::Exchange>& exchanges,
                                      const std::vector<char>& modes, size_t from) {
  for (size_t i = from; i < exchanges.size() && i < modes.size(); ++i) {
    const std::string& c = exchanges[i].command;
    const bool speed = c.rfind("W DZ ", 0) == 0 || c == "W DN";
    const bool torque = c.rfind("W IM ", 0) == 0;
    // Mode 0 matches neither letter, so a set value sent while stopped counts too.
    if ((speed && modes[i] != 'R') || (torque && modes[i] != 'S'))
      return "\"" + c + "\" (exchange " + std::to_string(i) + ") reached the instrument in mode " +
             (modes[i] ? std::string(1, modes[i]) : std::string("stopped"));
  }
  return "";
}

const sim::Exchange* FirstAfter(const std::vector<sim::Exchange>& log, const char* command,
                                int64_t at) {
  for (const sim::Exchange& e : log)
    if (e.commandStart > at && e.command == command) return &e;
  return nullptr;
}

double Ms(int64_t ticks) { return static_cast<double>(ticks) / 10000.0; }

int CountOf(const sim::RheometerSimulator& s, const char* prefix) {
  int n = 0;
  for (const std::string& c : s.Commands())
    if (c.rfind(prefix, 0) == 0) ++n;
  return n;
}

}  // namespace rheotest
