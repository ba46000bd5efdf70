/*
 * Defines the variables the library shares, with start values that hold until process attach and
 * InitLibrary fill in paths, trace switches and no-value numbers. The functions below change the
 * product name and user data and build registry keys from them.
 */
#include "LibrarySettings.h"

HINSTANCE LibraryInstance = nullptr;
TModule* LibraryModule = nullptr;
UINT SupervisorAlarmMessage = 0;
std::string LibraryFolder;
std::string SettingsPath;
std::string LogPath;
bool TraceStack = false;
bool TraceFunctions = false;
int32_t MetafileDelay = 0;
HKEY RegistryRoot = HKEY_LOCAL_MACHINE;
std::string RegistryBaseKey = "Software\\Kandor\\Tarvel3\\";
std::string UserName;
uint16_t UserLevel = 1000;
uint16_t ProductId = 1;
std::string ProductName = "Kandor Tarvel";
std::string VersionText;
uint32_t RightsGraph = 0xFFFFFFFFu, RightsTable = 0xFFFFFFFFu, RightsStatistics = 0xFFFFFFFFu,
         RightsFourth = 0xFFFFFFFFu;
bool AxesPageOption = false;
// Zero only until InitLibrary stores quiet NaNs, which compare unequal even to themselves.
double NoValueDouble = 0, NoValueDoubleNeg = 0;
float NoValueFloat = 0, NoValueFloatNeg = 0;
TPlotra* Manager = nullptr;
uint32_t ReservedLibraryWord = 0;

k_ZoVisDataFlop* HostGraphDescriptors[kHostDescriptorSlots] = {};
k_ZoVisDataFlop* HostTableDescriptors[kHostDescriptorSlots] = {};
k_ZoVisDataFlop* HostStatisticDescriptors[kHostDescriptorSlots] = {};

void SelectProductName() {
  if (ProductId == 1)
    ProductName = "Kandor Tarvel";
  else if (ProductId == 2)
    ProductName = "Kandor Pelmo";
}

void ChangeUserInfo(const char* baseKey, const char* user, uint16_t level) {
  if (baseKey) {
    std::string key = baseKey;
    // The empty test comes first because back() needs at least one character.
    if (!key.empty() && key.back() != '\\') key += '\\';
    RegistryBaseKey = key;
  }
  // An empty name is accepted and clears UserName.
  if (user) UserName = std::string(user).substr(0, 199);
  UserLevel = level;
}

std::string PerUserRegistryKey(const char* subkey) {
  return RegistryBaseKey + UserName + "\\" + (subkey ? subkey : "");
}
