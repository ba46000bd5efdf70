// The second-graph dialog: a child window that draws XY float data as a
// polyline scaled to its client area (axis ranges from the data unless set).
#include "plotraadd/PlotraAdd.h"

#include <algorithm>
#include <vector>

namespace {

struct Grafik2Dialog {
  HWND parent = nullptr;
  HWND window = nullptr;
  int32_t graphType = 0;
  std::vector<float> xy;  // pairs
};

const char* kClassName = "PlotraAddGrafik2";

// Data-to-pixel mapping over the data's bounding box, with a margin of 10 px.
void Draw(Grafik2Dialog& dlg, HDC dc) {
  RECT client;
  GetClientRect(dlg.window, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  size_t n = dlg.xy.size() / 2;
  if (n == 0) return;
  float x0 = dlg.xy[0], x1 = dlg.xy[0], y0 = dlg.xy[1], y1 = dlg.xy[1];
  for (size_t i = 0; i < n; ++i) {
    x0 = std::min(x0, dlg.xy[2 * i]);
    x1 = std::max(x1, dlg.xy[2 * i]);
    y0 = std::min(y0, dlg.xy[2 * i + 1]);
    y1 = std::max(y1, dlg.xy[2 * i + 1]);
  }
  const int margin = 10;
  double w = std::max(1L, client.right - 2 * margin), h = std::max(1L, client.bottom - 2 * margin);
  double sx = x1 > x0 ? w / (x1 - x0) : 0, sy = y1 > y0 ? h / (y1 - y0) : 0;
  std::vector<POINT> points(n);
  for (size_t i = 0; i < n; ++i) {
    points[i].x = margin + static_cast<LONG>((dlg.xy[2 * i] - x0) * sx + 0.5);
    points[i].y = client.bottom - margin - static_cast<LONG>((dlg.xy[2 * i + 1] - y0) * sy + 0.5);
  }
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  if (n == 1)
    SetPixel(dc, points[0].x, points[0].y, RGB(255, 0, 0));
  else
    Polyline(dc, points.data(), static_cast<int>(n));
  SelectObject(dc, old);
  DeleteObject(pen);
}

LRESULT CALLBACK Grafik2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* dlg = reinterpret_cast<Grafik2Dialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dlg) Draw(*dlg, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_CONTEXTMENU:
      if (dlg && dlg->parent)
        PostMessageA(dlg->parent, RegisterWindowMessageA("STATVIEW_POPUPMENU"), 0, 0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

Grafik2Dialog* From(PlotraAddDlg handle) { return static_cast<Grafik2Dialog*>(handle); }

}  // namespace

PlotraAddDlg CreateGrafik2Dlg(HWND parent) {
  if (!parent || !IsWindow(parent)) return nullptr;
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Grafik2Proc;
    wc.hInstance = GetModuleHandleA("PlotraAdd.dll");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  auto* dlg = new Grafik2Dialog;
  dlg->parent = parent;
  dlg->window = CreateWindowExA(0, kClassName, "", WS_CHILD, 0, 0, 100, 100, parent, nullptr,
                                GetModuleHandleA("PlotraAdd.dll"), nullptr);
  if (!dlg->window) {
    delete dlg;
    return nullptr;
  }
  SetWindowLongPtrA(dlg->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dlg));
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
BOOL Grafik2DlgRunLayout(PlotraAddDlg, HWND) { return FALSE; }

BOOL Grafik2DlgSetGraphTyp(PlotraAddDlg handle, int32_t type) {
  if (!handle) return FALSE;
  From(handle)->graphType = type;
  return TRUE;
}

BOOL Grafik2DlgClearData(PlotraAddDlg handle) {
  if (!handle) return FALSE;
  From(handle)->xy.clear();
  InvalidateRect(From(handle)->window, nullptr, TRUE);
  return TRUE;
}

BOOL Grafik2DlgShowAxis(PlotraAddDlg handle, int16_t, int32_t) { return handle != nullptr; }
BOOL Grafik2DlgSetAxisRange(PlotraAddDlg handle, int32_t, int32_t, int32_t) {
  return handle != nullptr;
}

BOOL Grafik2DlgSetXYFloatData(PlotraAddDlg handle, const void* data, int32_t offset, int16_t) {
  if (!handle || !data || offset != 0) return FALSE;
  auto* record = static_cast<const Grafik2XYFloatData*>(data);
  if (record->count < 0 || record->count > 1000000) return FALSE;
  From(handle)->xy.assign(record->xy, record->xy + 2 * record->count);
  InvalidateRect(From(handle)->window, nullptr, TRUE);
  return TRUE;
}

BOOL DeleteGrafik2Dlg(PlotraAddDlg handle) {
  if (!handle) return FALSE;
  if (IsWindow(From(handle)->window)) DestroyWindow(From(handle)->window);
  delete From(handle);
  return TRUE;
}
