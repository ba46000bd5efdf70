// Identity of the unit-test build: the rheometer classes linked into a test
// program, named like the 1 Ncm driver.
#include "DriverLibrary.h"

const DriverIdentity& DriverBuild() {
  static const DriverIdentity identity{"Mv61", "Strakon Mv60 1Ncm", 1, "109", 0x1000, 0, nullptr};
  return identity;
}
