// Job list 0 rebuilt by one host thread (DevResetJob and DevSetJobElement)
// while another reads its elements (DevGetJobElement): every text a read
// hands over is one the host set, whole, and neither thread crashes or hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RheometerHost.h"

using namespace rheotest;
using sim::RheometerModel;

namespace {

TEST_F(SimulatedRheometer, JobElementsReadWhileAnotherThreadRebuildsTheJob) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  auto resetJob = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevResetJob");
  auto setElement = lib->Get<BOOL(WINAPI*)(DevHandle, const char*)>("DevSetJobElement");
  auto getElement = lib->Get<BOOL(WINAPI*)(DevHandle, char**)>("DevGetJobElement");
  ASSERT_TRUE(resetJob && setElement && getElement);

  // Eight elements of different lengths, so a text copied from a freed or a
  // reused element shows.
  std::vector<std::string> elements;
  for (int i = 0; i < 8; ++i)
    elements.push_back("ELEMENT:" + std::to_string(i) + "|TYPE:100|" +
                       std::string(static_cast<size_t>(i) * 900, static_cast<char>('a' + i)));
  const std::set<std::string> set(elements.begin(), elements.end());

  // At least so many rebuilds, and on until the reads have taken so many texts
  // (the rebuilds alone are far quicker than the reads of a loaded machine).
  constexpr int kRounds = 3000;
  constexpr long kTexts = 5000;
  constexpr DWORD kLongest = 60000;
  std::atomic<bool> rebuilding{true};
  std::atomic<long> reads{0}, texts{0}, strangers{0};
  std::thread reader([&] {
    while (rebuilding) {
      ++reads;
      char* text = nullptr;
      if (!getElement(device, &text)) {
        SwitchToThread();  // at the end of the list: the rebuild's turn
        continue;
      }
      ++texts;
      if (!set.count(text)) ++strangers;
      lib->DelArray(device, text);
    }
  });
  const DWORD start = GetTickCount();
  int rounds = 0;
  for (; rounds < kRounds || (texts < kTexts && GetTickCount() - start < kLongest); ++rounds) {
    resetJob(device);
    for (const std::string& e : elements) setElement(device, e.c_str());
  }
  rebuilding = false;
  reader.join();
  printf("[ jobs    ] %d rebuilds in %lu ms; %ld reads, %ld texts, %ld never set\n", rounds,
         GetTickCount() - start, reads.load(), texts.load(), strangers.load());
  EXPECT_GE(texts, kTexts) << "the reads met the rebuilds";
  EXPECT_EQ(strangers, 0) << "every text read is one the host set";

  // The list as the last rebuild left it, read from the head.
  ASSERT_TRUE(resetJob(device));
  for (const std::string& e : elements) ASSERT_TRUE(setElement(device, e.c_str()));
  for (const std::string& e : elements) {
    char* text = nullptr;
    ASSERT_TRUE(getElement(device, &text));
    EXPECT_EQ(text, e);
    lib->DelArray(device, text);
  }
  char* none = nullptr;
  EXPECT_FALSE(getElement(device, &none));
}

}  // namespace
