// k_ExtendedMarker: the label of a host marker overlay on a 2-D graph. A text box framed by a
// rectangle stands at some distance from the marker's value pair, with an arrow from the box
// to the point. The frame window makes one per marker each time it builds its graph, lays it
// out after every paint and zoom and lets the user drag the box; the dragged place, the style
// and the font live on in the overlay.
#pragma once

#include "../core/PlotraExport.h"
#include "GraphLabelHooks.h"
#include "MarkerLabelGeometry.h"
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

class PLOTRA_API k_ExtendedMarker : public k_GraphMarkerLabel, public k_MarkerLabelGeometry {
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
  void BeginDrag(const POINT* point) override { beginLabelDrag(point); }
  void Arrange(const POINT* point) override;
  bool HitTest(const POINT& point) override { return hitLabel(point); }
  void ResetLabelPosition() override;
  void GetDragRect(int& offsetX, int& offsetY, int& width, int& height) const override {
    getLabelDragRect(offsetX, offsetY, width, height);
  }

  void SetPlacement(int32_t p) { placement = p; }
  // Corner of the box (axis units) where it stands when it has no place of its own.
  k_Point3D DefaultLabelPosition() const;

  k_VisObjectMarker* owner;
  bool showText = true, showFrame = true, showArrow = true;
  int32_t justification = 0;
  bool movable = true;
  int32_t fontSize = 0;
  int32_t colour = 0;
  int32_t styleFlags = 0;
  int32_t placement = 0;

 private:
  // Frame, arrow end and text for the box corner (axis units).
  void place(const k_Point3D& corner);
};

// The symbol face of the 14-point dialog font: the face of a label whose owner names none.
PLOTRA_API std::string DefaultMarkerFace();
