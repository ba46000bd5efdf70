// wct32d: the charting library. Pages hold graphs; a graph holds numbered objects (axes, tick
// labels, axis titles, grids, curves, polylines, texts, legend, ellipses, rectangles, arrows,
// lines) that it draws into its own window and into any other device context (metafiles,
// printer, DIB). Data sets live process-wide under non-zero 16-bit ids.
//
// Handles are the descriptors themselves: a page handle is a WGPageDesc*, a graph handle a
// WGGraphDesc*. Every pointer and handle field is pointer-sized (Windows x64); the fields the
// host reads and writes are named members, not byte offsets. See outside/charting/README.md.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#ifdef WCT32D_BUILD
#define WCT_API __declspec(dllexport)
#else
#define WCT_API __declspec(dllimport)
#endif

struct WGPageDesc;
struct WGGraphDesc;
struct WGGraphState;  // the library's own state of a graph (scene, plot area, colours)

// Owner of a page: its first virtual operation is called once, at the page's first paint, with
// the page descriptor. No virtual destructor, so that the call stays the first slot.
class WCT_API QCBasePage {
 public:
  virtual void OnPageInit(WGPageDesc* page) = 0;

 protected:
  ~QCBasePage() = default;
};

// Owner of a graph: its first virtual operation is called once, at the graph's first paint.
class WCT_API QCBaseGraph {
 public:
  virtual void OnGraphInit(WGGraphDesc* graph, HDC dc) = 0;

 protected:
  ~QCBaseGraph() = default;
};

// Top descriptor: one per process. The host allocates kTopDescBytes of zeroed global memory,
// keeps it locked and hands it to InitDll/InitTop.
struct WGTopDesc {
  HWND ownerWindow;      // written by the host before InitTop
  uint32_t initialised;  // non-zero once InitTop has run
  uint32_t reserved0;
  HINSTANCE instance;  // written by the host before InitTop
  uint32_t errorFlag;  // non-zero stops all graph drawing
  uint32_t hostValue;  // the value 8, written by the host before InitTop
  WNDPROC pageProc;    // installed by InitTop
  WNDPROC graphProc;
  uint32_t topFlags;  // the last InitTop argument (139 from the host)
  uint32_t reserved1;
};
constexpr size_t kTopDescBytes = 8768;

// Window data of the library's windows: slot 0 holds the page or graph descriptor; a graph
// window's second slot holds its page descriptor (non-zero once the graph is set up).
constexpr int kWindowDescSlot = 0;
constexpr int kWindowPageSlot = int(sizeof(LONG_PTR));
constexpr int kWindowExtraBytes = 2 * int(sizeof(LONG_PTR));
// Window classes registered by InitTop with the host's window procedures.
constexpr const char* kPageWindowClass = "WGPageWindow";
constexpr const char* kGraphWindowClass = "WGGraphWindow";
static_assert(sizeof(WGTopDesc) <= kTopDescBytes, "the host allocates 8768 bytes");

// Device descriptor: process-wide; the graph window procedure writes the last mouse position.
struct WGDevDesc {
  uint32_t mouseX;  // client coordinates of the graph window
  uint32_t mouseY;
  HWND mouseWindow;  // graph window of the last mouse message
  int32_t screenWidth, screenHeight;
};

// Page descriptor: one per page; window data 0 of the page window holds its address.
struct WGPageDesc {
  int32_t pageNumber;  // addresses the page's graphs (GetGrDescPtr)
  HWND window;         // written by the page procedure at WM_CREATE
  QCBasePage* owner;   // called once, at the first paint
  uint32_t pageValue;  // passed on by the page menu's restore command
  COLORREF background;
  uint32_t ownerCalled;
  WGGraphDesc* selectedGraph;
  uint32_t selectorsShown;
  uint32_t selectorsDrawn;
  uint32_t highlighted;
  uint32_t blownUp;
  // Library state.
  HWND parent;
  int32_t style;
  char name[16];
  char title[256];
  WGGraphDesc* graphs[16];  // by slot; graph number = pageNumber * 16 + 60 + slot
};

// Graph descriptor: one per graph; window data 0 of the graph window holds its address.
struct WGGraphDesc {
  uint32_t identity;  // the graph number
  HWND window;
  QCBaseGraph* owner;  // called once, at the first paint
  uint32_t drawingSuspended;
  uint32_t ownerCalled;
  uint32_t paintMark;  // cleared at every paint
  WGPageDesc* page;
  int32_t dataSetCount;     // set by the object-draw bracket, cleared at every paint
  int32_t dataSetCapacity;  // of dataSets
  uint8_t drawn;            // 1 once the objects have been drawn
  void** dataSets;          // data sets referenced by the graph's objects, null-terminated or full
  uint32_t objectDrawInProgress;
  uint32_t mapped;  // MapGraph ran since the last ConnectAxes
  WGGraphState* state;
};

// 64-bit layouts (every handle and pointer 8 bytes; the original's 32-bit offsets do not apply).
static_assert(offsetof(WGTopDesc, ownerWindow) == 0 && offsetof(WGTopDesc, initialised) == 8 &&
                  offsetof(WGTopDesc, instance) == 16 && offsetof(WGTopDesc, errorFlag) == 24 &&
                  offsetof(WGTopDesc, hostValue) == 28 && sizeof(WGTopDesc) == 56,
              "top descriptor layout");
static_assert(offsetof(WGDevDesc, mouseX) == 0 && offsetof(WGDevDesc, mouseY) == 4 &&
                  offsetof(WGDevDesc, mouseWindow) == 8,
              "device descriptor layout");
static_assert(offsetof(WGPageDesc, pageNumber) == 0 && offsetof(WGPageDesc, window) == 8 &&
                  offsetof(WGPageDesc, owner) == 16 && offsetof(WGPageDesc, pageValue) == 24 &&
                  offsetof(WGPageDesc, selectedGraph) == 40,
              "page descriptor layout");
static_assert(offsetof(WGGraphDesc, identity) == 0 && offsetof(WGGraphDesc, window) == 8 &&
                  offsetof(WGGraphDesc, owner) == 16 && offsetof(WGGraphDesc, page) == 40 &&
                  offsetof(WGGraphDesc, dataSets) == 64,
              "graph descriptor layout");

// Metafile result of WGConvertPageToMeta. The record lives in the global memory block it names
// first; the caller frees that block (GlobalUnlock, GlobalFree) and owns the metafile handle.
struct WGMetaFileRecord {
  HGLOBAL block;
  HANDLE metafile;  // HMETAFILE (kind 0) or HENHMETAFILE (kind 2)
  int32_t kind;
  int32_t width, height;    // picture size in 0.01 mm
  uint32_t enhancedExists;  // non-zero when kind 2 and the enhanced metafile exists
};
static_assert(offsetof(WGMetaFileRecord, block) == 0 && offsetof(WGMetaFileRecord, metafile) == 8 &&
                  offsetof(WGMetaFileRecord, enhancedExists) == 28 &&
                  sizeof(WGMetaFileRecord) == 32,
              "metafile record layout: the enhanced-metafile flag at byte 28 (30 in 32-bit terms)");

// Object kinds answered by WGGetObjectType.
enum WGObjectType : int {
  WG_CURVE = 1,
  WG_POLYLINE = 2,
  WG_LEGEND = 3,
  WG_XAXIS = 10,
  WG_YAXIS = 11,
  WG_TEXT = 12,
  WG_LABELS = 13,
  WG_TITLE = 14,
  WG_RECTANGLE = 20,
  WG_ARROW = 21,
  WG_ELLIPSE = 22,
  WG_LINE = 23,
};

extern "C" {

// ---- Library, page and graph lifecycle (the host's entry points) ----
int WINAPI InitDll(WGTopDesc* top);
int WINAPI InitTop(WGTopDesc* top, WNDPROC pageProc, WNDPROC graphProc, int flags);
WGDevDesc* WINAPI GetDevDesc(void);
void WINAPI ExitApplication(void);
void WINAPI ErrHdlr(int code, int a, int b);
WGPageDesc* WINAPI InitPage(const char* name, HWND parent, const char* title, int v1, int v2,
                            int style, DWORD windowStyle, int x, int y, int width, int height,
                            int v4, QCBasePage* owner);
WGGraphDesc* WINAPI InitGraph(WGTopDesc* top, WGPageDesc* page, double left, double top_,
                              double right, double bottom, int style, int v1, int v2,
                              QCBaseGraph* owner);
int WINAPI RestorePage(const char* fileName, int pageValue, const char* menuName);
int WINAPI KillGraphPage(int pageNumber);
int WINAPI ResizePage(HWND pageWindow, int width, int height);
int WINAPI MapGraph(WGGraphDesc* graph, HDC dc);
int WINAPI ConnectAxes(WGGraphDesc* graph);
int WINAPI ObjFind(HWND graphWindow);
WGGraphDesc* WINAPI GetGrDescPtr(int graphNumber);
int WINAPI ObjectInterpreter(WGGraphDesc* graph, HDC dc);
void WINAPI CleanGDI(HDC dc);
int WINAPI HighlightGraph(WGPageDesc* page, WGGraphDesc* graph);
int WINAPI HighlightObj(WGGraphDesc* graph);
int WINAPI ShowGraphSelectors(WGPageDesc* page, HDC dc, int mode);

// ---- Pages ----
HWND WINAPI WGGetPageWindow(WGPageDesc* page);
WGPageDesc* WINAPI WGGetPageDesc(HWND pageWindow);
int WINAPI WGClosePage(WGPageDesc* page);
int WINAPI WGSelectGraph(WGGraphDesc* graph);
int WINAPI WGEditGraphDlg(WGPageDesc* page);
int WINAPI WGToggleSelectors(WGPageDesc* page, int on);
int WINAPI WGToggleHigh(WGPageDesc* page, int on);
int WINAPI WGMenuCheck(WGPageDesc* page, int command, int subMenu);
int WINAPI WGCopyPage(WGPageDesc* page);
int WINAPI WGSavePage(WGPageDesc* page, const char* fileName);
WGMetaFileRecord* WINAPI WGConvertPageToMeta(WGPageDesc* page, int kind);
int WINAPI WGSavePageMeta(WGPageDesc* page, int kind, const char* path);
int WINAPI WGSavePageDIB(WGPageDesc* page, int kind, const char* path);
int WINAPI WGPrintPage(WGPageDesc* page);
int WINAPI WGPrintGraph(WGGraphDesc* graph);
int WINAPI WGPrinterSetup(HWND owner);
int WINAPI WGPrintOptionsDlg(void);
int WINAPI WGSetPrintOptions(int a, int b, int c, int d, int e, int f, int g, int h, int i);
int WINAPI WGGetPrintOrient(void);
const char* WINAPI WGGetFontList(int* count);
// Draws the whole page (every graph) into dc, scaled into rect (device units of dc).
int WINAPI WGDrawPage(WGPageDesc* page, HDC dc, const RECT* rect);

// ---- Graphs ----
HWND WINAPI WGGetGraphWindow(WGGraphDesc* graph);
int WINAPI WGDeleteGraph(WGGraphDesc* graph);
int WINAPI WGBlowupGraph(WGGraphDesc* graph, int on);
int WINAPI WGCopyGraph(WGGraphDesc* graph);
int WINAPI WGSetPlotArea(WGGraphDesc* graph, HDC dc, double left, double top, double right,
                         double bottom, int frameStyle);
int WINAPI WGChangePlotPos(WGGraphDesc* graph, double left, double top, double right,
                           double bottom);
int WINAPI WGGetPlotPos(WGGraphDesc* graph, double* left, double* top, double* right,
                        double* bottom);
int WINAPI WGScalePlotArea(WGGraphDesc* graph, double xMin, double yMin, double xMax, double yMax);
int WINAPI WGRedrawGraph(WGGraphDesc* graph, int erase);
int WINAPI WGChangePlotBackgnd(WGGraphDesc* graph, int32_t colour);
int WINAPI WGChangeGraphBackgnd(WGGraphDesc* graph, int32_t colour);
int WINAPI WGSetXYIntercepts(WGGraphDesc* graph, double x, double y);
int WINAPI WGToggleGridsOrder(int gridsFirst);
int WINAPI WGStartZoom(WGGraphDesc* graph);
int WINAPI WGStartObjMove(WGGraphDesc* graph);

// Coordinate conversion. "Norm" units: 0..1 of the graph window from the left and the top.
int WINAPI WGCalcNormToDevice(WGGraphDesc* graph, double nx, double ny, int* px, int* py);
int WINAPI WGCalcDeviceToNorm(WGGraphDesc* graph, int px, int py, double* nx, double* ny);
int WINAPI WGDevicePixelsToNormalizedUnits(WGGraphDesc* graph, int px, int py, double* nx,
                                           double* ny);
int WINAPI WGPhysicalUnitsToDevicePixels(WGGraphDesc* graph, int xAxis, int yAxis, double x,
                                         double y, int* px, int* py);
int WINAPI WGDevicePixelsToPhysicalUnits(WGGraphDesc* graph, int xAxis, int yAxis, int px, int py,
                                         double* x, double* y);
int WINAPI WGNormalizedUnitsToPhysicalUnits(WGGraphDesc* graph, int xAxis, int yAxis, double nx,
                                            double ny, double* x, double* y);
int WINAPI WGPhysicalUnitsToNormalizedUnits(WGGraphDesc* graph, int xAxis, int yAxis, double x,
                                            double y, double* nx, double* ny);
int WINAPI WGGetMousePos(WGGraphDesc* graph, int xAxis, int yAxis, double* x, double* y);
int WINAPI WGGetMousePosNorm(WGGraphDesc* graph, double* x, double* y);

// ---- Objects (every call answers object id 0 with 0 and no effect) ----
int WINAPI WGGetSelObject(WGGraphDesc* graph, int a, int b);
int WINAPI WGGetObjectType(WGGraphDesc* graph, int id);
int WINAPI WGDeleteObject(WGGraphDesc* graph, int id);
int WINAPI WGRedrawObject(WGGraphDesc* graph, int id, int now, int erase);
int WINAPI WGShowObject(WGGraphDesc* graph, int id, int visible);
int WINAPI WGChangeObjectCoord(WGGraphDesc* graph, int id, double x1, double y1, double x2,
                               double y2, int redraw);
int WINAPI WGChangeObjectCoordNorm(WGGraphDesc* graph, int id, double x1, double y1, double x2,
                                   double y2, int redraw);
int WINAPI WGGetObjectCoordNorm(WGGraphDesc* graph, int id, double* x1, double* y1, double* x2,
                                double* y2);
int WINAPI WGGetObjectCoordNormX(WGGraphDesc* graph, int id, double* x1, double* y1, double* x2,
                                 double* y2);

// ---- Texts ----
int WINAPI WGSetTextByName(int32_t colour, const char* face, int size, int styleFlags);
int WINAPI WGSetTextParams(int32_t colour, int fontId, int size, int styleFlags);
int WINAPI WGMultiText(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, const char* text, double x,
                       double y, int justification, int orientation);
int WINAPI WGMultiTextNorm(WGGraphDesc* graph, HDC dc, const char* text, double x, double y,
                           int justification, int orientation);
int WINAPI WGChangeFont(WGGraphDesc* graph, int id, const char* face, int size, int orientation,
                        int weight, int italic, int underline);
int WINAPI WGChangeString(WGGraphDesc* graph, int id, const char* text, int redraw);
int WINAPI WGChangeTextColor(WGGraphDesc* graph, int id, int32_t colour);
int WINAPI WGGetFontOrient(WGGraphDesc* graph, int id);
int WINAPI WGGetFontWeight(WGGraphDesc* graph, int id);
int WINAPI WGGetFontItal(WGGraphDesc* graph, int id);
int WINAPI WGGetFontUnder(WGGraphDesc* graph, int id);
int WINAPI WGGetFontSize(WGGraphDesc* graph, int id);
int WINAPI WGGetFontName(WGGraphDesc* graph, int id, char* face);  // face: 33 bytes

// ---- Line attributes ----
int WINAPI WGSetLineStyle(WGGraphDesc* graph, HDC dc, int style, int width, int32_t colour);
int WINAPI WGChangeLineColor(WGGraphDesc* graph, int id, int32_t colour, int redraw);
int WINAPI WGChangeLineStyle(WGGraphDesc* graph, int id, int style, int redraw);
int WINAPI WGChangeLineWidth(WGGraphDesc* graph, int id, int width, int redraw);
int32_t WINAPI WGGetLineColor(WGGraphDesc* graph, int id, int reserved);
int WINAPI WGGetLineStyle(WGGraphDesc* graph, int id, int reserved);
int WINAPI WGGetLineWidth(WGGraphDesc* graph, int id, int reserved);

// ---- Axes, labels, titles, grids ----
int WINAPI WGDrawXAxis(WGGraphDesc* graph, HDC dc, double tickStep, int a, int b);
int WINAPI WGDrawYAxis(WGGraphDesc* graph, HDC dc, double tickStep, int a, int b);
int WINAPI WGChangeAxisScale(WGGraphDesc* graph, int id, int scale, int redraw);
int WINAPI WGGetAxisScale(WGGraphDesc* graph, int id);
int WINAPI WGChangeAxisRange(WGGraphDesc* graph, int id, double min, double max, int redraw);
int WINAPI WGGetAxisRange(WGGraphDesc* graph, int id, double* min, double* max, double* intercept);
int WINAPI WGChangeAxisTicks(WGGraphDesc* graph, int id, double step, int a, int b);
int WINAPI WGGetAxisTicks(WGGraphDesc* graph, int id, double* step, int* a, int* b);
int WINAPI WGChangeAxisIntercept(WGGraphDesc* graph, int id, double value, int redraw);
int WINAPI WGLabelAxis(WGGraphDesc* graph, HDC dc, int axisId, int pos, int16_t format, int p1,
                       int p2, int p3);
int WINAPI WGChangeLabelsPos(WGGraphDesc* graph, int id, int pos);
int WINAPI WGChangeLabelsFormat(WGGraphDesc* graph, int id, int16_t format);
int WINAPI WGTitleAxis(WGGraphDesc* graph, HDC dc, int axisId, int pos, const char* text);
// Grid kinds: 0 at the major ticks, 2 at the major and minor ticks, WG_GRID_NONE no grid (any
// other kind: at the major ticks). WGDrawGrid draws the grid with the line set for the next
// object (WGSetLineStyle): its colour, style and width.
constexpr int WG_GRID_NONE = 80;
int WINAPI WGDrawGrid(WGGraphDesc* graph, int axisId, int kind);
int WINAPI WGToggleGrid(WGGraphDesc* graph, int axisId, int kind, int on);

// ---- Data sets (process-wide, ids 1..65535) ----
int WINAPI WGDefineDataSet(const char* name, HGLOBAL x, HGLOBAL y, int count);
int WINAPI WGDefineDataSetPtr(const char* name, const double* x, const double* y, int count);
int WINAPI WGFreeDataSet(int id, int reserved);
int WINAPI WGGetDataSetArrays(int id, HGLOBAL* x, HGLOBAL* y, int* count, int* reserved);

// ---- Curves, polylines, legend ----
int WINAPI WGLineMarkerPlot(WGGraphDesc* graph, HDC dc, int dataSet, int mode, int32_t markerColour,
                            int markerSize, int markerParam);
int WINAPI WGChangePlotType(WGGraphDesc* graph, int id, int type);
// Binds a curve to the X and Y axis it is drawn through. Without it a curve takes the axes whose
// ranges match its scaling, which is ambiguous when two axes show the same range.
int WINAPI WGConnectCurveAxes(WGGraphDesc* graph, int id, int xAxis, int yAxis);
// Binds a text or shape to the X and Y axis that its axis values (WGChangeObjectCoord) refer to.
int WINAPI WGConnectObjectAxes(WGGraphDesc* graph, int id, int xAxis, int yAxis);
int WINAPI WGChangeMarkerType(WGGraphDesc* graph, int id, int type, int size, int param);
int WINAPI WGChangeMarkerColor(WGGraphDesc* graph, int id, int32_t colour);
int32_t WINAPI WGGetMarkerColor(WGGraphDesc* graph, int id);
int WINAPI WGGetMarkerType(WGGraphDesc* graph, int id, int* type, int* param, int* size);
int WINAPI WGChangeObjFill(WGGraphDesc* graph, int id, int fill);
int WINAPI WGToggleSpline(WGGraphDesc* graph, int id, int on);
int WINAPI WGReconnectDataSet(WGGraphDesc* graph, int id, int dataSet);
int WINAPI WGPolylineX(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, const double* x,
                       const double* y, int count, int lineStyle, int32_t lineColour, int lineWidth,
                       int markerSize, int32_t markerColour, int markerType, int markerParam,
                       int v1, int v2);
int WINAPI WGPolylineNormX(WGGraphDesc* graph, HDC dc, const double* x, const double* y, int count,
                           int lineStyle, int32_t lineColour, int lineWidth, int markerSize,
                           int32_t markerColour, int markerType, int markerParam, int v1, int v2);
// names: 32 texts of 256 bytes (file labels), values: 32 first-curve numbers; legendData: a
// block of 42-byte curve names (it stays the caller's).
int WINAPI WGAutoLegendX(WGGraphDesc* graph, HDC dc, double x, double y, int32_t borderColour,
                         int borderWidth, int option, int32_t backgroundColour, int lastParam,
                         HGLOBAL legendData, const char* names, const int32_t* values);

// ---- Shapes ----
int WINAPI WGEllipse(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, double x1, double y1,
                     double x2, double y2, int32_t colour, int lineParam, int fill, int v);
int WINAPI WGEllipseNorm(WGGraphDesc* graph, HDC dc, double x1, double y1, double x2, double y2,
                         int32_t colour, int lineParam, int fill, int v);
int WINAPI WGRectangle(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, double x1, double y1,
                       double x2, double y2, int32_t lineColour, int mode, int fill,
                       int32_t fillColour);
int WINAPI WGArrow(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, double x1, double y1,
                   double x2, double y2, int headLength, int headWidth, int headStart, int headEnd,
                   int v);
int WINAPI WGLine(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, double x1, double y1, double x2,
                  double y2);

}  // extern "C"
