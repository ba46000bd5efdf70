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

extern HINSTANCE LibraryInstance;          // instance handle of Plotra.dll
extern TModule* LibraryModule;             // module of every window and dialog of the library
extern UINT SupervisorAlarmMessage;        // "SUPERVISOR_ALARM"; sent and handled by nobody here
extern std::string LibraryFolder;          // folder of the library file, ending in a backslash
extern std::string SettingsPath;           // LibraryFolder + "plotra.ini"
extern std::string LogPath;                // LibraryFolder + "plotra.log"
extern bool TraceStack;                    // [Logging] STACK = on
extern bool TraceFunctions;                // [Logging] FUNCTIONS = on
extern int32_t MetafileDelay;              // [Options] METAFILEDELAY; consulted by nothing
extern HKEY RegistryRoot;
extern std::string RegistryBaseKey;        // ends in a backslash
extern std::string UserName;
extern uint16_t UserLevel;
extern uint16_t ProductId;
extern std::string ProductName;
extern std::string VersionText;
extern uint32_t RightsGraph, RightsTable, RightsStatistics, RightsFourth;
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

// ProductId 1 -> "Kandor Tarvel", 2 -> "Kandor Pelmo"; any other id keeps the name.
void SelectProductName();
