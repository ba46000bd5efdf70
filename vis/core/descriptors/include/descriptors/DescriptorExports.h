// Exported C functions of the descriptor subsystem: descriptor files, host-held
// descriptors and their elements, position-layout files.
#pragma once

#include <windows.h>

#include <cstdint>

// Lets a host build and store view layouts through plain C functions. The usual path is to create
// a descriptor, fill it with the setters, insert curves or columns, save it, and delete it with
// the function for its kind. The classes are only declared here, so pointers can be passed around
// without their definitions.
class k_ZoVisDataFlop;
class k_ZoGraphBeschFlop;
class k_ZoTabBeschFlop;
class k_ZoStatViewBeschFlop;
class k_Curve;
class k_Column;
class RWFile;

extern "C" {
// Descriptor files (".gds", ".tds", ".sds").
bool WINAPI VisGetGraficDefinitionFromFile(const char* path, k_ZoVisDataFlop* descriptor);
bool WINAPI VisGetTabDefinitionFromFile(const char* path, k_ZoVisDataFlop* descriptor);
bool WINAPI VisGetStatDefinitionFromFile(const char* path, k_ZoVisDataFlop* descriptor);
// The parameter is the base class, so the compiler accepts a descriptor of any kind and the caller
// must pick the function that fits. Passing a k_ZoGraphBeschFlop* also needs GraphDescriptor.h,
// since the conversion to the base is unknown from the forward declarations alone.
bool WINAPI VisSetGraficDefinitionToFile(const char* path, k_ZoVisDataFlop* descriptor);
bool WINAPI VisSetTabDefinitionToFile(const char* path, k_ZoVisDataFlop* descriptor);
bool WINAPI VisSetStatDefinitionToFile(const char* path, k_ZoVisDataFlop* descriptor);

// Host-held descriptors.
k_ZoGraphBeschFlop* WINAPI VISCreateZoGraphBeschFlop();
k_ZoTabBeschFlop* WINAPI VISCreateZoTabBeschFlop();
k_ZoStatViewBeschFlop* WINAPI VISCreateZoStatBeschFlop();
// Pairs with VISCreateZoGraphBeschFlop: the host holds the descriptor until it passes it here.
bool WINAPI VISDeleteZoGraphBeschFlop(k_ZoVisDataFlop* descriptor);
bool WINAPI VISDeleteZoTabBeschFlop(k_ZoVisDataFlop* descriptor);
bool WINAPI VISDeleteZoStatBeschFlop(k_ZoVisDataFlop* descriptor);
// Works on an RWFile the caller supplies, where the functions above take a path.
bool WINAPI VISSaveZoGraphBeschFlop(k_ZoVisDataFlop* descriptor, RWFile* file);
bool WINAPI VISSaveZoTabBeschFlop(k_ZoVisDataFlop* descriptor, RWFile* file);
bool WINAPI VISSaveZoStatBeschFlop(k_ZoVisDataFlop* descriptor, RWFile* file);
bool WINAPI VISRestoreZoGraphBeschFlop(k_ZoVisDataFlop* descriptor, RWFile* file);
bool WINAPI VISRestoreZoTabBeschFlop(k_ZoVisDataFlop* descriptor, RWFile* file);
bool WINAPI VISRestoreZoStatBeschFlop(k_ZoVisDataFlop* descriptor, RWFile* file);

bool WINAPI VISSetGrafColor(k_ZoGraphBeschFlop* d, std::int32_t color);
bool WINAPI VISSetGrafWinColor(k_ZoGraphBeschFlop* d, std::int32_t color);
bool WINAPI VISSetGraphTitle(k_ZoGraphBeschFlop* d, const char* title);
bool WINAPI VISSetNumberOfAxis(k_ZoGraphBeschFlop* d, std::int32_t kind, std::int32_t count);
bool WINAPI VISSetNumberOfCurves(k_ZoGraphBeschFlop* d, std::int32_t count);
bool WINAPI VISSetDefaultGrid(k_ZoGraphBeschFlop* d);
bool WINAPI VISSetDefaultPlotArea(k_ZoGraphBeschFlop* d);
bool WINAPI VISSetDefaultLegend(k_ZoGraphBeschFlop* d);
// The index counts from 0 within its kind. For example, (d, 1, 0, 7, 0, 0, 0, 0.0, 600.0, 0, true)
// describes the first X axis: quantity 7, linear, decimal, manual scale from 0 to 600, colour 0,
// shown.
bool WINAPI VISSetAxis(k_ZoGraphBeschFlop* d, std::int32_t kind, std::int32_t index,
                       std::uint16_t quantity, std::int32_t scaleType, std::int32_t notation,
                       std::int32_t scaleMode, double min, double max, std::int32_t color,
                       bool show);
bool WINAPI VISSetAxisDefault(k_ZoGraphBeschFlop* d, std::int32_t kind, std::int32_t index,
                              std::uint16_t quantity);
// The descriptor gets its own copy, so the caller still has to delete the curve, and later changes
// to it do not reach the descriptor. Finish the curve's setters before inserting it.
bool WINAPI VISInsertCurve(k_ZoGraphBeschFlop* d, k_Curve* curve);
// Addresses a view by its handle, not a host-held descriptor, and has no kind argument because it
// concerns X axes only.
bool WINAPI VISSetXAxisMinMax(std::uint16_t handle, std::uint16_t quantity, double min, double max);

k_Curve* WINAPI VISCreateCurve();
bool WINAPI VISDeleteCurve(k_Curve* curve);
bool WINAPI VISSetCurveSegments(k_Curve* curve, std::uint16_t segment);
// Kind 1 sets the X channel and kind 2 the Y channel, so a curve needs two calls: (curve, 1, 7, 0,
// 4) puts quantity 7 on X and (curve, 2, 2, 0, 4) quantity 2 on Y.
bool WINAPI VISSetCurveQuantity(k_Curve* curve, std::int32_t kind, std::uint16_t quantity,
                                std::uint8_t selector, std::uint32_t number);
bool WINAPI VISSetCurveAxisNumber(k_Curve* curve, std::int32_t kind, std::int32_t axis);
// style3 comes before style1, and both are 16-bit, so swapped arguments compile without complaint.
// The next function orders its styles differently.
bool WINAPI VISSetCurveStyle(k_Curve* curve, std::int32_t color, std::int16_t style3,
                             std::int16_t style1);
bool WINAPI VISSetCurveDefaultDependToFile(k_Curve* curve, std::int32_t color1, std::int32_t color2,
                                           std::int16_t style1, std::int16_t style4);
k_Column* WINAPI VISCreateColumn();
bool WINAPI VISDeleteColumn(k_Column* column);
bool WINAPI VISSetColumnQuantity(k_Column* column, std::uint16_t quantity, std::uint8_t selector,
                                 std::uint32_t number);
bool WINAPI VISSetColumnStyle(k_Column* column, std::uint32_t style, std::int32_t value1,
                              std::int32_t value2, std::uint8_t flag);

bool WINAPI VISInsertColumn(k_ZoTabBeschFlop* d, k_Column* column);
bool WINAPI VISSetTabDefault(k_ZoTabBeschFlop* d);
bool WINAPI VISSetTabColor(k_ZoTabBeschFlop* d, std::int32_t color);
bool WINAPI VISSetTabFixColor(k_ZoTabBeschFlop* d, std::int32_t color);
// Takes 16 bits where the other table colours take 32; a wider value is narrowed at the call, so
// 0x10000 arrives as 0.
bool WINAPI VISSetTabTextColor(k_ZoTabBeschFlop* d, std::int16_t color);

// Position-layout files: 1 success, 0 failure.
std::int32_t WINAPI VISSavePosLayout(std::int32_t fileIndex, std::uint16_t visHandle,
                                     const char* path);
// Not a mirror of the save: that one names an open view by handle, while this one takes a
// descriptor the host holds.
std::int32_t WINAPI VISLoadPosLayout(std::int32_t fileIndex, k_ZoGraphBeschFlop* descriptor,
                                     const char* path);
}

// Layout save of an open view (VisSetValue code 1414): writes the view's
// current descriptor to path. Called by the view interface.
bool SaveViewLayoutToFile(std::uint16_t handle, const char* path);
