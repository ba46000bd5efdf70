// The device class of a driver build whose instrument layer is not there yet:
// opens its link and takes every reply as it comes.
#pragma once

#include "DevBase.h"

class BasicDevice : public DevBase {
 public:
  using DevBase::DevBase;
  bool Open() override { return StartCommunic(); }
  uint32_t CheckDeviceError(const char*, char*, uint8_t) override { return 0; }
};
