// Stored value limits (floats in the base unit of a channel's quantity)
// against the texts the user reads and types in the current unit. The
// derived quantities 60 to 63 fall back to rules of their own when the units
// library cannot convert them; a pair names the two quantities they are made of.
#pragma once

#include "PlotraExport.h"

#include <cstddef>
#include <cstdint>

struct t_QuantityPair {
  uint16_t first;
  uint16_t second;
};

// bound 0 lower, 1 upper. An empty text, quantity 0 or a failed conversion
// stores "no limit". False only for a null text.
PLOTRA_API bool RangeTextToValue(const char* text, float* value, uint16_t quantity, int16_t bound,
                                 const t_QuantityPair* pair = nullptr);
// The limit in the current unit, printed with format ("%#.4G" when null);
// "no limit" gives an empty text. At most size - 1 characters. False only for
// a null buffer.
PLOTRA_API bool RangeValueToText(char* text, size_t size, float value, uint16_t quantity,
                                 int16_t bound, const char* format = nullptr,
                                 const t_QuantityPair* pair = nullptr);
