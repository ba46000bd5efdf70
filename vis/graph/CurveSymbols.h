// Curve symbols as the layout stores them, turned into the charting library's markers.
#pragma once

#include <cstdint>

// The layout keeps a curve's symbol as the index of the symbol list (0 none, 1 cross,
// 2 triangle, 3 triangle pointing down, 4 rectangle, 5 plus, 6 asterisk, 7 diamond, 8 circle,
// 9 point) and its fill as 0 filled, 1 empty, 2 empty with a dot.
struct ChartMarker {
  int32_t type;  // the charting library's marker type, 0 none
  int32_t fill;  // its marker parameter: 0 hollow, 1 filled, 2 hollow with a dot
};

// Symbols outside the list draw nothing; fills outside it draw hollow.
ChartMarker ChartMarkerOf(int32_t symbol, int32_t fill);
