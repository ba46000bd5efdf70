// k_ExtendedZoMarker: the label of a marker stored in a measurement application, drawn on a 2-D
// graph. Built like the graph marker label (text, frame, arrow, layout after paints) but it takes
// its look from the stored marker's nine label settings, can show the marker's value pair
// instead of its info text, can draw the marker's values as a polyline, has a second arrow and
// a wider set of default places chosen by the marker's special type. It cannot be dragged.
#pragma once

#include "../core/PlotraExport.h"
#include "GraphLabelHooks.h"
#include "MarkerLabelGeometry.h"
#include "PointValues.h"

#include <string>
#include <vector>

class k_Text;
class k_Arrow;
class k_Rectangle;
class k_Polyline;
class k_Graph;
class k_Achse;
class k_VisObjectMarkerExtended;

class PLOTRA_API k_ExtendedZoMarker : public k_DataMarkerLabel, public k_MarkerLabelGeometry {
 public:
  // owner: the overlay it draws; not owned, may be null.
  explicit k_ExtendedZoMarker(k_VisObjectMarkerExtended* owner);
  // Writes size, line colour, style and font back into the owner.
  ~k_ExtendedZoMarker() override;
  k_ExtendedZoMarker(const k_ExtendedZoMarker&) = delete;
  k_ExtendedZoMarker& operator=(const k_ExtendedZoMarker&) = delete;

  // channel: the stored marker's y channel whose values special type 250 draws; -1 none.
  void SetAnchor(double x, double y, k_Achse* xAxis, k_Achse* yAxis, const char* info,
                 int32_t channel) override;
  // False without an owner.
  bool LoadSettings();
  void LoadLabelSettings() override { LoadSettings(); }
  void CreateObjects(const char* info) override;
  int32_t GetSpecialType() const override;
  void Attach(k_Graph* graphObject, WGGraphDesc* graph, HDC dc) override;
  void BeginDrag(const POINT* point) override { beginLabelDrag(point); }
  void Arrange(const POINT* point) override;
  bool HitTest(const POINT& point) override { return hitLabel(point); }
  void ResetLabelPosition() override;
  void GetDragRect(int& offsetX, int& offsetY, int& width, int& height) const override {
    getLabelDragRect(offsetX, offsetY, width, height);
  }

  void SetLabelPosition(int32_t position);
  void UpdateJustification();
  bool IsTextAtPoint() const;
  void SetLabelStyle(int32_t fontSize, int32_t textColour, int32_t lineColour, int32_t styleFlags);
  void SetFontName(const char* face) { fontName = face ? face : ""; }
  const char* GetFontName() const { return fontName.c_str(); }
  // Box corner (in/out: starts as the current corner) and the second arrow's end (x2, y2).
  void DefaultLabelPosition(k_Point3D& corner, double& x2, double& y2);
  bool IsLogarithmicY() const;

  k_VisObjectMarkerExtended* owner;
  uint16_t dataHandle = 0;
  uint32_t markerId = 0;
  k_Arrow* arrow2 = nullptr;
  k_Polyline* dataPolyline = nullptr;
  k_Polyline* valuesPolyline = nullptr;
  bool showArrow = true;
  bool showArrow2 = false;
  std::vector<double> xValues, yValues;
  char valueFormat[6] = "%#.4g";
  char xFormat[6] = "%#.2f";
  int32_t fontSize = 0;
  int32_t textColour = 0;
  int32_t styleFlags = 1;
  int32_t lineColour = 0;
  int32_t lineWidth = 1;
  int32_t lineStyle = 0;
  int32_t symbolColour = 0;
  int32_t symbolSize = 10;
  int32_t symbolType = 0;
  int32_t labelPosition = 0;
  int32_t justification = 6;

 private:
  void fillValues(int32_t channel);
  void place(const k_Point3D& corner, double x2, double y2);
  // The marker's values as a polyline with the symbol settings and the given line.
  k_Polyline* valuesLine(int32_t colour, int32_t style, int32_t width) const;
  bool xHasTickLabels() const;
};
