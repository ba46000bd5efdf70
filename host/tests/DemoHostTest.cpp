// KandorHost.exe started as a user starts it: every step's account and the
// exit code that tells whether the demo worked.
#include <gtest/gtest.h>
#include <testing/Paths.h>
#include <testing/SerialPairs.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kPair = 2;

struct HostRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;
};

// Runs the host with `arguments`; its output goes through a file so nothing
// the host leaves behind can hold a pipe open. Killed after 120 s.
HostRun RunHost(const std::string& arguments, const char* logName) {
  HostRun run;
  static const std::string folder = testing_paths::scratchFolder("demo_host");
  // A fresh name per run: a Wine service the host started may still hold an earlier log open.
  const std::string log = folder + "\\" + std::to_string(GetCurrentProcessId()) + "_" +
                          std::to_string(GetTickCount()) + "_" + logName;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot create " << log;
    return run;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string command = "KandorHost.exe " + arguments;
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &si, &pi);
  CloseHandle(out);
  if (!started) {
    ADD_FAILURE() << "KandorHost.exe did not start, error " << GetLastError();
    return run;
  }
  if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "KandorHost.exe did not finish within 120 s";
    TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(DemoHost, RunsEveryStepAgainstTheSimulatedRheometer) {
  const testing_serial::SerialPair pair = testing_serial::serialPair(kPair);
  const HostRun run = RunHost(pair.deviceA() + " " + pair.deviceB(), "full_run.txt");
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  const char* lines[] = {
      "values read back equal the values written",
      "shear rate    5.00 1/s   shear stress   1.250 Pa",
      "loaded Mv61.dll",
      "DevOpen: device open on COM",
      "DevInit: instrument initialised",
      "5 data sets read",
      "DevExit ok, DevShutdown ok, DevClose ok",
      "loaded back into a new descriptor: yes",
      "title \"Demo flow curve\" present",
      "second round trip: identical file",
      "demo finished: all steps worked",
  };
  for (const char* line : lines)
    EXPECT_TRUE(Has(run.output, line)) << "missing: " << line << "\n" << run.output;
  EXPECT_EQ(Count(run.output, "step done"), 3) << run.output;
  // The simulated sample (1e-4 N m s/rad) through the host's measuring system
  // is 0.25 Pa s; readings carry 0.2 % noise.
  int readings = 0;
  for (size_t at = run.output.find("viscosity "); at != std::string::npos;
       at = run.output.find("viscosity ", at + 1)) {
    EXPECT_NEAR(std::atof(run.output.c_str() + at + 10), 0.25, 0.25 * 0.02) << run.output;
    ++readings;
  }
  EXPECT_EQ(readings, 5);
}

TEST(DemoHost, AMissingInstrumentFailsItsStepAndTheExitCode) {
  // No serial port of that name: the rheometer step fails, the others still run.
  const HostRun run = RunHost("\\\\.\\COM97 \\\\.\\COM98", "missing_instrument.txt");
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_EQ(Count(run.output, "step done"), 2) << run.output;
  EXPECT_EQ(Count(run.output, "STEP FAILED"), 1) << run.output;
  EXPECT_TRUE(Has(run.output, "demo finished: 1 step(s) failed")) << run.output;
}
