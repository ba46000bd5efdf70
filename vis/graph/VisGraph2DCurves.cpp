// Value arrays, curves, curve names and the legend of the graph view. Every
// curve of the descriptor is drawn once per file it applies to; each such
// pair (a slot) has its own value arrays, curve identifier and legend entry.
#include "VisGraph2D.h"

#include "GraphWin2D.h"
#include "WorkerMessageBox.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <norax/ZoNoraxMan.h>
#include <units/Units.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Bounds the title while it is gathered; the member buffers it is copied to at the end are much
// shorter.
constexpr size_t kTitleChars = 399;  // an axis title under construction
constexpr int kTimeNotation = 3;
constexpr uint16_t kTimeQuantity = 7;

// Values of a time axis stay in the base unit; an axis number that names no
// record converts.
bool convertsValues(const t_AxisDef* records, int count, int axisNumber) {
  // Axis numbers count from 1, so record 0 belongs to axis 1. The range test comes first and keeps
  // the index inside the array.
  if (axisNumber < 1 || axisNumber > count) return true;
  return records[axisNumber - 1].m_nNotation != kTimeNotation;
}

bool appliesTo(const k_Curve& curve, int file) {
  // Bit f of the mask stands for file f: mask 5 applies to files 0 and 2. The limit comes first
  // because shifting a 32-bit value by 32 or more is undefined.
  return file < 32 && (curve.m_dwFileMask >> file) & 1u;
}

HGLOBAL blockOf(Mem<double>& values) {
  // The frame takes global memory handles, not pointers. An array without data gives null, which
  // GlobalHandle is not asked about.
  return values.Data() ? GlobalHandle(values.Data()) : nullptr;
}

void appendCut(std::string& title, const std::string& piece) {
  title += piece;
  if (title.size() > kTitleChars) title.resize(kTitleChars);
}

// "<symbol> <unit>," once per symbol.
void addToTitle(std::string& title, const std::string& symbol, const char* unit) {
  if (title.find(symbol + " ") != std::string::npos) return;
  appendCut(title, symbol + " " + (unit ? unit : "") + ",");
}

void cutAtLastComma(std::string& title) {
  size_t comma = title.rfind(',');
  if (comma != std::string::npos) title.resize(comma);
}

std::string symbolOf(const ZoChannelId& id) {
  // A null symbol becomes an empty string, because a std::string must not be built from a null
  // pointer.
  const char* s = UnitGetSymbol(id.m_nQuantity, id.m_nSubQuantity, id.m_nClass, id.m_nIndex,
                                id.m_nQualifier, 0);
  return s ? s : "";
}

// The file-name part of a path: no drive, folder or extension.
std::string fileNamePart(const std::string& path) {
  // The folder is cut off before the dot is searched, so a dot in a folder name does no harm.
  // "C:\a.b\run.1.dat" gives "run.1", as only the last extension goes.
  size_t start = path.find_last_of("\\/:");
  std::string name = start == std::string::npos ? path : path.substr(start + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void copyCut(char* target, size_t size, const std::string& text) {
  // The size must be at least 1, since size - 1 would wrap around at 0. The result ends with a
  // zero byte even when the text is cut.
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(target, text.data(), n);
  target[n] = 0;
}

t_CurveChannel curveChannel(const ZoChannelId& id) {
  return t_CurveChannel{id.m_nQuantity, id.m_nSubQuantity, id.m_nQualifier, int32_t(id.m_nClass),
                        uint16_t(id.m_nIndex)};
}

bool sameChannel(const ZoChannelId& a, const ZoChannelId& b) {
  return a.m_nQuantity == b.m_nQuantity && a.m_nSubQuantity == b.m_nSubQuantity &&
         a.m_nQualifier == b.m_nQualifier && a.m_nClass == b.m_nClass && a.m_nIndex == b.m_nIndex;
}

// A step of 1 leaves out no values, so a filter counts as thinning only with a mode set and a step
// above 1.
bool thins(const ZoFilter& filter) { return filter.GetMode() != 0 && filter.GetStep() > 1; }

bool sameRange(const ZoRange& a, const ZoRange& b) {
  if (a.GetFirstSegment() != b.GetFirstSegment() || a.GetFirstValue() != b.GetFirstValue())
    return false;
  for (int s = 0; s < ZoRange::MaskSegments; ++s)
    if (a.IsSelected(s) != b.IsSelected(s)) return false;
  return true;
}

// Curve c of file f is read the same way under both descriptors: same channels, segments, range
// and unit conversion, and neither thins its values.
bool readsAlike(const k_ZoGraphBeschFlop& a, const k_ZoGraphBeschFlop& b, int c, int f) {
  // The counts are checked before either curve is touched, because the two descriptors may differ
  // in length.
  if (int(a.m_Curves.entries()) <= c || int(b.m_Curves.entries()) <= c) return false;
  const k_Curve& ca = a.m_Curves[size_t(c)];
  const k_Curve& cb = b.m_Curves[size_t(c)];
  const k_FileDef& fa = ca.m_FileDefs[f];
  const k_FileDef& fb = cb.m_FileDefs[f];
  return appliesTo(ca, f) && appliesTo(cb, f) && sameChannel(ca.m_XChannel, cb.m_XChannel) &&
         sameChannel(ca.m_YChannel, cb.m_YChannel) && ca.m_nSegment == cb.m_nSegment &&
         !thins(fa.m_Filter) && !thins(fb.m_Filter) && sameRange(fa.m_Range, fb.m_Range) &&
         convertsValues(a.m_XAxis, 2, ca.m_nXAxis) == convertsValues(b.m_XAxis, 2, cb.m_nXAxis) &&
         convertsValues(a.m_YAxis, 4, ca.m_nYAxis) == convertsValues(b.m_YAxis, 4, cb.m_nYAxis);
}

}  // namespace

// Entries lie 42 bytes apart, so entry 3 starts at byte 126, and 40 characters plus the zero byte
// fit into one. A null text stores an empty name. Works only between AllocDataArrays and
// CreateLegend, while the block is locked.
bool k_VisGraph2D::SetCurveName(int index, const char* text) {
  if (index < 0 || index >= kMaxSlots || !m_pCurveNames) return false;
  char* entry = m_pCurveNames + kCurveNameSize * index;
  size_t n = text ? std::min(std::strlen(text), size_t(kCurveNameChars)) : 0;
  if (n) std::memcpy(entry, text, n);
  entry[n] = 0;
  return true;
}

// Drops the arrays of the last build and makes empty ones for the present descriptor. Pointers and
// counts are reset first, so a null descriptor leaves a consistent state without arrays.
bool k_VisGraph2D::AllocDataArrays(k_ZoGraphBeschFlop* d) {
  delete[] m_pXData;
  delete[] m_pYData;
  delete[] m_pZData;
  delete[] m_pSegInfo;
  delete[] m_pObjXData;
  delete[] m_pObjYData;
  m_pXData = m_pYData = m_pZData = m_pObjXData = m_pObjYData = nullptr;
  m_pSegInfo = nullptr;
  m_nSlotCount = m_nObjArrayCount = m_nObjListArrayCount = 0;
  if (!d) return false;

  const int slots = int(d->m_Curves.entries()) * m_nMeasApps;
  const int objects = int(d->m_VisObjects.entries());
  // Slots come first and the descriptor's overlay objects follow. Two files with three curves and
  // two objects give eight arrays: 0 to 5 for the slots, 6 and 7 for the objects.
  m_pXData = new Mem<double>[size_t(slots + objects)];
  m_pYData = new Mem<double>[size_t(slots + objects)];
  m_pZData = new Mem<double>[size_t(slots + objects)];
  m_pSegInfo = new t_SegInfo[size_t(slots)];
  m_nSlotCount = slots;
  m_nObjArrayCount = objects;
  const int own = int(m_ObjList.entries());
  // Without objects in m_ObjList these two pointers stay null and the count stays 0.
  if (own > 0) {
    m_pObjXData = new Mem<double>[size_t(own)];
    m_pObjYData = new Mem<double>[size_t(own)];
    m_nObjListArrayCount = own;
  }

  // A block is still here when the last legend was hidden or refused it; one that the legend took
  // has left a null handle.
  if (m_hCurveNames) {
    if (m_pCurveNames) GlobalUnlock(m_hCurveNames);
    GlobalFree(m_hCurveNames);
  }
  m_pCurveNames = nullptr;
  // The block is zeroed, so entries that get no name read as empty strings. It stays locked until
  // CreateLegend.
  m_hCurveNames = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kMaxSlots * kCurveNameSize);
  if (m_hCurveNames) m_pCurveNames = static_cast<char*>(GlobalLock(m_hCurveNames));
  return m_pCurveNames != nullptr;
}

// Only slots that CreateCurves can draw are read: beyond the file and slot
// limits nothing is shown, so nothing is loaded either.
bool k_VisGraph2D::LoadCurveData(k_ZoGraphBeschFlop* d) {
  if (!d || !m_pXData) return false;
  const int nCurves = int(d->m_Curves.entries());
  const int nFiles = m_nMeasApps;
  // The tests use >=, so 31 files and 59 slots are the most that get loaded: 6 files with 10
  // curves make 60 and are refused. CreateCurves applies the same limits.
  if (nFiles >= kMaxFiles || nFiles * nCurves >= kMaxSlots) return false;
  // Catches a descriptor that has gained curves since the arrays were made; its slots would run
  // past their end.
  if (nFiles * nCurves > m_nSlotCount) return false;
  for (int f = 0; f < nFiles; ++f) {
    const uint16_t app = m_pMeasApps[f];
    if (!app) continue;
    for (int c = 0; c < nCurves; ++c) {
      k_Curve& curve = d->m_Curves[size_t(c)];
      if (!appliesTo(curve, f)) continue;
      const int slot = nCurves * f + c;
      // CreateCurves reads this flag to decide whose arrays it draws. A shared slot leaves its own
      // arrays empty.
      m_bValuesShared[slot] = SharesValues(*d, f, c);
      if (m_bValuesShared[slot]) continue;
      const ZoChannelId& xc = curve.m_XChannel;
      const ZoChannelId& yc = curve.m_YChannel;
      k_FileDef& def = curve.m_FileDefs[f];
      // The result is not checked here. CreateCurves looks at the value counts and adds a curve
      // only when both X and Y have values.
      LoadChannelData(
          app, xc.m_nQuantity, xc.m_nSubQuantity, xc.m_nQualifier, int32_t(xc.m_nClass),
          uint16_t(xc.m_nIndex), m_pXData[slot], convertsValues(d->m_XAxis, 2, curve.m_nXAxis),
          yc.m_nQuantity, yc.m_nSubQuantity, yc.m_nQualifier, int32_t(yc.m_nClass),
          uint16_t(yc.m_nIndex), m_pYData[slot], convertsValues(d->m_YAxis, 4, curve.m_nYAxis),
          curve.m_nSegment, m_pSegInfo[slot], &def.m_Filter, &def.m_Range, m_pZData[slot]);
    }
  }
  return true;
}

// A product copy draws its view's arrays of a slot when that view holds current values of the
// curve read the same way: a curve of millions of values is then held once, not once more per
// product.
bool k_VisGraph2D::SharesValues(const k_ZoGraphBeschFlop& d, int f, int c) const {
  const k_VisGraph2D* from = m_pValuesOf;
  const int slot = int(d.m_Curves.entries()) * f + c;
  // An ordinary view has no m_pValuesOf and ends here. The file counts must match, and the slot
  // must lie inside the other view's arrays.
  if (!from || from->m_nMeasApps != m_nMeasApps || !from->m_pXData || !from->m_pYData ||
      !from->m_pZData || !from->m_pSegInfo || slot >= from->m_nSlotCount || slot >= kMaxSlots ||
      !m_pMeasApps[f])
    return false;
  for (const k_ZoGraphBeschFlop* own : {from->GraphData(), from->GraphDataRef()}) {
    // The curve counts must be equal because they determine the slot: curve 0 of file 1 is slot 3
    // with three curves but slot 4 with four. Both descriptors of the other view have to agree, so
    // one that was changed prevents sharing.
    if (!own || own->m_Curves.entries() != d.m_Curves.entries() || !readsAlike(*own, d, c, f))
      return false;
  }
  if (from->m_pXData[slot].GetCount() == 0 || from->m_pYData[slot].GetCount() == 0) return false;
  const k_Curve& curve = d.m_Curves[size_t(c)];
  return ChannelDataCurrent(m_pMeasApps[f], curveChannel(curve.m_XChannel),
                            curveChannel(curve.m_YChannel), from->m_pSegInfo[slot],
                            &curve.m_FileDefs[f].m_Filter);
}

// Gives each slot's arrays to the frame with style and channel details, and gathers curve names,
// file labels and axis titles for the later build steps. Too many files or slots show a box and
// draw no curve at all.
bool k_VisGraph2D::CreateCurves(k_ZoGraphBeschFlop* d) {
  if (!d || !m_pGraphWin) return false;
  const int nCurves = int(d->m_Curves.entries());
  const int nFiles = m_nMeasApps;
  // The boxes go through the library's box helper: on the worker thread a
  // modal box would halt every view until someone answers it.
  if (nFiles >= kMaxFiles) {
    ShowLibraryMessageBox("Max-File-Number is passed over", "", MB_OK);
    return false;
  }
  if (nFiles * nCurves >= kMaxSlots) {
    ShowLibraryMessageBox("Max-Curve-Number is passed over", "", MB_OK);
    return false;
  }
  if (nFiles * nCurves > m_nSlotCount || !m_pXData) return false;

  // Labels and their numbers are written only for files that get a curve, so those of the last
  // build are cleared first.
  std::memset(m_nFileLegendId, 0, sizeof(m_nFileLegendId));
  for (auto& label : m_szFileLegend) label[0] = 0;
  std::string xTitle[2], yTitle[4];

  ZoNoraxMan* norax = Norax(0);
  for (int f = 0; f < nFiles; ++f) {
    const uint16_t app = m_pMeasApps[f];
    RWCString legend;
    if (norax) norax->GetLegendText(app, legend);
    const std::string legendText = legend.data() ? legend.data() : "";
    // A file without a legend text is labelled with the general words "Data File".
    const std::string label =
        legendText.empty() ? LangGetText("Data File", 1) : fileNamePart(legendText);
    bool labelled = false;

    for (int c = 0; c < nCurves; ++c) {
      k_Curve& curve = d->m_Curves[size_t(c)];
      if (!appliesTo(curve, f)) continue;
      const int slot = nCurves * f + c;
      const int xAxis = curve.m_nXAxis, yAxis = curve.m_nYAxis;
      if (xAxis <= 0 || yAxis <= 0) {
        // A curve without an axis is not drawn but still uses up an identifier, so the identifiers
        // of the curves after it do not shift.
        ++m_nCurveCount;
        continue;
      }
      const ZoChannelId& xc = curve.m_XChannel;
      const ZoChannelId& yc = curve.m_YChannel;
      m_pGraphWin->AddAxisQuantity(0, xc.m_nQuantity);
      m_pGraphWin->AddAxisQuantity(yAxis, yc.m_nQuantity);
      const std::string ySymbol = symbolOf(yc);
      const std::string xSymbol = symbolOf(xc);
      std::snprintf(m_szTitle, sizeof m_szTitle, "%s = f (%s)", ySymbol.c_str(), xSymbol.c_str());

      // For a shared slot this is the other view, so its arrays are drawn and nothing is copied
      // here.
      const k_VisGraph2D& values = m_bValuesShared[slot] ? *m_pValuesOf : *this;
      Mem<double>& xs = values.m_pXData[slot];
      Mem<double>& ys = values.m_pYData[slot];
      if (xs.GetCount() > 0 && ys.GetCount() > 0) {
        Mem<double>& zs = values.m_pZData[slot];
        // X and Y may differ in length, so only the points that have both are drawn: 100 X and 98
        // Y values give 98 points.
        const bool added =
            m_pGraphWin->AddCurve(blockOf(xs), blockOf(ys), std::min(xs.GetCount(), ys.GetCount()),
                                  blockOf(zs), zs.GetCount(), xAxis - 1, yAxis, m_nCurveCount, 1);
        m_bDataSetShown[slot] = added;
        // Only a curve the frame took gets a legend entry, so names and
        // file labels stay in step with the curves the legend shows.
        if (added) {
          if (!labelled) {
            copyCut(m_szFileLegend[f], sizeof m_szFileLegend[f], label);
            // Stores the number of the file's first curve in the legend. If file 0 shows two
            // curves, file 1 starts at 2.
            m_nFileLegendId[f] = m_nDataSetCount;
            labelled = true;
          }
          // Names go by m_nDataSetCount, while style and details go by m_nCurveCount. The two part
          // at a slot without values: if curve 0 is empty, curve 1 has identifier 1 but name entry
          // 0.
          SetCurveName(m_nDataSetCount, m_szTitle);
        }
        const t_linedef& style = curve.m_FileDefs[f].m_Style;
        m_pGraphWin->SetCurveStyle(
            m_nCurveCount, style.m_nStyle1, style.m_nStyle3, style.m_nStyle2, style.m_Color2,
            style.m_bSameColor ? style.m_Color2 : style.m_Color1, style.m_nStyle4, style.m_nStyle5);
        m_pGraphWin->SetCurveInfo(m_nCurveCount, app, label.c_str(), xc.m_nQuantity,
                                  xc.m_nSubQuantity, int32_t(xc.m_nClass), xc.m_nQualifier,
                                  xSymbol.c_str(), yc.m_nQuantity, yc.m_nSubQuantity,
                                  int32_t(yc.m_nClass), yc.m_nQualifier, ySymbol.c_str());
        // Rises only after the name and label have used the present number.
        if (added) ++m_nDataSetCount;
      }

      if (xAxis <= 2) {
        // A time quantity on an axis with time notation is titled without a unit, matching
        // convertsValues, which leaves the values of such an axis unconverted.
        const bool noUnit =
            d->m_XAxis[xAxis - 1].m_nNotation == kTimeNotation && xc.m_nQuantity == kTimeQuantity;
        addToTitle(xTitle[xAxis - 1], xSymbol, noUnit ? "" : UnitGetUnitTextEx(xc.m_nQuantity));
      }
      if (yAxis <= 4) {
        const bool noUnit =
            d->m_YAxis[yAxis - 1].m_nNotation == kTimeNotation && yc.m_nQuantity == kTimeQuantity;
        addToTitle(yTitle[yAxis - 1], ySymbol, noUnit ? "" : UnitGetUnitTextEx(yc.m_nQuantity));
      }
      // Counts slots without values as well, so the identifiers follow the build order.
      ++m_nCurveCount;
    }

    // Short titles: the axis names only the quantities' symbols of its curves.
    for (int k = 0; k < std::min(d->m_nNumXAxes, 2); ++k)
      if (d->m_XAxis[k].m_bShortTitle) xTitle[k].clear();
    for (int k = 0; k < 4; ++k)
      if (d->m_YAxis[k].m_bShortTitle) yTitle[k].clear();
    for (int c = 0; c < nCurves; ++c) {
      k_Curve& curve = d->m_Curves[size_t(c)];
      if (!appliesTo(curve, f) || curve.m_nXAxis <= 0 || curve.m_nYAxis <= 0) continue;
      const int yAxis = curve.m_nYAxis, xAxis = curve.m_nXAxis;
      if (yAxis <= 4 && d->m_YAxis[yAxis - 1].m_bShortTitle) {
        const uint16_t q = curve.m_YChannel.m_nQuantity;
        // The zeros ask for the symbol of the quantity alone, without the channel's sub-quantity,
        // class or index, so curves that differ only in those share one title entry.
        const char* s = UnitGetSymbol(q, 0, 0, 0, 0, 0);
        addToTitle(yTitle[yAxis - 1], s ? s : "", UnitGetUnitTextEx(q));
      }
      if (xAxis <= 2 && d->m_XAxis[xAxis - 1].m_bShortTitle) {
        const uint16_t q = curve.m_XChannel.m_nQuantity;
        const char* s = UnitGetSymbol(q, 0, 0, 0, 0, 0);
        addToTitle(xTitle[xAxis - 1], s ? s : "", UnitGetUnitTextEx(q));
      }
    }
  }

  if (d->m_bConnectLeft && !yTitle[0].empty()) {
    cutAtLastComma(yTitle[0]);
    // With "U V," on axis 1 and "I A," on axis 3 the joined title is "U V  |  I A,", whose last
    // comma finishAxisTitle removes.
    if (!yTitle[2].empty()) appendCut(yTitle[0], "  |  " + yTitle[2]);
    // The blank makes finishAxisTitle leave this title empty; an empty string would show as
    // "none".
    yTitle[2] = " ";
  }
  if (d->m_bConnectRight && !yTitle[1].empty()) {
    if (!yTitle[3].empty()) {
      // On the right, axis 4 stands before axis 2: "P W," and "T K," become "P W  |  T K,". Only
      // the front part loses its comma here, the last one goes in finishAxisTitle.
      std::string right = yTitle[3];
      cutAtLastComma(right);
      yTitle[1] = right + "  |  " + yTitle[1];
      if (yTitle[1].size() > kTitleChars) yTitle[1].resize(kTitleChars);
    }
    yTitle[3] = " ";
  }
  // The buffers hold 41 bytes, so 40 characters of each title are kept.
  for (int k = 0; k < 2; ++k) copyCut(m_szXAxisText[k], sizeof m_szXAxisText[k], xTitle[k]);
  for (int k = 0; k < 4; ++k) copyCut(m_szYAxisText[k], sizeof m_szYAxisText[k], yTitle[k]);
  return true;
}

bool k_VisGraph2D::CreateLegend(k_ZoGraphBeschFlop* d) {
  // The lock is released even when no legend is shown, and the pointer is cleared so that the
  // destructor and AllocDataArrays do not unlock the block again. With a hidden legend the block
  // stays with the view until one of them frees it.
  if (m_hCurveNames && m_pCurveNames) GlobalUnlock(m_hCurveNames);
  m_pCurveNames = nullptr;
  if (!d || !m_pGraphWin || !m_hCurveNames || !d->m_bShowLegend) return false;
  const bool taken = m_pGraphWin->AddLegend(
      m_hCurveNames, m_szFileLegend, m_nFileLegendId, d->m_LegendX, d->m_LegendY, 0, 0, 0, 0,
      d->m_bLegendBorder ? d->m_LegendBorderColor : -1, d->m_nLegendBorderWidth, d->m_nLegendOption,
      d->m_bLegendTransparent ? -1 : d->m_LegendBkColor, d->m_nLegendFontSize);
  // The legend frees the block it took; one it refused stays the view's.
  if (taken) m_hCurveNames = nullptr;
  return taken;
}
