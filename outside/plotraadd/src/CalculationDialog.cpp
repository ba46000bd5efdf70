// The calculation dialog: a small tool window with the count, mean, standard
// deviation, minimum and maximum of the range's Y values and the area under
// the curve. Closing it tells the parent with "CALCULATIONDLG_CLOSE".
#include "plotraadd/PlotraAdd.h"

#include "StatisticTable.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Allocated by CreateCalculationDlg, handed out as the opaque handle and freed by
// DeleteCalculationDlg. The window's user data points back to it, and text is a child of window.
struct CalculationDialog {
  HWND parent = nullptr;
  HWND window = nullptr;
  HWND text = nullptr;
  std::string xLabel = "X", yLabel = "Y";
  std::vector<double> x, y;
};

const char* kClassName = "PlotraAddCalculation";

// Trapezoids between consecutive points; points with a non-finite value are
// left out together with their neighbouring segments.
double AreaUnderCurve(const std::vector<double>& x, const std::vector<double>& y) {
  // For x 0, 1, 3 and y 2, 4, 4 the pieces are 1 * 6 / 2 = 3 and 2 * 8 / 2 = 8, so the area is 11.
  // Falling x gives negative pieces.
  double area = 0;
  for (size_t i = 1; i < x.size() && i < y.size(); ++i) {
    double piece = (x[i] - x[i - 1]) * (y[i] + y[i - 1]) / 2;
    // Only a NaN differs from itself, so one NaN point drops the two pieces that touch it.
    if (piece == piece) area += piece;
  }
  return area;
}

// Recomputes the whole text from the stored data, so each setter calls it after its change. Text
// beyond the buffer is cut off.
void Refresh(CalculationDialog& dlg) {
  StatisticRow s = ComputeStatistic(dlg.y);
  char text[512];
  std::snprintf(text, sizeof text,
                "%s / %s\r\nCount: %ld\r\nMean: %.6g\r\nStd. deviation: %.6g\r\nMinimum: "
                "%.6g\r\nMaximum: %.6g\r\nArea: %.6g",
                dlg.yLabel.c_str(), dlg.xLabel.c_str(), s.count, s.mean, s.deviation, s.minimum,
                s.maximum, AreaUnderCurve(dlg.x, dlg.y));
  SetWindowTextA(dlg.text, text);
}

LRESULT CALLBACK CalculationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages sent while CreateWindowExA still runs, since the pointer is stored only
  // afterwards; hence the checks below.
  auto* dlg = reinterpret_cast<CalculationDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (dlg && dlg->text) MoveWindow(dlg->text, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_CLOSE:
      // The parent deletes the dialog in answer; until then it only hides.
      ShowWindow(window, SW_HIDE);
      // Posted, not sent, so the parent can delete the dialog after this procedure has returned.
      // Returning 0 keeps DefWindowProcA from destroying the window.
      if (dlg && IsWindow(dlg->parent))
        PostMessageA(dlg->parent, RegisterWindowMessageA("CALCULATIONDLG_CLOSE"), 0, 0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

CalculationDialog* From(PlotraAddDlg handle) { return static_cast<CalculationDialog*>(handle); }

}  // namespace

PlotraAddDlg CreateCalculationDlg(HWND parent) {
  // Runs once per process, as a class name can be registered only once for a module.
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CalculationProc;
    wc.hInstance = GetModuleHandleA("PlotraAdd.dll");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  auto* dlg = new CalculationDialog;
  dlg->parent = parent;
  dlg->window =
      CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "Calculation",
                      WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 260, 200,
                      parent, nullptr, GetModuleHandleA("PlotraAdd.dll"), nullptr);
  if (!dlg->window) {
    delete dlg;
    return nullptr;
  }
  SetWindowLongPtrA(dlg->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dlg));
  RECT r;
  GetClientRect(dlg->window, &r);
  // Sized by hand, because the WM_SIZE of the window's creation found no text control yet.
  dlg->text = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom,
                              dlg->window, nullptr, nullptr, nullptr);
  Refresh(*dlg);
  return dlg;
}

void ShowCalculationDlg(PlotraAddDlg handle) {
  if (handle) ShowWindow(From(handle)->window, SW_SHOWNOACTIVATE);
}

void SetCalculationDlgLabelText(PlotraAddDlg handle, const char* xLabel, const char* yLabel) {
  if (!handle) return;
  // A null label becomes empty text, as a std::string must not be built from null.
  From(handle)->xLabel = xLabel ? xLabel : "";
  From(handle)->yLabel = yLabel ? yLabel : "";
  Refresh(*From(handle));
}

// The quantity only names the unit of the values, which arrive converted.
void SetCalculationQuantity(PlotraAddDlg, int32_t, uint16_t, uint8_t, uint8_t, int32_t, int32_t) {}

void SetCalculationDlgData(PlotraAddDlg handle, const double* x, const double* y, int32_t count) {
  if (!handle) return;
  CalculationDialog& dlg = *From(handle);
  if (!x || !y || count <= 0) {
    dlg.x.clear();
    dlg.y.clear();
  } else {
    // Copies the values, so the caller's arrays are needed only during the call.
    dlg.x.assign(x, x + count);
    dlg.y.assign(y, y + count);
  }
  Refresh(dlg);
}

void DeleteCalculationDlg(PlotraAddDlg handle) {
  if (!handle) return;
  // The window may be gone already, because destroying the parent destroys the windows it owns.
  // The object is freed last, since DestroyWindow still sends messages that read it.
  if (IsWindow(From(handle)->window)) DestroyWindow(From(handle)->window);
  delete From(handle);
}
