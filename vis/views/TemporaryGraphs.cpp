// The metafile of a graph drawn from a descriptor and measurement data: a
// hidden multi view holds a new graph view, the picture is taken, and both
// views are closed, all through the ordinary view interface.
#include "TemporaryViews.h"

#include "LibrarySettings.h"
#include "TPlotra.h"
#include "VisExports.h"
#include "WorkerMessageBox.h"
#include "graph/VisObject.h"

#include <descriptors/GraphDescriptor.h>
#include <norax/ZoNoraxMan.h>
#include <owl/metafile.h>

namespace {

constexpr uint16_t kKindGraph = 1, kKindMulti = 4;
constexpr uint16_t kCodeStatusBar = 1408;
constexpr int32_t kWhite = 0xFFFFFF;
// How long the off-screen window may take to paint before the picture is taken.
constexpr DWORD kPaintLimitMs = 2000;

// True when a marker of one of the applications is a graph marker.
bool HasGraphMarkers(const uint16_t* measApps, int32_t count) {
  ZoNoraxMan* norax = Norax(0);
  if (!norax || !measApps || count <= 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t app = measApps[i];
    if (!app) continue;
    const long markers = norax->GetMarkerCount(app);
    for (long m = 0; m < markers; ++m) {
      unsigned char handle = norax->OpenMarker(app, int(m));
      if (!handle) continue;
      bool graphMarker = false;
      if (norax->LockMarker(app, handle)) {
        const ZoMarker* marker = norax->GetMarker(app, handle);
        graphMarker = marker && IsGraphMarkerType(marker);
        norax->UnlockMarker(app, handle);
      }
      norax->CloseMarker(app, handle);
      if (graphMarker) return true;
    }
  }
  return false;
}

bool NeedsPaint(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return true;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child) && NeedsPaint(child)) return true;
  return false;
}

// Waits, serving this thread's messages, until the worker has painted every
// window of the tree, or the limit has passed.
void WaitForPaint(HWND window, DWORD limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  while (IsWindow(window) && NeedsPaint(window) && GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));  // for the thread's own loop
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// Markers take their positions from a shown window: the parent is shown off
// the visible screen while the graph paints.
void PaintOffScreen(HWND parent) {
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(parent, nullptr, -630, 0, 640, 480, flags);
  ShowWindow(parent, SW_SHOWNOACTIVATE);
  SetWindowPos(parent, nullptr, -630, 0, 640, 480, flags);
  SetWindowPos(parent, nullptr, 200, -460, 640, 480, flags);
  SetWindowPos(parent, nullptr, 200, -460, 640, 480, flags);
  WaitForPaint(parent, kPaintLimitMs);
}

// The product of a new graph view: enhanced (the view's temporary-graph
// enhanced metafile) or plain (a copy of the view's current metafile).
struct GraphProduct {
  HMETAFILE metafile = nullptr;
  HENHMETAFILE enhanced = nullptr;
};

// Only a graph descriptor makes a graph: any other kind is told to the user, as handing it
// to the graph view would, before anything of it is copied or written.
bool IsGraphDescriptor(const k_ZoGraphBeschFlop* descriptor) {
  if (!descriptor) return false;
  if (descriptor->m_Kind == kKindGraph) return true;
  ShowLibraryMessageBox("Beschreiberklasse nicht korrekt!", "VisSetDefinition", MB_OK | MB_TOPMOST);
  return false;
}

GraphProduct ProductOfNewGraph(const uint16_t* measApps, int32_t count,
                               k_ZoGraphBeschFlop& descriptor, bool enhanced) {
  GraphProduct product;
  if (!Manager || count < 0 || (count > 0 && !measApps)) return product;
  const bool markers = HasGraphMarkers(measApps, count);
  uint16_t parent = VisCreate(kKindMulti, nullptr, 0, 0, "", false);
  if (!parent) return product;
  VisRun(parent, false, true);
  HWND parentWindow = nullptr;
  if (markers) {
    // The hidden run already made the window; only without one is it shown to be made.
    parentWindow = VisGetWndPtr(parent);
    if (!parentWindow) {
      VisRun(parent, true, true);
      parentWindow = VisGetWndPtr(parent);
      if (parentWindow) ShowWindow(parentWindow, SW_HIDE);
    }
  }
  uint16_t graph = VisCreate(kKindGraph, measApps, count, parent, "", false);
  if (!graph) {
    VisClose(parent);
    return product;
  }
  // The picture is drawn on white, and the caller's descriptor keeps the white backgrounds:
  // callers take it back as the layout of the picture they got.
  descriptor.m_GrafColor = kWhite;
  descriptor.m_GrafWinColor = kWhite;
  VisSetDefinition(graph, &descriptor, true, true);
  VisSetWndDim(graph, 0, 0, 1000, 1000);
  VisSetResolution(graph, -1);
  VisRun(graph, true, true);
  int32_t noStatusBar = 0;
  VisSetValue(graph, kCodeStatusBar, &noStatusBar, sizeof noStatusBar, true);
  if (markers && parentWindow) PaintOffScreen(parentWindow);

  if (enhanced) {
    product.enhanced = Manager ? Manager->GetEnhMetaFile(graph) : nullptr;  // the caller's
  } else if (TMetaFilePict* current = Manager ? Manager->GetCurrentMetaFilePtr(graph) : nullptr) {
    // The view's picture lives with the view: the caller gets a copy of its own.
    if (current->GetHandle()) product.metafile = CopyMetaFileA(current->GetHandle(), nullptr);
  }
  if (parentWindow && IsWindow(parentWindow)) ShowWindow(parentWindow, SW_HIDE);
  VisClose(graph);
  VisClose(parent);
  return product;
}

}  // namespace

HMETAFILE WINAPI VisGetMetaFileFromNewGraphic(const uint16_t* measApps, int32_t count,
                                              k_ZoGraphBeschFlop* descriptor,
                                              TMetaFilePict** picture) {
  if (picture) *picture = nullptr;
  if (!IsGraphDescriptor(descriptor)) return nullptr;
  try {
    HMETAFILE handle = ProductOfNewGraph(measApps, count, *descriptor, false).metafile;
    if (handle && picture) *picture = new TMetaFilePict(handle, AutoDelete);
    return handle;
  } catch (...) {
    return nullptr;
  }
}

HENHMETAFILE WINAPI VisGetEnhMetaFileFromNewGraphic(const uint16_t* measApps, int32_t count,
                                                    k_ZoGraphBeschFlop* descriptor) {
  if (!IsGraphDescriptor(descriptor)) return nullptr;
  try {
    return ProductOfNewGraph(measApps, count, *descriptor, true).enhanced;
  } catch (...) {
    return nullptr;
  }
}
