/*
 * Holds the description of one graph (axes, grid, legend, margins, zoom ranges and lists of
 * elements) and stores it in a versioned binary record. Setters fill plain members, and saveGuts
 * writes them in one fixed order in the newest layout. restoreGuts lets readRecord fill a scratch
 * copy, with field widths and optional fields chosen by the stored version, and then takes the
 * result over through Copy. A new stored field therefore belongs in Copy, CurrentDataSize,
 * saveGuts and readRecord alike. Zoom ranges and m_VisObjects are copied between descriptors but
 * not written by this class.
 */
#include "descriptors/GraphDescriptor.h"

#include "RecordIO.h"

using namespace record_io;

KANDOR_DEFINE_COLLECTABLE(k_ZoGraphBeschFlop, descriptor_ids::GraphDescriptor,
                          new k_ZoGraphBeschFlop(nullptr))

namespace {
// Bounds of the element lists read from a file. Curves, markers, bands and
// texts are also bounded by the bytes left; freehand records are empty, so
// their count has only this bound.
constexpr std::uint64_t kMaxElements = 0xFFFF;
constexpr std::uint64_t kMaxFreehands = 1024;
// Smallest stored records: curve (no marker, 4 file definitions), marker and
// band (version 0), text definition (two empty strings).
constexpr std::uint64_t kMinCurveBytes = 40;
// A version 0 marker has no version prefix and a 16-bit last integer: 4 + 4 + 8 + 8 + 2 + 4 + 4 +
// 2 = 36.
constexpr std::uint64_t kMinMarkerBytes = 36;
// Version 0 again, with m_nIntC in 16 bits: 4 + 2 + 2 + 3 * 8 + 4 + 2 + 2 = 40.
constexpr std::uint64_t kMinBandBytes = 40;
// Version word 2, two string lengths of 4 each, and nine 4-byte fields: 2 + 8 + 36 = 46.
constexpr std::uint64_t kMinTextBytes = 46;

// Writes the newest axis layout, 45 bytes. The order has to match readAxis and the sum has to
// match axisBytes in CurrentDataSize.
void writeAxis(RWFile& f, const t_AxisDef& a) {
  putU16(f, a.m_Quantity);
  putI32(f, a.m_nScaleType);
  putI32(f, a.m_nNotation);
  putI32(f, a.m_nScaleMode);
  putF64(f, a.m_Min);
  putF64(f, a.m_Max);
  putF64(f, a.m_Spare);
  putI32(f, a.m_Color);
  putU8(f, a.m_bShow ? 1 : 0);
  putU16(f, a.m_bShortTitle);
}

// Fields that the given version does not store keep the value the axis had before, so the caller
// decides what an old record leaves in them.
void readAxis(RWFile& f, t_AxisDef& a, std::int32_t version) {
  a.m_Quantity = getU16(f);
  a.m_nScaleType = getI32(f);
  a.m_nNotation = getI32(f);
  a.m_nScaleMode = getI32(f);
  a.m_Min = getF64(f);
  a.m_Max = getF64(f);
  a.m_Spare = getF64(f);
  // Colours take 32 bits from version 109 on and 16 bits before that.
  a.m_Color = getI32OrI16(f, version >= 109);
  if (version >= 105) {
    // Versions 105 to 107 store the byte, but its value is not used: version 106 with a 0 here
    // still gives a visible axis. The byte must be read all the same, or the next field would
    // start one byte early.
    const std::uint8_t show = getU8(f);
    a.m_bShow = version >= 108 ? show != 0 : true;
  }
  if (version >= 111) a.m_bShortTitle = getU16(f);
}

// Reads a counted list into one temporary element, appending a copy of each.
template <class T>
void readList(RWFile& f, k_Vector<T>& list, std::uint64_t minBytes, std::uint64_t limit) {
  const std::uint32_t count = getU32(f);
  // The check comes before the old list is destroyed and before any element is read. Ten markers,
  // for example, need at least 10 * 36 = 360 bytes left in the file.
  checkCount(f, count, minBytes, limit);
  list.clearAndDestroy();
  T element;
  for (std::uint32_t i = 0; i < count; ++i) {
    element.restoreGuts(f);
    list.insert(element);
  }
}

// Writes the 32-bit count that readList expects, then the elements in list order.
template <class T>
void writeList(RWFile& f, const k_Vector<T>& list) {
  putU32(f, static_cast<std::uint32_t>(list.entries()));
  for (std::size_t i = 0; i < list.entries(); ++i) list[i].saveGuts(f);
}

// Starts at 4 for the count, so an empty list still takes 4 bytes in the record.
template <class T>
RWspace listSize(const k_Vector<T>& list) {
  RWspace size = 4;
  for (std::size_t i = 0; i < list.entries(); ++i) size += list[i].binaryStoreSize();
  return size;
}
}  // namespace

k_ZoGraphBeschFlop::k_ZoGraphBeschFlop(const char* fileName) : k_ZoVisDataFlop(fileName) {
  m_Kind = descriptor_kind::Graph;
  m_bOldZoomPosible = false;
  // Members the defaults below leave alone get defined values.
  m_nLegendMode = 0;
  m_LegendValue1 = 0.0;
  m_LegendValue2 = 0.0;
  // SetDefaultValues ends by setting the plot area but does not touch the grid, so the grid needs
  // its own call.
  SetDefaultGrid();
  SetDefaultValues();
}

k_ZoGraphBeschFlop::k_ZoGraphBeschFlop(const k_ZoGraphBeschFlop& other)
    : k_ZoGraphBeschFlop(nullptr) {
  // Copy also runs the base class's Copy, so the kind is set again afterwards. m_bOldZoomPosible
  // is not taken over: a new copy starts with false whatever the source holds.
  Copy(&other);
  m_Kind = descriptor_kind::Graph;
  m_bOldZoomPosible = false;
}

// Uses clear, not clearAndDestroy as for the element lists. Copy puts the same object pointers
// into other descriptors, and deleting the objects here would leave those copies with dangling
// pointers.
k_ZoGraphBeschFlop::~k_ZoGraphBeschFlop() { m_VisObjects.clear(); }

// Accepts a source of another descriptor class too; Copy then takes over just the base part.
k_ZoGraphBeschFlop& k_ZoGraphBeschFlop::operator=(const k_ZoVisDataFlop& other) {
  if (this != &other) Copy(&other);
  return *this;
}

k_ZoGraphBeschFlop& k_ZoGraphBeschFlop::operator=(const k_ZoGraphBeschFlop& other) {
  if (this != &other) Copy(&other);
  return *this;
}

// The caller owns the new object and has to delete it.
k_ZoVisDataFlop* k_ZoGraphBeschFlop::Clone() const { return new k_ZoGraphBeschFlop(*this); }

// Resets the scalar settings and the plot area. Grid, legend mode, the two legend values, zoom
// ranges and all element lists keep their contents, and of the axis records just the visible flags
// change (first X axis and the four Y axes).
void k_ZoGraphBeschFlop::SetDefaultValues() {
  m_nNumXAxes = 0;
  m_nNumYAxes = 0;
  m_nDefaultGrafColor = 0;
  m_nDefaultAxisColor = -1;
  m_nDefaultLegend = 0;
  m_nDefaultGrid = -1;
  m_nNumCurves = 0;
  m_nDefaultCurve = 0;
  m_GraphTitle = "";
  m_nTextFontSize = 22;
  m_bShowLegend = true;
  m_nTextScaleMode = 8;
  m_bAuxFlag = true;
  m_nAuxValue1 = 5;
  m_nAuxValue2 = 10;
  m_bShowVersionLine = true;
  m_GrafColor = 0xFFFFFF;
  m_GrafWinColor = 0xFFFFFF;
  m_XAxis[0].m_bShow = true;
  for (t_AxisDef& axis : m_YAxis) axis.m_bShow = true;
  m_bConnectLeft = 0;
  m_bConnectRight = 0;
  m_bLegendBorder = true;
  m_LegendX = 0.01f;
  m_LegendY = 0.05f;
  m_nLegendOption = 0;
  m_LegendBorderColor = 0;
  m_nLegendBorderWidth = 1;
  m_LegendBkColor = 0xFFFFFF;
  m_nLegendFontSize = 22;
  m_bLegendTransparent = false;
  SetDefaultPlotArea();
}

// A null title is stored as an empty string.
void k_ZoGraphBeschFlop::SetGraphTitle(const char* title) { m_GraphTitle = title ? title : ""; }

// Kind 1 is X and kind 2 is Y; another kind changes nothing. The number is not checked here, so
// callers must keep to 0 to 2 for X and 0 to 4 for Y, the ranges readRecord accepts.
void k_ZoGraphBeschFlop::SetNumberOfAxis(int kind, int n) {
  if (kind == 1)
    m_nNumXAxes = n;
  else if (kind == 2)
    m_nNumYAxes = n;
}

// An unknown kind gives 0, the same answer as a kind without axes.
int k_ZoGraphBeschFlop::GetNumberOfAxis(int kind) const {
  return kind == 1 ? m_nNumXAxes : kind == 2 ? m_nNumYAxes : 0;
}

// yAxis has to stay within -4 to 4, because readRecord refuses a stored grid axis outside that
// range.
void k_ZoGraphBeschFlop::SetGrid(int x, int yAxis, int xColor, int yColor, int style, bool minorX,
                                 bool minorY) {
  m_nGridX = x;
  m_nGridYAxis = yAxis;
  m_GridXColor = xColor;
  m_GridYColor = yColor;
  m_nGridStyle = style;
  m_bMinorGridX = minorX;
  m_bMinorGridY = minorY;
}

// A null pointer skips its value, so a caller can ask for just the settings it needs.
void k_ZoGraphBeschFlop::GetGrid(int* x, int* yAxis, int* xColor, int* yColor, int* style,
                                 bool* minorX, bool* minorY) const {
  if (x) *x = m_nGridX;
  if (yAxis) *yAxis = m_nGridYAxis;
  if (xColor) *xColor = m_GridXColor;
  if (yColor) *yColor = m_GridYColor;
  if (style) *style = m_nGridStyle;
  if (minorX) *minorX = m_bMinorGridX;
  if (minorY) *minorY = m_bMinorGridY;
}

// Ties the grid to Y axis 1, with the same light grey for both directions and no minor lines.
void k_ZoGraphBeschFlop::SetDefaultGrid() { SetGrid(0, 1, 0xC0C0C0, 0xC0C0C0, 2, false, false); }

void k_ZoGraphBeschFlop::SetPlotArea(float left, float top, float right, float lower) {
  m_MarginLeft = left;
  m_MarginTop = top;
  m_MarginRight = right;
  m_MarginBelow = lower;
}

void k_ZoGraphBeschFlop::GetPlotArea(float* left, float* top, float* right, float* lower) const {
  if (left) *left = m_MarginLeft;
  if (top) *top = m_MarginTop;
  if (right) *right = m_MarginRight;
  if (lower) *lower = m_MarginBelow;
}

void k_ZoGraphBeschFlop::SetDefaultPlotArea() { SetPlotArea(0.2f, 0.15f, 0.2f, 0.15f); }

// Maps kind and index to a stored axis and is the bounds check for SetAxis: kind 2 with index 3
// gives the last Y axis, kind 1 with index 2 gives null.
t_AxisDef* k_ZoGraphBeschFlop::axisRecord(int kind, int index) {
  if (kind == 1 && index >= 0 && index < 2) return &m_XAxis[index];
  if (kind == 2 && index >= 0 && index < 4) return &m_YAxis[index];
  return nullptr;
}

void k_ZoGraphBeschFlop::SetAxis(int kind, int index, std::uint16_t quantity, int scaleType,
                                 int notation, int scaleMode, double min, double max, int color,
                                 bool show) {
  t_AxisDef* axis = axisRecord(kind, index);
  // An invalid kind or index is ignored without a report to the caller.
  if (!axis) return;
  // m_Spare and m_bShortTitle have no parameter here and keep their values.
  axis->m_Quantity = quantity;
  axis->m_nScaleType = scaleType;
  axis->m_nNotation = notation;
  axis->m_nScaleMode = scaleMode;
  axis->m_Min = min;
  axis->m_Max = max;
  axis->m_Color = color;
  axis->m_bShow = show;
}

void k_ZoGraphBeschFlop::SetAxisDefault(int kind, int index, std::uint16_t quantity) {
  // Scale mode 1 goes with the placeholder range 0 to 1; VISSetXAxisMinMax switches the mode to 0
  // when it sets explicit limits.
  SetAxis(kind, index, quantity, 0, 0, 1, 0.0, 1.0, 0, true);
}

namespace {
// Shared by GetXAxis and GetYAxis, which check the index first. Null pointers are skipped, and the
// constant true lets both getters return the call directly.
bool readAxisOut(const t_AxisDef& a, std::uint16_t* quantity, int* scaleType, int* notation,
                 int* scaleMode, double* min, double* max, int* color, bool* show) {
  if (quantity) *quantity = a.m_Quantity;
  if (scaleType) *scaleType = a.m_nScaleType;
  if (notation) *notation = a.m_nNotation;
  if (scaleMode) *scaleMode = a.m_nScaleMode;
  if (min) *min = a.m_Min;
  if (max) *max = a.m_Max;
  if (color) *color = a.m_Color;
  if (show) *show = a.m_bShow;
  return true;
}
}  // namespace

bool k_ZoGraphBeschFlop::GetXAxis(int index, std::uint16_t* quantity, int* scaleType, int* notation,
                                  int* scaleMode, double* min, double* max, int* color,
                                  bool* show) const {
  // On a bad index the output variables are left untouched, so callers must look at the result
  // before using them.
  if (index < 0 || index >= 2) return false;
  return readAxisOut(m_XAxis[index], quantity, scaleType, notation, scaleMode, min, max, color,
                     show);
}

bool k_ZoGraphBeschFlop::GetYAxis(int index, std::uint16_t* quantity, int* scaleType, int* notation,
                                  int* scaleMode, double* min, double* max, int* color,
                                  bool* show) const {
  if (index < 0 || index >= 4) return false;
  return readAxisOut(m_YAxis[index], quantity, scaleType, notation, scaleMode, min, max, color,
                     show);
}

void k_ZoGraphBeschFlop::SetYAxis(int index, std::uint16_t quantity, int scaleType, int notation,
                                  int scaleMode, double min, double max, int color, bool show) {
  // Kind 2 selects the Y axes; an index outside 0 to 3 is dropped by SetAxis.
  SetAxis(2, index, quantity, scaleType, notation, scaleMode, min, max, color, show);
}

void k_ZoGraphBeschFlop::SetYAxisDefault(int index, std::uint16_t quantity) {
  SetAxisDefault(2, index, quantity);
}

void k_ZoGraphBeschFlop::SetLegend(int mode, bool border, double value1, double value2, float x,
                                   float y, int option, int borderColor, int borderWidth,
                                   int bkColor, int fontSize, bool transparent) {
  m_nLegendMode = mode;
  m_bLegendBorder = border;
  m_LegendValue1 = value1;
  m_LegendValue2 = value2;
  m_LegendX = x;
  m_LegendY = y;
  m_nLegendOption = option;
  m_LegendBorderColor = borderColor;
  m_nLegendBorderWidth = borderWidth;
  m_LegendBkColor = bkColor;
  m_nLegendFontSize = fontSize;
  m_bLegendTransparent = transparent;
}

// Repeats the legend values of SetDefaultValues, so a changed default has to be changed in both
// places. The legend mode, its two values and m_bShowLegend stay as they are.
void k_ZoGraphBeschFlop::SetDefaultLegend() {
  m_LegendX = 0.01f;
  m_LegendY = 0.05f;
  m_nLegendOption = 0;
  m_LegendBorderColor = 0;
  m_nLegendBorderWidth = 1;
  m_LegendBkColor = 0xFFFFFF;
  m_nLegendFontSize = 22;
  m_bLegendTransparent = false;
  m_bLegendBorder = true;
}

// Appends a copy of the curve. m_nNumCurves is a separate number that does not follow the list.
void k_ZoGraphBeschFlop::InsertCurve(const k_Curve& curve) { m_Curves.insert(curve); }

// The list takes the pointer itself, so the object must live as long as this descriptor, or a copy
// made from it, still uses it.
void k_ZoGraphBeschFlop::InsertVisObject(k_VisObject* object) { m_VisObjects.insert(object); }

// Kind 1 has a single range at index 0, while kinds 2 and 4 have four each. Kind 1 with index 1
// returns false and changes nothing. The order of min and max is not checked.
bool k_ZoGraphBeschFlop::SetZoomAxesRange(int kind, int index, float min, float max) {
  t_FloatRange* range = nullptr;
  if (kind == 1 && index == 0)
    range = &m_ZoomX;
  else if (kind == 2 && index >= 0 && index < 4)
    range = &m_ZoomY[index];
  else if (kind == 4 && index >= 0 && index < 4)
    range = &m_ZoomKind4[index];
  if (!range) return false;
  range->m_Min = min;
  range->m_Max = max;
  return true;
}

// Uses the same mapping of kind and index as SetZoomAxesRange; the two must stay in step. On false
// the outputs are untouched.
bool k_ZoGraphBeschFlop::GetZoomAxesRange(int kind, int index, float* min, float* max) const {
  const t_FloatRange* range = nullptr;
  if (kind == 1 && index == 0)
    range = &m_ZoomX;
  else if (kind == 2 && index >= 0 && index < 4)
    range = &m_ZoomY[index];
  else if (kind == 4 && index >= 0 && index < 4)
    range = &m_ZoomKind4[index];
  if (!range) return false;
  if (min) *min = range->m_Min;
  if (max) *max = range->m_Max;
  return true;
}

void k_ZoGraphBeschFlop::Copy(const k_ZoVisDataFlop* source) {
  // The test for self matters: further down m_VisObjects is cleared before the source's list is
  // read, and with source equal to this the loop would find nothing left.
  if (source == nullptr || source == this) return;
  k_ZoVisDataFlop::Copy(source);
  // A source that is not a graph descriptor has given its base part by now, and the graph members
  // keep their values.
  const auto* s = dynamic_cast<const k_ZoGraphBeschFlop*>(source);
  if (!s) return;
  m_nNumXAxes = s->m_nNumXAxes;
  m_nNumYAxes = s->m_nNumYAxes;
  m_nDefaultGrafColor = s->m_nDefaultGrafColor;
  m_nDefaultAxisColor = s->m_nDefaultAxisColor;
  m_nDefaultLegend = s->m_nDefaultLegend;
  m_nDefaultGrid = s->m_nDefaultGrid;
  m_nNumCurves = s->m_nNumCurves;
  m_nDefaultCurve = s->m_nDefaultCurve;
  m_GraphTitle = s->m_GraphTitle;
  m_nTextFontSize = s->m_nTextFontSize;
  m_bShowLegend = s->m_bShowLegend;
  m_nTextScaleMode = s->m_nTextScaleMode;
  m_bAuxFlag = s->m_bAuxFlag;
  m_nAuxValue1 = s->m_nAuxValue1;
  m_nAuxValue2 = s->m_nAuxValue2;
  m_bShowVersionLine = s->m_bShowVersionLine;
  m_GrafColor = s->m_GrafColor;
  m_GrafWinColor = s->m_GrafWinColor;
  for (int i = 0; i < 2; ++i) m_XAxis[i] = s->m_XAxis[i];
  for (int i = 0; i < 4; ++i) m_YAxis[i] = s->m_YAxis[i];
  m_bConnectLeft = s->m_bConnectLeft;
  m_bConnectRight = s->m_bConnectRight;
  m_nLegendMode = s->m_nLegendMode;
  m_bLegendBorder = s->m_bLegendBorder;
  m_LegendValue1 = s->m_LegendValue1;
  m_LegendValue2 = s->m_LegendValue2;
  m_LegendX = s->m_LegendX;
  m_LegendY = s->m_LegendY;
  m_nLegendOption = s->m_nLegendOption;
  m_LegendBorderColor = s->m_LegendBorderColor;
  m_nLegendBorderWidth = s->m_nLegendBorderWidth;
  m_LegendBkColor = s->m_LegendBkColor;
  m_nLegendFontSize = s->m_nLegendFontSize;
  m_bLegendTransparent = s->m_bLegendTransparent;
  m_nGridX = s->m_nGridX;
  m_nGridYAxis = s->m_nGridYAxis;
  m_GridXColor = s->m_GridXColor;
  m_GridYColor = s->m_GridYColor;
  m_nGridStyle = s->m_nGridStyle;
  m_bMinorGridX = s->m_bMinorGridX;
  m_bMinorGridY = s->m_bMinorGridY;
  m_MarginLeft = s->m_MarginLeft;
  m_MarginTop = s->m_MarginTop;
  m_MarginRight = s->m_MarginRight;
  m_MarginBelow = s->m_MarginBelow;
  m_ZoomX = s->m_ZoomX;
  for (int i = 0; i < 4; ++i) {
    m_ZoomY[i] = s->m_ZoomY[i];
    m_ZoomKind4[i] = s->m_ZoomKind4[i];
  }
  m_Curves.assignCopies(s->m_Curves);
  m_Markers.assignCopies(s->m_Markers);
  m_Bands.assignCopies(s->m_Bands);
  m_Freehands.assignCopies(s->m_Freehands);
  m_Texts.assignCopies(s->m_Texts);
  // Old pointers are dropped first, then the source's pointers are added, so both descriptors
  // refer to the same objects.
  m_VisObjects.clear();
  for (std::size_t i = 0; i < s->m_VisObjects.entries(); ++i)
    m_VisObjects.insert(s->m_VisObjects(i));
}

// Must equal the number of bytes saveGuts writes. With an empty title and empty lists the part
// after the base record is 446 bytes: 422 for fixed fields, 4 for the title's length and 5 * 4 for
// the list counts.
RWspace k_ZoGraphBeschFlop::CurrentDataSize() const {
  constexpr RWspace axisBytes = 2 + 3 * 4 + 3 * 8 + 4 + 1 + 2;  // 45
  RWspace size = k_ZoVisDataFlop::CurrentDataSize();
  size += 8 * 4;                           // fields 1 to 8
  size += m_GraphTitle.binaryStoreSize();  // field 9
  size += 2 * 4;                           // colours
  size += 6 * axisBytes;                   // six axes
  size += 2 + 2;                           // connect flags
  size += 4 + 2 + 8 + 8;                   // legend mode, border, two values
  size += 2 * 4 + 5 * 4 + 1;               // legend position, five ints, transparency
  size += 5 * 4 + 2 + 2;                   // grid
  size += 2 + 2 + 4 + 1 + 4 + 4;           // font size, show legend, text scale block
  size += listSize(m_Curves) + listSize(m_Markers) + listSize(m_Bands) + listSize(m_Freehands);
  size += 4 * 4;  // margins
  size += listSize(m_Texts);
  return size;
}

void k_ZoGraphBeschFlop::saveGuts(RWFile& f) const {
  // The base record comes first because readRecord takes the version from it before reading any
  // graph field.
  k_ZoVisDataFlop::saveGuts(f);
  putI32(f, m_nNumXAxes);
  putI32(f, m_nNumYAxes);
  putI32(f, m_nDefaultGrafColor);
  putI32(f, m_nDefaultAxisColor);
  putI32(f, m_nDefaultLegend);
  putI32(f, m_nDefaultGrid);
  putI32(f, m_nNumCurves);
  putI32(f, m_nDefaultCurve);
  putString(f, m_GraphTitle);
  putI32(f, m_GrafColor);
  putI32(f, m_GrafWinColor);
  // All six axis records are written, however many axes are in use, which keeps this block at a
  // fixed 270 bytes.
  for (const t_AxisDef& a : m_XAxis) writeAxis(f, a);
  for (const t_AxisDef& a : m_YAxis) writeAxis(f, a);
  putU16(f, m_bConnectLeft);
  putU16(f, m_bConnectRight);
  putI32(f, m_nLegendMode);
  putBool16(f, m_bLegendBorder);
  putF64(f, m_LegendValue1);
  putF64(f, m_LegendValue2);
  putF32(f, m_LegendX);
  putF32(f, m_LegendY);
  putI32(f, m_nLegendOption);
  putI32(f, m_LegendBorderColor);
  putI32(f, m_nLegendBorderWidth);
  putI32(f, m_LegendBkColor);
  putI32(f, m_nLegendFontSize);
  putU8(f, m_bLegendTransparent ? 1 : 0);
  putI32(f, m_nGridX);
  putI32(f, m_nGridYAxis);
  putI32(f, m_GridXColor);
  putI32(f, m_GridYColor);
  putI32(f, m_nGridStyle);
  putBool16(f, m_bMinorGridX);
  putBool16(f, m_bMinorGridY);
  putU16(f, m_nTextFontSize);
  putBool16(f, m_bShowLegend);
  putI32(f, m_nTextScaleMode);
  putU8(f, m_bAuxFlag ? 1 : 0);
  putI32(f, m_nAuxValue1);
  putI32(f, m_nAuxValue2);
  writeList(f, m_Curves);
  writeList(f, m_Markers);
  writeList(f, m_Bands);
  writeList(f, m_Freehands);
  putF32(f, m_MarginLeft);
  putF32(f, m_MarginTop);
  putF32(f, m_MarginRight);
  putF32(f, m_MarginBelow);
  // Texts follow the margins and not the other lists, which is where readRecord looks for them
  // from version 107 on.
  writeList(f, m_Texts);
}

// Reads the layouts of all accepted versions in one pass. Most fields missing from an older record
// keep the value this object already had; text font size and legend visibility get fixed values
// instead.
void k_ZoGraphBeschFlop::readRecord(RWFile& f) {
  readBaseRecord(f);
  // For a record marked as old format nothing more is read here, and the graph members stay
  // unchanged.
  if (m_bOldFormat) return;
  const std::int32_t v = m_nVersion;
  // Selects the width of colours and legend mode: version 108 stores them in 16 bits, version 109
  // in 32.
  const bool wide = v >= 109;
  m_nNumXAxes = getI32(f);
  m_nNumYAxes = getI32(f);
  // The counts must fit the arrays of two X and four Y axes.
  if (m_nNumXAxes < 0 || m_nNumXAxes > 2 || m_nNumYAxes < 0 || m_nNumYAxes > 4)
    fail("axis count out of range");
  m_nDefaultGrafColor = getI32OrI16(f, wide);
  m_nDefaultAxisColor = getI32OrI16(f, wide);
  m_nDefaultLegend = getI32(f);
  m_nDefaultGrid = getI32(f);
  m_nNumCurves = getI32(f);
  m_nDefaultCurve = getI32(f);
  getString(f, m_GraphTitle);
  m_GrafColor = getI32OrI16(f, wide);
  m_GrafWinColor = getI32OrI16(f, wide);
  // The file holds all six axis records even if the counts above are smaller, so reading fewer
  // would misplace every later field.
  for (t_AxisDef& a : m_XAxis) readAxis(f, a, v);
  for (t_AxisDef& a : m_YAxis) readAxis(f, a, v);
  if (v >= 111) {
    m_bConnectLeft = getU16(f);
    m_bConnectRight = getU16(f);
  }
  m_nLegendMode = getI32OrI16(f, wide);
  m_bLegendBorder = getBool16(f);
  m_LegendValue1 = getF64(f);
  m_LegendValue2 = getF64(f);
  if (v >= 105) {
    m_LegendX = getF32(f);
    m_LegendY = getF32(f);
    m_nLegendOption = getI32(f);
    m_LegendBorderColor = getI32(f);
    m_nLegendBorderWidth = getI32(f);
    m_LegendBkColor = getI32(f);
    m_nLegendFontSize = getI32(f);
  }
  if (v >= 106) m_bLegendTransparent = getU8(f) != 0;
  m_nGridX = getI32(f);
  m_nGridYAxis = getI32(f);
  // The grid's Y axis indexes the four Y axes (0: none); the Grid page keeps a switched-off grid's
  // axis as its negative.
  if (m_nGridYAxis < -4 || m_nGridYAxis > 4) fail("grid axis out of range");
  m_GridXColor = getI32OrI16(f, wide);
  m_GridYColor = getI32OrI16(f, wide);
  m_nGridStyle = getI32(f);
  m_bMinorGridX = getBool16(f);
  m_bMinorGridY = getBool16(f);
  // Records before version 102 get 16 here, not the 22 that SetDefaultValues uses for new
  // descriptors.
  m_nTextFontSize = v >= 102 ? getU16(f) : 16;
  m_bShowLegend = v >= 103 ? getBool16(f) : true;
  if (v >= 105) {
    m_nTextScaleMode = getI32(f);
    m_bAuxFlag = getU8(f) != 0;
    m_nAuxValue1 = getI32(f);
    m_nAuxValue2 = getI32(f);
  }
  readList(f, m_Curves, kMinCurveBytes, kMaxElements);
  readList(f, m_Markers, kMinMarkerBytes, kMaxElements);
  readList(f, m_Bands, kMinBandBytes, kMaxElements);
  // A minimum of 0 bytes takes the remaining file length out of the check, leaving kMaxFreehands
  // as the limit.
  readList(f, m_Freehands, 0, kMaxFreehands);
  if (v >= 105) {
    m_MarginLeft = getF32(f);
    m_MarginTop = getF32(f);
    m_MarginRight = getF32(f);
    m_MarginBelow = getF32(f);
  }
  if (v >= 107) readList(f, m_Texts, kMinTextBytes, kMaxElements);
}

// If readRecord throws, none of the lines after it run and this descriptor keeps its state.
void k_ZoGraphBeschFlop::restoreGuts(RWFile& file) {
  // Read into a copy; this object changes only when the whole record was good.
  k_ZoGraphBeschFlop scratch(*this);
  // The copy constructor sets this flag to false, so it is carried over by hand. m_bOldFormat is
  // cleared next so that its later value comes from this record.
  scratch.m_bOldZoomPosible = m_bOldZoomPosible;
  scratch.m_bOldFormat = 0;
  scratch.readRecord(file);
  // Once set, the old-format mark stays: 1 here and 0 in scratch still gives 1. It is worked out
  // before Copy and stored last, so neither Copy nor commitBaseRecord can alter the result.
  const bool oldFormat = m_bOldFormat != 0 || scratch.m_bOldFormat != 0;
  Copy(&scratch);
  commitBaseRecord(scratch);
  m_bOldFormat = oldFormat ? 1 : 0;
}
