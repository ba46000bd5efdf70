// k_ZoGraphBeschFlop: layout of a 2-D graph view (kind 1, class id 2100):
// axes, title, colours, legend, grid, plot area, curves, markers, bands,
// freehand items, texts, the host's overlay objects (not owned) and the zoom
// state of the graph window (not stored).
#pragma once

#include <cstdint>

#include "descriptors/Curve.h"
#include "descriptors/Freehand.h"
#include "descriptors/GraphElements.h"
#include "descriptors/VisDataFlop.h"
#include "descriptors/VisObjectList.h"

// One axis; a plain record.
struct PLOTRA_API t_AxisDef {
  std::uint16_t m_Quantity = 0;
  std::int32_t m_nScaleType = 0;  // 0 linear, 1 logarithmic
  std::int32_t m_nNotation = 0;   // 0 decimal, 1 exponential, 3 time
  std::int32_t m_nScaleMode = 1;  // 0 manual, 1 automatic, 3 semi-automatic
  // The default range of 1 to 10 lies above zero, so it also suits a logarithmic scale, where it
  // spans one decade.
  double m_Min = 1.0;
  double m_Max = 10.0;
  double m_Spare = 0.0;
  std::int32_t m_Color = 0;
  bool m_bShow = true;
  std::uint16_t m_bShortTitle = 0;
};

// Limits of one zoomed axis. A new range is 0 to 0, which spans nothing. The limits are float
// while t_AxisDef keeps double, so a value copied from an axis keeps only about seven significant
// digits.
struct t_FloatRange {
  float m_Min = 0.0f;
  float m_Max = 0.0f;
};

// Holds a whole graph layout as public fields beside the setters. Axes sit in fixed arrays, two X
// and four Y, with separate counts for the numbers of axes; curves, markers, bands, freehand items
// and texts sit in growing vectors. A new persistent field has to be carried through saving,
// restoring, sizing and copying alike.
class PLOTRA_API k_ZoGraphBeschFlop : public k_ZoVisDataFlop {
  KANDOR_COLLECTABLE_GLUE(k_ZoGraphBeschFlop)
 public:
  // The default argument makes this the default constructor too; explicit keeps a plain string
  // from turning into a descriptor unnoticed.
  explicit k_ZoGraphBeschFlop(const char* fileName = nullptr);
  k_ZoGraphBeschFlop(const k_ZoGraphBeschFlop& other);
  ~k_ZoGraphBeschFlop() override;
  k_ZoGraphBeschFlop& operator=(const k_ZoVisDataFlop& other);
  // Needed beside the overload for the base class: that one is not a copy assignment, so without
  // this declaration the compiler would generate its own and choose it for two graph descriptors.
  k_ZoGraphBeschFlop& operator=(const k_ZoGraphBeschFlop& other);

  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;
  RWspace CurrentDataSize() const override;
  void Copy(const k_ZoVisDataFlop* source) override;
  k_ZoVisDataFlop* Clone() const override;

  void SetDefaultValues();

  void SetGraphTitle(const char* title);
  const RWCString& GetGraphTitle() const { return m_GraphTitle; }
  void SetNumberOfAxis(int kind, int n);
  int GetNumberOfAxis(int kind) const;
  // Stores the number only; m_Curves neither grows nor shrinks, so this count and the vector's
  // length are separate values.
  void SetNumberOfCurves(int n) { m_nNumCurves = n; }
  int GetNumberOfCurves() const { return m_nNumCurves; }
  void SetGrid(int x, int yAxis, int xColor, int yColor, int style, bool minorX, bool minorY);
  void GetGrid(int* x, int* yAxis, int* xColor, int* yColor, int* style, bool* minorX,
               bool* minorY) const;
  void SetDefaultGrid();
  void SetPlotArea(float left, float top, float right, float lower);
  void GetPlotArea(float* left, float* top, float* right, float* lower) const;
  void SetDefaultPlotArea();
  // kind 1: X axis index 0..1, kind 2: Y axis index 0..3; anything else is ignored.
  void SetAxis(int kind, int index, std::uint16_t quantity, int scaleType, int notation,
               int scaleMode, double min, double max, int color, bool show);
  void SetAxisDefault(int kind, int index, std::uint16_t quantity);
  // False (and nothing written) for an index out of range.
  bool GetXAxis(int index, std::uint16_t* quantity, int* scaleType, int* notation, int* scaleMode,
                double* min, double* max, int* color, bool* show) const;
  bool GetYAxis(int index, std::uint16_t* quantity, int* scaleType, int* notation, int* scaleMode,
                double* min, double* max, int* color, bool* show) const;
  void SetYAxis(int index, std::uint16_t quantity, int scaleType, int notation, int scaleMode,
                double min, double max, int color, bool show);
  void SetYAxisDefault(int index, std::uint16_t quantity);
  void SetLegend(int mode, bool border, double value1, double value2, float x, float y, int option,
                 int borderColor, int borderWidth, int bkColor, int fontSize, bool transparent);
  void SetDefaultLegend();
  // Appends a heap copy of curve.
  void InsertCurve(const k_Curve& curve);
  // Appends the pointer; the object stays the caller's.
  void InsertVisObject(k_VisObject* object);
  int GetAxisFontSize() const { return 0; }
  // Despite its name this is a setter, as are the four after it. Each records a number and changes
  // no curve, colour, legend or grid field; SetDefaultLegend and SetDefaultGrid are separate
  // calls.
  void DefaultCurve(int n) { m_nDefaultCurve = n; }
  void DefaultGrafColor(int n) { m_nDefaultGrafColor = n; }
  void DefaultAxisColor(int n) { m_nDefaultAxisColor = n; }
  void DefaultLegend(int n) { m_nDefaultLegend = n; }
  void DefaultGrid(int n) { m_nDefaultGrid = n; }
  void SetGrafColor(int color) { m_GrafColor = color; }
  void SetGrafWinColor(int color) { m_GrafWinColor = color; }
  // kind 1: X range (index 0), kind 2: Y range 0..3, kind 4: kind-4 range 0..3.
  bool SetZoomAxesRange(int kind, int index, float min, float max);
  bool GetZoomAxesRange(int kind, int index, float* min, float* max) const;
  bool IsOldZoomPosible() const { return m_bOldZoomPosible; }
  // The flag is stored as given and not worked out from the zoom ranges, so whoever changes the
  // ranges must keep it in step.
  void SetOldZoomPosible(bool flag) { m_bOldZoomPosible = flag; }

  std::int32_t m_nNumXAxes;
  std::int32_t m_nNumYAxes;
  std::int32_t m_nDefaultGrafColor;
  std::int32_t m_nDefaultAxisColor;
  std::int32_t m_nDefaultLegend;
  std::int32_t m_nDefaultGrid;
  std::int32_t m_nNumCurves;
  std::int32_t m_nDefaultCurve;
  RWCString m_GraphTitle;
  std::uint16_t m_nTextFontSize;
  bool m_bShowLegend;
  std::int32_t m_nTextScaleMode;
  bool m_bAuxFlag;
  std::int32_t m_nAuxValue1;
  std::int32_t m_nAuxValue2;
  bool m_bShowVersionLine;
  std::int32_t m_GrafColor;
  std::int32_t m_GrafWinColor;
  // The array sizes set the valid axis indexes: 0 to 1 here and 0 to 3 for Y. Enlarging an array
  // means revisiting the index checks.
  t_AxisDef m_XAxis[2];
  t_AxisDef m_YAxis[4];
  std::uint16_t m_bConnectLeft;
  std::uint16_t m_bConnectRight;
  std::int32_t m_nLegendMode;
  bool m_bLegendBorder;
  double m_LegendValue1;
  double m_LegendValue2;
  float m_LegendX;
  float m_LegendY;
  std::int32_t m_nLegendOption;
  std::int32_t m_LegendBorderColor;
  std::int32_t m_nLegendBorderWidth;
  std::int32_t m_LegendBkColor;
  std::int32_t m_nLegendFontSize;
  bool m_bLegendTransparent;
  std::int32_t m_nGridX;
  std::int32_t m_nGridYAxis;
  std::int32_t m_GridXColor;
  std::int32_t m_GridYColor;
  std::int32_t m_nGridStyle;
  bool m_bMinorGridX;
  bool m_bMinorGridY;
  float m_MarginLeft;
  float m_MarginTop;
  float m_MarginRight;
  float m_MarginBelow;
  // Holds bare pointers, so the host must keep each object alive for as long as it is listed here.
  t_VisObjectPtrRWGOrderedVector m_VisObjects;
  k_Vector<k_Curve> m_Curves;
  k_Vector<k_Marker> m_Markers;
  k_Vector<k_Band> m_Bands;
  k_Vector<k_Freehand> m_Freehands;
  k_Vector<k_TextDef> m_Texts;
  // There is one X zoom range although there are two X axes, so kind 1 takes index 0 only. Kinds 2
  // and 4 each have four ranges: kind 2 with index 3 means m_ZoomY[3], and kind 4 with index 3
  // means m_ZoomKind4[3].
  t_FloatRange m_ZoomX;
  t_FloatRange m_ZoomY[4];
  t_FloatRange m_ZoomKind4[4];
  bool m_bOldZoomPosible;

 private:
  // Puts the choice of array in one place. By the rule given at SetAxis, kind 1 with index 1 is
  // m_XAxis[1] and kind 2 with index 3 is m_YAxis[3], while kind 1 with index 2 has no record. The
  // pointer leads into this object, so it must not outlive it.
  t_AxisDef* axisRecord(int kind, int index);
  void readRecord(RWFile& file);
};
