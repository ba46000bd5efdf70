// Data sets, curves and polylines of a graph.
#pragma once

#include "GrafikLinie.h"

#include <string>

class PLOTRA_API k_Daten : public k_GrafikObjekt {
 public:
  // Over movable global blocks of doubles (locked here until Free); a zCount of 0 results when
  // no Y value is a real number.
  k_Daten(const char* name, HGLOBAL xHandle, HGLOBAL yHandle, int32_t count, HGLOBAL zHandle,
          int32_t zCount);
  // Over plain arrays, copied by the charting library.
  k_Daten(const char* name, const double* xData, const double* yData, int32_t count);
  ~k_Daten() override;
  virtual void Reserved8() {}  // slot 8
  virtual bool Define(const char* name, HGLOBAL xHandle, HGLOBAL yHandle, int32_t count,
                      HGLOBAL zHandle, int32_t zCount);  // slot 9
  virtual bool DefinePtr(const char* name, const double* xData, const double* yData,
                         int32_t count);  // slot 10
  virtual void Free();                    // slot 11
  virtual bool GetExtents(double& xMin, double& xMax, double& yMin, double& yMax,
                          bool xPositiveOnly, bool yPositiveOnly);                   // slot 12
  virtual bool GetArrays(const double*& x, const double*& y, int32_t& count) const;  // slot 13

  // The blocks were freed by their owner: nothing of them is read or unlocked from now on.
  void ForgetBlocks();

  int32_t GetCount() const { return count; }
  int32_t GetZCount() const { return zCount; }
  const double* GetZData() const { return zData; }

  std::string name;
  HGLOBAL xHandle = nullptr, yHandle = nullptr;
  const double* xData = nullptr;
  const double* yData = nullptr;
  HGLOBAL zHandle = nullptr;
  const double* zData = nullptr;
  int32_t count = 0;
  int32_t zCount = 0;
  bool lockedHere = false;
};

class PLOTRA_API k_Kurve : public k_GrafikObjektLinie {
 public:
  // Takes ownership of data; the axes stay their owner's.
  k_Kurve(k_Daten* data, k_Achse* xAxis, k_Achse* yAxis, const char* name, int16_t curveNo,
          int32_t tag);
  ~k_Kurve() override;
  bool Create(WGGraphDesc* graph, HDC dc) override;
  virtual bool Plot(bool fill, bool spline);                                              // slot 14
  virtual bool SetMarker(int32_t type, int32_t size, int32_t param, int32_t colour);      // slot 15
  virtual bool GetMarker(int32_t& type, int32_t& size, int32_t& param, int32_t& colour);  // 16
  virtual bool SetPlotType(bool markers);                                                 // slot 17
  virtual bool SnapToPoint(double& x, double& y);                                         // slot 18
  virtual bool SnapToX(double& x, double& y);                                             // slot 19
  virtual bool ScalePlotArea(double a, double b, double c, double d);                     // slot 20
  virtual bool GetExtents(double& xMin, double& xMax, double& yMin, double& yMax);        // slot 21
  virtual k_Achse* GetXAxis() const { return xAxis; }                                     // slot 22
  virtual k_Achse* GetYAxis() const { return yAxis; }                                     // slot 23
  virtual const char* GetName() const { return name.c_str(); }                            // slot 24
  virtual char* GetFunctionText() { return functionText; }                                // slot 25
  virtual char* GetArgumentText() { return argumentText; }                                // slot 26
  virtual int32_t GetTag() const { return tag; }                                          // slot 27
  // Takes ownership of data and frees the previous data set (unless it is the same object):
  // the caller must not delete the old one.
  virtual bool ReconnectDataSet(k_Daten* data);  // slot 28
  virtual bool GetPointValue(double& v) const;   // slot 29

  k_Daten* GetData() const { return data; }
  int32_t GetSelectedIndex() const { return selectedIndex; }

  k_Daten* data;
  k_Achse* xAxis;
  k_Achse* yAxis;
  int16_t curveNo;
  bool fill = false, spline = false;
  int32_t markerType = 0, markerSize = 6, markerParam = 1, markerColour = 0;
  std::string name;
  int32_t tag;
  int32_t selectedIndex = -1;
  int32_t secondIndex = -1;
  char functionText[48] = {};
  char argumentText[40] = {};
};

class PLOTRA_API k_Polyline : public k_Kurve {
 public:
  using k_Kurve::k_Kurve;
  bool Create(WGGraphDesc* graph, HDC dc) override;
  virtual bool PlotPolyline(bool fill, bool spline, bool normalised);  // slot 30
};
