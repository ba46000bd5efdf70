/*
 * Flattens the state of the measurement applications into one list of numbers, which a caller
 * compares with the list of an earlier read.
 */
#include "MeasurementShape.h"

#include <norax/ZoNoraxMan.h>

std::vector<long> ReadMeasurementShape(const uint16_t* apps, int32_t count) {
  std::vector<long> shape;
  ZoNoraxMan* norax = Norax(0);
  if (!norax || !apps) return shape;
  for (int32_t a = 0; a < count; ++a) {
    const uint16_t app = apps[a];
    const long channels = norax->GetChannelCount(app);
    const long segments = norax->GetSegmentCount(app);
    shape.push_back(app);  // another application of the same shape is new data too
    shape.push_back(static_cast<long>(norax->GetChangeCount(app)));  // values edited in place
    shape.push_back(channels);
    shape.push_back(segments);
    // Segments count from 0 and channels from 1. Two segments of three channels add six entries to
    // the four above.
    for (long s = 0; s < segments; ++s) {
      const uint16_t segment = norax->OpenSegment(app, s);
      if (!segment) {
        // An unopened segment still takes a place, so opening it later changes the list.
        shape.push_back(-1);
        continue;
      }
      for (long c = 1; c <= channels; ++c)
        shape.push_back(norax->GetDataCount(app, static_cast<uint16_t>(c), segment));
      norax->CloseSegment(app, segment);
    }
  }
  return shape;
}
