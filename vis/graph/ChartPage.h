// k_Page and k_Graph: one charting page holding one graph. The page makes its graph wrapper at
// its first paint; the graph owns the plot area, converts between device pixels of its window
// and axis values, and draws the interactive zoom rectangle, cross hair and movable rectangle.
#pragma once

#include "../core/PlotraExport.h"

#include <charting/wct32d.h>
#include <windows.h>

#include <cstdint>

class TWindow;
class TModule;
class k_Graph;
class k_Achse;
class k_Kurve;

// The object that builds a graph's content at its first paint (the graph frame).
class PLOTRA_API TInitGraph {
 public:
  virtual bool InitGraphObjects(WGGraphDesc* graph, HDC dc) = 0;

 protected:
  ~TInitGraph() = default;
};

class PLOTRA_API k_Page : public QCBasePage {
 public:
  // Copies at most 12 characters of the name and 255 of the title; no page yet.
  k_Page(TWindow* parent, const char* name, const char* title, TModule* module, int32_t style);
  virtual ~k_Page();  // closes the charting page; the graph wrapper is the frame's to delete

  void OnPageInit(WGPageDesc* page) override;   // slot 0
  virtual bool Create(TInitGraph* graphOwner);  // slot 1

  WGPageDesc* GetPageHandle() const { return m_pageHandle; }
  k_Graph* GetGraph() const { return m_graph; }
  HWND GetPageWindow() const;
  HDC GetPageWindowDC() const;
  bool SetPageSize(int width, int height);
  bool DeleteGraph(k_Graph* graph);

 private:
  TWindow* m_parent;
  TModule* m_module;
  char m_title[256];
  char m_name[13];
  WGPageDesc* m_pageHandle = nullptr;
  TInitGraph* m_graphOwner = nullptr;
  k_Graph* m_graph = nullptr;
  int32_t m_style;
};

class PLOTRA_API k_Graph : public QCBaseGraph {
 public:
  explicit k_Graph(k_Page* page);
  virtual ~k_Graph() = default;

  void OnGraphInit(WGGraphDesc* graph, HDC dc) override;  // slot 0
  virtual bool Create();                                  // slot 1
  virtual bool Destroy();                                 // slot 2
  virtual bool Recreate();                                // slot 3

  bool SetInitHandler(TInitGraph* handler);
  bool SetPlotArea(double left, double top, double right, double bottom);
  bool SetPlotPos(double left, double top, double right, double bottom);
  bool ApplyPlotArea(WGGraphDesc* graph, HDC dc);
  HWND GetGraphWindow() const;
  WGGraphDesc* GetGraphHandle() const { return m_graphHandle; }
  bool Redraw(bool deferred);
  int GetSelectedObject(int& type) const;
  bool GetMousePos(double& x, double& y, k_Achse* xAxis, k_Achse* yAxis) const;
  bool GetMousePos(double& x, double& y, k_Kurve* curve) const;
  void GetPlotArea(double& left, double& top, double& right, double& bottom) const;

  // Transforms between device pixels of the graph window and axis values (in place). False,
  // with the value left as it was, for a logarithmic axis with a range end <= 0, a value <= 0
  // on a logarithmic axis, or a value that is not a real number.
  bool AxisValueToDevice(double& v, k_Achse* axis) const;
  bool DeviceToAxisValue(double& v, k_Achse* axis) const;
  bool ValueToDevice(double& x, double& y, k_Kurve* curve) const;
  bool DeviceToValue(double& x, double& y, k_Kurve* curve) const;

  bool TrackZoom(double& x, double& y, bool keep);
  bool EndZoom(RECT& rect);
  bool TrackCrossHair(double& x, double& y, k_Kurve* curve, k_Achse* xAxis, k_Achse* yAxis,
                      bool draw, bool setCursor);
  void HideCrossHair();
  bool TrackMoveRect(double& x, double& y, int left, int top, int width, int height);
  void EndMoveRect();

  bool IsZoomTracking() const { return m_zoomTracking; }
  bool IsCrossShown() const { return m_crossShown; }
  bool IsMoveTracking() const { return m_moveTracking; }
  const RECT& GetMoveRect() const { return m_moveRect; }

  int32_t graphStyle = 7;
  int32_t frameStyle = 7;

 private:
  // The plot rectangle of 3.160: the client rectangle scaled by the plot fractions.
  void plotRect(double& left, double& top, double& right, double& bottom) const;
  bool pendingPaint(HWND w) const;
  void drawCross(HDC dc) const;

  WGGraphDesc* m_graphHandle = nullptr;
  k_Page* m_page;
  TInitGraph* m_initHandler = nullptr;
  double m_plotLeft = 0.2, m_plotTop = 0.1, m_plotRight = 0.8, m_plotBottom = 0.85;
  bool m_crossShown = false;
  int32_t m_crossX = 0, m_crossY = 0;
  bool m_zoomTracking = false;
  RECT m_zoomRaw{0, 0, 0, 0};
  RECT m_zoomDrawn{0, 0, 0, 0};
  RECT m_moveRect{0, 0, 0, 0};
  bool m_moveTracking = false;
};

// Zero-filling element constructor for records of three 32-bit words.
PLOTRA_API void ZeroThreeWords(void* record);
