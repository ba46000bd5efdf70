// What the oscillation tests share: the Mv61 instrument opened and
// initialised with a sensor of stress factor 1e4 and strain factor 1, host
// calls on threads of their own made at the moment a test chooses, and what
// the simulator saw of the oscillation's starts.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "RheometerHost.h"

namespace rheotest {

// 100 ns ticks of the system clock, as the simulator stamps its exchanges.
int64_t Now100ns();

// What a host call left, as it ended.
struct CallEnd {
  bool result = false;
  int64_t began = 0, ended = 0;
};

// A host call on a thread of its own. Made once the call has ended or waits
// for one of the driver's locks, so that what the test does next comes while
// the call is under way.
class CallInFlight {
 public:
  explicit CallInFlight(std::function<bool()> call);
  ~CallInFlight();
  CallInFlight(const CallInFlight&) = delete;
  CallInFlight& operator=(const CallInFlight&) = delete;
  // Waits for the call's end.
  const CallEnd& Join();
  // The call has ended.
  bool Ended() const { return WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0; }

 private:
  HANDLE m_blocked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE m_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CallEnd m_end;
  std::thread m_thread;
};

class SimulatedOscillation : public SimulatedRheometer {
 protected:
  // `model` (Mv61 unless given) on the default sample, its line paced at
  // `baud` (0: as fast as it goes), opened and initialised, the sensor sent.
  void StartInstrument(int baud, sim::RheometerModel model = sim::RheometerModel::Mv61);
  // Mv61 on the default sample, its lift at `liftSpeed` mm/s (20 mm of
  // travel), the line paced at 4800 baud, opened and initialised.
  void StartSlowLift(double liftSpeed);
  // A 5 Hz controlled-stress set-up (50 table values) on a thread of its own
  // (`upload`, its result in `setUpResult`). `lostReply`: the instrument
  // carries out the fifth value and loses its reply. Returns once the upload
  // is in its exchange in flight: the lost reply's wait has begun, or the
  // tenth value has gone out.
  void BeginUpload(bool lostReply);
  int EndUpload();
  void TearDown() override;
  // Waits until the poll has run `count` more times: a poll under way when
  // the wait began has ended.
  void WaitForPolls(long count);
  // The first exchange whose command begins with one of `prefixes` and that
  // began after `at`, as "\"<command>\" sent <n> ms after"; empty when there
  // is none.
  std::string SentAfter(int64_t at, std::initializer_list<const char*> prefixes);

  std::thread upload;
  std::atomic<int> setUpResult{-1};
};

}  // namespace rheotest
