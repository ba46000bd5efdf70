// Two rheometers in one host, at 4800 baud: one oscillates and its poll reads
// a 200-point block back for some 5.5 s each period of its data sets, while
// the other uploads one set-up after another. The oscillating one's data sets
// keep their cadence: its poll and its data hand-over wait for nothing of the
// other's uploads but the one exchange in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TwoInstruments.h"

using namespace rheotest;

namespace {

// Word 1 of a data set: G'.
constexpr uint32_t kStorageBit = 0x10;

}  // namespace

TEST_F(TwoInstruments, TheOthersDataSetsKeepTheirCadenceBesideUploads) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  // 2 Hz: 200 points a period.
  ASSERT_TRUE(lib->SetOscCSFrequency(device2, 2.0f, 1, 0, 1e-3f));
  ASSERT_TRUE(lib->StartOscillation(device2));
  StartPolling2();
  // The tick of each data set of instrument 2, as the host takes it.
  std::mutex setsLock;
  std::vector<DWORD> sets;
  auto setsSoFar = [&] {
    std::lock_guard<std::mutex> hold(setsLock);
    return sets;
  };
  std::atomic<bool> taking{true};
  std::thread taker([&] {
    while (taking) {
      DevGetDataRecord r{};
      r.request[1] = kStorageBit;
      lib->GetData(device2, &r);
      if (r.answer[1] & kStorageBit) {
        std::lock_guard<std::mutex> hold(setsLock);
        sets.push_back(GetTickCount());
      }
      Sleep(1);
    }
  });
  auto waitForSets = [&](size_t count) {
    const DWORD start = GetTickCount();
    while (setsSoFar().size() < count && GetTickCount() - start < 40000) Sleep(10);
    return setsSoFar().size() >= count;
  };
  // Instrument 1 idle: the gap between two data sets.
  ASSERT_TRUE(waitForSets(3)) << "instrument 2's data sets";
  const DWORD idleGap = setsSoFar()[2] - setsSoFar()[1];
  // Instrument 1 uploading one set-up after another.
  std::atomic<bool> uploading{true};
  std::atomic<int> uploads{0};
  std::thread uploader([&] {
    while (uploading) {
      lib->SetOscCSFrequency(device, 5.0f, 1, 0, 1e-3f);
      ++uploads;
    }
  });
  ASSERT_TRUE(waitForSets(5)) << "instrument 2's data sets beside the uploads";
  const DWORD uploadGap = setsSoFar()[4] - setsSoFar()[3];
  uploading = false;
  uploader.join();
  taking = false;
  taker.join();
  EXPECT_LT(uploadGap, idleGap + 1000) << "gap between data sets, idle " << idleGap << " ms";
  EXPECT_GE(uploads, 2) << "uploads of instrument 1 meanwhile";
  RecordProperty("gaps", std::to_string(idleGap) + " ms idle, " + std::to_string(uploadGap) +
                             " ms beside " + std::to_string(uploads) + " uploads");
}
