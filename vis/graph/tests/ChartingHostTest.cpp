#include "graph/ChartingHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string moduleFolder(HMODULE m) {
  char path[MAX_PATH];
  GetModuleFileNameA(m, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of('\\') + 1);
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

// A second initialisation keeps the one top descriptor and does not initialise it again.
TEST(ChartingHost, InitialisesTheLibraryOnce) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WGInit(inst, 0);
  WGTopDesc* top = ChartingTop();
  ASSERT_NE(top, nullptr);
  EXPECT_NE(top->initialised, 0u);
  EXPECT_EQ(top->hostValue, 8u);
  EXPECT_EQ(top->instance, inst);
  HMODULE plotra = GetModuleHandleA("Plotra.dll");
  EXPECT_EQ(reinterpret_cast<FARPROC>(top->pageProc), GetProcAddress(plotra, "PageProc"));
  EXPECT_EQ(reinterpret_cast<FARPROC>(top->graphProc), GetProcAddress(plotra, "GraphProc"));
  top->topFlags = 0;  // InitTop would write 139 again
  WGInit(inst, 0);
  EXPECT_EQ(ChartingTop(), top);
  EXPECT_EQ(top->topFlags, 0u);
}

// Run in a child process with its own copy of Plotra.dll and a plotra.ini that turns the
// function trace on (see TraceRecordsOfInitialisation).
TEST(ChartingHostChild, InitTopFailsThenSucceeds) {
  if (!getenv("KANDOR_CHARTING_CHILD")) GTEST_SKIP() << "runs as a child of the trace test";
  HINSTANCE inst = GetModuleHandleA(nullptr);
  // A window of the page class blocks its registration: InitTop fails.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = inst;
  wc.lpszClassName = kPageWindowClass;
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND blocker =
      CreateWindowA(kPageWindowClass, "", 0, 0, 0, 1, 1, nullptr, nullptr, inst, nullptr);
  ASSERT_NE(blocker, nullptr);
  WGInit(inst, 0);
  ASSERT_NE(ChartingTop(), nullptr);
  EXPECT_EQ(ChartingTop()->initialised, 0u);
  DestroyWindow(blocker);
  UnregisterClassA(kPageWindowClass, inst);
  WGInit(inst, 0);
  EXPECT_NE(ChartingTop()->initialised, 0u);
}

TEST(ChartingHost, TraceRecordsOfInitialisation) {
  std::string bin = moduleFolder(nullptr);
  std::string folder = bin + "visgraph_trace\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string exe = folder + "visgraph_wrapper_tests.exe";
  ASSERT_TRUE(CopyFileA((bin + "visgraph_wrapper_tests.exe").c_str(), exe.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((bin + "Plotra.dll").c_str(), (folder + "Plotra.dll").c_str(), FALSE));
  DeleteFileA((folder + "plotra.log").c_str());
  std::ofstream(folder + "plotra.ini", std::ios::binary) << "[Logging]\r\nFUNCTIONS=on\r\n";

  SetEnvironmentVariableA("KANDOR_CHARTING_CHILD", "1");
  std::string cmd = "\"" + exe + "\" --gtest_filter=ChartingHostChild.*";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  // The child's own test report stays out of this program's output.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = nul;
  si.hStdInput = nullptr;
  PROCESS_INFORMATION pi{};
  // The child finds its own Plotra.dll first and every other library in the bin folder.
  BOOL started =
      CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, bin.c_str(), &si, &pi);
  CloseHandle(nul);
  SetEnvironmentVariableA("KANDOR_CHARTING_CHILD", nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  EXPECT_EQ(code, 0u);

  std::ifstream f(folder + "plotra.log", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(occurrences(log, ": BEGIN WGInit"), 2u) << log;
  EXPECT_EQ(occurrences(log, ": END WGInit"), 2u);
  // Only the first, failed initialisation ends with "!InitTop".
  size_t failed = log.find("!InitTop");
  ASSERT_NE(failed, std::string::npos) << log;
  EXPECT_EQ(occurrences(log, "!InitTop"), 1u);
  EXPECT_LT(failed, log.rfind(": BEGIN WGInit"));
}
