// What a view needs to tell whether its measurement applications gained,
// lost, reshaped or changed data since it last read them, without reading a value.
#pragma once

#include <cstdint>
#include <vector>

// Per application its handle, its change count, its channel and segment counts
// and, per segment, the number of entries of every channel. Two reads are equal
// while no application was exchanged and nothing was appended, removed, added
// or changed.
std::vector<long> ReadMeasurementShape(const uint16_t* apps, int32_t count);
