// The queue tests run without the measurement-data library and the
// descriptors: lists are plain arrays here, and the test counts how many lists
// were released.
#include "CommandRecords.h"
#include "MeasAppList.h"

#include <atomic>

std::atomic<int> g_releasedLists{0};

uint16_t* NewMeasAppList(int32_t count) {
  auto* list = new uint16_t[size_t(count < 0 ? 0 : count) + 1]();
  list[0] = uint16_t(count < 0 ? 0 : count);
  return list;
}

uint16_t* DuplicateMeasAppList(const uint16_t* handles, int32_t count) {
  uint16_t* list = NewMeasAppList(count);
  for (int32_t i = 0; i < count; ++i) list[1 + i] = handles[i];
  return list;
}

void CloseMeasAppList(uint16_t* list) {
  if (!list) return;
  ++g_releasedLists;
  delete[] list;
}

void DeleteDescriptorClone(k_ZoVisDataFlop* descriptor) {}
