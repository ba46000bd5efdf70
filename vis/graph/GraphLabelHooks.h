// What the graph frame needs of the marker labels, the text dialog and the axis pop-up. The
// frame makes them through factory hooks, which start out as the library's own classes
// (k_ExtendedMarker, k_ExtendedZoMarker, TEditTextDlg, TAxisPopUpDlg); a test may put
// stand-ins in their place.
#pragma once

#include "../core/PlotraExport.h"

#include <charting/wct32d.h>
#include <windows.h>

#include <cstdint>

class k_Graph;
class k_Achse;
class k_Text;
class k_VisObjectMarker;
class k_VisObjectMarkerExtended;
class TWindow;
class TModule;

// One marker label drawn over a graph (graph marker or stored marker of a measurement file).
class PLOTRA_API k_MarkerLabel {
 public:
  virtual ~k_MarkerLabel() = default;
  // Draws the label into a freshly painted graph.
  virtual void Attach(k_Graph* graph, WGGraphDesc* handle, HDC dc) = 0;
  // With a point: remembers the grab offset; without: forgets grab offset and pixel position.
  virtual void BeginDrag(const POINT* point) = 0;
  // With a point: the label moves there; without: back to the place of its data position.
  virtual void Arrange(const POINT* point) = 0;
  // True when the point (device pixels) lies in the label box; records the grab offset.
  virtual bool HitTest(const POINT& point) = 0;
  // Told after "Restore scaling".
  virtual void ResetLabelPosition() = 0;
  // Grab offset and label size, for the drag outline.
  virtual void GetDragRect(int& offsetX, int& offsetY, int& width, int& height) const = 0;
};

// A graph marker label (AddMarker).
class PLOTRA_API k_GraphMarkerLabel : public k_MarkerLabel {
 public:
  virtual void SetAnchor(double x, double y, k_Achse* xAxis, k_Achse* yAxis, const char* text) = 0;
  virtual void SetLabelStyle(int32_t fontSize, int32_t colour, int32_t styleFlags) = 0;
  virtual void SetFontName(const char* face) = 0;
  virtual const char* GetFontName() const { return ""; }
  virtual void GetLabelStyle(int32_t& size, int32_t& colour, int32_t& flags) const {
    size = colour = flags = 0;
  }
  // The label's text object; null before CreateText.
  virtual k_Text* GetLabelText() const { return nullptr; }
  virtual void CreateArrow() = 0;
  virtual void CreateFrame() = 0;
  virtual void CreateText(const char* text) = 0;
};

// A stored-marker label of a measurement file (AddDataMarker).
class PLOTRA_API k_DataMarkerLabel : public k_MarkerLabel {
 public:
  bool showFrame = true;
  bool showText = true;
  bool movable = true;
  virtual void SetAnchor(double x, double y, k_Achse* xAxis, k_Achse* yAxis, const char* text,
                         int32_t channel) = 0;
  virtual void LoadLabelSettings() = 0;
  virtual void CreateObjects(const char* text) = 0;
  // The overlay's special type: 1 symbol only, 2 and 3 with text.
  virtual int32_t GetSpecialType() const = 0;
};

// The frame's text dialog (resource 7140). Execute runs it modally and returns IDOK or IDCANCEL.
class PLOTRA_API k_GraphTextDialog {
 public:
  virtual ~k_GraphTextDialog() = default;
  virtual int Execute() = 0;
  // Ends a running dialog with the given result (2 = cancel).
  virtual void Destroy(int result) = 0;
  // Up to four curve names with their Y axis ids (-1 unused).
  virtual void SetCurveNames(char names[4][256], const int32_t ids[4]) = 0;

  POINT DialogPos{0, 0};
  char EditText[1024] = {};
  int32_t TextSize = 20;
  int32_t TextAngle = 0;
  int32_t StyleFlags = 0;
  COLORREF TextColor = 0;
  int32_t RelativeTo = 0;
  int32_t CurveIndex = 0;
  int32_t FixedRelation = 0;
  int32_t ReadOnlyText = 0;
  char FaceName[33] = {};
};

struct PLOTRA_API GraphFrameHooks {
  k_GraphMarkerLabel* (*CreateGraphMarkerLabel)(k_VisObjectMarker* overlay) = nullptr;
  k_DataMarkerLabel* (*CreateDataMarkerLabel)(k_VisObjectMarkerExtended* overlay) = nullptr;
  k_GraphTextDialog* (*CreateTextDialog)(TWindow* owner, TModule* module) = nullptr;
  // The axis-limit pop-up (template 7130): runs modally at `pos` (screen) with `value` shown
  // in exponent format when `format` is 1; true with the typed value on OK.
  bool (*RunAxisPopUp)(TWindow* owner, TModule* module, double& value, int32_t format,
                       POINT pos) = nullptr;
};

PLOTRA_API void SetGraphFrameHooks(const GraphFrameHooks& hooks);
PLOTRA_API const GraphFrameHooks& GetGraphFrameHooks();
// Back to the library's own classes.
PLOTRA_API void RestoreLibraryGraphFrameHooks();
