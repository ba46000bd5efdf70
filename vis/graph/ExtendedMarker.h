// k_ExtendedMarker: the label of a host marker overlay on a 2-D graph. A text box framed by a
// rectangle stands at some distance from the marker's value pair, with an arrow from the box
// to the point. The frame window makes one per marker each time it builds its graph, lays it
// out after every paint and zoom and lets the user drag the box; the dragged place, the style
// and the font live on in the overlay.
#pragma once

#include "../core/PlotraExport.h"
#include "GraphLabelHooks.h"
#include "PointValues.h"

#include <string>

class k_Text;
class k_Arrow;
class k_Rectangle;
class k_Graph;
class k_Achse;
class k_VisObjectMarker;

// Breaks a label after the first blank at or after every 20th character (20·i, i = 1 .. length
// / 20 taken before any change): "\n" when a blank follows that blank, "\n " otherwise. With
// `breakWithoutBlank`, a label without such a blank is broken at 20·i itself with "\n ". A
// blank that ends the label, or a position at or past the end, gets no break.
PLOTRA_API std::string WrapMarkerLabel(std::string label, bool breakWithoutBlank);

class PLOTRA_API k_ExtendedMarker : public k_GraphMarkerLabel {
 public:
  // owner: the overlay it draws; not owned, may be null.
  explicit k_ExtendedMarker(k_VisObjectMarker* owner);
  // Writes colour, size, style and font back into the owner.
  ~k_ExtendedMarker() override;
  k_ExtendedMarker(const k_ExtendedMarker&) = delete;
  k_ExtendedMarker& operator=(const k_ExtendedMarker&) = delete;

  void SetAnchor(double x, double y, k_Achse* xAxis, k_Achse* yAxis, const char* info) override;
  void SetLabelStyle(int32_t fontSize, int32_t colour, int32_t styleFlags) override;
  void SetFontName(const char* face) override;
  const char* GetFontName() const override { return fontName.c_str(); }
  void GetLabelStyle(int32_t& size, int32_t& colour, int32_t& flags) const override;
  k_Text* GetLabelText() const override { return text; }
  void CreateArrow() override;
  void CreateFrame() override;
  void CreateText(const char* info) override;
  void Attach(k_Graph* graphObject, WGGraphDesc* graph, HDC dc) override;
  void BeginDrag(const POINT* point) override;
  void Arrange(const POINT* point) override;
  bool HitTest(const POINT& point) override;
  void ResetLabelPosition() override;
  void GetDragRect(int& offsetX, int& offsetY, int& width, int& height) const override;

  void SetPlacement(int32_t p) { placement = p; }
  // The box in device pixels of the graph window.
  void GetLabelRect(RECT& r) const;
  // Corner of the box (axis units) where it stands when it has no place of its own.
  k_Point3D DefaultLabelPosition() const;
  // The corner of the box at `corner` nearest to the marker point; the earlier one on a tie.
  k_Point3D ArrowStartPoint(const k_Point3D& corner) const;
  bool IsAnchorInRange() const;
  bool IsLabelOnGraph(const k_Point3D& corner) const;

  k_VisObjectMarker* owner;
  k_Text* text = nullptr;
  k_Arrow* arrow = nullptr;
  k_Rectangle* frame = nullptr;
  int32_t grabX = 0, grabY = 0;
  int32_t boxWidth = 0, boxHeight = 0;
  bool anchorVisible = true;
  bool showText = true, showFrame = true, showArrow = true;
  int32_t justification = 0;
  bool movable = true;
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
  int32_t fontSize = 0;
  int32_t colour = 0;
  int32_t styleFlags = 0;
  int32_t placement = 0;
  int32_t centreX = 0, centreY = 0;
  std::string label;
  std::string fontName;

 private:
  // Frame, arrow end and text for the box corner (axis units).
  void place(const k_Point3D& corner);
  bool axisRanges(double& xMin, double& xMax, double& yMin, double& yMax) const;
  int xHandle() const;
  int yHandle() const;
};

// The symbol face of the 14-point dialog font: the face of a label whose owner names none.
PLOTRA_API std::string DefaultMarkerFace();
