// The sensor record (value id 1) replaced by one host thread alternating two
// sensors, or by a thread for each, while another thread reads it back: every
// read-back is one of the two records whole, as the set call left it (the
// current gap is the record's measuring gap).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "RheometerHost.h"
#include "SensorRecord.h"

using namespace rheotest;
using sim::RheometerModel;

namespace {

// Every field apart from the gaps and the switch position differs between the
// two sensors (each float by its offset, so a torn float shows too); the same
// gap and switch position keep the lift as it is.
rheo::SensorRecord MakeSensor(float factors, float base, uint8_t fill) {
  rheo::SensorRecord r;
  memset(&r, fill, sizeof r);
  r.flags = fill;
  r.stressFactor = r.strainFactor = factors;
  r.measuringGap = 1.0f;
  r.inertia = factors * 1e-10f;
  r.switchPosition = 1.0f;
  r.currentGap = 0.0f;
  r.expansion = factors * 1e-9f;
  for (float* f : {&r.value24, &r.dimension32, &r.dimension36, &r.value40, &r.value44, &r.value57,
                   &r.value61, &r.value65, &r.value69, &r.value73, &r.value77, &r.value81})
    *f = base + static_cast<float>(reinterpret_cast<uint8_t*>(f) - reinterpret_cast<uint8_t*>(&r));
  return r;
}

TEST_F(SimulatedRheometer, SensorRecordReadBackWhileAnotherThreadReplacesIt) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->LiftSetGap(device, 1.0f));
  const rheo::SensorRecord sensors[2] = {MakeSensor(1.0f, 1000.0f, 'x'),
                                         MakeSensor(1000.0f, 2000.0f, 'y')};
  // As a set call leaves them: the current gap is the measuring gap.
  rheo::SensorRecord expected[2] = {sensors[0], sensors[1]};
  for (rheo::SensorRecord& r : expected) r.currentGap = r.measuringGap;

  constexpr int kSets = 100;  // of each sensor
  for (int setters : {1, 2}) {
    SCOPED_TRACE(setters == 1 ? "one thread alternating" : "a thread for each sensor");
    ASSERT_TRUE(
        lib->SetValue(device, 1, const_cast<rheo::SensorRecord*>(&sensors[0]), sizeof sensors[0]));
    std::atomic<int> running{setters};
    std::atomic<long> reads{0}, failed{0}, other{0}, mixed{0};
    std::thread reader([&] {
      while (running > 0) {
        rheo::SensorRecord r;
        if (!lib->GetValue(device, 1, &r, sizeof r)) {
          ++failed;
          continue;
        }
        ++reads;
        if (memcmp(&r, &expected[0], sizeof r) == 0 || memcmp(&r, &expected[1], sizeof r) == 0)
          continue;
        ++other;
        mixed += (r.stressFactor == 1.0f) != (r.strainFactor == 1.0f);
      }
    });
    auto set = [&](int first, int step) {
      for (int i = first; i < 2 * kSets; i += step)
        EXPECT_TRUE(lib->SetValue(device, 1, const_cast<rheo::SensorRecord*>(&sensors[i % 2]),
                                  sizeof sensors[0]));
      --running;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < setters; ++t) threads.emplace_back(set, t, setters);
    for (std::thread& t : threads) t.join();
    reader.join();
    printf(
        "[ sensor  ] %d sets by %d thread(s), %ld read-backs: %ld neither record whole, %ld with "
        "A of one and M of the other\n",
        2 * kSets, setters, reads.load(), other.load(), mixed.load());
    EXPECT_EQ(failed, 0);
    EXPECT_GE(reads, 1000);
    EXPECT_EQ(other, 0);
  }
}

}  // namespace
