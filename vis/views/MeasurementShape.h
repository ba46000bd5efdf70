// What a view needs to tell whether its measurement applications gained,
// lost or reshaped data since it last read them, without reading a value.
#pragma once

#include <cstdint>
#include <vector>

// Per application its handle, its channel and segment counts and, per
// segment, the number of entries of every channel. Two reads are equal while
// no application was exchanged and nothing was appended, removed or added.
std::vector<long> ReadMeasurementShape(const uint16_t* apps, int32_t count);
