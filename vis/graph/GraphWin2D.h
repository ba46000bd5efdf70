// k_GraphWin2D: the frame window of a 2-D graph view. It hosts one charting page as its client
// window, keeps the graphic objects from which the page's graph is drawn, owns the context
// menus, and turns menu commands and mouse messages into operations on the view, its graph
// descriptor and the charting library. Axis numbers: 0 is the X axis, 1 to 4 the Y axes.
// Curves, polylines and texts are found by the ids their callers give out.
#pragma once

#include "../core/CommandRecords.h"
#include "../core/PlotraExport.h"
#include "../core/TVisualObjekt.h"
#include "ChartPage.h"
#include "GraphLabelHooks.h"

#include <charting/wct32d.h>
#include <owl/commdlg.h>
#include <owl/framewin.h>
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>

class TStatusBar;
class TControlBar;
class TTextGadget;
class TButtonGadget;
class TGadget;
class K_ZoSSFont;
class k_VisBaseObject;
class k_ZoGraphBeschFlop;
class k_GrafikObjekt;
class k_AchsenPaar;
class k_Achse;
class k_Kurve;
class k_Text;
class k_RangeSelectMarker;
class k_VisObjectMarker;
class k_VisObjectMarkerExtended;

// The record that the axis commands hand to the view (value code 1204): six doubles, 48 bytes.
struct AxisChangeRecord {
  double axisIndex;
  double logarithmic;
  double autoScale;
  double rangeMin;
  double rangeMax;
  double exponentFormat;
};
static_assert(sizeof(AxisChangeRecord) == 48, "axis change record is 48 bytes");

// The axis under the axis pop-up.
struct AxisMenuContextRecord {
  int32_t logarithmic = 0;
  int32_t autoScale = 0;
  int32_t exponentFormat = 0;
  int32_t axisIndex = 0;
  double rangeMin = 0.0;
  double rangeMax = 0.0;
};

// Context menu command ids of the frame.
enum GraphFrameCommand : uint32_t {
  CM_LOAD_TEMPLATE = 32001,
  CM_SAVE_TEMPLATE = 32002,
  CM_GRAPH_LAYOUT = 32003,
  CM_PRINT = 32005,
  CM_COPY = 32006,
  CM_CROSS_HAIR = 32009,
  CM_RESTORE_SCALING = 32010,
  CM_SHOW_IMAGE = 32015,
  CM_AXIS_LOGLIN = 32021,
  CM_AXIS_AUTOSCALE = 32022,
  CM_AXIS_NUMBERFORMAT = 32023,
  CM_ADD_TEXT = 32024,
  CM_ADD_CLIPBOARD_TEXT = 32025,
  CM_SELECT_UNITS = 32028,
  CM_EDIT_UNITS = 32029,
  CM_PRINT_GRAPH = 32031,
  CM_EDIT_TEXT = 32041,
  CM_DELETE_TEXT = 32042,
  CM_RANGE_DELETE = 32045,
  CM_RANGE_CALCULATE = 32046,
  CM_RANGE_ACTIVE = 32047,
  CM_SAVE_WMF = 32051,
  CM_SAVE_EMF = 32052,
  CM_SAVE_DIB = 32053,
  CM_EDIT_MARKER_LABEL = 32061,
  CM_DOUBLE_CLICK = 32300,
};

class PLOTRA_API k_GraphWin2D : public TDecoratedFrame, public TInitGraph, public TVisualObjekt {
 public:
  // One node of the frame's object lists: appended at the tail, walked from the head.
  struct ListNode {
    void* object = nullptr;
    uint8_t kind = 0;
    int32_t tag = -1;
    ListNode* next = nullptr;
  };

  // willBeClosed: the view's m_bWillBeClosed, only read. Builds no window yet.
  k_GraphWin2D(TWindow* parent, bool* willBeClosed, const char* caption, uint16_t viewHandle,
               ViewMenuCallback menuCallback, TWindow* clientWnd = nullptr,
               bool trackMenuSelection = false, TModule* module = nullptr);
  ~k_GraphWin2D() override;

  // --- view and settings -------------------------------------------------------------------
  void SetVisObject(k_VisBaseObject* view) { View = view; }
  void SetView(k_VisBaseObject* view) { View = view; }
  k_VisBaseObject* GetVisObject() const { return View; }
  void SetPageStyle(int32_t style) { PageStyle = style; }
  void SetStatusBarFlag(bool on) { StatusBarEnabled = on; }
  void SetStatusBarEnabled(int32_t on) { StatusBarEnabled = on != 0; }
  virtual void SetPlotPosition(double left, double top, double right, double bottom);
  void SetPlotPos(double left, double top, double right, double bottom) {
    SetPlotPosition(left, top, right, bottom);
  }
  virtual bool SetBackgroundColours(COLORREF plot, COLORREF graph);
  virtual bool ApplyBackgroundColours(COLORREF plot, COLORREF graph);
  bool SetBackgroundColors(COLORREF plot, COLORREF graph) {
    return SetBackgroundColours(plot, graph);
  }
  bool ApplyBackgroundColors(COLORREF plot, COLORREF graph) {
    return ApplyBackgroundColours(plot, graph);
  }
  // Set by temporary graphs of the metafile and bitmap products: build without showing.
  uint8_t KeepHidden = 0;
  // An autoscale was asked for before the graph's objects were built (they are made on its first
  // paint); the build applies it.
  uint8_t AutoScalePending = 0;
  // Plot position and background colours as last given: they may come before the charting
  // graph exists (the view builds before the frame opens), and every charting graph the frame
  // gets takes them when it is first painted.
  double KeptPlotPosition[4] = {};
  bool PlotPositionKept = false;
  bool BackgroundsKept = false;
  void ApplyKeptGraphSettings(WGGraphDesc* graph);

  // --- window ------------------------------------------------------------------------------
  int Open() override;
  bool Create() override;
  bool CanClose() override;
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override;
  using TWindow::GetWindowPtr;
  TWindow* GetWindowPtr() override { return this; }
  int SetWindowDimension(TRect rect) override;
  void SetParent(TWindow* newParent);
  virtual void EvClose();
  void EvSize(uint sizeType, const TSize& size);
  void EvParentNotify(uint event, uint childId, LPARAM data);
  LRESULT EvParentSized(WPARAM, LPARAM);
  LRESULT EvEndPaint(WPARAM, LPARAM);
  LRESULT EvCalculationDlgClose(WPARAM, LPARAM);
  // "WM_Grafik_Win": wParam the mouse message, lParam the charting library's mouse record.
  virtual LRESULT EvGrafikWin(WPARAM message, LPARAM info);
  // Shows popup `which` (0 main, 1 axis, 2 text, 3 range select, 4 marker label) at screen
  // position (x, y), owned by `owner`.
  virtual void TrackContextMenu(TWindow* owner, int x, int y, int which);
  HMENU GetContextMenu() const { return MainMenu; }
  HMENU GetMenuOf(int which) const;
  virtual bool DestroyTextDialog();
  bool CloseTextDialog() { return DestroyTextDialog(); }
  virtual void Delay(uint32_t milliseconds);

  // --- status bar and control bar ----------------------------------------------------------
  int CreateStatusBar() override;
  int DestroyStatusBar() override;
  virtual void ShowStatusBar(bool on);
  int CreateControlBar() override;
  int InsertControlInControlBar(TGadget* gadget) override;
  int OpenControlBar() override;
  int DestroyControlBar() override;
  TStatusBar* GetStatusBar() const { return StatusBar; }

  // --- content build (first paint of the graph) ---------------------------------------------
  bool InitGraphObjects(WGGraphDesc* graph, HDC dc) override;

  // --- axes --------------------------------------------------------------------------------
  virtual bool AddAxisPair(int32_t xDirection, int32_t xId, double xMin, double xMax, int32_t xSide,
                           int32_t yDirection, int32_t yId, double yMin, double yMax,
                           int32_t ySide);
  bool CreateAxisPair(int32_t xKind, int32_t xNumber, double xMin, double xMax, int32_t xSide,
                      int32_t yKind, int32_t yNumber, double yMin, double yMax, int32_t ySide) {
    return AddAxisPair(xKind, xNumber, xMin, xMax, xSide, yKind, yNumber, yMin, yMax, ySide);
  }
  virtual bool AddYAxisPair(int32_t yDirection, int32_t yId, double yMin, double yMax,
                            int32_t ySide);
  bool AddYAxis(int32_t yKind, int32_t yNumber, double yMin, double yMax, int32_t ySide) {
    return AddYAxisPair(yKind, yNumber, yMin, yMax, ySide);
  }
  // Tick position code: X axis keeps 0, 3, 4 and a Y axis 1, 2, 3; others become 3.
  virtual bool SetAxisStyle(int32_t axisId, int32_t position, int32_t tickStep, int32_t minorTick,
                            int32_t colour, int32_t lineStyle, int32_t lineWidth, int32_t scaleType,
                            int16_t scaleMode, double min, double max, uint8_t labelsShown);
  bool SetAxisScaling(int32_t axisId, int32_t position, int32_t tickStep, int32_t minorTick,
                      int32_t colour, int32_t lineStyle, int32_t lineWidth, int32_t scaleType,
                      int16_t scaleMode, double min, double max, uint8_t show) {
    return SetAxisStyle(axisId, position, tickStep, minorTick, colour, lineStyle, lineWidth,
                        scaleType, scaleMode, min, max, show);
  }
  virtual bool SetAxisLabelStyle(int32_t axisId, int32_t position, int32_t colour,
                                 int32_t styleFlags, int32_t size, const char* face, int16_t format,
                                 int32_t value1, int32_t value2, const char* formatText);
  bool SetAxisLabels(int32_t axisId, int32_t position, int32_t colour, int32_t styleFlags,
                     int32_t size, const char* face, int16_t notation, int32_t value1,
                     int32_t value2, const char* formatText) {
    return SetAxisLabelStyle(axisId, position, colour, styleFlags, size, face, notation, value1,
                             value2, formatText);
  }
  virtual bool SetAxisGrid(int32_t axisId, int32_t kind, int32_t colour, int32_t lineStyle,
                           int32_t lineWidth);
  bool SetGrid(int32_t axisId, int32_t kind, int32_t colour, int32_t lineStyle, int32_t lineWidth) {
    return SetAxisGrid(axisId, kind, colour, lineStyle, lineWidth);
  }
  virtual bool SetAxisTitle(int32_t axisId, int32_t selector, const char* title,
                            const char* shortTitle);
  void AddAxisQuantity(int32_t axisIndex, uint16_t quantity);
  uint16_t GetAxisQuantity(int32_t axisIndex, int32_t slot) const;
  bool IsAxisLogarithmic(int32_t axisId);

  // --- autoscaling -------------------------------------------------------------------------
  virtual void AutoScaleAll();
  void AutoScaleAxes() { AutoScaleAll(); }
  virtual bool AutoScaleCurve(k_Kurve* curve);
  virtual bool GetAutoRange(int32_t xAxisId, int32_t yAxisId, double& xMin, double& xMax,
                            double& yMin, double& yMax);
  bool GetAxisRange(int32_t xAxisId, int32_t yAxisId, double& xMin, double& xMax, double& yMin,
                    double& yMax) {
    return GetAutoRange(xAxisId, yAxisId, xMin, xMax, yMin, yMax);
  }

  // --- curves and polylines ----------------------------------------------------------------
  // x, y, z: movable global blocks of doubles, locked by the data set while it lives.
  virtual bool AddCurve(HGLOBAL x, HGLOBAL y, int32_t count, HGLOBAL z, int32_t zCount,
                        int32_t xAxisIndex, int32_t yAxisId, int32_t curveId, int16_t kind);
  virtual bool AddPolyline(HGLOBAL x, HGLOBAL y, int32_t count, int32_t xAxisIndex, int32_t yAxisId,
                           int32_t id, int16_t kind);
  // Symbol and fill come as the layout stores them (CurveSymbols.h); the curve keeps the
  // charting library's marker made of them.
  virtual bool SetCurveStyle(int32_t curveId, int32_t markerType, int32_t markerValue1,
                             int32_t markerValue2, int32_t markerValue3, int32_t lineColour,
                             int32_t lineStyle, int32_t lineWidth);
  virtual bool SetPolylineStyle(int32_t id, int32_t markerType, int32_t markerValue1,
                                int32_t markerValue2, int32_t lineColour, int32_t lineStyle,
                                int32_t lineWidth);
  virtual bool SetCurveInfo(int32_t curveId, int32_t measApp, const char* name, uint16_t xQuantity,
                            uint8_t xSelector1, int32_t xNumber, uint8_t xSelector2,
                            const char* xLabel, uint16_t yQuantity, uint8_t ySelector1,
                            int32_t yNumber, uint8_t ySelector2, const char* yLabel);
  // The curve's new data set; its third values (z, none when 0) name the pictures of its points.
  virtual bool SetCurveData(int32_t curveId, HGLOBAL x, HGLOBAL y, int32_t count,
                            HGLOBAL z = nullptr, int32_t zCount = 0);
  bool ReplaceCurveData(int32_t curveId, HGLOBAL x, HGLOBAL y, int32_t count, HGLOBAL z = nullptr,
                        int32_t zCount = 0) {
    return SetCurveData(curveId, x, y, count, z, zCount);
  }
  // The curve shows no point: its blocks were freed with the arrays they belonged to, and are
  // neither read nor unlocked any more.
  bool EmptyCurveData(int32_t curveId);
  // The curve's arrays were read again: when a block it reads moved, shrank or was freed, it
  // takes the arrays' blocks as they are now (none: no point). It never reads memory they gave up.
  bool FollowCurveData(int32_t curveId, HGLOBAL x, HGLOBAL y, int32_t count, HGLOBAL z,
                       int32_t zCount);
  virtual bool HasCurve(int32_t curveId);
  virtual bool RedrawCurve(int32_t curveId, uint8_t erase);

  // --- legend, texts, title ----------------------------------------------------------------
  // Takes the block over (the legend frees it) only when it returns true.
  virtual bool AddLegend(HGLOBAL names, const char labels[32][256], const int32_t values[32],
                         double x, double y, double unused1, double unused2, int32_t unused3,
                         int32_t unused4, int32_t borderColour, int32_t borderWidth, int32_t option,
                         int32_t backgroundColour, int32_t fontSize);
  virtual bool AddText(const char* text, double x, double y, uint8_t visible, int32_t xAxisId,
                       int32_t yAxisId, int32_t angle, int32_t styleFlags, int32_t size,
                       const char* face, COLORREF colour, int32_t flags);
  virtual void AddGraphTitle(const char* title, const char* face, COLORREF colour,
                             int32_t styleFlags, int32_t size);
  void ShowTitle(const char* title, const char* face, COLORREF colour, int32_t styleFlags,
                 int32_t size) {
    AddGraphTitle(title, face, colour, styleFlags, size);
  }
  ListNode* GetTextList() const { return TextList; }
  ListNode* GetTextObjects() const { return TextList; }

  // --- markers -----------------------------------------------------------------------------
  virtual bool AddMarker(k_VisObjectMarker* overlay, double x, double y, int32_t xAxisIndex,
                         int32_t yAxisId, const char* text, int32_t symbolSize,
                         int32_t symbolColour, int32_t symbolFill);
  virtual bool AddDataMarker(k_VisObjectMarkerExtended* overlay, double x, double y,
                             int32_t xAxisIndex, int32_t yAxisId, const char* text,
                             int32_t symbolSize, int32_t symbolColour, int32_t symbolFill,
                             int32_t channel);

  // --- whole graph -------------------------------------------------------------------------
  virtual bool ClearGraphObjects();
  virtual bool UpdateGraph();
  virtual bool RefreshGraph();
  // Ends the cross hair; with flag 0 the charting library redraws the graph.
  virtual bool RedrawGraph(int32_t flag = 0);

  // --- metafiles ---------------------------------------------------------------------------
  WGMetaFileRecord* GetMetaFileRecord();
  WGMetaFileRecord* GetMetaFileRecord2();
  WGMetaFileRecord* GetEnhMetaFileRecord();
  WGMetaFileRecord* GetEnhMetaFileRecord2();
  // The page as a standard or enhanced metafile file, written whole or not at all; false when
  // the file was not written.
  bool SavePageMetaFile(const char* path);
  bool SavePageEnhMetaFile(const char* path);

  // --- export and printing -----------------------------------------------------------------
  // The save dialog: 1 WMF, 2 EMF, 3 DIB, anything else all three.
  virtual void SavePageAs(int32_t format);
  virtual void CmSaveAsMetaFile();
  virtual void CmSaveAsEnhMetaFile();
  virtual void CmSaveAsDib();
  // "Print graph only" passes (true, true, true).
  virtual void PrintGraph(bool setup, bool options, bool direct);
  // Runs the save dialog on the data; true on OK. A test may put a stand-in here.
  using SaveDialogFn = bool (*)(TOpenSaveDialog::TData& data);
  static SaveDialogFn SaveDialogRunner;

  // --- lookups -----------------------------------------------------------------------------
  bool AppendToList(void* object, ListNode*& head);
  k_Achse* FindAxis(int32_t axisId, k_Achse** partner = nullptr) const;
  k_Kurve* FindCurve(int32_t curveId) const;
  k_Text* FindText(int32_t textId) const;
  int32_t AxisIdOfObject(int32_t handle) const;
  // -1 when no curve has the handle.
  int32_t CurveIdOfObject(int32_t handle) const;
  int32_t TextIdOfObject(int32_t handle) const;
  k_GrafikObjekt* FindObjectOfType(int32_t handle) const;
  int32_t FirstYAxisId() const;
  static char* StripUnitBrackets(char* text);
  void GetAxisCurveNames(char names[4][256], int32_t ids[4]) const;

  // --- mouse helpers -----------------------------------------------------------------------
  UINT TrackButtons(UINT message);
  k_MarkerLabel* FindMarkerAt(const POINT& point) const;
  void TrackDragOutline(int x, int y, int offsetX, int offsetY, int width, int height);
  void ResetRangeSelect();
  // Moves the rubber band of a zoom or range selection to (x, y), device pixels.
  void TrackZoomRect(int x, int y);
  // Value readout, cross hair and range-marker drag for a pointer at (x, y), device pixels.
  bool ShowReadout(int x, int y, k_Kurve* curve, int32_t axisId);
  // Asks the picture views for the picture of the point under the pointer.
  bool TrackShowImage(int x, int y, k_Kurve* curve, int32_t axisId);

  // --- range selection ---------------------------------------------------------------------
  // Makes the start marker, then the end marker (centre in normalised page units); not drawn.
  virtual bool CreateRangeMarker(uint8_t visible, double x, double y, double size, int32_t xAxisId,
                                 int32_t yAxisId, int32_t value1, int32_t value2, uint8_t flag);
  k_RangeSelectMarker* FindRangeMarker(int32_t handle) const;
  void ClearRangeSelect(bool redraw);
  // Deletes the add-on's calculation dialog; false when there is none or the add-on cannot.
  bool DeleteCalculationDialog();
  // The add-on library (a test may put a stand-in here).
  using AddOnLoaderFn = HMODULE (*)();
  static AddOnLoaderFn AddOnLoader;

  // --- commands ----------------------------------------------------------------------------
  void CmAxisLogLin();
  void CmAxisAutoScale();
  void CmAxisNumberFormat();
  void CmSelectUnits();
  void CmEditUnits();
  void CmAddText(bool fromClipboard);
  void CmEditText();
  void CmDeleteText();
  void CmEditMarkerLabel();
  void CmRangeActive();
  void CmRangeDelete();
  void CmRangeCalculate();

  // Per-mille placement of a child frame in its parent's client rectangle.
  static TRect PlaceInParent(const TRect& perMille, int parentWidth, int parentHeight);

  // --- fields ------------------------------------------------------------------------------
  k_Graph* m_pGraph = nullptr;
  k_Page* Page = nullptr;
  k_VisBaseObject* View = nullptr;
  ListNode* CurveList = nullptr;
  ListNode* AxisPairList = nullptr;
  ListNode* ObjectList = nullptr;
  ListNode* MarkerList = nullptr;
  ListNode* FileMarkerList = nullptr;
  ListNode* TextList = nullptr;
  k_RangeSelectMarker* RangeStartMarker = nullptr;
  k_RangeSelectMarker* RangeEndMarker = nullptr;
  k_RangeSelectMarker* RangeDragMarker = nullptr;
  uint8_t RangeDragActive = 0;
  int32_t RangeOperation = -1;
  int32_t RangeStartIndex = -1;
  int32_t RangeEndIndex = -1;
  k_Kurve* RangeCurveObject = nullptr;
  int32_t LastAxisId = -1;
  int32_t LastCurveId = -1;
  int32_t LastTextId = -1;
  uint16_t AxisQuantities[5][10] = {};
  TStatusBar* StatusBar = nullptr;
  TControlBar* ControlBar = nullptr;
  TTextGadget* ReadoutGadgets[3] = {};
  TButtonGadget* RangeGadgets[2] = {};
  uint8_t RangeSelectActive = 0;
  void* CalculationDlg = nullptr;  // the add-on's calculation dialog
  TTextGadget* SelectionGadgets[3] = {};
  ViewMenuCallback MenuCallback = nullptr;
  uint32_t ViewHandle = 0;
  uint8_t LeftButtonDown = 0;
  uint8_t RightButtonDown = 0;
  uint8_t ReadoutOn = 1;
  uint8_t CrossHairOn = 0;
  uint8_t ShowImageOn = 0;
  uint8_t ZoomDragActive = 0;
  bool* ViewWillBeClosed = nullptr;
  int32_t CrossHairCurve = -1;
  int32_t CrossHairAxis = -1;
  uint8_t TextDragActive = 0;
  k_Text* DraggedText = nullptr;
  int32_t DragRect[4] = {};
  uint8_t ObjectDragActive = 0;
  k_GrafikObjekt* DraggedObject = nullptr;
  uint8_t MarkerDragActive = 0;
  k_MarkerLabel* CurrentMarker = nullptr;
  uint32_t FrameFlags = 0;
  COLORREF BackgroundColors[2] = {};
  int32_t LastMousePos[2] = {};
  AxisMenuContextRecord AxisMenuContext;
  HMENU AxisMenu = nullptr;
  int32_t SelectedTextId = 0;
  HMENU TextMenu = nullptr;
  HMENU MarkerMenu = nullptr;
  int32_t PageStyle = 10;
  bool StatusBarEnabled = true;
  std::unique_ptr<K_ZoSSFont> DialogFont;
  HMENU RangeMenu = nullptr;
  k_GraphTextDialog* TextDialog = nullptr;
  uint8_t TextDialogRunning = 0;    // TextDialog is inside its modal loop
  uint8_t MarkerDialogRunning = 0;  // a marker label's dialog is inside its modal loop
  int32_t WindowRect[4] = {0, 0, 1000, 1000};
  TWindow* ParentWindow = nullptr;
  HMENU MainMenu = nullptr;
  HMENU SaveMenu = nullptr;
  uint8_t HiddenMode = 0;
  uint8_t UnitDialogBusy = 0;
  uint8_t AxisPopUpOpen = 0;
  // What SetCurveInfo tells about a curve, by curve id, for the readouts and the calculation.
  struct CurveInfo {
    int32_t measApp = 0;
    uint16_t quantity[2] = {};  // X, Y
    uint8_t selector1[2] = {};
    int32_t number[2] = {};
    uint8_t selector2[2] = {};
  };
  std::map<int32_t, CurveInfo> CurveInfos;
  // Curve and position (axis units) of the start [0] and end [1] range markers.
  k_Kurve* RangeMarkerCurve[2] = {};
  double RangeMarkerPos[2][2] = {};

  // Process-wide: range selection is offered only for product id 2.
  static bool RangeSelectAllowed;
  // Process-wide page counter; the next page is named "%08ld" of it plus one.
  static long PageCounter;
  // Where the frame's requests to its view go (queued set-value commands, no wait).
  using ValueSinkFn = bool (*)(uint16_t handle, uint16_t code, void* data, uint32_t size);
  static ValueSinkFn ValueSink;

 protected:
  // Deletes every node of a list and, through `deleter`, its object.
  void clearList(ListNode*& head, void (*deleter)(void*));
  bool layoutDialogOpen();
  // The view's graph descriptor, null when the view has none.
  k_ZoGraphBeschFlop* graphDescriptor() const;
  void queueValue(uint16_t code, const void* data, uint32_t size, uint16_t handle);
  // Mouse states of the graph window.
  void mouseLeftDown(const POINT& p);
  void mouseLeftUp(const POINT& p);
  void mouseDoubleClick();
  void mouseRightDown(const POINT& p);
  void axisUnderRightButton();
  // Places range marker `which` (0 start, 1 end) on curve c at (x, y), axis units.
  void placeRangeMarker(int which, k_Kurve* c, double x, double y, HDC dc, bool create);

  DECLARE_RESPONSE_TABLE(k_GraphWin2D);
};
