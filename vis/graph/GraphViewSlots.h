// How the graph view addresses its curves: slot s = nCurves * f + c holds the
// value arrays of curve c for file f, while the frame knows each drawn curve
// by the identifier the view gave out in build order (one per pair of curve
// and file the curve applies to). The two agree only when every curve applies
// to every file, so the refresh and the data update look identifiers up here.
#pragma once

#include "Mem.h"

#include <windows.h>

#include <cstdint>

class k_Curve;
class k_ZoGraphBeschFlop;

// Bit f of the curve's file mask; false for files beyond the 32 the mask names.
bool CurveAppliesToFile(const k_Curve& curve, int32_t file);

// The identifier the view's build gave the curve of `slot`, counting as the
// build does (every file, every curve that applies); -1 when the slot's curve
// does not apply to its file or the slot lies outside nCurves * fileCount.
int32_t SlotCurveId(const k_ZoGraphBeschFlop& d, int32_t fileCount, int32_t slot);

// True unless the axis record the curve's axis number names shows time
// (notation 3): such values stay in the base unit. kind 1 X, 2 Y.
bool ConvertsToCurrentUnit(const k_ZoGraphBeschFlop& d, const k_Curve& curve, int kind);

// True when the axis record (kind 1 X axes 1..2, 2 Y axes 1..4) is logarithmic;
// false for an axis number without a record.
bool IsLogarithmicAxis(const k_ZoGraphBeschFlop& d, int kind, int32_t axis);

// The locked global memory block behind a value array; null when it is empty.
HGLOBAL BlockOf(const Mem<double>& values);
