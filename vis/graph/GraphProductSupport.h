// What the printout and the picture products of a graph view share: a hidden temporary copy of
// the view, the guard that puts the descriptor's font sizes back, the data lock, and the export
// settings (white backgrounds, fonts reduced by a third) with the off-screen marker placement.
#pragma once

#include <windows.h>

#include <cstdint>

class k_VisGraph2D;
class k_GraphWin2D;
class k_ZoGraphBeschFlop;
struct WGMetaFileRecord;

// Keeps the text and legend font sizes of a descriptor and puts them back when it goes, so an
// exception or an early return cannot leave the live descriptor with reduced fonts.
class GraphFontSizes {
 public:
  explicit GraphFontSizes(k_ZoGraphBeschFlop* layout);
  ~GraphFontSizes();
  GraphFontSizes(const GraphFontSizes&) = delete;
  GraphFontSizes& operator=(const GraphFontSizes&) = delete;
  // Both sizes reduced by a third (n - n / 3).
  void Reduce();

 private:
  k_ZoGraphBeschFlop* m_layout;
  uint16_t m_text = 0;
  int32_t m_legend = 0;
};

// Holds the view's data lock, which its refresh takes too, for one scope.
class GraphDataLock {
 public:
  explicit GraphDataLock(k_VisGraph2D& view);
  ~GraphDataLock();
  GraphDataLock(const GraphDataLock&) = delete;
  GraphDataLock& operator=(const GraphDataLock&) = delete;

 private:
  CRITICAL_SECTION* m_lock;
};

// A hidden copy of a view over duplicates of its measurement handles, with the view's handle,
// no parent and no menu callback; it never enters the view table. Cleared and deleted when it
// goes.
class TemporaryGraph {
 public:
  TemporaryGraph(const k_VisGraph2D& view, const char* caption);
  ~TemporaryGraph();
  TemporaryGraph(const TemporaryGraph&) = delete;
  TemporaryGraph& operator=(const TemporaryGraph&) = delete;

  k_VisGraph2D& View() { return *m_view; }
  k_VisGraph2D* operator->() { return m_view; }
  // Null when the window could not be made.
  k_GraphWin2D* Frame() const;
  bool HasWindow() const;
  void Place(int x, int y, int width, int height);
  // At the position and with the size of `other`'s window.
  void PlaceLike(const k_VisGraph2D& other);
  // The charting library builds a page's graph and its objects at their first paint, which a
  // hidden window never gets by itself: paint page and graph now, and lay out the marker
  // labels as a shown window does after its paint.
  void Paint();

 private:
  k_VisGraph2D* m_view;
};

// The frame part of the export settings: plot position from the margins, page style, white
// backgrounds.
void ApplyExportFrameSettings(const k_ZoGraphBeschFlop& layout, k_GraphWin2D& frame);

// Builds `temp` from `view`'s descriptor with the export settings, as the printout and the file
// products do: white backgrounds for the hand-over, fonts reduced through `sizes` (put back by its
// owner), the stored zoom, and the off-screen placement that lets marker labels settle. The
// window takes the view window's position and size, so that texts, ticks and line widths keep
// their proportions to the graph when the product is drawn at the window's size.
void BuildForExport(k_VisGraph2D& view, TemporaryGraph& temp, GraphFontSizes& sizes);

// Frees the global block a metafile record of the charting library lives in.
void FreeMetaFileRecord(WGMetaFileRecord* record);
