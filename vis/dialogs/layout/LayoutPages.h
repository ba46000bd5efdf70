// The pages of the layout sheets. Each page kind registers a factory at its
// position in the tab order; the runner builds the sheet from the factories
// that are registered, so pages can be added without touching the runner.
#pragma once

#include "PlotraExport.h"

#include <cstdint>

class TPropertyPage;
class k_VisDlgPropertySheet;
class k_ZoVisDataFlop;

// Every page gets the sheet, the result copy and the working copy first.
using LayoutPageFactory = TPropertyPage* (*)(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                                             k_ZoVisDataFlop* working, uint16_t* handles,
                                             int count);

namespace LayoutPages {
constexpr int KindGraph = 1;
constexpr int KindTable = 2;
constexpr int MaxPages = 8;

// Tab positions of the graph sheet (also the page requests' bits 8..15).
enum GraphPage { Templates, Axes, Scaling, Data, GridGraph, LegendText, Marker };
// Tab positions of the table sheet.
enum TablePage { TableTemplates, Columns, SegmentsFilter, General };

// Registers (or replaces) the factory of a page; false for a bad kind or position.
PLOTRA_API bool Register(int kind, int position, LayoutPageFactory factory);
PLOTRA_API LayoutPageFactory Factory(int kind, int position);

// True when any of the files holds a marker the graph draws.
PLOTRA_API bool HasMarkers(const uint16_t* handles, int count);
// The marker types a graph draws: 1-3, 50-52, 100, 101, 110, 111, 150.
PLOTRA_API bool IsGraphMarkerType(uint16_t type);
}  // namespace LayoutPages
