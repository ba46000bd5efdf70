// Loading and unloading the real Plotra.dll as a host does: the trace banner
// for a given plotra.ini, the data folders, leftover host-held descriptors
// reported at unload, and an unload that neither hangs nor touches the host's
// error mode.
#include <testing/Paths.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A private copy of Plotra.dll in its own folder, so its plotra.ini and
// plotra.log belong to this test alone. Its imports resolve from the test's folder.
struct PlotraCopy {
  explicit PlotraCopy(const std::string& name, const std::string& ini) {
    folder = testing_paths::scratchFolder(name);
    dll = folder + "\\Plotra.dll";
    CopyFileA(testing_paths::binaryPath("bin/Plotra.dll").c_str(), dll.c_str(), FALSE);
    if (!ini.empty()) std::ofstream(folder + "\\plotra.ini", std::ios::binary) << ini;
  }
  std::string log() const { return readText(folder + "\\plotra.log"); }
  std::string folder;
  std::string dll;
};

std::string maskDigits(const std::string& text) {
  return std::regex_replace(text, std::regex("[0-9]"), "#");
}

std::string commonFolder(int csidl) {
  char path[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
  return path;
}

}  // namespace

TEST(PlotraStartup, BannerFollowsStackSetting) {
  struct Case {
    const char* ini;
    bool banner;
  } cases[] = {
      {"", false},
      {"[Logging]\r\nSTACK=ON\r\nFUNCTIONS=off\r\n", true},
      {"[Logging]\r\nFUNCTIONS=on\r\n", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    PlotraCopy copy("viscore_startup_banner" + std::to_string(n++), c.ini);
    SYSTEMTIME before;
    GetLocalTime(&before);
    HMODULE plotra = LoadLibraryA(copy.dll.c_str());
    ASSERT_NE(plotra, nullptr) << GetLastError();
    std::string log = copy.log();
    if (c.banner) {
      EXPECT_EQ(maskDigits(log),
                "\r\n\r\n*****   Log started at ##-##-####  -  ##:##:##.###   *****\r\n\r\n");
      char date[16];
      snprintf(date, sizeof date, "%02i-%02i-%04i", before.wMonth, before.wDay, before.wYear);
      EXPECT_EQ(log.substr(27, 10), date);
    } else {
      EXPECT_EQ(log, "") << c.ini;
    }
    EXPECT_TRUE(FreeLibrary(plotra));
  }
}

TEST(PlotraStartup, CreatesDataFolders) {
  for (int csidl : {CSIDL_COMMON_APPDATA, CSIDL_COMMON_DOCUMENTS}) {
    std::string kandor = commonFolder(csidl) + "\\Kandor";
    RemoveDirectoryA(kandor.c_str());  // gone unless another test filled it
  }
  PlotraCopy copy("viscore_startup_folders", "");
  HMODULE plotra = LoadLibraryA(copy.dll.c_str());
  ASSERT_NE(plotra, nullptr);
  for (int csidl : {CSIDL_COMMON_APPDATA, CSIDL_COMMON_DOCUMENTS}) {
    DWORD attributes = GetFileAttributesA((commonFolder(csidl) + "\\Kandor").c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << csidl;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  FreeLibrary(plotra);
}

TEST(PlotraStartup, UnloadReportsLeftoversStopsWorkerAndKeepsErrorMode) {
  PlotraCopy copy("viscore_startup_leftovers", "[Logging]\r\nFUNCTIONS=on\r\n");
  SetErrorMode(SEM_FAILCRITICALERRORS);
  HMODULE plotra = LoadLibraryA(copy.dll.c_str());
  ASSERT_NE(plotra, nullptr);
  typedef void*(WINAPI * CreateFn)();
  auto graph = reinterpret_cast<CreateFn>(
      reinterpret_cast<void*>(GetProcAddress(plotra, "VISCreateZoGraphBeschFlop")));
  auto stat = reinterpret_cast<CreateFn>(
      reinterpret_cast<void*>(GetProcAddress(plotra, "VISCreateZoStatBeschFlop")));
  ASSERT_TRUE(graph && stat);
  ASSERT_NE(graph(), nullptr);
  ASSERT_NE(graph(), nullptr);
  ASSERT_NE(stat(), nullptr);

  // The worker is running; the unload stops it and must not hang.
  ULONGLONG start = GetTickCount64();
  EXPECT_TRUE(FreeLibrary(plotra));
  EXPECT_LT(GetTickCount64() - start, 5000u);
  EXPECT_EQ(GetModuleHandleA(copy.dll.c_str()), nullptr);

  EXPECT_EQ(copy.log(),
            "\r\n \r\n*** PLOTRA: 2 Grafikbeschreibungen nicht entfernt!"
            "\r\n \r\n*** PLOTRA: 1 Statistikbeschreibungen nicht entfernt!");
  // Unloading leaves the host's error mode as the host set it.
  UINT mode = SetErrorMode(0);
  EXPECT_EQ(mode, UINT(SEM_FAILCRITICALERRORS));
  SetErrorMode(mode);
}

// A host that unloads Plotra.dll with views open, commands queued and the
// worker waiting for a view whose lock a dead host thread keeps: the worker
// cannot finish by itself, so after its time it parks from its wait and is
// ended by force (its exit code says so), and the unload still returns.
TEST(PlotraStartup, UnloadWithWorkerHeldByADeadHostThreadEndsItByForce) {
  HMODULE host = LoadLibraryA("viscore_unload_host.dll");
  ASSERT_NE(host, nullptr);
  typedef DWORD (*StartFn)(int, int);
  auto start =
      reinterpret_cast<StartFn>(reinterpret_cast<void*>(GetProcAddress(host, "UnloadHostStart")));
  ASSERT_TRUE(start);
  DWORD workerId = start(4, 30);
  ASSERT_NE(workerId, 0u);
  HANDLE worker = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, workerId);
  ASSERT_NE(worker, nullptr);
  ASSERT_NE(GetModuleHandleA("Plotra.dll"), nullptr);

  EXPECT_TRUE(FreeLibrary(host));
  EXPECT_EQ(GetModuleHandleA("viscore_unload_host.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleA("Plotra.dll"), nullptr);
  ASSERT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(worker, &code);
  CloseHandle(worker);
  EXPECT_EQ(code, 0xF0u);  // ended by force
}

TEST(PlotraStartup, AddOnLibraryIsLoadedOnceAndKept) {
  PlotraCopy copy("viscore_startup_addon", "");
  std::string addon = copy.folder + "\\PlotraAdd.dll";
  ASSERT_TRUE(CopyFileA(testing_paths::binaryPath("bin/viscore_fake_addon.dll").c_str(),
                        addon.c_str(), FALSE));
  HMODULE plotra = LoadLibraryA(copy.dll.c_str());
  ASSERT_NE(plotra, nullptr);
  typedef bool(WINAPI * ClearFn)(int32_t, char**);
  auto clear = reinterpret_cast<ClearFn>(
      reinterpret_cast<void*>(GetProcAddress(plotra, "VisClearASCIIStatistic")));
  ASSERT_NE(clear, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(clear(7, nullptr));
    EXPECT_FALSE(clear(6, nullptr));  // the add-on's own answer
  }
  EXPECT_TRUE(FreeLibrary(plotra));
  // Kept for the life of the process, and held once: one release unloads it.
  HMODULE module = GetModuleHandleA(addon.c_str());
  ASSERT_NE(module, nullptr);
  FreeLibrary(module);
  EXPECT_EQ(GetModuleHandleA(addon.c_str()), nullptr);
}

TEST(PlotraStartup, MissingAddOnAnswersFalse) {
  PlotraCopy copy("viscore_startup_noaddon", "");
  HMODULE plotra = LoadLibraryA(copy.dll.c_str());
  ASSERT_NE(plotra, nullptr);
  typedef bool(WINAPI * ClearFn)(int32_t, char**);
  auto clear = reinterpret_cast<ClearFn>(
      reinterpret_cast<void*>(GetProcAddress(plotra, "VisClearASCIIStatistic")));
  ASSERT_NE(clear, nullptr);
  EXPECT_FALSE(clear(7, nullptr));
  EXPECT_TRUE(FreeLibrary(plotra));
}

TEST(PlotraStartup, AfterVisClearEveryManagerExportFails) {
  PlotraCopy copy("viscore_startup_clear", "");
  HMODULE plotra = LoadLibraryA(copy.dll.c_str());
  ASSERT_NE(plotra, nullptr);
  auto get = [&](const char* name) {
    FARPROC p = GetProcAddress(plotra, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<void*>(p);
  };
  auto visClear = reinterpret_cast<bool(WINAPI*)()>(get("VisClear"));
  auto visCreate = reinterpret_cast<uint16_t(WINAPI*)(uint16_t, const uint16_t*, int32_t, uint16_t,
                                                      const char*, bool)>(get("VisCreate"));
  auto showSegments =
      reinterpret_cast<bool(WINAPI*)(uint16_t, uint16_t, const uint8_t*, int32_t, bool)>(
          get("VisShowSegments"));
  auto getValue =
      reinterpret_cast<bool(WINAPI*)(uint16_t, uint16_t, void*, uint32_t)>(get("VisGetValue"));
  auto clearTable = reinterpret_cast<bool(WINAPI*)(int32_t, char**)>(get("VisClearASCIITable"));
  auto work = reinterpret_cast<bool (*)(uint16_t)>(get("_Z7VisWorkt"));

  EXPECT_TRUE(visClear());
  EXPECT_EQ(visCreate(1, nullptr, 0, 0, "after", false), 0);
  EXPECT_TRUE(showSegments(1, 1, nullptr, 0, true));
  uint16_t type = 0xFFFF;
  EXPECT_FALSE(getValue(1, 1500, &type, 2));
  EXPECT_EQ(type, 0xFFFF);
  EXPECT_FALSE(work(0));  // and the latch stays clear
  // Works without manager: releases the lines and the table.
  char** table = new char* [2] { new char[4], nullptr };
  EXPECT_TRUE(clearTable(2, table));
  EXPECT_TRUE(visClear());
  EXPECT_TRUE(FreeLibrary(plotra));
}
