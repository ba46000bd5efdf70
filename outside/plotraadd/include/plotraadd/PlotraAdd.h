// The add-on library PlotraAdd: statistics, second-graph and calculation
// dialogs and metafile-to-bitmap conversions. Plotra loads it at run time
// from its own folder and finds every entry by name; this header gives the
// entries' C signatures for callers that link it directly (tests).
//
// Handles of dialogs are opaque pointer-sized values; 0 means none.
// Lines returned by StatisticDlgGetASCIITable belong to the caller, who frees
// them with StatisticDlgClearASCII.
#pragma once

#include <windows.h>

#include <cstdint>

#ifdef PLOTRAADD_BUILD
#define PLOTRAADD_API extern "C" __declspec(dllexport)
#else
#define PLOTRAADD_API extern "C" __declspec(dllimport)
#endif

typedef void* PlotraAddDlg;

// Statistics dialog. `descriptor` points at a statistics descriptor
// (k_ZoStatViewBeschFlop) of Plotra.
PLOTRAADD_API BOOL StatisticDlgSetPrivilege(int32_t rights);
PLOTRAADD_API PlotraAddDlg CreateStatisticDlg(HWND parent);
PLOTRAADD_API BOOL StatisticDlgSetParent(PlotraAddDlg dlg, HWND parent);
PLOTRAADD_API HWND StatisticDlgGetHWND(PlotraAddDlg dlg);
PLOTRAADD_API BOOL StatisticDlgSetSize(PlotraAddDlg dlg, int32_t width, int32_t height);
PLOTRAADD_API BOOL ShowStatisticDlg(PlotraAddDlg dlg);
PLOTRAADD_API BOOL StatisticDlgSetStatisticBesch(PlotraAddDlg dlg, const void* descriptor);
PLOTRAADD_API BOOL StatisticDlgGetStatisticBesch(PlotraAddDlg dlg, void* descriptor);
PLOTRAADD_API BOOL StatisticDlgUpdateData(PlotraAddDlg dlg, int32_t count, const uint16_t* handles);
// Modal choice of the channels with statistics; true when it ended with OK.
PLOTRAADD_API BOOL StatisticDlgRunLayout(PlotraAddDlg dlg, HWND owner, int32_t page);
PLOTRAADD_API BOOL StatisticDlgGetASCIITable(PlotraAddDlg dlg, int& count, char**& lines,
                                             const char* separator);
PLOTRAADD_API BOOL StatisticDlgClearASCII(int32_t count, char** lines);
PLOTRAADD_API BOOL DeleteStatisticDlg(PlotraAddDlg dlg);

// Second-graph dialog. The XY record of Grafik2DlgSetXYFloatData is
// Grafik2XYFloatData; the dialog copies it during the call.
struct Grafik2XYFloatData {
  int32_t count;  // number of points that follow
  float xy[1];    // count pairs x, y
};
PLOTRAADD_API PlotraAddDlg CreateGrafik2Dlg(HWND parent);
PLOTRAADD_API BOOL Grafik2DlgSetParent(PlotraAddDlg dlg, HWND parent);
PLOTRAADD_API HWND Grafik2DlgGetHWND(PlotraAddDlg dlg);
PLOTRAADD_API BOOL Grafik2DlgSetParentSize(PlotraAddDlg dlg);
PLOTRAADD_API BOOL ShowGrafik2Dlg(PlotraAddDlg dlg);
PLOTRAADD_API BOOL Grafik2DlgSetGrafik2Besch(PlotraAddDlg dlg, const void* descriptor);
PLOTRAADD_API BOOL Grafik2DlgGetGrafik2Besch(PlotraAddDlg dlg, void* descriptor);
PLOTRAADD_API BOOL Grafik2DlgUpdateData(PlotraAddDlg dlg, int32_t count, const uint16_t* handles);
// Modal layout (markers, axes shown, axis ranges); true when it ended with OK.
PLOTRAADD_API BOOL Grafik2DlgRunLayout(PlotraAddDlg dlg, HWND owner);
PLOTRAADD_API BOOL Grafik2DlgSetGraphTyp(PlotraAddDlg dlg, int32_t type);
PLOTRAADD_API BOOL Grafik2DlgClearData(PlotraAddDlg dlg);
PLOTRAADD_API BOOL Grafik2DlgShowAxis(PlotraAddDlg dlg, int16_t axis, int32_t mode);
// With mode 2 the axis (1 X, 2 Y, any other both) runs from 0 to high; a
// high of 0 or below, or another mode, returns it to the data's range.
PLOTRAADD_API BOOL Grafik2DlgSetAxisRange(PlotraAddDlg dlg, int32_t high, int32_t axis,
                                          int32_t mode);
PLOTRAADD_API BOOL Grafik2DlgSetXYFloatData(PlotraAddDlg dlg, const void* data, int32_t offset,
                                            int16_t flag);
PLOTRAADD_API BOOL DeleteGrafik2Dlg(PlotraAddDlg dlg);

// Calculation dialog: count, mean, standard deviation, minimum, maximum of Y
// and the area under the curve (trapezoids over X). Posts
// "CALCULATIONDLG_CLOSE" to its parent when the user closes it.
PLOTRAADD_API PlotraAddDlg CreateCalculationDlg(HWND parent);
PLOTRAADD_API void ShowCalculationDlg(PlotraAddDlg dlg);
PLOTRAADD_API void SetCalculationDlgLabelText(PlotraAddDlg dlg, const char* xLabel,
                                              const char* yLabel);
PLOTRAADD_API void SetCalculationQuantity(PlotraAddDlg dlg, int32_t reserved, uint16_t quantity,
                                          uint8_t first, uint8_t second, int32_t value,
                                          int32_t reserved2);
PLOTRAADD_API void SetCalculationDlgData(PlotraAddDlg dlg, const double* x, const double* y,
                                         int32_t count);
PLOTRAADD_API void DeleteCalculationDlg(PlotraAddDlg dlg);

// Renders an enhanced metafile into a new 32-bit DIB section of the size
// asked; the caller owns the bitmap. Null on bad arguments.
PLOTRAADD_API HBITMAP EMFToBitmap(HENHMETAFILE emf, int32_t width, int32_t height);
// The same rendering, stored as a BMP picture in the graph picture channel of
// the measurement application `app` (the newest picture of each size stays
// valid; README.md gives the channel); false when the handle names no
// measurement application, the data have no segment or the rendering fails.
PLOTRAADD_API BOOL EMFToBitmapToNorax(uint16_t app, HENHMETAFILE emf, int32_t width,
                                      int32_t height);
