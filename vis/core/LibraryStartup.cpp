#include "LibraryStartup.h"

#include "LibrarySettings.h"
#include "TPlotra.h"
#include "TraceLog.h"
#include "VisExports.h"

#include <owl/module.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <cmath>

namespace {

typedef HRESULT(WINAPI* SHGetFolderPathAFn)(HWND, int, HANDLE, DWORD, LPSTR);

constexpr int kCommonAppData = 0x23;    // CSIDL_COMMON_APPDATA
constexpr int kCommonDocuments = 0x2E;  // CSIDL_COMMON_DOCUMENTS

std::string readIniText(const char* section, const char* key) {
  char buf[201] = {};
  GetPrivateProfileStringA(section, key, "", buf, sizeof buf, SettingsPath.c_str());
  return buf;
}

void createDataFolders() {
  HMODULE shell = LoadLibraryA("Shell32.dll");
  if (!shell) return;
  auto getFolder = reinterpret_cast<SHGetFolderPathAFn>(
      reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathA")));
  if (getFolder) {
    for (int csidl : {kCommonAppData, kCommonDocuments}) {
      char path[MAX_PATH + 16] = {};
      if (SUCCEEDED(getFolder(nullptr, csidl, nullptr, 0, path))) {
        std::string folder = std::string(path) + "\\Kandor\\";
        CreateDirectoryA(folder.c_str(), nullptr);  // a failure is ignored
      }
    }
  }
  FreeLibrary(shell);
}

void reportLeftovers(k_ZoVisDataFlop* const* table, const char* format) {
  int count = 0;
  for (int i = 0; i < kHostDescriptorSlots; ++i)
    if (table[i]) ++count;
  if (count == 0) return;
  char message[128];
  snprintf(message, sizeof message, format, count);
  OutputDebugStringA(message);
  WriteLog(LOG_PLAIN, "", message, 0);
}

}  // namespace

bool PlotraProcessAttach(HINSTANCE instance) {
  LibraryInstance = instance;
  SupervisorAlarmMessage = RegisterWindowMessageA("SUPERVISOR_ALARM");
  LibraryModule = new TModule(nullptr, instance);

  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(instance, path, MAX_PATH);
  char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
  _splitpath(path, drive, dir, name, ext);
  LibraryFolder = std::string(drive) + dir;

  createDataFolders();

  RegistryRoot = HKEY_LOCAL_MACHINE;
  RegistryBaseKey = "Software\\Kandor\\Tarvel3\\";
  UserName.clear();
  UserLevel = 1000;

  if (!InitLibrary()) {
    delete LibraryModule;
    LibraryModule = nullptr;
    return false;
  }
  return true;
}

bool PlotraProcessDetach(bool processEnding) {
  bool result = ExitLibrary(processEnding);
  delete LibraryModule;
  LibraryModule = nullptr;
  return result;
}

bool InitLibrary() {
  // No thread is made here: the host's first command makes the worker's
  // thread, outside the loader lock (see WorkerStart.h).
  Manager = new TPlotra;

  ProductName = "Kandor Tarvel";
  SelectProductName();

  RightsGraph = RightsTable = RightsStatistics = RightsFourth = 0xFFFFFFFFu;
  VersionText.clear();

  // One fixed positive and one fixed negative quiet NaN per width.
  NoValueDouble = std::numeric_limits<double>::quiet_NaN();
  NoValueDoubleNeg = std::copysign(NoValueDouble, -1.0);
  NoValueFloat = std::numeric_limits<float>::quiet_NaN();
  NoValueFloatNeg = std::copysign(NoValueFloat, -1.0f);

  SettingsPath = LibraryFolder + "plotra.ini";
  LogPath = LibraryFolder + "plotra.log";

  TraceStack = _stricmp(readIniText("Logging", "STACK").c_str(), "on") == 0;
  TraceFunctions = _stricmp(readIniText("Logging", "FUNCTIONS").c_str(), "on") == 0;
  MetafileDelay =
      int32_t(GetPrivateProfileIntA("Options", "METAFILEDELAY", 0, SettingsPath.c_str()));

  if (TraceStack) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char banner[160];
    snprintf(banner, sizeof banner,
             "\n\n*****   Log started at %02i-%02i-%04i  -  %02i:%02i:%02i.%03i   *****\n\n",
             t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    AppendToLog(banner);
  }

  InstallViewDefinitionAccess(true);

  for (int i = 0; i < kHostDescriptorSlots; ++i) {
    HostGraphDescriptors[i] = nullptr;
    HostTableDescriptors[i] = nullptr;
    HostStatisticDescriptors[i] = nullptr;
  }
  return true;
}

bool ExitLibrary(bool processEnding) {
  InstallViewDefinitionAccess(false);
  if (Manager) {
    // At process exit the worker is already gone and its views with it:
    // nothing is waited for. When the library is freed the worker closes
    // the views itself and ends on its own; nothing waits for the thread's
    // end, which needs the loader lock held here.
    if (!processEnding) {
      Manager->ShutdownForUnload();
      delete Manager;
    }
    Manager = nullptr;
  }

  reportLeftovers(HostGraphDescriptors, "*** PLOTRA: %i Grafikbeschreibungen nicht entfernt!");
  reportLeftovers(HostTableDescriptors, "*** PLOTRA: %i Tabellenbeschreibungen nicht entfernt!");
  reportLeftovers(HostStatisticDescriptors,
                  "*** PLOTRA: %i Statistikbeschreibungen nicht entfernt!");

  // The host's error mode is left as the host set it.
  return true;
}
