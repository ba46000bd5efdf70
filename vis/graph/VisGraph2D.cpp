// Life cycle and build cycle of the graph view, the base operations it
// answers itself, and what the value codes store back into the descriptors
// (texts, legend position, axis ranges).
#include "VisGraph2D.h"

#include "GrafikLinie.h"
#include "GrafikText.h"
#include "GraphWin2D.h"
#include <owl/metafile.h>
#include "LibrarySettings.h"
#include "TraceLog.h"
#include "ViewFactory.h"

#include <descriptors/GraphDescriptor.h>

#include <cmath>
#include <cstring>

namespace {

constexpr uint16_t kGraphTypeBit = 1;
// Both constants have three equal colour bytes, so they mean the same colour in RGB and in BGR
// order.
constexpr int32_t kLightGrey = 0xC0C0C0;
constexpr int32_t kWhite = 0xFFFFFF;

k_VisBaseObject* constructGraph(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                                uint16_t handle, const char* caption) {
  return new k_VisGraph2D(measApps, parent, menuCallback, handle, caption);
}

// The comma expression runs RegisterGraphView while the library's static objects are initialised
// and then yields true. The constructor mentions the flag only so that it counts as used.
const bool g_registered = (RegisterGraphView(), true);

}  // namespace

void RegisterGraphView() { RegisterViewKind(kGraphTypeBit, &constructGraph); }

k_VisGraph2D::k_VisGraph2D(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                           uint16_t handle, const char* caption)
    : k_VisBaseObject(measApps, parent, menuCallback, handle, caption) {
  (void)g_registered;
  // The frame window gets the address of m_bWillBeClosed, so view and window share that one flag.
  // The methods below test it before they touch the window.
  m_pModule2 = LibraryModule;
  m_pVisDataRef = new k_ZoGraphBeschFlop;
  m_pVisData = new k_ZoGraphBeschFlop;
  m_pGraphWin = new k_GraphWin2D(m_pParent, &m_bWillBeClosed, caption, handle, menuCallback,
                                 nullptr, false, LibraryModule);
  // Both pointers name the same window, m_pVisObjekt by its base type and m_pGraphWin by its own.
  // It is deleted through one of them, so both must be cleared together.
  m_pVisObjekt = m_pGraphWin;
  m_pGraphWin->SetVisObject(this);
  m_nStatus = 1;
  std::memset(m_bDataSetShown, 0, sizeof(m_bDataSetShown));
  InitializeCriticalSection(&m_csData);
}

// The window goes first, while the arrays and descriptors it was built from still exist; the lock
// goes last. Members are set to null after their release, so the base destructor, which runs
// afterwards, finds no stale pointers.
k_VisGraph2D::~k_VisGraph2D() {
  if (m_pVisObjekt) {
    // The members are cleared before the delete, so a call that comes back into the view while the
    // window is being destroyed finds no window and returns early.
    TVisualObjekt* window = m_pVisObjekt;
    m_pVisObjekt = nullptr;
    m_pGraphWin = nullptr;
    delete window;
  }
  ClearObjects();
  DeleteKeptObjects();
  delete[] m_pXData;
  delete[] m_pYData;
  delete[] m_pZData;
  delete[] m_pObjXData;
  delete[] m_pObjYData;
  delete[] m_pSegInfo;
  m_pXData = m_pYData = m_pZData = m_pObjXData = m_pObjYData = nullptr;
  m_pSegInfo = nullptr;
  if (m_hCurveNames) {
    // The block is locked only while m_pCurveNames is set. CreateLegend unlocks it and clears the
    // pointer, and a second unlock here would upset the lock count.
    if (m_pCurveNames) GlobalUnlock(m_hCurveNames);
    GlobalFree(m_hCurveNames);
    m_hCurveNames = nullptr;
    m_pCurveNames = nullptr;
  }
  delete m_pMetaFile;
  m_pMetaFile = nullptr;
  delete m_pVisDataRef;
  m_pVisDataRef = nullptr;
  delete m_pVisData;
  m_pVisData = nullptr;
  DeleteCriticalSection(&m_csData);
}

// The unchecked cast relies on the constructor, which creates both descriptors as
// k_ZoGraphBeschFlop. Callers still have to expect null, because the destructor clears the
// pointers.
k_ZoGraphBeschFlop* k_VisGraph2D::GraphData() const {
  return static_cast<k_ZoGraphBeschFlop*>(m_pVisData);
}

k_ZoGraphBeschFlop* k_VisGraph2D::GraphDataRef() const {
  return static_cast<k_ZoGraphBeschFlop*>(m_pVisDataRef);
}

void k_VisGraph2D::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = maxPage = selFromPage = selToPage = 0;
}

// The graph prints as one page: a print run asks twice, the first question
// grants the page, the second ends the run. The run state has its own field
// so the view stays ready for the worker while it prints.
bool k_VisGraph2D::HasPage(int page) {
  (void)page;
  m_bPageGranted = !m_bPageGranted;
  return m_bPageGranted;
}

// Builds the graph before the window opens, then scales the axes. InitVis reports no failure, so
// true means that the window was opened, not that something was drawn.
bool k_VisGraph2D::Init() {
  if (!m_pVisObjekt || m_bWillBeClosed) return false;
  InitVis();
  m_pVisObjekt->Open();
  if (m_pGraphWin) m_pGraphWin->AutoScaleAxes();
  return true;
}

// Rebuilds the graph contents from the current descriptor. The flag turns a nested call into a
// no-op, and each early return has to reset it, or no later build would run.
void k_VisGraph2D::InitVis() {
  if (m_bInInitVis) return;
  m_bInInitVis = true;
  WriteLog(LOG_BEGIN, "k_VisGraph2D::InitVis", nullptr, m_nVisHandle);
  k_ZoGraphBeschFlop* d = GraphData();
  // These counters number the curves and data sets during the build, so each build has to start
  // them at 0.
  m_nDataSetCount = m_nCurveCount = m_nMarkerObjCount = m_nMarkerCount = 0;
  for (auto& text : m_szXAxisText) text[0] = 0;
  for (auto& text : m_szYAxisText) text[0] = 0;

  if (!d || !m_pGraphWin) {
    WriteLog(LOG_END, "k_VisGraph2D::InitVis", nullptr, m_nVisHandle);
    m_bInInitVis = false;
    return;
  }
  // With fewer Y axes than X axes the build stops here, before any axis or curve is made.
  if (d->m_nNumYAxes < d->m_nNumXAxes) {
    WriteLog(LOG_PLAIN, "k_VisGraph2D::InitVis",
             "pGraphBesch->m_nNumXAxes > pGraphBesch->m_nNumYAxes", m_nVisHandle);
    WriteLog(LOG_END, "k_VisGraph2D::InitVis", nullptr, m_nVisHandle);
    m_bInInitVis = false;
    return;
  }

  m_pGraphWin->SetPageStyle(d->m_nTextScaleMode);
  m_pGraphWin->SetStatusBarFlag(d->m_bAuxFlag);
  // The plot area takes the plot colour, the rest of the graph the frame-area colour.
  m_pGraphWin->SetBackgroundColours(d->m_GrafColor, d->m_GrafWinColor);
  for (int i = 0; i < d->m_nNumXAxes && i < 2; ++i) m_szXAxisText[i][0] = 0;
  for (int i = 0; i < d->m_nNumYAxes && i < 4; ++i) m_szYAxisText[i][0] = 0;

  // Axes come first because grids and curves refer to them by number.
  CreateAxes(d);
  CreateGrids(d);
  // AllocDataArrays sizes its object arrays by the entries of m_ObjList, so changes to that list
  // have to come before it.
  UpdateMarkers(true);
  // The order of these three is fixed: the arrays and the name block are made, then filled, and
  // CreateCurves hands the arrays to the frame and writes the names.
  AllocDataArrays(d);
  LoadCurveData(d);
  CreateCurves(d);
  // The version line uses the font size set here. Version line, title and free texts must then
  // follow in this order, because StoreTextObjects recognises them by their numbers.
  SetTitleFontSize(d);
  CreateVersionLine(d);
  CreateTitle(d);
  CreateTexts(d);
  CreateOverlays(d);
  // Needs the axis texts that CreateCurves has gathered.
  CreateAxisTexts(d);

  // Margins are page fractions from each edge; the frame wants the plot
  // rectangle as fractions measured from the left and from the top.
  m_pGraphWin->SetPlotPosition(d->m_MarginLeft, d->m_MarginTop, std::fabs(1.0 - d->m_MarginRight),
                               std::fabs(1.0 - d->m_MarginBelow));
  // Comes last because it unlocks the curve-name block, after which SetCurveName refuses further
  // names.
  CreateLegend(d);

  m_bFirstInit = false;
  WriteLog(LOG_END, "k_VisGraph2D::InitVis", nullptr, m_nVisHandle);
  m_bInInitVis = false;
}

// Throws away what the frame shows and builds it again from the descriptor. A nested call returns
// true without doing anything, since the outer call is already rebuilding.
bool k_VisGraph2D::UpdateVisObj() {
  if (m_bInUpdateVisObj) return true;
  m_bInUpdateVisObj = true;
  WriteLog(LOG_BEGIN, "k_VisGraph2D::UpdateVisObj", nullptr, m_nVisHandle);
  if (!m_pVisObjekt || !m_pGraphWin || m_bWillBeClosed) {
    WriteLog(LOG_END, "k_VisGraph2D::UpdateVisObj",
             "(m_pVisObjekt == 0) || (m_bWillBeClosed == true)", m_nVisHandle);
    m_bInUpdateVisObj = false;
    return false;
  }
  // CreateCurves writes a flag only for slots that have values. Without this reset, a slot that
  // lost its data would still count as shown.
  std::memset(m_bDataSetShown, 0, sizeof(m_bDataSetShown));
  // InitVis only adds objects, so the old ones must go first or they would stay beside the new
  // ones.
  m_pGraphWin->ClearGraphObjects();
  InitVis();
  m_pGraphWin->UpdateGraph();
  m_pGraphWin->AutoScaleAxes();
  if (ProductId == 1) DeleteKeptObjects();
  WriteLog(LOG_END, "k_VisGraph2D::UpdateVisObj", nullptr, m_nVisHandle);
  m_bInUpdateVisObj = false;
  return true;
}

// Deletes the window but keeps the descriptors and arrays for the destructor. A second call finds
// no window and only posts the message again.
bool k_VisGraph2D::Clear() {
  if (m_pVisObjekt) {
    if (m_pGraphWin) m_pGraphWin->CloseTextDialog();
    TVisualObjekt* window = m_pVisObjekt;
    m_pVisObjekt = nullptr;
    m_pGraphWin = nullptr;
    delete window;
  }
  // The message is posted, not sent, so Clear does not wait for the parent to handle it. Its
  // number comes from the registered name, which the receiver must register too.
  if (m_pParent && m_pParent->GetHandle())
    PostMessageA(m_pParent->GetHandle(), RegisterWindowMessageA("RM_CHILDCLOSED"), 0, 0);
  return true;
}

bool k_VisGraph2D::ShowVisObject(bool show) {
  if (!m_pVisObjekt || !m_pGraphWin || m_bWillBeClosed) return false;
  if (m_pGraphWin->GetHandle()) {
    m_pGraphWin->ShowWindow(show ? SW_SHOW : SW_HIDE);
  } else if (!show) {
    // Without a window handle there is nothing to hide yet, so the visible bit is taken out of the
    // creation style and the window will be created hidden.
    m_pGraphWin->Attr.Style &= ~WS_VISIBLE;
  }
  return true;
}

// Copies the new descriptor whole, then replaces colours and grid settings group by group. In each
// group -1 selects the fixed defaults, 0 takes the settings of the reference descriptor, and other
// values keep what was copied. A null descriptor or one of another type fails the cast and changes
// nothing.
bool k_VisGraph2D::CopyData(k_ZoVisDataFlop* descriptor) {
  auto* n = dynamic_cast<k_ZoGraphBeschFlop*>(descriptor);
  k_ZoGraphBeschFlop* d = GraphData();
  k_ZoGraphBeschFlop* last = GraphDataRef();
  if (!n || !d || !last) return false;
  *d = *n;

  if (n->m_nDefaultGrafColor == -1) {
    d->m_GrafColor = d->m_GrafWinColor = kLightGrey;
  } else if (n->m_nDefaultGrafColor == 0) {
    d->m_GrafColor = last->m_GrafColor;
    d->m_GrafWinColor = last->m_GrafWinColor;
  }

  if (n->m_nDefaultAxisColor == -1) {
    for (int i = 0; i < d->m_nNumXAxes && i < 2; ++i) d->m_XAxis[i].m_Color = 0;
    for (int i = 0; i < d->m_nNumYAxes && i < 4; ++i) d->m_YAxis[i].m_Color = 0;
  } else if (n->m_nDefaultAxisColor == 0) {
    // An axis that the reference descriptor lacks gets colour 0. With three Y axes now and two
    // there, axes 1 and 2 take over their colours and axis 3 gets 0.
    for (int i = 0; i < d->m_nNumXAxes && i < 2; ++i)
      d->m_XAxis[i].m_Color = i < last->m_nNumXAxes ? last->m_XAxis[i].m_Color : 0;
    for (int i = 0; i < d->m_nNumYAxes && i < 4; ++i)
      d->m_YAxis[i].m_Color = i < last->m_nNumYAxes ? last->m_YAxis[i].m_Color : 0;
  }

  if (n->m_nDefaultGrid == -1) {
    // Zero in both fields means no grid, since CreateGrids draws only for X value 1 and Y axes 1
    // to 4.
    d->m_nGridX = 0;
    d->m_nGridYAxis = 0;
    d->m_GridXColor = d->m_GridYColor = kWhite;
    d->m_nGridStyle = 2;
    d->m_bMinorGridX = d->m_bMinorGridY = false;
  } else if (n->m_nDefaultGrid == 0) {
    d->m_nGridX = last->m_nGridX;
    d->m_nGridYAxis = last->m_nGridYAxis;
    d->m_GridXColor = last->m_GridXColor;
    d->m_GridYColor = last->m_GridYColor;
    d->m_nGridStyle = last->m_nGridStyle;
    d->m_bMinorGridX = last->m_bMinorGridX;
    d->m_bMinorGridY = last->m_bMinorGridY;
  }
  return true;
}

// Only the target is cast. The source is accepted because its kind equals that of the target.
bool k_VisGraph2D::CopyVisInfo(k_ZoVisDataFlop* target, k_ZoVisDataFlop* source) {
  if (!target || !source || target->m_Kind != source->m_Kind) return false;
  auto* graph = dynamic_cast<k_ZoGraphBeschFlop*>(target);
  if (!graph) return false;
  *graph = *source;
  return true;
}

bool k_VisGraph2D::LoadChannelData(uint16_t measApp, uint16_t xQuantity, uint8_t xSelector1,
                                   uint8_t xSelector2, int32_t xNumber, uint16_t xIndex,
                                   Mem<double>& x, bool convertX, uint16_t yQuantity,
                                   uint8_t ySelector1, uint8_t ySelector2, int32_t yNumber,
                                   uint16_t yIndex, Mem<double>& y, bool convertY,
                                   uint16_t segmentSelection, t_SegInfo& info, ZoFilter* filter,
                                   const ZoRange* fileRange, Mem<double>& third) {
  const t_CurveChannel xChannel{xQuantity, xSelector1, xSelector2, xNumber, xIndex};
  const t_CurveChannel yChannel{yQuantity, ySelector1, ySelector2, yNumber, yIndex};
  // The leading :: selects the free function; without it the member of the same name would hide
  // it.
  return ::LoadChannelData(measApp, xChannel, x, convertX, yChannel, y, convertY, segmentSelection,
                           info, filter, fileRange, third);
}

// The frame numbers its texts from 0 in the order they were made: the
// version line (always made, a blank when it is off) is text 0, the title
// text 1, the free texts follow. The title goes back into the title; every
// text from the title on becomes a text definition, so the first definition
// keeps styling the title at the next build.
bool k_VisGraph2D::StoreTextObjects() {
  if (!m_pVisObjekt || !m_pGraphWin || m_bWillBeClosed) return false;
  k_ZoGraphBeschFlop* descriptors[2] = {GraphDataRef(), GraphData()};
  // Both descriptors are emptied and refilled alike, so they hold the same texts afterwards.
  for (k_ZoGraphBeschFlop* d : descriptors) d->m_Texts.clearAndDestroy();
  for (k_GraphWin2D::ListNode* n = m_pGraphWin->GetTextObjects(); n; n = n->next) {
    auto* text = dynamic_cast<k_Text*>(static_cast<k_GrafikObjekt*>(n->object));
    // Skips the version line, which has number 0, and objects that are not texts. A title and two
    // free texts have numbers 1 to 3 and give three definitions; CreateTexts starts at the second,
    // so the title is not drawn twice.
    if (!text || text->tag <= 0) continue;
    if (text->tag == 1)
      for (k_ZoGraphBeschFlop* d : descriptors) d->m_GraphTitle = text->text.c_str();
    k_TextDef def;
    def.m_Text = text->text.c_str();
    def.m_FontName = text->faceName;
    def.m_X = float(text->x);
    def.m_Y = float(text->y);
    def.m_nFontSize = text->fontSize;
    def.m_nTextOption = text->textOrientation;
    def.m_nFontStyle = text->styleFlags;
    def.m_TextColor = text->textColour;
    def.m_nTextMode = text->coordMode;
    def.m_nTextValue1 = 0;
    // The axis kind is kept only for coordinate mode 1; CreateTexts passes it back to the frame
    // with the text.
    def.m_nTextValue2 = text->coordMode == 1 && text->yAxis ? text->yAxis->GetKind() : 0;
    for (k_ZoGraphBeschFlop* d : descriptors) d->m_Texts.insert(def);
  }
  return true;
}

// Writes the position into both descriptors and redraws nothing; CreateLegend reads it at the next
// build.
bool k_VisGraph2D::SetLegendPosition(float x, float y) {
  if (!m_pVisObjekt || m_bWillBeClosed) return false;
  for (k_ZoGraphBeschFlop* d : {GraphData(), GraphDataRef()}) {
    d->m_LegendX = x;
    d->m_LegendY = y;
  }
  return true;
}

bool k_VisGraph2D::SetAxisRange(double axis, double scaleType, double scaleMode, double min,
                                double max, double notation) {
  if (!m_pVisObjekt || m_bWillBeClosed) return false;
  // The axis number comes from the host: only axes that exist are changed.
  if (!(axis >= 0.0 && axis < 5.0)) return false;
  // The axis is at least 0 and below 5 here, as the negated test also turns away NaN. The cast
  // therefore gives 0 to 4: 0 picks the X record, 3 picks Y record 2.
  const int index = static_cast<int>(axis);
  for (k_ZoGraphBeschFlop* d : {GraphData(), GraphDataRef()}) {
    t_AxisDef& a = index == 0 ? d->m_XAxis[0] : d->m_YAxis[index - 1];
    a.m_nScaleType = static_cast<int32_t>(scaleType);
    a.m_nScaleMode = static_cast<int32_t>(scaleMode);
    a.m_Min = min;
    a.m_Max = max;
    a.m_nNotation = static_cast<int32_t>(notation);
  }
  return true;
}
