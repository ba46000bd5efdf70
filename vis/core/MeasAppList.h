// Lists of measurement-application handles as they travel to the views: a
// count word followed by that many 16-bit handles, allocated with new[].
#pragma once

#include <cstdint>

uint16_t* NewMeasAppList(int32_t count);
// The handles of `handles`, each duplicated through the measurement-data
// library (the duplicates are owned by whoever takes the list).
uint16_t* DuplicateMeasAppList(const uint16_t* handles, int32_t count);
// Closes every handle of the list and releases it (null is ignored).
void CloseMeasAppList(uint16_t* list);
