// Unit texts and conversions to the current unit for a channel's quantity.
// The derived quantities 60 to 63 fall back to rules of their own when the
// units library cannot name or convert them (see RangeLimits.h for the pair).
#pragma once

#include "PlotraExport.h"
#include "RangeLimits.h"

#include <cstdint>

// The unit text of a quantity, in a buffer of the calling thread that its
// next call overwrites (at most 79 characters). pair may be null.
PLOTRA_API const char* GetQuantityUnitText(uint16_t quantity, const t_QuantityPair* pair);

// Base unit to current unit; true when a conversion succeeded.
PLOTRA_API bool ConvertToCurrent(uint16_t quantity, float value, float* result,
                                 const t_QuantityPair* pair);
PLOTRA_API bool ConvertToCurrent(uint16_t quantity, double value, double* result,
                                 const t_QuantityPair* pair);
// Every element of values goes to results (which may be values itself).
PLOTRA_API bool ConvertToCurrent(uint16_t quantity, const double* values, double* results,
                                 int count, const t_QuantityPair* pair);
