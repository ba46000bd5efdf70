/*
 * Gives the oscillation tests instruments to start, host calls that run on threads of their own,
 * and a search through what the simulator was sent. Call times and exchange stamps share one
 * clock, so a test can take the end of a call and ask SentAfter what still went out. An instrument
 * has to be started before an upload begins, and the upload thread has to end before the fixture
 * is torn down.
 */
#include "OscillationHost.h"

#include "InstrumentLog.h"

namespace rheotest {

int64_t Now100ns() {
  FILETIME t;
  GetSystemTimePreciseAsFileTime(&t);
  return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

CallInFlight::CallInFlight(std::function<bool()> call) {
  m_thread = std::thread([this, call] {
    WatchLockWaits(m_blocked);
    m_end.began = Now100ns();
    m_end.result = call();
    m_end.ended = Now100ns();
    WatchLockWaits(nullptr);
    // Signalled last, so m_end is complete for whoever sees the event.
    SetEvent(m_done);
  });
  HANDLE either[] = {m_blocked, m_done};
  // After ten seconds the constructor returns even if neither event came.
  WaitForMultipleObjects(2, either, FALSE, 10000);
}

CallInFlight::~CallInFlight() {
  // The thread still uses both events, so it must end before they are closed.
  Join();
  CloseHandle(m_blocked);
  CloseHandle(m_done);
}

const CallEnd& CallInFlight::Join() {
  if (m_thread.joinable()) m_thread.join();
  return m_end;
}

void SimulatedOscillation::StartInstrument(int baud, sim::RheometerModel model) {
  const char* file = model == sim::RheometerModel::Mv61   ? "Mv61.dll"
                     : model == sim::RheometerModel::Mv65 ? "Mv65.dll"
                                                          : "Mv30.dll";
  Start(file, sim::DefaultConfig(model));
  ASSERT_TRUE(sim);
  if (baud) sim->SetLineBaud(baud);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  SendSensor(1e4f, 1.0f);
}

void SimulatedOscillation::StartSlowLift(double liftSpeed) {
  sim::RheometerConfig c = sim::DefaultConfig(sim::RheometerModel::Mv61);
  c.liftSpeed = liftSpeed;
  c.maxGap = 20.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(sim);
  sim->SetLineBaud(4800);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  SendSensor(1e4f, 1.0f);
}

void SimulatedOscillation::BeginUpload(bool lostReply) {
  sim->ClearLog();
  if (lostReply) sim->LoseReplies("W OT", 5);
  const int lostBefore = sim->LostReplies();
  setUpResult = -1;
  upload = std::thread([this] { setUpResult = lib->SetOscCSFrequency(device, 5.0f, 1, 0, 1e-3f); });
  const DWORD start = GetTickCount();
  for (;;) {
    if (lostReply ? sim->LostReplies() > lostBefore : CountOf(*sim, "W OT") >= 10) break;
    // The unsigned difference stays right when the tick counter wraps.
    ASSERT_LT(GetTickCount() - start, 10000u) << "no upload under way";
    Sleep(1);
  }
  Sleep(20);  // into the exchange in flight
}

int SimulatedOscillation::EndUpload() {
  if (upload.joinable()) upload.join();
  return setUpResult;
}

void SimulatedOscillation::TearDown() {
  // The upload calls into the library, so it is joined before the base class cleans up.
  EndUpload();
  SimulatedRheometer::TearDown();
}

void SimulatedOscillation::WaitForPolls(long count) {
  const long then = polls;
  const DWORD start = GetTickCount();
  while (polls < then + count && GetTickCount() - start < 10000) Sleep(1);
}

std::string SimulatedOscillation::SentAfter(int64_t at,
                                            std::initializer_list<const char*> prefixes) {
  for (const sim::Exchange& e : sim->Exchanges()) {
    // An exchange that began exactly at `at` does not count. Times are in 100 ns ticks, so 10000
    // make a millisecond.
    if (e.commandStart <= at) continue;
    for (const char* prefix : prefixes)
      if (e.command.rfind(prefix, 0) == 0)
        return "\"" + e.command + "\" sent " + std::to_string((e.commandStart - at) / 10000) +
               " ms after";
  }
  return "";
}

}  // namespace rheotest
