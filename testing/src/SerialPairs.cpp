/*
 * Gives tests the serial port pairs built into the program through KANDOR_SERIAL_PAIRS, with their
 * port and device names.
 */
#include "testing/SerialPairs.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_serial {
namespace {

std::vector<SerialPair> parsePairs() {
  // KANDOR_SERIAL_PAIRS is "a,b|c,d|..." from scripts/serial-pairs.
  std::vector<SerialPair> pairs;
  std::stringstream all(KANDOR_SERIAL_PAIRS);
  std::string item;
  while (std::getline(all, item, '|')) {
    SerialPair p;
    // An item without two numbers is dropped: "10,11|x" gives one pair.
    if (std::sscanf(item.c_str(), "%d,%d", &p.portA, &p.portB) == 2) pairs.push_back(p);
  }
  return pairs;
}

const std::vector<SerialPair>& pairs() {
  // Parsed on the first call and kept, so indexes stay the same for the whole run.
  static const std::vector<SerialPair> all = parsePairs();
  return all;
}

}  // namespace

std::string SerialPair::nameA() const { return "COM" + std::to_string(portA); }
std::string SerialPair::nameB() const { return "COM" + std::to_string(portB); }
// Windows needs the "\\.\" prefix to open ports from COM10 up; it works for the lower ones too.
std::string SerialPair::deviceA() const { return "\\\\.\\" + nameA(); }
std::string SerialPair::deviceB() const { return "\\\\.\\" + nameB(); }

int serialPairCount() { return static_cast<int>(pairs().size()); }

SerialPair serialPair(int index) {
  if (index < 0 || index >= serialPairCount()) throw std::out_of_range("no such serial pair");
  return pairs()[index];
}

}  // namespace testing_serial
