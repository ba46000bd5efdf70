#pragma once
// The Wine session's virtual serial port pairs (scripts/serial-pairs). A test that uses pair i
// takes the ctest resource lock serial_pair_<i>.
#include <string>

namespace testing_serial {

struct SerialPair {
  int portA = 0;              // COM number of one end
  int portB = 0;              // COM number of the other end
  std::string nameA() const;  // "COMnn"
  std::string nameB() const;
  std::string deviceA() const;  // "\\\\.\\COMnn", the name CreateFileA accepts for any number
  std::string deviceB() const;
};

int serialPairCount();
SerialPair serialPair(int index);

}  // namespace testing_serial

namespace testing {
using testing_serial::serialPair;
}
