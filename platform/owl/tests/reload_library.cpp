// A library that links the window class library and makes one window of a
// class of its own; the reload test loads and unloads it.
#include <owl/window.h>

#include <windows.h>

namespace {

class TReloadWindow : public TWindow {
 public:
  TReloadWindow() : TWindow(nullptr, "reload") { Attr.Style = WS_POPUP; }
  const char* GetClassName() override { return "OwlReloadTestWindow"; }
  // WM_USER + 1 answers with a number only this build's code knows.
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_USER + 1) return 4711;
    return TWindow::WindowProc(msg, w, l);
  }
};

TReloadWindow* g_window = nullptr;

}  // namespace

extern "C" __declspec(dllexport) HWND OpenReloadWindow() {
  if (!g_window) {
    g_window = new TReloadWindow;
    if (!g_window->Create()) return nullptr;
  }
  return g_window->GetHandle();
}

extern "C" __declspec(dllexport) void CloseReloadWindow() {
  if (g_window) g_window->Destroy();
  delete g_window;
  g_window = nullptr;
}
