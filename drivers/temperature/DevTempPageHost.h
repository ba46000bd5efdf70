// The temperature device as its property pages see it.
#pragma once

#include "DevTemp.h"
#include "TempPageHost.h"

// Adapts one DevTemp to the interface the property pages work against. Most of the short members
// forward straight to the device, so what a page writes lands in the device's descriptor. Device
// and record are held by bare reference and pointer, so both must outlive this object.
class DevTempPageHost : public TempPageHost {
 public:
  DevTempPageHost(DevTemp& device, void* sharedRecord) : m_device(device), m_record(sharedRecord) {}
  DeviceDescriptor* Descriptor() override { return m_device.Descriptor(); }
  int16_t RefCount() const override { return m_device.RefCount(); }
  std::vector<std::string> PortList() override;
  std::vector<std::string> BaudList() override;
  void DefaultBaud(HWND comboBox) override { m_device.GetDefaultBaud(comboBox); }
  void FillLineParams(DeviceDescriptor* d) override { m_device.GetLineParams(d); }
  bool MasterDevices(std::vector<std::string>* names) override;
  void* SharedRecord() override { return m_record; }
  void ApplyDialogFont(HWND window) override;

 private:
  DevTemp& m_device;
  void* m_record;
};
