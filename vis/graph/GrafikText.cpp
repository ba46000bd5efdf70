/*
 * Creates and changes the texts of a graph: free texts, axis labels and titles, the graph title
 * and the legend. The font is not an argument of the creating calls; it is set beforehand as a
 * text setting that names no graph, so ApplyFont has to run before a text is made. Once an object
 * id exists, changes go to that object instead. Labels, axis titles and the graph title start with
 * a negative coordMode, which makes the common Create store graph and device context without
 * drawing, and their own methods then make the object.
 */
#include "GrafikText.h"

#include "ChartingHost.h"
#include "GrafikLinie.h"

#include <ZoSSFont.h>

#include <cstring>

namespace {

// Cuts the name to 32 characters plus the terminator and turns null into an empty name. The
// parameter is a reference to the array, so sizeof gives 33; with a pointer it would give the
// pointer size.
void copyFace(char (&dst)[33], const char* src) { lstrcpynA(dst, src ? src : "", sizeof dst); }

// The symbol face of the dialog font at the neutral size, the default face of graph texts.
const char* defaultFace() {
  // Looked up once and kept for later texts; an empty result is looked up again at the next call.
  static char face[33] = {};
  if (!face[0]) {
    K_ZoSSFont font(14);
    copyFace(face, font.GetFaceName(true));
  }
  return face;
}

}  // namespace

// ---- k_GrafikObjektText ----

k_GrafikObjektText::k_GrafikObjektText() { copyFace(faceName, defaultFace()); }

bool k_GrafikObjektText::SetTextByName(int32_t colour, const char* face, int32_t size,
                                       int32_t flags) {
  // No graph or object is passed, so this sets the font for texts made afterwards and leaves an
  // existing object as it is.
  bool ok = WGSetTextByName(colour, face ? face : "", size, flags) != 0;
  textColour = colour, fontSize = size, styleFlags = flags;
  // The flags are split into the fields that WGChangeFont needs. Flags 5, for example, give weight
  // 700 and underline, but no italic.
  weight = (flags & 1) ? 700 : 400;
  italic = (flags & 2) != 0;
  underline = (flags & 4) != 0;
  copyFace(faceName, face);
  return ok;
}

bool k_GrafikObjektText::SetTextParams(int32_t colour, int32_t id, int32_t size, int32_t flags) {
  WGSetTextParams(colour, id, size, flags);
  textColour = colour, fontId = id, fontSize = size, styleFlags = flags;
  weight = (flags & 1) ? 700 : 400;
  italic = (flags & 2) != 0;
  underline = (flags & 4) != 0;
  // An empty face name marks a font chosen by id; ApplyFont then comes back to this method and not
  // to SetTextByName.
  faceName[0] = 0;
  return true;
}

bool k_GrafikObjektText::SetTextColor(int32_t colour) {
  textColour = colour;
  return WGChangeTextColor(graph, objectId, colour) != 0;
}

bool k_GrafikObjektText::ApplyFont() {
  // Without an object the font is set for the next text, by name if there is one, otherwise by id.
  if (!objectId) {
    return faceName[0] ? SetTextByName(textColour, faceName, fontSize, styleFlags)
                       : SetTextParams(textColour, fontId, fontSize, styleFlags);
  }
  bool colourOk = WGChangeTextColor(graph, objectId, textColour) != 0;
  ReadFont();
  bool fontOk = false;
  if (colourOk)
    fontOk = WGChangeFont(graph, objectId, faceName, fontSize, orientation, weight, italic,
                          underline) != 0;
  Redraw(false, false);
  return colourOk && fontOk;
}

void k_GrafikObjektText::ReadFont() {
  if (!objectId) return;
  orientation = WGGetFontOrient(graph, objectId);
  weight = WGGetFontWeight(graph, objectId);
  italic = WGGetFontItal(graph, objectId) != 0;
  underline = WGGetFontUnder(graph, objectId) != 0;
  fontSize = WGGetFontSize(graph, objectId);
  // Read into a local buffer, so a failed query leaves the stored name alone.
  char face[33] = {};
  if (WGGetFontName(graph, objectId, face)) copyFace(faceName, face);
}

// ---- k_Text ----

k_Text::k_Text(int32_t tag_, int32_t coordMode_, const char* text_, double x_, double y_,
               bool mapGraph_, int16_t justification_, int32_t textOrientation_, k_Achse* xAxis_,
               k_Achse* yAxis_, int32_t styleFlags_, int32_t fontSize_, const char* faceName_,
               int32_t textColour_)
    : text(text_ ? text_ : ""),
      mapGraph(mapGraph_),
      coordMode(coordMode_),
      x(x_),
      y(y_),
      justification(justification_),
      textOrientation(textOrientation_),
      xAxis(xAxis_),
      yAxis(yAxis_),
      tag(tag_),
      offset(new k_Point3D(0, 0)) {
  styleFlags = styleFlags_;
  fontSize = fontSize_;
  // A null face replaces the default set by the base constructor with an empty name, so ApplyFont
  // then uses font id 0.
  copyFace(faceName, faceName_ ? faceName_ : "");
  textColour = textColour_;
  fontId = 0;
  weight = (styleFlags & 1) ? 700 : 400;
  italic = (styleFlags & 2) != 0;
  underline = (styleFlags & 4) != 0;
}

k_Text::~k_Text() { delete offset; }

bool k_Text::Create(WGGraphDesc* g, HDC d) {
  // At most 1023 characters are drawn; the text member keeps its full length.
  std::string buffer = text.substr(0, 1023);
  graph = g;
  dc = d;
  // A negative mode still counts as success: graph and device context are stored for the derived
  // class to use.
  if (coordMode < 0) return true;
  // Must come before the drawing calls below, which take no font.
  ApplyFont();
  // A text meant for axis values falls back to graph-window units when an axis is missing, with x
  // and y passed unchanged.
  if (coordMode == 0 || !xAxis || !yAxis)
    CreateNorm(buffer.c_str(), x, y, justification, textOrientation);
  else
    CreateOnAxes(xAxis->GetHandle(), yAxis->GetHandle(), buffer.c_str(), x, y, justification,
                 textOrientation);
  return true;
}

bool k_Text::CreateNorm(const char* t, double nx, double ny, int16_t just, int32_t orient) {
  if (!dc) return false;
  // The mapping must be ended again after drawing, so keep both calls under the same condition and
  // add no return between them.
  if (mapGraph) MapGraphBegin(graph, dc);
  objectId = WGMultiTextNorm(graph, dc, t, nx, ny, just, orient);
  if (mapGraph) MapGraphEnd(graph, dc);
  return objectId != 0;
}

bool k_Text::CreateOnAxes(int32_t xAxisId, int32_t yAxisId, const char* t, double vx, double vy,
                          int16_t just, int32_t orient) {
  if (!dc) return false;
  if (mapGraph) MapGraphBegin(graph, dc);
  objectId = WGMultiText(graph, dc, xAxisId, yAxisId, t, vx, vy, just, orient);
  if (mapGraph) MapGraphEnd(graph, dc);
  return objectId != 0;
}

bool k_Text::GetExtent(k_Point3D& point) const {
  double a = 0, b = 0, c = 0, d = 0;
  bool ok = WGGetObjectCoordNormX(graph, objectId, &a, &b, &c, &d) != 0;
  // The extent is in graph-window units even for a text placed on axes. Corners 0.2/0.1 and
  // 0.5/0.15 give 0.3/0.05. The point is written even when the query fails.
  point = k_Point3D(float(c - a), float(d - b));
  return ok;
}

bool k_Text::Move(double nx, double ny, bool redraw) {
  if (!graph) return false;
  // Values of the axes the text is related to now, which need not be those it was made on.
  if (coordMode > 0 && xAxis && yAxis)
    WGConnectObjectAxes(graph, objectId, xAxis->GetHandle(), yAxis->GetHandle());
  bool ok = coordMode == 0 ? WGChangeObjectCoordNorm(graph, objectId, nx, ny, 0.0, 0.0, redraw) != 0
                           : WGChangeObjectCoord(graph, objectId, nx, ny, 0.0, 0.0, redraw) != 0;
  // The position is stored only after the chart has accepted it.
  if (ok) x = nx, y = ny;
  return ok;
}

bool k_Text::ChangeText(const char* t, const char* face, int32_t size, int32_t orient,
                        int32_t flags, int32_t colour, bool redraw) {
  if (!graph) return false;
  int32_t w = (flags & 1) ? 700 : 400;
  // Font, string and colour are changed one after the other, and each is stored only if its own
  // call succeeds. The result reports the colour step alone.
  if (WGChangeFont(graph, objectId, face ? face : "", size, orient, w, (flags & 2) != 0,
                   (flags & 4) != 0)) {
    orientation = textOrientation = orient;
    weight = w;
    fontSize = size;
    styleFlags = flags;
    italic = (flags & 2) != 0;
    underline = (flags & 4) != 0;
    // With a null face the chart gets an empty name, while the stored name is kept.
    if (face) copyFace(faceName, face);
  }
  // A null text leaves the string as it is. The redraw argument is 0 because one Redraw follows
  // after the colour.
  if (t && WGChangeString(graph, objectId, t, 0)) text = t;
  bool ok = WGChangeTextColor(graph, objectId, colour) != 0;
  if (ok) {
    textColour = colour;
    Redraw(redraw, false);
  }
  return ok;
}

// ---- Labels and titles ----

k_Label::k_Label()
    : k_Text(-1, -1, nullptr, 0.0, 0.0, false, 0, 0, nullptr, nullptr, 0, 8, nullptr, 0) {}

bool k_Label::CreateLabels(int32_t id) {
  axisId = id;
  // Uses the position and format stored beforehand, for example by SetLabelsPos. Graph and device
  // context must be set by then, which the inherited Create does.
  objectId = WGLabelAxis(graph, dc, id, labelPos, labelFormat, labelP1, labelP2, labelP3);
  return true;
}

bool k_Label::CreateLabelsEx(int32_t id, int32_t pos, int16_t format, int32_t p1, int32_t p2,
                             int32_t p3) {
  axisId = id;
  if (!dc) return false;
  // The new id is held back until it is known to be valid, so a failure keeps the former id and
  // settings.
  int32_t made = WGLabelAxis(graph, dc, id, pos, format, p1, p2, p3);
  if (!made) return false;
  objectId = made;
  labelPos = pos, labelFormat = format, labelP1 = p1, labelP2 = p2, labelP3 = p3;
  return true;
}

bool k_Label::SetLabelsPos(int32_t pos) {
  labelPos = pos;
  // Without labels the value just waits for CreateLabels, and that counts as success.
  return objectId ? WGChangeLabelsPos(graph, objectId, pos) != 0 : true;
}

bool k_Label::SetLabelsFormat(int16_t format) {
  labelFormat = format;
  return objectId ? WGChangeLabelsFormat(graph, objectId, format) != 0 : true;
}

k_Titel::k_Titel()
    : k_Text(-1, -1, nullptr, 0.0, 0.0, false, 0, 0, nullptr, nullptr, 0, 8, nullptr, 0) {}

bool k_Titel::CreateTitle(int32_t id, int32_t pos, const char* t, const char* u) {
  // No separator is put in between: "Flow" and " [l/s]" give "Flow [l/s]", so the caller supplies
  // the space.
  std::string joined = std::string(t ? t : "") + (u ? u : "");
  // The cut takes the end of the joined text, so the unit is lost first; the unit member still
  // holds it whole.
  if (joined.size() > 195) joined.resize(195);
  objectId = WGTitleAxis(graph, dc, id, pos, joined.c_str());
  if (objectId) {
    titlePos = pos;
    text = joined;
    unit = u ? u : "";
  }
  return objectId != 0;
}

k_GraphTitel::k_GraphTitel(int32_t tag_, const char* text_, const char* faceName_,
                           int32_t textColour_, int32_t styleFlags_, int32_t fontSize_)
    : k_Text(tag_, -1, text_, 0.0, 0.0, false, 0, 0, nullptr, nullptr, styleFlags_, fontSize_,
             faceName_, textColour_) {}

bool k_GraphTitel::Create(WGGraphDesc* g, HDC d) {
  // On the first call coordMode is -1, so this only stores graph and device context; the title
  // itself is drawn by SetTitle.
  bool r = k_Text::Create(g, d);
  // From here on the title counts as placed in graph-window units, which is how Move will treat
  // it.
  coordMode = 0;
  std::string buffer = text.substr(0, 1023);
  ApplyFont();
  SetTitle(buffer.c_str());
  return r;
}

bool k_GraphTitel::SetTitle(const char* t) {
  objectId = WGMultiTextNorm(graph, dc, t, 0.5, 0.01, 6, 0);
  // After Create the text member therefore holds the shortened text of at most 1023 characters.
  if (objectId) text = t;
  return objectId != 0;
}

// ---- Legend ----

k_Legend::k_Legend(HGLOBAL data, const char names_[32][256], const int32_t values_[32], double x_,
                   double y_, double u1, double u2, int32_t border, int32_t borderW, int32_t option,
                   int32_t background, int32_t last, int32_t size)
    : legendData(data),
      x(x_),
      y(y_),
      unused1(u1),
      unused2(u2),
      borderColour(border),
      borderWidth(borderW),
      legendOption(option),
      backgroundColour(background),
      lastParam(last) {
  // Cleared first, so a null array leaves 32 empty names or zeros.
  std::memset(names, 0, sizeof names);
  std::memset(values, 0, sizeof values);
  for (int i = 0; i < 32; ++i) {
    // Copies at most 255 characters and always terminates.
    if (names_) lstrcpynA(names[i], names_[i], 256);
    if (values_) values[i] = values_[i];
  }
  fontSize = size;
}

k_Legend::~k_Legend() {
  // The lock count fits in one byte, so 256 rounds are enough to bring it to zero, and the loop
  // cannot run on if unlocking has no effect.
  if (legendData) {
    // Unlocked however often it is still locked, then freed.
    for (int i = 0; i < 256 && (GlobalFlags(legendData) & GMEM_LOCKCOUNT); ++i)
      GlobalUnlock(legendData);
    GlobalFree(legendData);
    legendData = nullptr;
  }
}

bool k_Legend::Create(WGGraphDesc* g, HDC d) {
  graph = g;
  dc = d;
  // Size 0 leaves the current text settings in force for the legend.
  if (fontSize != 0) ApplyFont();
  // The names go over as one block of 32 times 256 bytes, so entry 2 starts at byte 512; the array
  // layout must not change.
  objectId = WGAutoLegendX(g, d, x, y, borderColour, borderWidth, legendOption, backgroundColour,
                           lastParam, legendData, &names[0][0], values);
  return objectId != 0;
}

// The first argument is ignored. The corners are in graph-window units and are not copied to x and
// y.
bool k_Legend::Move(double, double a, double b, double c, double d) {
  if (!objectId) return false;
  bool ok = WGChangeObjectCoordNorm(graph, objectId, a, b, c, d, 1) != 0;
  Redraw(true, false);
  return ok;
}
