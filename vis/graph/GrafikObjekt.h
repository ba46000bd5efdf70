// k_GrafikObjekt: the wrapper of one numbered object of a charting graph. It keeps the object
// id and the attributes, creates the object when given a graph and a device context, passes
// attribute changes on, and deletes the object when it is destroyed. Ellipses, circles and the
// range-selection points are here too.
#pragma once

#include "../core/PlotraExport.h"
#include "PointValues.h"

#include <charting/wct32d.h>
#include <windows.h>

#include <cstdint>

class k_Achse;

class PLOTRA_API k_GrafikObjekt {
 public:
  k_GrafikObjekt() = default;
  virtual ~k_GrafikObjekt();                        // slot 0: deletes the object
  virtual bool Create(WGGraphDesc* graph, HDC dc);  // slot 1
  virtual int32_t GetHandle() const;                // slot 2
  virtual void SetHandle(int32_t id);               // slot 3
  virtual int32_t GetObjectType() const;            // slot 4: -1 without object
  virtual bool Redraw(bool now, bool erase);        // slot 5
  virtual bool Show(bool visible);                  // slot 6
  virtual HDC GetWindowDC() const;                  // slot 7
  k_GrafikObjekt(const k_GrafikObjekt&) = delete;
  k_GrafikObjekt& operator=(const k_GrafikObjekt&) = delete;

  // The object's corners in device pixels of the graph window; untouched without object.
  void GetDeviceRect(int& x1, int& y1, int& x2, int& y2) const;
  WGGraphDesc* GetGraph() const { return graph; }
  HDC GetDC() const { return dc; }
  bool IsRedrawPending() const { return redrawPending; }

 protected:
  int32_t objectId = 0;
  WGGraphDesc* graph = nullptr;
  bool redrawPending = false;
  HDC dc = nullptr;
  friend class k_Achse;
};

class PLOTRA_API k_GrafikObjektEllipse : public k_GrafikObjekt {
 public:
  k_GrafikObjektEllipse() = default;
  bool Create(WGGraphDesc* graph, HDC dc) override;
  virtual bool SetCoords(double x1, double y1, double x2, double y2, bool redraw);  // slot 8

  bool mapGraph = true;
  int32_t coordMode = 0;  // 0: graph-window units; otherwise axis values when both axes are set
  double x1 = 1.0, y1 = 1.0, x2 = 1.0, y2 = 1.0;
  int32_t colour = 0;
  int32_t lineParam = 1;
  bool fillFlag = false;
  k_Achse* xAxis = nullptr;
  k_Achse* yAxis = nullptr;
  int32_t index = -1;
};

class PLOTRA_API k_Circle : public k_GrafikObjektEllipse {
 public:
  k_Circle(int32_t index, int32_t coordMode, bool mapGraph, double centreX, double centreY,
           double diameter, double height, k_Achse* xAxis, k_Achse* yAxis, int32_t colour,
           int32_t lineParam, bool fillFlag);
  bool Create(WGGraphDesc* graph, HDC dc) override;
  virtual bool MoveTo(double centreX, double centreY, bool redraw);  // slot 9

  // Width / height of the primary screen, or the value set here (0 goes back to the screen).
  static double ScreenAspect();
  static void SetScreenAspect(double aspect);

  double centreX, centreY, diameter, width, height;

 protected:
  void box(double cx, double cy, bool normUnits, double& bx1, double& by1, double& bx2,
           double& by2) const;
};

class PLOTRA_API k_RangeSelectMarker : public k_Circle {
 public:
  using k_Circle::k_Circle;
  virtual bool MoveMarker(double centreX, double centreY, bool redraw) {  // slot 10
    return MoveTo(centreX, centreY, redraw);
  }
};

// Line attributes shared by the line-attributed objects, rectangles and arrows.
struct PLOTRA_API LineAttributes {
  int32_t lineColour = 0, lineWidth = 1, lineStyle = 0;
  bool setLineColor(k_GrafikObjekt& o, int32_t id, int32_t colour);
  bool setLine(k_GrafikObjekt& o, int32_t id, int32_t style, int32_t width, int32_t colour);
  bool setNextLineStyle(WGGraphDesc* g, HDC dc, int32_t style, int32_t width, int32_t colour);
  void readLine(WGGraphDesc* g, int32_t id);
};
