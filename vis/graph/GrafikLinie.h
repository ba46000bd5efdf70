// Line-attributed objects of a graph: the base with its line attributes, grids and axes.
#pragma once

#include "GrafikText.h"

#include <string>

class PLOTRA_API k_GrafikObjektLinie : public k_GrafikObjekt {
 public:
  virtual bool SetLineColor(int32_t colour);                                    // slot 8
  virtual bool SetLine(int32_t style, int32_t width, int32_t colour);           // slot 9
  virtual void SetNextLineStyle(int32_t style, int32_t width, int32_t colour);  // slot 10
  virtual void GetLine(int32_t& style, int32_t& width, int32_t& colour) const;  // slot 11
  virtual void ApplyLine();                                                     // slot 12
  virtual void ReadLine();                                                      // slot 13

  LineAttributes line;
};

// A grid belongs to an axis and uses the axis's object id; it deletes no object of its own.
class PLOTRA_API k_Gitter : public k_GrafikObjektLinie {
 public:
  ~k_Gitter() override { objectId = 0; }
  virtual bool DrawGrid(int32_t axisId, int32_t kind);  // slot 14
  virtual bool ToggleGrid(int32_t kind, bool on);       // slot 15

  int32_t gridKind = 80;
  bool gridOn = false;
};

class PLOTRA_API k_Achse : public k_GrafikObjektLinie {
 public:
  // orientation 1: X axis, anything else Y; kind: the axis number (0 X, 1 to 4 Y).
  k_Achse(int32_t orientation, int32_t kind, double min, double max, int32_t side);
  ~k_Achse() override;
  bool Create(WGGraphDesc* graph, HDC dc) override;
  virtual bool DrawAxis(int32_t a, int32_t b);                         // slot 14
  virtual bool SetScale(int32_t scale, bool redraw);                   // slot 15
  virtual int32_t GetScale();                                          // slot 16
  virtual bool SetRange(double& min, double& max, bool redraw);        // slot 17
  virtual bool GetRange(double& min, double& max, double& intercept);  // slot 18
  virtual bool SetTicks(double step, int32_t a, int32_t b);            // slot 19
  virtual bool GetTicks(double& step, int32_t& a, int32_t& b);         // slot 20
  virtual bool SetIntercept(double value, bool redraw);                // slot 21
  virtual bool SetTextByName(int32_t colour, const char* face, int32_t size,
                             int32_t styleFlags);  // 22
  virtual bool SetTextParams(int32_t colour, int32_t fontId, int32_t size,
                             int32_t styleFlags);   // 23
  virtual bool ApplyAttributes();                   // slot 24
  virtual bool ReadBack();                          // slot 25
  virtual int32_t GetKind() const { return kind; }  // slot 26
  virtual bool CreateLabels(int32_t pos, int16_t format, int32_t p1, int32_t p2, int32_t p3);  // 27
  virtual bool CreateTitle(int32_t pos, const char* text, const char* unit);  // slot 28
  virtual bool SetGrid(int32_t kind);                                         // slot 29
  virtual std::string GetTitleText() const;                                   // slot 30

  bool IsXAxis() const { return orientation == 1; }
  k_Titel* GetTitle() const { return title; }
  k_Label* GetLabels() const { return labels; }
  k_Gitter* GetGrid() const { return grid; }

  int32_t orientation;
  int32_t kind;
  double min, max;
  double frameLow = 0.0, frameHigh = 100.0;
  int32_t scaleType = 0;  // 0 linear, 1 logarithmic (as read back)
  int32_t scale = 0;
  double intercept = 0.0;
  double tickStep = 10.0;
  int32_t tickA = 0, tickB = 0;
  int32_t side;
  HWND graphWindow = nullptr;
  int16_t axisNumber = 1;
  std::string texts[3];

 private:
  k_Titel* title;
  k_Label* labels;
  k_Gitter* grid;
};
