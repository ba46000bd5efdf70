/*
 * Applies line styles, grids and axes to a graph through the charting library and keeps a copy of
 * the settings in the objects. An axis owns its title, labels and grid and passes text settings on
 * to the first two. Create stores the graph, and DrawAxis must follow before labels, title or grid
 * can be made, since they need the axis id. Most setters update the stored copy only when the
 * library accepts the change, so the copy matches what is drawn.
 */
#include "GrafikLinie.h"

// ---- k_GrafikObjektLinie ----

bool k_GrafikObjektLinie::SetLineColor(int32_t colour) {
  return line.setLineColor(*this, objectId, colour);
}
bool k_GrafikObjektLinie::SetLine(int32_t s, int32_t w, int32_t c) {
  return line.setLine(*this, objectId, s, w, c);
}
void k_GrafikObjektLinie::SetNextLineStyle(int32_t s, int32_t w, int32_t c) {
  line.setNextLineStyle(graph, dc, s, w, c);
}
void k_GrafikObjektLinie::GetLine(int32_t& s, int32_t& w, int32_t& c) const {
  s = line.lineStyle, w = line.lineWidth, c = line.lineColour;
}
// Sends the stored line settings again; without a device context, that is before Create, it does
// nothing.
void k_GrafikObjektLinie::ApplyLine() {
  if (!dc) return;
  SetLine(line.lineStyle, line.lineWidth, line.lineColour);
  if (objectId) Redraw(false, false);
}
void k_GrafikObjektLinie::ReadLine() { line.readLine(graph, objectId); }

// ---- k_Gitter ----

bool k_Gitter::DrawGrid(int32_t axisId, int32_t kind) {
  if (!axisId) return false;
  objectId = axisId;
  WGDrawGrid(graph, axisId, kind);
  gridKind = kind;
  return true;
}

bool k_Gitter::ToggleGrid(int32_t kind, bool on) {
  bool ok = WGToggleGrid(graph, objectId, kind, on) != 0;
  if (ok) gridKind = kind, gridOn = on;
  return ok;
}

// ---- k_Achse ----

k_Achse::k_Achse(int32_t orientation_, int32_t kind_, double min_, double max_, int32_t side_)
    : orientation(orientation_),
      kind(kind_),
      min(min_),
      max(max_),
      side(side_),
      title(new k_Titel),
      labels(new k_Label),
      grid(new k_Gitter) {}

k_Achse::~k_Achse() {
  delete grid;  // shares the axis's id and deletes nothing
  delete title;
  delete labels;
}

bool k_Achse::Create(WGGraphDesc* g, HDC d) {
  graph = g;
  dc = d;
  graphWindow = WGGetGraphWindow(g);
  return true;
}

// Title, labels and grid get the graph only once the axis has an id, as they attach to it. The
// range given to the constructor is not part of the draw call, so SetRange sends it afterwards.
// The result is true even if drawing failed.
bool k_Achse::DrawAxis(int32_t a, int32_t b) {
  objectId =
      IsXAxis() ? WGDrawXAxis(graph, dc, tickStep, a, b) : WGDrawYAxis(graph, dc, tickStep, a, b);
  if (objectId) {
    labels->Create(graph, dc);
    grid->Create(graph, dc);
    title->Create(graph, dc);
  }
  double mn = min, mx = max;
  SetRange(mn, mx, true);
  tickA = a;
  tickB = b;
  return true;
}

// Without a drawn axis the scale is only remembered. With redraw off, redrawPending records that
// the picture is out of date.
bool k_Achse::SetScale(int32_t s, bool redraw) {
  bool ok = objectId ? WGChangeAxisScale(graph, objectId, s, redraw) != 0 : true;
  if (ok) {
    scale = s;
    if (!redraw) redrawPending = true;
  }
  return ok;
}

int32_t k_Achse::GetScale() {
  scale = WGGetAxisScale(graph, objectId);
  return scale;
}

bool k_Achse::SetRange(double& mn, double& mx, bool redraw) {
  if (!objectId) return false;
  bool ok = WGChangeAxisRange(graph, objectId, mn, mx, redraw) != 0;
  if (ok) min = mn, max = mx;
  // The tick settings are sent again after each range change, whether or not the range was
  // accepted.
  SetTicks(tickStep, tickA, tickB);
  return ok;
}

bool k_Achse::GetRange(double& mn, double& mx, double& ic) {
  bool ok = WGGetAxisRange(graph, objectId, &mn, &mx, &ic) != 0;
  if (ok) min = mn, max = mx, intercept = ic;
  return ok;
}

bool k_Achse::SetTicks(double step, int32_t a, int32_t b) {
  bool ok = WGChangeAxisTicks(graph, objectId, step, a, b) != 0;
  if (ok) tickStep = step, tickA = a, tickB = b;
  return ok;
}

bool k_Achse::GetTicks(double& step, int32_t& a, int32_t& b) {
  bool ok = WGGetAxisTicks(graph, objectId, &step, &a, &b) != 0;
  if (ok) tickStep = step, tickA = a, tickB = b;
  return ok;
}

bool k_Achse::SetIntercept(double value, bool redraw) {
  bool ok = WGChangeAxisIntercept(graph, objectId, value, redraw) != 0;
  if (ok) intercept = value;
  if (!redraw) redrawPending = true;
  return ok;
}

// Labels are changed only if the title accepted the font, so a failure can leave the two
// different.
bool k_Achse::SetTextByName(int32_t colour, const char* face, int32_t size, int32_t flags) {
  bool ok = title->SetTextByName(colour, face, size, flags);
  if (ok) ok = labels->SetTextByName(colour, face, size, flags);
  return ok;
}

bool k_Achse::SetTextParams(int32_t colour, int32_t fontId, int32_t size, int32_t flags) {
  title->SetTextParams(colour, fontId, size, flags);
  labels->SetTextParams(colour, fontId, size, flags);
  return true;
}

// The redraw runs even if the line was refused, while fonts and intercept stop at the first
// failure. The intercept is sent without a redraw, so redrawPending is set afterwards.
bool k_Achse::ApplyAttributes() {
  bool ok = SetLine(line.lineStyle, line.lineWidth, line.lineColour);
  Redraw(false, false);
  if (ok) ok = labels->ApplyFont();
  if (ok) ok = title->ApplyFont();
  if (ok) SetIntercept(intercept, false);
  return ok;
}

bool k_Achse::ReadBack() {
  // Fills scaleType, not the scale that SetScale and GetScale use. GetExtents of a curve and the
  // marker's IsLogarithmicY test scaleType, so SetScale alone does not affect them.
  scaleType = WGGetAxisScale(graph, objectId);
  ReadLine();
  // If the ticks cannot be read, scale type and line are already updated but nothing is applied
  // again.
  if (!WGGetAxisTicks(graph, objectId, &tickStep, &tickA, &tickB)) return false;
  return ApplyAttributes();
}

bool k_Achse::CreateLabels(int32_t pos, int16_t format, int32_t p1, int32_t p2, int32_t p3) {
  if (!objectId) return false;
  return labels->CreateLabelsEx(objectId, pos, format, p1, p2, p3);
}

bool k_Achse::CreateTitle(int32_t pos, const char* text, const char* unit) {
  if (!objectId) return false;
  title->CreateTitle(objectId, pos, text, unit);
  return true;
}

bool k_Achse::SetGrid(int32_t gridKind) { return grid->DrawGrid(objectId, gridKind); }

std::string k_Achse::GetTitleText() const { return title->text; }
