// Library-wide state of Plotra: set on the loading thread at process attach
// (and by the few exports that change user data), read everywhere else.
#pragma once

#include "PlotraExport.h"

#include <windows.h>

#include <cstdint>
#include <string>

class TPlotra;
class TModule;
class k_ZoVisDataFlop;

extern HINSTANCE LibraryInstance;    // instance handle of Plotra.dll
extern TModule* LibraryModule;       // module of every window and dialog of the library
extern UINT SupervisorAlarmMessage;  // "SUPERVISOR_ALARM"; sent and handled by nobody here
extern std::string LibraryFolder;    // folder of the library file, ending in a backslash
extern std::string SettingsPath;     // LibraryFolder + "plotra.ini"
extern std::string LogPath;          // LibraryFolder + "plotra.log"
extern bool TraceStack;              // [Logging] STACK = on
extern bool TraceFunctions;          // [Logging] FUNCTIONS = on
extern int32_t MetafileDelay;        // [Options] METAFILEDELAY; consulted by nothing
extern HKEY RegistryRoot;
extern std::string RegistryBaseKey;  // ends in a backslash
extern std::string UserName;
extern PLOTRA_API uint16_t UserLevel;
extern PLOTRA_API uint16_t ProductId;
extern PLOTRA_API std::string ProductName;
extern PLOTRA_API std::string VersionText;
extern PLOTRA_API uint32_t RightsGraph, RightsTable, RightsStatistics, RightsFourth;
extern bool AxesPageOption;
extern double NoValueDouble, NoValueDoubleNeg;
extern float NoValueFloat, NoValueFloatNeg;
extern PLOTRA_API TPlotra* Manager;

// Registration tables of descriptors the host created through the library
// and has not deleted yet; they never own the descriptors.
constexpr int kHostDescriptorSlots = 500;
extern k_ZoVisDataFlop* HostGraphDescriptors[kHostDescriptorSlots];
extern k_ZoVisDataFlop* HostTableDescriptors[kHostDescriptorSlots];
extern k_ZoVisDataFlop* HostStatisticDescriptors[kHostDescriptorSlots];

extern uint32_t ReservedLibraryWord;  // set by value code 1415; read by nothing

// ProductId 1 -> "Kandor Tarvel", 2 -> "Kandor Pelmo"; any other id keeps the name.
void SelectProductName();

// Sets the registry base key (the text as given, ending in a backslash), the
// user name (at most 199 characters) and the user level. A null key or name
// leaves that value as it is.
PLOTRA_API void ChangeUserInfo(const char* baseKey, const char* user, uint16_t level);
// The per-user key of a subkey: base key, user name, backslash, subkey
// ("Software\\Kandor\\Tarvel3\\" "Anna" "\\" "Path").
PLOTRA_API std::string PerUserRegistryKey(const char* subkey);
