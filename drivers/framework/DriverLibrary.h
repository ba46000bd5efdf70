// Library-wide state of a driver library: its identity (one per build), its
// folder and file paths, the host's remote table, the wait after every
// transaction and the list of live device objects.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "DriverRecords.h"
#include "LiveDevices.h"

class DevBase;

// Per-build constants; every driver library defines DriverBuild() once.
struct DriverIdentity {
  const char* name;        // DLLGetName; Drivers.ini section; log/error file base name
  const char* fullName;    // DLLGetFullName
  int16_t driverClass;     // 1 measuring device, 2 temperature device
  const char* version;     // log header and information line
  int16_t category;        // written into the descriptor
  int32_t comWaitDefault;  // ComWait when the key is missing
  // Creates the build's device object. A non-null `channel` pointer asks for
  // the remote-channel constructor with that channel.
  DevBase* (*create)(DeviceDescriptor* descriptor, const uint16_t* channel);
};
const DriverIdentity& DriverBuild();

namespace driverlib {

// Process attach / detach steps; return the attach / detach result.
bool Attach(HINSTANCE instance);
bool Detach();
bool InitDriverLib();
bool ExitDriverLib();
bool IsInitialised();

HINSTANCE Instance();
const std::string& Folder();        // with a trailing backslash
const std::string& SettingsPath();  // Folder + "Drivers.ini"
const std::string& LogPath();       // Folder + name + ".log"
const std::string& ErrorPath();     // Folder + name + ".err"
// Points the library at another folder (tests and hosts that load it by hand).
void SetFolder(const std::string& folder);

// Copies the host's table; true when every required entry is set.
bool SetRemoteFunctions(const RemoteFunctionTable* table);
RemoteFunctionTable Remote();

int32_t ComWait();
void SetComWait(int32_t ms);

// Clock of the log and error-file lines; tests fix it.
struct Clock {
  void (*localTime)(SYSTEMTIME* out);
  DWORD (*logTicks)();
};
void SetClock(const Clock& clock);
void LocalTime(SYSTEMTIME* out);
DWORD LogTicks();

}  // namespace driverlib
