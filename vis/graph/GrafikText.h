// The text classes of a graph: free texts, tick labels, axis titles, the graph title and the
// automatic legend.
#pragma once

#include "GrafikObjekt.h"

#include <string>

// Font attributes shared by all texts of a graph. A font is chosen by face name or, when the name
// is empty, by font id. Setting the fields directly changes nothing on the chart; before creation,
// ApplyFont passes them on.
class PLOTRA_API k_GrafikObjektText : public k_GrafikObjekt {
 public:
  k_GrafikObjektText();
  virtual bool SetTextByName(int32_t colour, const char* face, int32_t size,
                             int32_t styleFlags);  // slot 8
  virtual bool SetTextParams(int32_t colour, int32_t fontId, int32_t size,
                             int32_t styleFlags);  // 9
  // Holds its place in the virtual table; without it SetTextColor and all later methods would move
  // up one slot.
  virtual void Reserved10() {}                     // slot 10
  virtual bool SetTextColor(int32_t colour);       // slot 11
  virtual bool ApplyFont();                        // slot 12
  virtual void ReadFont();                         // slot 13

  int32_t textColour = 0;
  int32_t fontSize = 12;
  // Weight, italic and underline repeat these bits. ReadFont refreshes those three from the object
  // but not this field.
  int32_t styleFlags = 0;  // bit 0 bold, bit 1 italic, bit 2 underline
  int32_t fontId = 0;
  char faceName[33] = {};
  int32_t orientation = 0;
  int32_t weight = 400;
  bool italic = false;
  bool underline = false;
};

// A text at a point in graph-window units or axis values. It borrows its axes and owns only the
// offset. Position and text can be set before Create; afterwards Move and ChangeText change the
// drawn object.
class PLOTRA_API k_Text : public k_GrafikObjektText {
 public:
  k_Text(int32_t tag, int32_t coordMode, const char* text, double x, double y, bool mapGraph,
         int16_t justification, int32_t textOrientation, k_Achse* xAxis, k_Achse* yAxis,
         int32_t styleFlags, int32_t fontSize, const char* faceName, int32_t textColour);
  ~k_Text() override;
  bool Create(WGGraphDesc* graph, HDC dc) override;
  virtual bool CreateNorm(const char* text, double x, double y, int16_t justification,
                          int32_t orientation);  // slot 14
  virtual bool CreateOnAxes(int32_t xAxisId, int32_t yAxisId, const char* text, double x, double y,
                            int16_t justification, int32_t orientation);  // slot 15
  virtual bool GetExtent(k_Point3D& point) const;                         // slot 16
  virtual bool Move(double x, double y, bool redraw);                     // slot 17
  virtual bool ChangeText(const char* text, const char* face, int32_t size, int32_t orientation,
                          int32_t styleFlags, int32_t colour, bool redraw);  // slot 18

  // Owned by the text. Create and Move do not add it to the position.
  k_Point3D* GetOffset() const { return offset; }
  // Only stores the point for the next Create; use Move for a text already drawn.
  void SetPosition(const k_Point3D& p) {
    x = p.x;
    y = p.y;
  }

  std::string text;
  bool mapGraph;
  int32_t coordMode;  // < 0 nothing is created, 0 graph-window units, > 0 axis values
  double x, y;
  int16_t justification;
  // Passed to the creating calls, while the inherited orientation goes to WGChangeFont; ChangeText
  // sets both.
  int32_t textOrientation;
  k_Achse* xAxis;
  k_Achse* yAxis;
  int32_t tag;

 protected:
  k_Point3D* offset;
};

// The tick labels of one axis. Create draws nothing because coordMode is -1; it only supplies
// graph and device context, and one of the two label methods must follow.
class PLOTRA_API k_Label : public k_Text {
 public:
  k_Label();
  // Works with the stored settings, whereas CreateLabelsEx takes new ones and keeps them only on
  // success.
  virtual bool CreateLabels(int32_t axisId);  // slot 19
  virtual bool CreateLabelsEx(int32_t axisId, int32_t pos, int16_t format, int32_t p1, int32_t p2,
                              int32_t p3);       // slot 20
  virtual bool SetLabelsPos(int32_t pos);        // slot 21
  virtual bool SetLabelsFormat(int16_t format);  // slot 22

  int32_t axisId = 0;
  int32_t labelPos = 0;
  int16_t labelFormat = 0;
  int32_t labelP1 = 0, labelP2 = 0, labelP3 = 0;
};

// The title of one axis, made by CreateTitle after Create. The inherited text holds title and unit
// joined, and the unit is also kept by itself.
class PLOTRA_API k_Titel : public k_Text {
 public:
  k_Titel();
  virtual bool CreateTitle(int32_t axisId, int32_t pos, const char* text, const char* unit);  // 19
  virtual std::string GetUnit() const { return unit; }  // slot 20

  int32_t titlePos = 0;
  std::string unit;
};

// The title of the whole graph, at a fixed place in graph-window units. Unlike the axis texts it
// is drawn by Create itself.
class PLOTRA_API k_GraphTitel : public k_Text {
 public:
  k_GraphTitel(int32_t tag, const char* text, const char* faceName, int32_t textColour,
               int32_t styleFlags, int32_t fontSize);
  bool Create(WGGraphDesc* graph, HDC dc) override;
  virtual bool SetTitle(const char* text);  // slot 19
};

// A legend drawn from a global memory block together with the copied names and values. It is one
// chart object with one id.
class PLOTRA_API k_Legend : public k_GrafikObjektText {
 public:
  // Takes over legendData (a movable global block of 42-byte curve names) and frees it when
  // destroyed. names: 32 texts of 256 bytes; values: 32 numbers; both copied.
  k_Legend(HGLOBAL legendData, const char names[32][256], const int32_t values[32], double x,
           double y, double unused1, double unused2, int32_t borderColour, int32_t borderWidth,
           int32_t legendOption, int32_t backgroundColour, int32_t lastParam, int32_t fontSize);
  ~k_Legend() override;
  bool Create(WGGraphDesc* graph, HDC dc) override;
  virtual bool Move(double unused, double x1, double y1, double x2, double y2);  // slot 14

  HGLOBAL GetLegendData() const { return legendData; }

  // Freed by the destructor, so no other code may free it or use it after that.
  HGLOBAL legendData;
  char names[32][256];
  int32_t values[32];
  // The place given at creation, passed on by Create.
  double x, y, unused1, unused2;
  int32_t borderColour, borderWidth, legendOption, backgroundColour, lastParam;
};
