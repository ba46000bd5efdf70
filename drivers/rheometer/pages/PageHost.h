// What the rheometer's property pages need of their device object. The
// rheometer class implements it (port, baud and line lists of the measuring
// layer, the host's master list, the sheet's dialog font).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DriverRecords.h"

class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual DeviceDescriptor* Descriptor() = 0;
  // Host clients sharing the device; from 2 on the interface is fixed.
  virtual int16_t RefCount() const = 0;
  virtual const char* FullName() const = 0;
  // "Mv61", "Mv65" or "Mv30".
  virtual const char* DriverName() const = 0;
  // Entries of the General page's lists (GetPortList, GetBaudList).
  virtual std::vector<std::string> PortList() = 0;
  virtual std::vector<std::string> BaudList() = 0;
  // False: the baud list cannot be changed (the rheometer runs at one rate).
  virtual bool BaudListEnabled() { return true; }
  // GetDefaultBaud: fills the baud combo box when it has no selection.
  virtual void DefaultBaud(HWND comboBox) {}
  // GetLineParams: the line parameters of the descriptor from the port byte on.
  virtual void FillLineParams(DeviceDescriptor* descriptor) = 0;
  // The host's master devices (remote entry 7); false when it gives none.
  virtual bool MasterDevices(std::vector<std::string>* names) = 0;
  // Sends the sheet's dialog font to every child of `page`.
  virtual void ApplyDialogFont(HWND page) {}
};

// Descriptor fields the pages edit (offsets of the original layout from 408 on).
namespace descfield {
constexpr size_t kExpansion = 551;         // float, m/K
constexpr size_t kForceOffset = 555;       // float
constexpr size_t kForceFactor = 559;       // float
constexpr size_t kExternalOn = 563;        // byte
constexpr size_t kExternalQuantity = 564;  // uint16
constexpr size_t kExternalOffset = 566;    // float
constexpr size_t kExternalFactor = 570;    // float
constexpr size_t kTorqueOffset = 580;      // float, base torque unit
}  // namespace descfield

template <class T>
T DescriptorValue(const DeviceDescriptor* d, size_t offset32) {
  T v;
  memcpy(&v, d->TailBytes(offset32), sizeof v);
  return v;
}

template <class T>
void SetDescriptorValue(DeviceDescriptor* d, size_t offset32, T v) {
  memcpy(d->TailBytes(offset32), &v, sizeof v);
}
