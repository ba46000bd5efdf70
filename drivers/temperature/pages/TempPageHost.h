// What the temperature drivers' property pages need of their device: the
// descriptor, the lists of the General page, the host's master devices, the
// oven's shared record and the sheet's dialog font.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DriverRecords.h"

class TempPageHost {
 public:
  virtual ~TempPageHost() = default;
  virtual DeviceDescriptor* Descriptor() = 0;
  // Host clients sharing the device; from 2 on the connection is fixed.
  virtual int16_t RefCount() const = 0;
  virtual std::vector<std::string> PortList() = 0;
  virtual std::vector<std::string> BaudList() = 0;
  // Selects the default baud rate in the combo box.
  virtual void DefaultBaud(HWND comboBox) = 0;
  virtual void FillLineParams(DeviceDescriptor* descriptor) = 0;
  // The host's master devices; false when it gives none.
  virtual bool MasterDevices(std::vector<std::string>* names) = 0;
  // The oven's shared record (60 bytes), null for the analog device.
  virtual void* SharedRecord() { return nullptr; }
  virtual void ApplyDialogFont(HWND window) {}
};

// The names of a master list as the host delivers it: terminated names ended
// by an empty one. False (and no names) when the list does not end inside
// the buffer.
bool ParseMasterList(const char* buffer, size_t size, std::vector<std::string>* names);
