// The graph views' side of the charting library: its one-time initialisation, the wrappers that
// create pages and graphs, the bracket that draws one object into a painted graph, and the
// window procedures PageProc and GraphProc that the library installs for its windows.
#pragma once

#include "../core/PlotraExport.h"

#include <charting/wct32d.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

// The record "WM_Grafik_Win" carries in lParam, filled before each (synchronous) send.
struct TGraphMousePoint {
  uint32_t x, y;      // client coordinates of the graph window
  uint32_t keyFlags;  // wParam of the mouse message
};
struct TGraphMouseInfo {
  uint32_t keyFlags;
  TGraphMousePoint* point;  // valid only during the send; 8 bytes (at 8) on Windows x64
};
static_assert(sizeof(TGraphMousePoint) == 12 && offsetof(TGraphMouseInfo, point) == 8 &&
                  sizeof(TGraphMouseInfo) == 16,
              "mouse record layout");

// Registered messages: mouse input of a graph window to its frame (wParam = mouse message,
// lParam = TGraphMouseInfo*), and the end of a page paint to the page's parent.
PLOTRA_API UINT GraphMouseMessage();    // "WM_Grafik_Win"
PLOTRA_API UINT PageEndPaintMessage();  // "WM_EndPaint"

// Once per process (installed with SetChartingInitializer): the top descriptor, InitDll and,
// unless the library already initialised it, InitTop with PageProc and GraphProc.
PLOTRA_API void WGInit(HINSTANCE instance, int ownerWindow);
// The process-wide top descriptor; null before WGInit.
PLOTRA_API WGTopDesc* ChartingTop();

PLOTRA_API WGPageDesc* HostInitPage(const char* name, HWND parent, HINSTANCE module,
                                    const char* title, QCBasePage* owner, int v1, int v2, int style,
                                    DWORD windowStyle, int x, int y, int width, int height, int v4);
PLOTRA_API WGPageDesc* WGCreatePage(const char* name, HWND parent, HINSTANCE module,
                                    const char* title, QCBasePage* owner, int v1, int v2, int style,
                                    DWORD windowStyle, int x, int y, int width, int height, int v4);
PLOTRA_API WGGraphDesc* WGCreateGraph(WGPageDesc* page, QCBaseGraph* owner, double left, double top,
                                      double right, double bottom, int style, int v1, int v2);
PLOTRA_API int WGRestorePage(const char* fileName, int pageValue, const char* menuName);

// The bracket around creating one object on a DC of an already painted graph. The end releases
// that DC (got with GetDC of the graph window) and redraws the graph.
PLOTRA_API int WGBeginObjectDraw(WGGraphDesc* graph, HDC dc);
PLOTRA_API int WGEndObjectDraw(WGGraphDesc* graph, HDC dc);
PLOTRA_API bool MapGraphBegin(WGGraphDesc* graph, HDC dc);
PLOTRA_API bool MapGraphEnd(WGGraphDesc* graph, HDC dc);

// True while the first paint of `graph` builds its objects on this thread: whatever the build
// asks to redraw is drawn by that paint, so a redraw then must not paint on its own.
bool GraphInInitialPaint(const WGGraphDesc* graph);

PLOTRA_API int WGGetSelObjectType(WGGraphDesc* graph);
PLOTRA_API void WGHighlightSelObject(HWND graphWindow);
void ForwardGraphMouse(HWND graphWindow, UINT message, uint32_t x, uint32_t y, WPARAM keyFlags);
LRESULT CALLBACK DefaultPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

extern "C" {
LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK GraphProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
