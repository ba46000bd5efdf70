// The one translation from the layout's curve symbols to the charting library's markers.
#include "CurveSymbols.h"

ChartMarker ChartMarkerOf(int32_t symbol, int32_t fill) {
  // Index of the symbol list -> marker type of the charting library.
  static constexpr int32_t kTypes[] = {
      0,  // none
      6,  // cross (diagonal)
      3,  // triangle
      7,  // triangle pointing down
      1,  // rectangle
      5,  // plus
      8,  // asterisk
      4,  // diamond
      2,  // circle
      9,  // point
  };
  ChartMarker m{0, 0};
  if (symbol >= 0 && symbol < int32_t(sizeof kTypes / sizeof kTypes[0])) m.type = kTypes[symbol];
  m.fill = fill == 0 ? 1 : fill == 2 ? 2 : 0;
  return m;
}
