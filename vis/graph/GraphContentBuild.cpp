// The first-paint build of a graph: the frame's lists turned into charting objects, in order.
#include "GrafikDaten.h"
#include "GrafikShapes.h"
#include "GraphWin2D.h"

#include <ZoSSFont.h>

namespace {
// Create comes first because the line style and the drawing act on the axis it sets up. The style
// applies to the next line drawn, so it must be set before DrawAxis.
bool drawAxis(k_Achse* a, WGGraphDesc* graph, HDC dc) {
  a->Create(graph, dc);
  a->SetNextLineStyle(a->line.lineStyle, a->line.lineWidth, a->line.lineColour);
  return a->DrawAxis(a->tickA, a->tickB);
}

// Labels, title and grid take their look from the axis's own records. SetTextByName comes before
// CreateLabels and CreateTitle so that the text style is in place, and the grid's line style is
// set just before SetGrid for the same reason.
void decorateAxis(k_Achse* a, const char* face) {
  k_Label* l = a->GetLabels();
  a->SetTextByName(l->textColour, face, l->fontSize, l->styleFlags);
  // Labels are made only when the axis has a third text; the title and the grid are set either
  // way.
  if (!a->texts[2].empty())
    a->CreateLabels(l->labelPos, l->labelFormat, l->labelP1, l->labelP2, l->labelP3);
  k_Titel* t = a->GetTitle();
  a->CreateTitle(t->titlePos, t->text.c_str(), t->unit.c_str());
  k_Gitter* g = a->GetGrid();
  g->SetNextLineStyle(g->line.lineStyle, g->line.lineWidth, g->line.lineColour);
  a->SetGrid(g->gridKind);
}
}  // namespace

// Builds axes first, then curves, texts, objects and markers. Returns true if at least one of
// these lists exists, even if its nodes hold no object.
bool k_GraphWin2D::InitGraphObjects(WGGraphDesc* graph, HDC dc) {
  if (!m_pGraph && Page) m_pGraph = Page->GetGraph();
  ApplyKeptGraphSettings(graph);
  WGToggleGridsOrder(1);
  bool drawn = false;
  if (AxisPairList) {
    double lastMin = 0.0, lastMax = 0.0;
    int32_t lastXId = -1;
    K_ZoSSFont font(14);
    const char* face = font.GetFaceName(true);
    for (auto* n = AxisPairList; n; n = n->next) {
      auto* pair = static_cast<k_AchsenPaar*>(n->object);
      if (!pair) continue;
      k_Achse* x = pair->GetXAxis();
      k_Achse* y = pair->GetYAxis();
      // Neighbouring pairs may share one X range. With X ranges 0..10, 0..10 and 0..20, the first
      // and third pairs scale the plot area, while the second takes over the first one's X id and
      // has its own X axis hidden.
      bool newX = !(x->min == lastMin && x->max == lastMax);
      if (!newX) {
        x->kind = lastXId;
      } else {
        WGScalePlotArea(graph, x->min, y->min, x->max, y->max);
        lastMin = x->min, lastMax = x->max;
        lastXId = x->kind;
      }
      bool hiddenY = y->kind == -1;
      // Each axis crosses the other at an end of its range. With X running 0..10, a nonzero
      // y->side puts the crossing at 10, otherwise at 0.
      double ix = y->side ? x->max : x->min;
      double iy = x->side ? y->max : y->min;
      WGSetXYIntercepts(graph, ix, iy);
      drawAxis(x, graph, dc);
      drawAxis(y, graph, dc);
      if (newX)
        decorateAxis(x, face);
      else
        x->Show(false);
      if (!hiddenY)
        decorateAxis(y, face);
      else
        y->Show(false);
    }
    drawn = true;
  }
  if (CurveList) {
    for (auto* n = CurveList; n; n = n->next) {
      auto* c = static_cast<k_Kurve*>(n->object);
      if (!c) continue;
      c->Create(graph, dc);  // a polyline plots itself here, unclipped
      if (dynamic_cast<k_Polyline*>(c)) continue;
      // A curve without an axis keeps the range 0..0 in that direction.
      double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
      if (c->GetXAxis()) xMin = c->GetXAxis()->min, xMax = c->GetXAxis()->max;
      if (c->GetYAxis()) yMin = c->GetYAxis()->min, yMax = c->GetYAxis()->max;
      c->ScalePlotArea(xMin, xMax, yMin, yMax);
      c->SetNextLineStyle(c->line.lineStyle, c->line.lineWidth, c->line.lineColour);
      c->Plot(false, false);
    }
    drawn = true;
  }
  if (TextList) {
    for (auto* n = TextList; n; n = n->next)
      if (n->object) static_cast<k_GrafikObjekt*>(n->object)->Create(graph, dc);
    drawn = true;
  }
  if (ObjectList) {
    for (auto* n = ObjectList; n; n = n->next)
      if (n->object) static_cast<k_GrafikObjekt*>(n->object)->Create(graph, dc);
    drawn = true;
  }
  if (MarkerList) {
    for (auto* n = MarkerList; n; n = n->next) {
      if (!n->object) continue;
      // CurrentMarker ends up as the last marker of this list, and CmEditMarkerLabel works on it.
      // File markers leave it alone.
      CurrentMarker = static_cast<k_MarkerLabel*>(n->object);
      CurrentMarker->Attach(m_pGraph, graph, dc);
    }
    drawn = true;
  }
  if (FileMarkerList) {
    for (auto* n = FileMarkerList; n; n = n->next)
      if (n->object) static_cast<k_MarkerLabel*>(n->object)->Attach(m_pGraph, graph, dc);
    drawn = true;
  }
  // The page's end-of-paint comes before its graph's first paint: lay the labels out once
  // that paint is over.
  if ((MarkerList || FileMarkerList) && HWindow)
    ::PostMessageA(HWindow, RegisterWindowMessageA("WM_EndPaint"), 0, 0);
  ResetRangeSelect();
  // Scaling needs the axes and curves built above, so it waits until here.
  if (AutoScalePending && AxisPairList) AutoScaleAll();
  if (!StatusBarEnabled && m_pGraph && CrossHairOn) {
    CrossHairOn = 0;
    m_pGraph->HideCrossHair();
  }
  return drawn;
}

void k_GraphWin2D::ResetRangeSelect() {
  // The markers belong to the frame: a rebuilt graph has no place for them. Their charting
  // objects went with the old graph, so only the wrappers are deleted.
  for (k_RangeSelectMarker* m : {RangeStartMarker, RangeEndMarker}) {
    if (!m) continue;
    // The handle is cleared before the delete because the charting object it named is already
    // gone.
    m->SetHandle(0);
    delete m;
  }
  RangeStartMarker = RangeEndMarker = RangeDragMarker = nullptr;
  // -1 means that no range operation is under way; the menus treat 0 and above as one.
  RangeOperation = -1;
  RangeDragActive = 0;
}
