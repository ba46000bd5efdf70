// Benchmark: rotation samples per second that the acquisition poll of Mv61
// delivers through DevGetData, against the line's capacity for the same
// exchanges: the bytes of one sample at 10 bits a character over the baud
// rate, plus the instrument's pause of 10 ms after each reply (ComWait unset),
// with the line emulated at 4800 and 9600 baud. Goal: at least 0.95 of the
// capacity. Besides the figures it splits the median turn-around from a reply
// to the next command into the pause as this machine's Sleep gives it, the
// serial pair's own delay (measured alone just before the run) and the
// driver's rest. Runs on serial pair 3 of the Wine session:
//     BUILD_DIR=<build> scripts/wine-session wine <build>/bin/rheometer_poll_bench.exe
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "DriverApi.h"
#include "sim/RheometerSimulator.h"
#include "sim/SerialSimulator.h"
#include "testing/SerialPairs.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/RecordingRemoteTable.h"

namespace {

template <class F>
F Get(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// The pause after each reply that the driver keeps without a "ComWait" key.
constexpr double kPauseMs = 10.0;
// Goal: samples per second at least this share of the line's capacity.
constexpr double kGoalShare = 0.95;

struct Result {
  double samplesPerSecond = 0;
  double bytesPerSample = 0;
  double exchangesPerSample = 0;
  // Per exchange, in milliseconds: from the command's first byte to the
  // reply's last at the simulator, and from there to the next command.
  double answerMs = 0;
  double turnaroundMs = 0;
  // The spread of the turn-around: what the driver costs between two
  // exchanges (median) and what the machine's scheduling adds (the tail).
  double turnaroundMedianMs = 0;
  double turnaroundP90Ms = 0;
};

// What the turn-around holds besides the driver's own work, measured just
// before each run on the same machine and pair: the pause as this machine's
// Sleep gives it, and the pair's delay for a command and its reply (the
// session relays the two pseudo-terminals) with the simulator's wake-up and
// write, taken with a plain port on the driver's end that polls its queue
// as the driver does.
// Medians: a single stall of the machine would swamp a mean of a hundred.
struct Overheads {
  double pauseMs = 0;  // Sleep(kPauseMs)
  // The command until the simulator has it, and the reply from the
  // simulator's write until the port on this end has it.
  double commandMs = 0;
  double replyMs = 0;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Overheads MeasureOverheads(const testing_serial::SerialPair& pair, int exchanges) {
  Overheads o;
  std::vector<double> pauses;
  for (int i = 0; i < exchanges; ++i) {
    const int64_t from = sim::Now100ns();
    Sleep(static_cast<DWORD>(kPauseMs));
    pauses.push_back((sim::Now100ns() - from) * 1e-4);
  }
  o.pauseMs = Median(pauses);
  sim::ScriptedInstrument echo(pair.deviceB(), "\r\n");
  echo.SetDefaultReply("DZ477248-4R");  // a time reply's length
  HANDLE port = CreateFileA(pair.deviceA().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (!echo.Start() || port == INVALID_HANDLE_VALUE) {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    return o;
  }
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = 2000;
  SetCommTimeouts(port, &timeouts);
  std::vector<int64_t> sent, seen;
  for (int i = 0; i < exchanges; ++i) {
    Sleep(static_cast<DWORD>(kPauseMs));
    DWORD written = 0;
    sent.push_back(sim::Now100ns());
    WriteFile(port, "R DZ\r", 5, &written, nullptr);
    int64_t end = 0;
    const DWORD start = GetTickCount();
    while (end == 0 && GetTickCount() - start < 1000) {
      DWORD errors = 0;
      COMSTAT status{};
      char buffer[64];
      DWORD got = 0;
      if (ClearCommError(port, &errors, &status) && status.cbInQue > 0 &&
          ReadFile(port, buffer, status.cbInQue < sizeof buffer ? status.cbInQue : sizeof buffer,
                   &got, nullptr) &&
          got > 0 && buffer[got - 1] == '\n')
        end = sim::Now100ns();
      else
        Sleep(0);
    }
    seen.push_back(end);
  }
  CloseHandle(port);
  echo.Stop();
  const std::vector<sim::Exchange> log = echo.Exchanges();
  std::vector<double> commands, replies;
  for (size_t i = 0; i < log.size() && i < sent.size(); ++i) {
    if (seen[i] == 0 || log[i].replyEnd == 0) continue;
    commands.push_back((log[i].commandStart - sent[i]) * 1e-4);
    replies.push_back((seen[i] - log[i].replyEnd) * 1e-4);
  }
  o.commandMs = Median(commands);
  o.replyMs = Median(replies);
  return o;
}

Result Run(HMODULE lib, int lineBaud, double seconds) {
  auto setRemote = Get<decltype(&DLLSetRemoteFunctions)>(lib, "DLLSetRemoteFunctions");
  auto open = Get<decltype(&DevOpen)>(lib, "DevOpen");
  auto init = Get<decltype(&DevInit)>(lib, "DevInit");
  auto close = Get<decltype(&DevClose)>(lib, "DevClose");
  auto exitDev = Get<decltype(&DevExit)>(lib, "DevExit");
  auto supervisor = Get<decltype(&DevSupervisor)>(lib, "DevSupervisor");
  auto getData = Get<decltype(&DevGetData)>(lib, "DevGetData");
  auto setValue = Get<decltype(&DevSetValue)>(lib, "DevSetValue");
  auto setOmega = Get<BOOL(WINAPI*)(DevHandle, float)>(lib, "DevSetOmega");
  auto motorStop = Get<BOOL(WINAPI*)(DevHandle)>(lib, "DevMotorStop");

  testing_devices::RecordingRemoteTable host;
  setRemote(&host.table());
  const testing_serial::SerialPair pair = testing_serial::serialPair(3);
  sim::RheometerSimulator sim(pair.deviceB(), sim::DefaultConfig(sim::RheometerModel::Mv61));
  if (!sim.Start()) {
    printf("simulator: cannot open %s\n", pair.deviceB().c_str());
    return {};
  }
  auto descriptor = testing_devices::DescriptorBuilder().comPort(pair.portA).baud(4800).build();
  DevHandle device = open(descriptor.get(), 0);
  if (!device || !init(device, 0) || !setOmega(device, 5.0f)) {
    printf("driver: open or init failed\n");
    return {};
  }
  int16_t off = 0;
  setValue(device, 15, &off, 2);
  sim.SetLineBaud(lineBaud);

  std::atomic<bool> stop{false};
  std::thread poll([&] {
    while (!stop) supervisor(device);
  });
  long samples = 0;
  const long long bytesBefore = sim.LineBytes();
  const int64_t windowStart = sim::Now100ns();
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < static_cast<DWORD>(seconds * 1000)) {
    DevGetDataRecord r{};
    r.request[0] = 0x2 | 0x4 | 0x10;
    getData(device, &r);
    if (r.answer[0] & 0x10) ++samples;
  }
  const double elapsed = (GetTickCount() - start) * 0.001;
  const long long bytes = sim.LineBytes() - bytesBefore;
  const int64_t windowEnd = sim::Now100ns();
  stop = true;
  poll.join();
  const std::vector<sim::Exchange> exchanges = sim.Exchanges();
  // Only the exchanges of the measured time: not the set-up before it.
  double answer = 0;
  int answered = 0;
  std::vector<double> turnarounds;
  for (size_t i = 0; i < exchanges.size(); ++i) {
    const sim::Exchange& e = exchanges[i];
    if (e.replyEnd == 0 || e.commandStart < windowStart || e.replyEnd > windowEnd) continue;
    answer += (e.replyEnd - e.commandStart) * 1e-4;
    ++answered;
    if (i + 1 < exchanges.size() && exchanges[i + 1].commandStart <= windowEnd)
      turnarounds.push_back((exchanges[i + 1].commandStart - e.replyEnd) * 1e-4);
  }
  double turnaround = 0;
  for (double t : turnarounds) turnaround += t;
  std::sort(turnarounds.begin(), turnarounds.end());
  sim.SetLineBaud(0);
  motorStop(device);
  exitDev(device);
  close(device);
  sim.Stop();
  Result r;
  r.samplesPerSecond = samples / elapsed;
  r.bytesPerSample = samples ? static_cast<double>(bytes) / samples : 0;
  r.exchangesPerSample = samples ? static_cast<double>(answered) / samples : 0;
  r.answerMs = answered ? answer / answered : 0;
  if (!turnarounds.empty()) {
    r.turnaroundMs = turnaround / turnarounds.size();
    r.turnaroundMedianMs = turnarounds[turnarounds.size() / 2];
    r.turnaroundP90Ms = turnarounds[turnarounds.size() * 9 / 10];
  }
  return r;
}

}  // namespace

// Arguments: the line speeds to run (0: pseudo-terminal); default 0 4800 9600.
int main(int argc, char** argv) {
  HMODULE lib = LoadLibraryA("Mv61.dll");
  if (!lib) {
    printf("Mv61.dll not found\n");
    return 1;
  }
  printf("Rheometer poll benchmark (Mv61, controlled rate, 8N1: 10 bits a character)\n");
  printf("capacity = 1 / (bytes a sample x 10 / baud + exchanges a sample x %.0f ms pause)\n",
         kPauseMs);
  // The pseudo-terminal carries bytes at any speed: its capacity is the
  // pauses alone.
  const struct {
    const char* name;
    int lineBaud;
  } runs[] = {{"pseudo-terminal (bytes at any speed)", 0},
              {"line emulated at 4800 baud", 4800},
              {"line emulated at 9600 baud", 9600}};
  for (const auto& run : runs) {
    bool wanted = argc < 2;
    for (int i = 1; i < argc; ++i) wanted = wanted || atoi(argv[i]) == run.lineBaud;
    if (!wanted) continue;
    const Overheads o = MeasureOverheads(testing_serial::serialPair(3), 100);
    Result r = Run(lib, run.lineBaud, 10.0);
    if (r.bytesPerSample <= 0) return 1;
    const double wireMs = run.lineBaud ? r.bytesPerSample * 10.0 * 1000.0 / run.lineBaud : 0.0;
    const double pauseMs = r.exchangesPerSample * kPauseMs;
    const double capacityMs = wireMs + pauseMs;  // a sample's time at the line's capacity
    const double ourMs = 1000.0 / r.samplesPerSecond;
    const double share = capacityMs / ourMs;
    printf("%-40s %7.2f samples/s, %6.1f bytes and %4.2f exchanges a sample\n", run.name,
           r.samplesPerSecond, r.bytesPerSample, r.exchangesPerSample);
    printf(
        "%-40s capacity %6.2f samples/s (%.2f ms wire + %.2f ms pauses = %.2f ms a sample), "
        "ratio %.3f of capacity (goal >= %.2f)\n",
        "", 1000.0 / capacityMs, wireMs, pauseMs, capacityMs, share, kGoalShare);
    printf("%-40s per exchange: answer %.2f ms, turn-around %.2f ms (median %.2f, 90%% %.2f)\n", "",
           r.answerMs, r.turnaroundMs, r.turnaroundMedianMs, r.turnaroundP90Ms);
    printf(
        "%-40s median turn-around %.2f ms = pause %.2f (Sleep(%.0f) measured here) + the pair's "
        "relay %.2f + %.2f (command and reply, measured alone) + driver %.2f (the rest)\n",
        "", r.turnaroundMedianMs, o.pauseMs, kPauseMs, o.commandMs, o.replyMs,
        r.turnaroundMedianMs - o.pauseMs - o.commandMs - o.replyMs);
    // One comparison line: the time of a sample, ours against the line's
    // capacity (below 1 / 0.95 meets the goal).
    printf(
        "RESULT | Mv61 rotation poll, %s | samples through DevGetData for 10 s (%.1f bytes, "
        "%.2f exchanges a sample) | %.2f ms a sample | the line's capacity: bytes x 10 / baud "
        "+ %.0f ms pause after each reply | %.2f ms a sample | - | - | %.3f\n",
        run.name, r.bytesPerSample, r.exchangesPerSample, ourMs, kPauseMs, capacityMs,
        1.0 / kGoalShare);
  }
  return 0;
}
