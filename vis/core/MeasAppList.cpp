/*
 * Creates, duplicates and closes handle lists, in which element 0 is the count and handles start
 * at element 1: two handles take three words.
 */
#include "MeasAppList.h"

// wingdi.h defines GetYValue as a macro; the marker class has a member of that name.
#undef GetYValue
#include <norax/ZoChannelId.h>
#include <norax/ZoDataBlockBase.h>
#include <norax/ZoNoraxMan.h>
#include <norax/ZoRange.h>

uint16_t* NewMeasAppList(int32_t count) {
  if (count < 0) count = 0;
  auto* list = new uint16_t[size_t(count) + 1]();
  list[0] = uint16_t(count);
  return list;
}

uint16_t* DuplicateMeasAppList(const uint16_t* handles, int32_t count) {
  uint16_t* list = NewMeasAppList(count);
  ZoNoraxMan* norax = Norax(0);
  // Without the library or a source list the entries become 0, which CloseMeasAppList skips when
  // closing.
  for (int32_t i = 0; i < count; ++i)
    list[1 + i] = norax && handles ? norax->DuplicateHandle(handles[i]) : 0;
  return list;
}

void CloseMeasAppList(uint16_t* list) {
  if (!list) return;
  if (ZoNoraxMan* norax = Norax(0))
    for (int32_t i = 0; i < list[0]; ++i)
      if (list[1 + i] != 0) norax->CloseMeasApp(list[1 + i]);
  delete[] list;
}
