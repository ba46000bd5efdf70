// The second-graph dialog: a child window holding one page of the charting
// library with one graph, in which the XY float data are a red curve between
// an X and a Y axis. The graph is rebuilt whenever its data, type or axes change.
#include "plotraadd/PlotraAdd.h"

#include "LayoutDialog.h"
#include "PlotraServices.h"

#include <charting/wct32d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* kClassName = "PlotraAddGrafik2";
constexpr COLORREF kCurveColour = RGB(255, 0, 0);
constexpr COLORREF kAxisColour = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The plot area in fractions of the graph window; the axes' labels lie outside it.
constexpr double kPlotLeft = 0.12, kPlotTop = 0.08, kPlotRight = 0.95, kPlotBottom = 0.85;
// Each axis range is the data's range widened by this share on both ends.
constexpr double kRangeMargin = 0.05;
constexpr int kPlotTypeLine = 3, kPlotTypeLineAndMarkers = 4;

struct Grafik2Dialog {
  HWND parent = nullptr;
  HWND window = nullptr;
  WGPageDesc* page = nullptr;
  WGGraphDesc* graph = nullptr;
  int32_t graphType = 0;
  bool showX = true, showY = true;
  // A fixed axis runs from low to high; otherwise over the data's range.
  struct Range {
    bool fixed = false;
    double low = 0, high = 1;
  } xRange, yRange;
  std::vector<double> x, y;
  int dataSet = 0;
  int xAxis = 0, yAxis = 0, curve = 0;
};

// The range of values, widened by the margin; a single value gets a unit range around it.
void RangeOf(const std::vector<double>& values, double& low, double& high) {
  low = high = NAN;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    low = std::isnan(low) ? v : std::min(low, v);
    high = std::isnan(high) ? v : std::max(high, v);
  }
  if (std::isnan(low)) low = 0, high = 1;
  double span = high - low;
  if (span <= 0) span = std::max(1.0, std::fabs(low));
  low -= kRangeMargin * span;
  high += kRangeMargin * span;
}

void RemoveContent(Grafik2Dialog& dlg) {
  for (int* id : {&dlg.curve, &dlg.xAxis, &dlg.yAxis}) {
    if (*id && dlg.graph) WGDeleteObject(dlg.graph, *id);
    *id = 0;
  }
  if (dlg.dataSet) WGFreeDataSet(dlg.dataSet, 0);
  dlg.dataSet = 0;
}

// Axes and curve made anew from the data; the library draws them at its next paint.
void Rebuild(Grafik2Dialog& dlg) {
  RemoveContent(dlg);
  if (!dlg.graph || !dlg.graph->window) return;
  HDC dc = GetDC(dlg.graph->window);
  if (!dc) return;
  double x0, x1, y0, y1;
  RangeOf(dlg.x, x0, x1);
  RangeOf(dlg.y, y0, y1);
  if (dlg.xRange.fixed) x0 = dlg.xRange.low, x1 = dlg.xRange.high;
  if (dlg.yRange.fixed) y0 = dlg.yRange.low, y1 = dlg.yRange.high;
  WGSetPlotArea(dlg.graph, dc, kPlotLeft, kPlotTop, kPlotRight, kPlotBottom, 0);
  WGScalePlotArea(dlg.graph, x0, y0, x1, y1);
  WGSetXYIntercepts(dlg.graph, x0, y0);
  WGSetLineStyle(dlg.graph, dc, 0, 1, kAxisColour);
  dlg.xAxis = WGDrawXAxis(dlg.graph, dc, 0, 0, 0);
  dlg.yAxis = WGDrawYAxis(dlg.graph, dc, 0, 0, 0);
  WGLabelAxis(dlg.graph, dc, dlg.xAxis, 0, 0, 0, 0, 0);
  WGLabelAxis(dlg.graph, dc, dlg.yAxis, 0, 0, 0, 0, 0);
  WGShowObject(dlg.graph, dlg.xAxis, dlg.showX);
  WGShowObject(dlg.graph, dlg.yAxis, dlg.showY);
  if (!dlg.x.empty()) {
    dlg.dataSet = WGDefineDataSetPtr("Grafik2", dlg.x.data(), dlg.y.data(), int(dlg.x.size()));
    if (dlg.dataSet) {
      WGSetLineStyle(dlg.graph, dc, 0, 1, kCurveColour);
      dlg.curve = WGLineMarkerPlot(dlg.graph, dc, dlg.dataSet, 1, kCurveColour, 5, 1);
      if (dlg.graphType == kPlotTypeLineAndMarkers) {
        WGChangePlotType(dlg.graph, dlg.curve, kPlotTypeLineAndMarkers);
        WGChangeMarkerType(dlg.graph, dlg.curve, 1, 5, 1);
      }
    }
  }
  ConnectAxes(dlg.graph);
  ReleaseDC(dlg.graph->window, dc);
  WGRedrawGraph(dlg.graph, 1);
}

UINT PopupMessage() {
  static const UINT id = RegisterWindowMessageA("STATVIEW_POPUPMENU");
  return id;
}

// The graph window keeps its mouse input to itself and hands each mouse message on to the
// page's parent, this dialog, under this name (wParam: the mouse message).
UINT GraphMouseMessage() {
  static const UINT id = RegisterWindowMessageA("WM_Grafik_Win");
  return id;
}

LRESULT CALLBACK Grafik2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* dlg = reinterpret_cast<Grafik2Dialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == GraphMouseMessage()) {
    // A right click on the graph: no WM_CONTEXTMENU comes from the graph window.
    if (wParam == WM_RBUTTONUP && dlg && dlg->parent)
      PostMessageA(dlg->parent, PopupMessage(), 0, 0);
    return 0;
  }
  switch (message) {
    case WM_SIZE:
      // The page fills the dialog; the library places its graph in the page.
      if (dlg && dlg->page && dlg->page->window)
        MoveWindow(dlg->page->window, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CONTEXTMENU:
      if (dlg && dlg->parent) PostMessageA(dlg->parent, PopupMessage(), 0, 0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

Grafik2Dialog* From(PlotraAddDlg handle) { return static_cast<Grafik2Dialog*>(handle); }

HINSTANCE AddOnInstance() { return GetModuleHandleA("PlotraAdd.dll"); }

}  // namespace

PlotraAddDlg CreateGrafik2Dlg(HWND parent) {
  if (!parent || !IsWindow(parent)) return nullptr;
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Grafik2Proc;
    wc.hInstance = AddOnInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  // The charting library as Plotra set it up, with its page and graph procedures.
  WGTopDesc* top = PlotraChartingTop();
  if (!top) return nullptr;
  auto* dlg = new Grafik2Dialog;
  dlg->parent = parent;
  dlg->window = CreateWindowExA(0, kClassName, "", WS_CHILD, 0, 0, 100, 100, parent, nullptr,
                                AddOnInstance(), nullptr);
  if (dlg->window) {
    SetWindowLongPtrA(dlg->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dlg));
    dlg->page = InitPage("Grafik2", dlg->window, "", 0, 0, 0, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0,
                         nullptr);
  }
  if (dlg->page) dlg->graph = InitGraph(top, dlg->page, 0, 0, 1, 1, kWhite, 0, 0, nullptr);
  if (dlg->graph) WGChangeGraphBackgnd(dlg->graph, kWhite);
  if (!dlg->graph) {
    if (dlg->page) WGClosePage(dlg->page);
    if (dlg->window) DestroyWindow(dlg->window);
    delete dlg;
    return nullptr;
  }
  Rebuild(*dlg);
  return dlg;
}

BOOL Grafik2DlgSetParent(PlotraAddDlg handle, HWND parent) {
  if (!handle || !IsWindow(parent)) return FALSE;
  From(handle)->parent = parent;
  SetParent(From(handle)->window, parent);
  return TRUE;
}

HWND Grafik2DlgGetHWND(PlotraAddDlg handle) { return handle ? From(handle)->window : nullptr; }

BOOL Grafik2DlgSetParentSize(PlotraAddDlg handle) {
  if (!handle) return FALSE;
  RECT r;
  GetClientRect(From(handle)->parent, &r);
  SetWindowPos(From(handle)->window, nullptr, 0, 0, r.right, r.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL ShowGrafik2Dlg(PlotraAddDlg handle) {
  if (!handle) return FALSE;
  ShowWindow(From(handle)->window, SW_SHOW);
  return TRUE;
}

// The layout of the second graph lives in its descriptor, which this dialog
// keeps as it is.
BOOL Grafik2DlgSetGrafik2Besch(PlotraAddDlg handle, const void*) { return handle != nullptr; }
BOOL Grafik2DlgGetGrafik2Besch(PlotraAddDlg handle, void*) { return handle != nullptr; }
BOOL Grafik2DlgUpdateData(PlotraAddDlg handle, int32_t count, const uint16_t* handles) {
  return handle && count >= 0 && (count == 0 || handles);
}
namespace {

constexpr int kMarkers = 101, kShowX = 102, kShowY = 103, kXLow = 104, kXHigh = 105, kYLow = 106,
              kYHigh = 107;

std::string NumberText(double v) {
  char text[32];
  snprintf(text, sizeof text, "%g", v);
  return text;
}

// Both texts empty: the data's range. Else two finite numbers, low below high.
bool ReadRange(HWND window, int lowId, int highId, Grafik2Dialog::Range& range) {
  char low[64] = {}, high[64] = {};
  GetDlgItemTextA(window, lowId, low, sizeof low);
  GetDlgItemTextA(window, highId, high, sizeof high);
  if (!*low && !*high) {
    range.fixed = false;
    return true;
  }
  char *endLow = nullptr, *endHigh = nullptr;
  double a = strtod(low, &endLow), b = strtod(high, &endHigh);
  if (endLow == low || *endLow || endHigh == high || *endHigh || !std::isfinite(a) ||
      !std::isfinite(b) || !(a < b))
    return false;
  range = {true, a, b};
  return true;
}

}  // namespace

// The layout of the graph: markers on the line, which axes show and the
// range of each axis (empty: the data's range).
BOOL Grafik2DlgRunLayout(PlotraAddDlg handle, HWND owner) {
  if (!handle) return FALSE;
  Grafik2Dialog& dlg = *From(handle);
  std::vector<LayoutControl> controls = {
      {LayoutControl::Check, kMarkers, "Markers on the line", 12},
      {LayoutControl::Check, kShowX, "Show the X axis", 12},
      {LayoutControl::Check, kShowY, "Show the Y axis", 12},
      {LayoutControl::Label, 0, "X axis from / to (empty: the data's range)", 10},
      {LayoutControl::Edit, kXLow, "", 12},
      {LayoutControl::Edit, kXHigh, "", 12},
      {LayoutControl::Label, 0, "Y axis from / to (empty: the data's range)", 10},
      {LayoutControl::Edit, kYLow, "", 12},
      {LayoutControl::Edit, kYHigh, "", 12},
  };
  auto init = [&](HWND window) {
    CheckDlgButton(window, kMarkers, dlg.graphType == kPlotTypeLineAndMarkers);
    CheckDlgButton(window, kShowX, dlg.showX);
    CheckDlgButton(window, kShowY, dlg.showY);
    if (dlg.xRange.fixed) {
      SetDlgItemTextA(window, kXLow, NumberText(dlg.xRange.low).c_str());
      SetDlgItemTextA(window, kXHigh, NumberText(dlg.xRange.high).c_str());
    }
    if (dlg.yRange.fixed) {
      SetDlgItemTextA(window, kYLow, NumberText(dlg.yRange.low).c_str());
      SetDlgItemTextA(window, kYHigh, NumberText(dlg.yRange.high).c_str());
    }
  };
  Grafik2Dialog::Range x, y;
  bool markers = false, showX = true, showY = true;
  auto accept = [&](HWND window) {
    if (!ReadRange(window, kXLow, kXHigh, x) || !ReadRange(window, kYLow, kYHigh, y)) {
      MessageBeep(MB_ICONEXCLAMATION);
      return false;  // the dialog stays open for a correction
    }
    markers = IsDlgButtonChecked(window, kMarkers) == BST_CHECKED;
    showX = IsDlgButtonChecked(window, kShowX) == BST_CHECKED;
    showY = IsDlgButtonChecked(window, kShowY) == BST_CHECKED;
    return true;
  };
  if (!RunLayoutDialog(owner, "Grafik2 layout", controls, init, accept)) return FALSE;
  dlg.graphType = markers ? kPlotTypeLineAndMarkers : kPlotTypeLine;
  dlg.showX = showX;
  dlg.showY = showY;
  dlg.xRange = x;
  dlg.yRange = y;
  Rebuild(dlg);
  return TRUE;
}

BOOL Grafik2DlgSetGraphTyp(PlotraAddDlg handle, int32_t type) {
  if (!handle) return FALSE;
  From(handle)->graphType = type;
  Rebuild(*From(handle));
  return TRUE;
}

BOOL Grafik2DlgClearData(PlotraAddDlg handle) {
  if (!handle) return FALSE;
  From(handle)->x.clear();
  From(handle)->y.clear();
  Rebuild(*From(handle));
  return TRUE;
}

BOOL Grafik2DlgShowAxis(PlotraAddDlg handle, int16_t axis, int32_t mode) {
  if (!handle) return FALSE;
  Grafik2Dialog& dlg = *From(handle);
  if (axis != 1) dlg.showX = mode != 0;
  if (axis != 0) dlg.showY = mode != 0;
  Rebuild(dlg);
  return TRUE;
}

// The host's range of one axis: with mode 2 the axis (1 X, 2 Y, any other
// both) runs from 0 to high; a high of 0 or below, or any other mode, gives
// the axis the data's range again.
BOOL Grafik2DlgSetAxisRange(PlotraAddDlg handle, int32_t high, int32_t axis, int32_t mode) {
  if (!handle) return FALSE;
  Grafik2Dialog& dlg = *From(handle);
  Grafik2Dialog::Range range;
  if (mode == 2 && high > 0) range = {true, 0.0, double(high)};
  if (axis != 2) dlg.xRange = range;
  if (axis != 1) dlg.yRange = range;
  Rebuild(dlg);
  return TRUE;
}

BOOL Grafik2DlgSetXYFloatData(PlotraAddDlg handle, const void* data, int32_t offset, int16_t) {
  if (!handle || !data || offset != 0) return FALSE;
  auto* record = static_cast<const Grafik2XYFloatData*>(data);
  if (record->count < 0 || record->count > 1000000) return FALSE;
  Grafik2Dialog& dlg = *From(handle);
  dlg.x.resize(size_t(record->count));
  dlg.y.resize(size_t(record->count));
  for (int32_t i = 0; i < record->count; ++i) {
    dlg.x[size_t(i)] = record->xy[2 * i];
    dlg.y[size_t(i)] = record->xy[2 * i + 1];
  }
  Rebuild(dlg);
  return TRUE;
}

BOOL DeleteGrafik2Dlg(PlotraAddDlg handle) {
  if (!handle) return FALSE;
  Grafik2Dialog* dlg = From(handle);
  RemoveContent(*dlg);
  // The page's window goes with the dialog's; the library ends the page on its WM_DESTROY.
  if (IsWindow(dlg->window)) DestroyWindow(dlg->window);
  delete dlg;
  return TRUE;
}
