// The layouts the graph products draw: the single-colour style of the small bitmaps (value codes
// 1450, 1451, 1501, 1502), the thumbnail style, and reading a graph layout file handed over by
// value code 1449.
#pragma once

#include "../core/PlotraExport.h"

#include <windows.h>

#include <cstdint>

class k_ZoGraphBeschFlop;

// True for the codes of the small single-colour bitmaps.
PLOTRA_API bool IsBitmapProductCode(uint16_t code);
// Pure red for 1450 and 1501, pure blue for 1451 and 1502.
PLOTRA_API COLORREF BitmapProductColour(uint16_t code);

// A bare single-colour graph: no title, legend, version line, status bar, grid, text or margin,
// every curve and file definition drawn as a plain line in `colour`.
PLOTRA_API void ApplyBitmapStyle(k_ZoGraphBeschFlop& layout, COLORREF colour);
// Black plot area on white, without title, legend, version line, grid, text or margin.
PLOTRA_API void ApplyThumbnailStyle(k_ZoGraphBeschFlop& layout);

// Reads a graph layout file into `layout`. False, with `layout` unchanged, when the path is empty
// or the file is missing, empty, of another descriptor class or damaged.
PLOTRA_API bool ReadProductLayoutFile(const char* path, k_ZoGraphBeschFlop& layout);
