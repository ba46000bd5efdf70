// Axis pairs, rectangles and arrows of a graph.
#pragma once

#include "GrafikObjekt.h"

// Keeps an X and a Y axis together and frees them with itself. Create draws nothing and stores
// neither graph nor device context, so the axes have to be created on their own. Shapes and texts
// that hold these axis pointers must not use them once the pair is gone.
class PLOTRA_API k_AchsenPaar : public k_GrafikObjekt {
 public:
  // Takes ownership of both axes.
  k_AchsenPaar(k_Achse* xAxis, k_Achse* yAxis) : xAxis(xAxis), yAxis(yAxis) {}
  ~k_AchsenPaar() override;
  bool Create(WGGraphDesc* graph, HDC dc) override { return true; }
  virtual k_Achse* GetXAxis() const { return xAxis; }  // slot 8
  virtual k_Achse* GetYAxis() const { return yAxis; }  // slot 9

 private:
  k_Achse* xAxis;
  k_Achse* yAxis;
};

// A rectangle between two points in axis values. It owns its size but only borrows the axes, which
// must stay alive while Create may use them.
class PLOTRA_API k_Rectangle : public k_GrafikObjekt {
 public:
  k_Rectangle(int32_t enabled, double x, double y, uint8_t option, k_Achse* xAxis, k_Achse* yAxis,
              int32_t lineStyle, int32_t lineWidth, int32_t lineColour);
  ~k_Rectangle() override;
  bool Create(WGGraphDesc* graph, HDC dc) override;
  virtual bool SetLineColor(int32_t colour);                                    // slot 8
  virtual bool SetLine(int32_t style, int32_t width, int32_t colour);           // slot 9
  virtual void SetNextLineStyle(int32_t style, int32_t width, int32_t colour);  // slot 10
  virtual void GetLine(int32_t& style, int32_t& width, int32_t& colour) const;  // slot 11
  virtual void ApplyLine();                                                     // slot 12
  virtual void ReadLine();                                                      // slot 13
  virtual bool SetCoords(double x, double y, bool redraw);                      // slot 14

  // The pointer belongs to the rectangle. A changed size shows at the next Create or SetCoords.
  k_Point3D* GetSize() const { return size; }
  // Stores the origin without touching a drawn object; SetCoords does both.
  void SetOrigin(const k_Point3D& p) {
    x = p.x;
    y = p.y;
  }

  LineAttributes line;
  // With 0, Create and SetCoords return false without calling the chart.
  int32_t enabled;
  int32_t option;
  double x, y;
  k_Achse* xAxis;
  k_Achse* yAxis;
  bool fillFlag = true;
  int32_t fillColour = 0xFFFFFF;

 private:
  k_Point3D* size;
};

// An arrow from a start point along a vector, both in axis values; the axes are borrowed. SetHeads
// takes slot 9, so the line methods sit one slot later than in k_Rectangle, and the order of the
// virtual methods must stay as it is.
class PLOTRA_API k_Arrow : public k_GrafikObjekt {
 public:
  k_Arrow(int32_t enabled, const k_Point3D& start, uint8_t option, k_Achse* xAxis, k_Achse* yAxis,
          int32_t lineStyle, int32_t lineWidth, int32_t lineColour);
  ~k_Arrow() override;
  bool Create(WGGraphDesc* graph, HDC dc) override;
  virtual bool SetLineColor(int32_t colour);                                    // slot 8
  virtual void SetHeads(bool start, bool end);                                  // slot 9
  virtual bool SetLine(int32_t style, int32_t width, int32_t colour);           // slot 10
  virtual void SetNextLineStyle(int32_t style, int32_t width, int32_t colour);  // slot 11
  virtual void GetLine(int32_t& style, int32_t& width, int32_t& colour) const;  // slot 12
  virtual void ApplyLine();                                                     // slot 13
  virtual void ReadLine();                                                      // slot 14
  virtual bool SetEnd(double endX, double endY, bool redraw);                   // slot 15

  k_Point3D* GetVector() const { return vector; }
  // The vector is kept, so the tip moves along with the start at the next Create.
  void SetOrigin(const k_Point3D& p) {
    x = p.x;
    y = p.y;
  }

  LineAttributes line;
  int32_t enabled;
  int32_t option;
  double x, y;
  k_Achse* xAxis;
  k_Achse* yAxis;
  // Read at creation only.
  bool headStart = true, headEnd = false;

 private:
  k_Point3D* vector;
};
