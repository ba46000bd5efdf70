// k_MarkerLabelGeometry: what the graph marker label and the stored-marker label share: the
// text box, its frame and arrow, where the box lies in the graph window and how the user grabs
// it. Each label class lays the box out in its own way and uses these for the pixel and axis
// arithmetic, so both answer hits, drags and range questions alike.
#pragma once

#include "../core/PlotraExport.h"
#include "PointValues.h"

#include <charting/wct32d.h>
#include <windows.h>

#include <cstdint>
#include <string>

class k_Text;
class k_Arrow;
class k_Rectangle;
class k_Graph;
class k_Achse;

class PLOTRA_API k_MarkerLabelGeometry {
 public:
  k_MarkerLabelGeometry();
  // Deletes the point pair and the frame, arrow and text.
  ~k_MarkerLabelGeometry();
  k_MarkerLabelGeometry(const k_MarkerLabelGeometry&) = delete;
  k_MarkerLabelGeometry& operator=(const k_MarkerLabelGeometry&) = delete;

  // The box in device pixels of the graph window.
  void GetLabelRect(RECT& r) const;
  // The corner of the box at `corner` nearest to the marker point; the earlier one on a tie.
  k_Point3D ArrowStartPoint(const k_Point3D& corner) const;
  bool IsAnchorInRange() const;
  bool IsLabelOnGraph(const k_Point3D& corner) const;

  k_Text* text = nullptr;
  k_Arrow* arrow = nullptr;
  k_Rectangle* frame = nullptr;
  int32_t grabX = 0, grabY = 0;
  int32_t boxWidth = 0, boxHeight = 0;
  bool anchorVisible = true;
  bool positionSet = false;
  bool onGraph = true;
  k_Graph* graphObject = nullptr;
  WGGraphDesc* graph = nullptr;
  HDC dc = nullptr;
  k_Point3D* tip;
  k_Point3D* arrowVector = nullptr;
  k_Point3D* frameSize = nullptr;
  k_Point3D* textOffset = nullptr;
  k_Point3D* anchor;
  double anchorX = 0, anchorY = 0;
  k_Achse* xAxis = nullptr;
  k_Achse* yAxis = nullptr;
  int32_t centreX = 0, centreY = 0;
  std::string label;
  std::string fontName;

 protected:
  // Sets the marker point (axis units) and its axes.
  void setAnchorPoint(double x, double y, k_Achse* xAxis, k_Achse* yAxis);
  // True when the point lies in the box; then the grab starts there.
  bool hitLabel(const POINT& point);
  // With a point: remembers the grab offset; without: forgets grab offset and pixel position.
  void beginLabelDrag(const POINT* point);
  void getLabelDragRect(int& offsetX, int& offsetY, int& width, int& height) const;
  // Ends a running drag outline, sizes the frame to the text and returns the box corner that
  // centres the box on the pixel centre (axis units).
  k_Point3D fitFrameAroundCentre();
  bool axisRanges(double& xMin, double& xMax, double& yMin, double& yMax) const;
  int xHandle() const;
  int yHandle() const;
};
