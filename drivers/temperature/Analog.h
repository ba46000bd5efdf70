// ANALOG: a temperature that a master device of the host measures and sets
// on this driver's behalf. No port of its own: every command goes over the
// host's remote channel ("@SetTemp%f", "@GetTemp", kelvin both ways).
#pragma once

#include "DevTemp.h"

class ANALOG : public DevTemp {
 public:
  explicit ANALOG(DeviceDescriptor* descriptor);
  ANALOG(DeviceDescriptor* descriptor, uint16_t channel);
  ~ANALOG() override;

  void UpdateSVInfo() override;
  void AddPages() override;
  void Poll() override;
  bool Open() override;
  bool Init(uint8_t flag) override;
  uint32_t CheckDeviceError(const char*, char*, uint8_t) override { return 0; }
  bool GetTemp(float* kelvin, uint16_t index, uint8_t flag) override;
  bool GetLimit(int32_t type, float* lower, float* upper) override;
  bool SetTemp(float kelvin) override;

 private:
  void Construct();
  float m_current = kNoTemperature;
};
