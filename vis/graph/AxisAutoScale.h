// Rounding of an axis range to readable ends and a tick step: on linear axes multiples of 1, 2
// or 5 times a power of ten, on logarithmic axes whole decades.
#pragma once

#include "../core/PlotraExport.h"

#include <cstdint>

// Rounds min and max (in place) and computes step. Step mode 0 keeps the step passed in; 2 to 5
// choose the step's leading digit (every caller of the frame uses 4). The keep flags leave an
// end as it is (linear only). Returns false, changing nothing, for a logarithmic range whose
// maximum is not positive or a step that is 0.
PLOTRA_API bool RoundAxisRange(double& min, double& max, double& step, bool keepMin, bool keepMax,
                               uint8_t stepMode, bool logarithmic);

// Rounds a raw range by an axis's scale mode: 0 keeps both ends (only the step is computed),
// 1 rounds outward, 2 and 3 keep the ends when the raw range equals the configured range and
// round outward otherwise, 4 keeps the ends.
PLOTRA_API bool RoundByScaleMode(int16_t scaleMode, double& min, double& max, double& step,
                                 double configuredMin, double configuredMax, bool logarithmic);
