// The retained scene of the charting library: the numbered objects of each graph, the data
// sets, and the process-wide state (pages, graphs by number, pending text and line style).
#pragma once

#include "charting/wct32d.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace wct {

struct TextStyle {
  int32_t colour = 0;
  std::string face = "Arial";
  int size = 10;        // points
  int orientation = 0;  // tenths of a degree
  int weight = 400;
  bool italic = false, underline = false;
};

struct LineStyle {
  int style = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none
  int width = 1;
  int32_t colour = 0;
};

struct AxisData {
  bool isX = true;
  double min = 0, max = 1;
  int scale = 0;  // 0 linear, 1 logarithmic, other values linear
  double step = 10;
  int tickA = 0, tickB = 0;
  double intercept = 0;
  bool interceptSet = false;
  int gridKind = 0;
  bool gridOn = false;
  LineStyle gridLine{2, 1, 0};  // the line the grid was made with
  bool log() const { return scale == 1; }
};

struct LegendData {
  std::vector<std::string> curveNames;  // from the 42-byte name block
  std::vector<std::string> fileNames;   // 32 file labels
  std::vector<int32_t> firstEntries;    // 32 first-curve numbers
  int32_t border = -1, background = -1;
  int borderWidth = 1, option = 0, lastParam = 0;
};

struct ChartObject {
  int id = 0;
  int type = 0;
  bool visible = true;
  bool norm = true;  // coordinates in graph-window units (else axis values)
  int xAxis = 0, yAxis = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  LineStyle line;
  TextStyle font;
  std::string text;
  int justification = 0;
  AxisData axis;
  // Tick labels and axis titles: the axis they belong to and their settings.
  int ownerAxis = 0;
  int pos = 0;
  int16_t labelFormat = 0;
  int labelP1 = 0, labelP2 = 0, labelP3 = 0;  // kept, not interpreted
  // Curves and polylines.
  int dataSet = 0;
  int plotType = 3;
  int markerType = 0, markerSize = 6, markerParam = 1;
  int32_t markerColour = 0;
  bool fill = false, spline = false;
  std::vector<double> xs, ys;  // polyline's own copy
  // A curve maps through its X and Y axes (ids above); without them through the scaling that
  // was current when it was made.
  AxisData scaleX, scaleY;
  // Shapes.
  int32_t fillColour = 0xFFFFFF;
  int fillFlag = 0;
  int lineParam = 1;
  int headLength = 3, headWidth = 6, headStart = 1, headEnd = 0, headFilled = 1;
  LegendData legend;
  // Bounding box of the last paint in graph-window units (texts, labels, titles, legend).
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  bool boxKnown = false;
};

struct DataSet {
  std::string name;
  HGLOBAL xHandle = nullptr, yHandle = nullptr;
  bool ownsHandles = false;  // defined from pointers: the library made the blocks
  int count = 0;
};

}  // namespace wct

struct WGGraphState {
  std::map<int, wct::ChartObject> objects;  // by id, drawn in id order
  int nextId = 1;
  double plotL = 0.2, plotT = 0.1, plotR = 0.8, plotB = 0.85;
  int frameStyle = 7;
  int32_t plotBackground = 15, graphBackground = 15;
  double left = 0, top = 0, right = 1, bottom = 1;  // position on the page, 0..1
  int selected = 0;
  int style = 7;
  // The scaling and crossing the next axes and curves are made with (WGScalePlotArea,
  // WGSetXYIntercepts); lastX/lastY are the axes made last.
  wct::AxisData currentX, currentY;
  bool scaleSet = false;
  double crossX = 0, crossY = 0;
  bool crossSet = false;
  int lastX = 0, lastY = 0;
};

namespace wct {

// Process-wide state; every entry point runs on the thread that owns the windows, the lock only
// guards the tables against tests that look from another thread.
struct Library {
  std::recursive_mutex lock;
  WGTopDesc* top = nullptr;
  WGDevDesc dev{};
  std::map<int, WGPageDesc*> pages;    // by page number
  std::map<int, WGGraphDesc*> graphs;  // by graph number
  int nextPage = 0;
  TextStyle nextText;
  bool nextTextSet = false;
  LineStyle nextLine;
  bool nextLineSet = false;
  bool gridsFirst = true;
  std::map<int, DataSet> dataSets;
  int nextDataSet = 1;
  // Print options: margins in mm, keep proportions, orientation (1 portrait, 2 landscape).
  int marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  bool keepAspect = true;
  int orientation = 1;
  std::vector<char> printerDevMode;  // DEVMODE chosen in the printer set-up, empty = default
  std::string printerName;
};

Library& lib();

// Looks up an object; null for id 0, an unknown id or a graph without state.
ChartObject* findObject(WGGraphDesc* graph, int id);
// A new object with the next id of the graph; null without graph.
ChartObject* newObject(WGGraphDesc* graph, int type);
bool validGraph(WGGraphDesc* graph);
bool validPage(WGPageDesc* page);

// Colour values: 0..15 index the library's 16-colour palette, larger values are RGB.
COLORREF ToColorRef(int32_t colour);

// Reads a data set's arrays (locks the blocks; Unlock releases them).
struct DataView {
  const double* x = nullptr;
  const double* y = nullptr;
  int count = 0;
  HGLOBAL xh = nullptr, yh = nullptr;
  explicit DataView(int id);
  ~DataView();
  DataView(const DataView&) = delete;
  DataView& operator=(const DataView&) = delete;
};

}  // namespace wct
