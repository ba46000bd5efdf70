/*
 * Holds the library's process-wide state and the steps that set it up and tear it down. Attach
 * stores the instance, creates the library windows, derives the folder from the module's own path
 * and then lets InitDriverLib build the file paths from it, so the folder has to be known first.
 * Detach runs the counterpart steps. The host's function table sits behind a mutex and is handed
 * out by value, while the transaction wait is atomic. Log time goes through a replaceable clock.
 */
#include "DriverLibrary.h"

#include <shlobj.h>

#include <atomic>
#include <mutex>

#include "DriverWindowsHost.h"

namespace driverlib {
namespace {

HINSTANCE g_instance = nullptr;
std::string g_folder;
std::string g_settingsPath;
std::string g_logPath;
std::string g_errorPath;
UINT g_alarmMessage = 0;
bool g_initialised = false;

std::mutex g_remoteLock;
RemoteFunctionTable g_remote{};

std::atomic<int32_t> g_comWait{0};

void SystemLocalTime(SYSTEMTIME* out) { GetLocalTime(out); }
DWORD SystemTicks() { return GetTickCount(); }
Clock g_clock{SystemLocalTime, SystemTicks};

// Must run again whenever g_folder changes, since the three paths are stored strings; it relies on
// the folder already ending in a separator.
void BuildPaths() {
  g_settingsPath = g_folder + "Drivers.ini";
  g_logPath = g_folder + DriverBuild().name + ".log";
  g_errorPath = g_folder + DriverBuild().name + ".err";
}

// Creates "<common folder>\Kandor\" for the common application-data and the
// common documents folder; a missing shell function is ignored.
void CreateCommonFolders() {
  HMODULE shell = LoadLibraryA("Shell32.dll");
  if (!shell) return;
  typedef HRESULT(WINAPI * GetFolderFn)(HWND, int, HANDLE, DWORD, LPSTR);
  auto getFolder = reinterpret_cast<GetFolderFn>(
      reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathA")));
  if (getFolder) {
    for (int csidl : {35, 46}) {
      // The 16 spare bytes leave room for the 8 characters and terminator that strcat adds to a
      // path of up to MAX_PATH.
      char path[MAX_PATH + 16] = {};
      if (getFolder(nullptr, csidl, nullptr, 0, path) == S_OK) {
        strcat(path, "\\Kandor\\");
        CreateDirectoryA(path, nullptr);
      }
    }
  }
  FreeLibrary(shell);
}

}  // namespace

bool Attach(HINSTANCE instance) {
  g_instance = instance;
  g_alarmMessage = RegisterWindowMessageA("SUPERVISOR_ALARM");
  driverwindows::CreateLibraryWindows(instance);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(instance, path, MAX_PATH);
  char drive[_MAX_DRIVE], dir[_MAX_DIR];
  // Drive and directory keep the trailing backslash, so "C:\Lab\drv.dll" gives "C:\Lab\".
  _splitpath(path, drive, dir, nullptr, nullptr);
  g_folder = std::string(drive) + dir;
  CreateCommonFolders();
  if (!InitDriverLib()) {
    driverwindows::DestroyLibraryWindows();
    return false;
  }
  return true;
}

bool Detach() {
  bool result = ExitDriverLib();
  driverwindows::DestroyLibraryWindows();
  return result;
}

bool InitDriverLib() {
  g_initialised = true;
  BuildPaths();
  return g_initialised;
}

bool ExitDriverLib() {
  if (g_initialised) g_initialised = false;
  return true;
}

bool IsInitialised() { return g_initialised; }
HINSTANCE Instance() { return g_instance; }
const std::string& Folder() { return g_folder; }
const std::string& SettingsPath() { return g_settingsPath; }
const std::string& LogPath() { return g_logPath; }
const std::string& ErrorPath() { return g_errorPath; }

void SetFolder(const std::string& folder) {
  g_folder = folder;
  if (!g_folder.empty() && g_folder.back() != '\\' && g_folder.back() != '/') g_folder += '\\';
  BuildPaths();
}

bool SetRemoteFunctions(const RemoteFunctionTable* table) {
  if (!table) return false;
  std::lock_guard<std::mutex> lock(g_remoteLock);
  // The table is stored before it is checked, so a false result still leaves the new entries in
  // place. Entries 0, 6 and 7 are not tested because they may be null.
  g_remote = *table;
  return g_remote.openChannel && g_remote.transact && g_remote.reserved3 && g_remote.closeChannel &&
         g_remote.channelById && g_remote.hostValue && g_remote.channelFlags && g_remote.reserved10;
}

RemoteFunctionTable Remote() {
  std::lock_guard<std::mutex> lock(g_remoteLock);
  return g_remote;
}

int32_t ComWait() { return g_comWait; }
void SetComWait(int32_t ms) { g_comWait = ms; }

void SetClock(const Clock& clock) {
  // A null member selects the system function, so SetClock with two nulls restores the default
  // clock.
  g_clock.localTime = clock.localTime ? clock.localTime : SystemLocalTime;
  g_clock.logTicks = clock.logTicks ? clock.logTicks : SystemTicks;
}

void LocalTime(SYSTEMTIME* out) { g_clock.localTime(out); }
DWORD LogTicks() { return g_clock.logTicks(); }

}  // namespace driverlib
