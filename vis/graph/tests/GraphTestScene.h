// A real page with one graph in a frame window of the test, built by the wrappers: two axis
// pairs (linear 0..10 / 0..100 left, log 1..1000 right), a curve y = x^2 with markers, a
// polyline on the log axis, a legend, a free text, a title, a rectangle and an arrow.
#pragma once

#include "graph/ChartPage.h"
#include "graph/ChartingHost.h"
#include "graph/GrafikDaten.h"
#include "graph/GrafikShapes.h"

#include <owl/window.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct MouseRecord {
  UINT message;
  uint32_t keyFlags, x, y, blockKeyFlags;
};

class GraphTestScene : public TInitGraph {
 public:
  static constexpr int kWidth = 800, kHeight = 600;
  static constexpr int32_t kCurveColour = 12;  // palette: pure red
  static constexpr int32_t kMarkerColour = 9;  // pure blue

  GraphTestScene();
  ~GraphTestScene();
  bool InitGraphObjects(WGGraphDesc* graph, HDC dc) override;

  // Paints pending updates of the test thread's windows.
  static void pump();
  // Pixel of the graph window, read back from the screen.
  COLORREF pixel(int x, int y) const;
  bool pixelNear(int x, int y, COLORREF colour, int radius = 1) const;

  HWND frame = nullptr;
  std::unique_ptr<TWindow> frameObject;
  std::unique_ptr<k_Page> page;
  k_Graph* graph = nullptr;
  int initCalls = 0;
  std::vector<MouseRecord> mouse;
  int endPaints = 0;

  k_AchsenPaar* pair1 = nullptr;
  k_AchsenPaar* pair2 = nullptr;
  k_Kurve* curve = nullptr;
  k_Polyline* polyline = nullptr;
  k_Legend* legend = nullptr;
  k_Text* text = nullptr;
  k_GraphTitel* title = nullptr;
  k_Rectangle* rectangle = nullptr;
  k_Arrow* arrow = nullptr;
  std::vector<double> xs, ys;
};
