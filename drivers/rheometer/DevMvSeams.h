// The rheometer class's side of two seams: the inertia measurement's device
// (InertiaDevice) and the property pages' host (PageHost). Both are small
// adapters owned by DevMv, so that their member names do not mix with the
// driver interface of DevBase.
#pragma once

#include "InertiaRun.h"
#include "PageHost.h"

class DevMv;

class MvInertiaSeam final : public InertiaDevice {
 public:
  explicit MvInertiaSeam(DevMv& device) : m_device(device) {}
  uint32_t State() const override;
  bool TakeStateBits(uint32_t bits) override;
  void ClearStateBits(uint32_t bits) override;
  void SetOperationKind(int32_t kind) override;
  int32_t MotorConstant3() const override;
  uint32_t Module3Version() const override;
  void SetAcquisition(bool on) override;
  bool SetOmega(float speed, uint8_t resetFlag) override;
  bool SetTorque(float torque, uint8_t resetFlag) override;
  bool GetOmegaRaw(float* speed) override;
  bool GetTime(float* seconds) override;
  bool ResetTime() override;
  bool MotorStop() override;
  float StressFactor() const override;
  float StrainFactor() const override;
  float InstrumentInertia() const override;

 private:
  DevMv& m_device;
};

class MvPageHost final : public PageHost {
 public:
  explicit MvPageHost(DevMv& device) : m_device(device) {}
  DeviceDescriptor* Descriptor() override;
  int16_t RefCount() const override;
  const char* FullName() const override;
  const char* DriverName() const override;
  std::vector<std::string> PortList() override;
  std::vector<std::string> BaudList() override;
  bool BaudListEnabled() override { return false; }  // the rheometer runs at one rate
  void FillLineParams(DeviceDescriptor* descriptor) override;
  bool MasterDevices(std::vector<std::string>* names) override;
  void ApplyDialogFont(HWND page) override;

 private:
  DevMv& m_device;
};
