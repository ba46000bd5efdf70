// A minimal host of the charting library for its own tests and benchmark: the top descriptor,
// page and graph window procedures that call the owners at the first paint and paint the
// objects, and a top-level window with one page and one graph.
#pragma once

#include <charting/wct32d.h>

#include <functional>

namespace testhost {

// Initialises the library once per process; false when InitTop fails.
bool Init();
WGTopDesc* Top();

// Called at the graph's first paint with the graph and the paint's device context.
using Builder = std::function<void(WGGraphDesc*, HDC)>;

struct Window {
  HWND frame = nullptr;
  WGPageDesc* page = nullptr;
  WGGraphDesc* graph = nullptr;
  int pageInits = 0, graphInits = 0;
  Builder build;
  // A visible top-level window of that client size with one page and one graph. A popup
  // window keeps its size even where it is larger than the screen.
  bool open(int width, int height, const char* title, Builder builder, bool popup = false);
  // A further graph of the page at that place (page fractions); the builder makes its objects
  // as well, told apart by the graph handle.
  WGGraphDesc* addGraph(double left, double top, double right, double bottom);
  void close();
  ~Window() { close(); }
};

void Pump();

}  // namespace testhost
