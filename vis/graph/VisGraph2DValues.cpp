// Value codes, context menu and data update of the graph view.
//
// Value blocks come from the host: every code checks that the block holds
// what the code reads before it reads it. A set-value block belongs to the
// view once the worker hands it over and is released here after the code.
#include "VisGraph2D.h"

#include "AddOnLibrary.h"
#include "GraphProductSupport.h"
#include "GraphViewSlots.h"
#include "GraphWin2D.h"
#include "LayoutDialogs.h"
#include "LibrarySettings.h"

#include <charting/wct32d.h>
#include <descriptors/GraphDescriptor.h>

#include <algorithm>
#include <cstring>

namespace {

// Value blocks of the codes that carry records.
struct LegendPositionBlock {
  float x, y;
};
static_assert(sizeof(LegendPositionBlock) == 8);
// axis, scale type, scale mode, minimum, maximum, notation.
struct AxisRangeBlock {
  double values[6];
};
static_assert(sizeof(AxisRangeBlock) == 48);

constexpr size_t kLayoutFileChars = 259;
// Every path that a file can be written at in place; a longer one is refused, never cut, which
// would write a file the host did not name.
constexpr size_t kGraphFileChars = MAX_PATH - 1;

using EmfToBitmapToNoraxFn = BOOL (*)(uint16_t app, HENHMETAFILE emf, int32_t width,
                                      int32_t height);
using EmfToBitmapFn = HBITMAP (*)(HENHMETAFILE emf, int32_t width, int32_t height);

template <class F>
F AddOn(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(AddOnFunction(name)));
}

// The record of a bitmap product, owned here: once the bitmap is made the record's block and
// its enhanced metafile are released.
class ProductRecord {
 public:
  explicit ProductRecord(WGMetaFileRecord* record) : record_(record) {}
  ~ProductRecord() {
    if (!record_) return;
    if (HENHMETAFILE emf = Enhanced()) DeleteEnhMetaFile(emf);
    FreeMetaFileRecord(record_);
  }
  ProductRecord(const ProductRecord&) = delete;
  ProductRecord& operator=(const ProductRecord&) = delete;
  // The enhanced metafile; null when the record has none.
  HENHMETAFILE Enhanced() const {
    if (!record_ || !record_->enhancedExists) return nullptr;
    return static_cast<HENHMETAFILE>(record_->metafile);
  }

 private:
  WGMetaFileRecord* record_;
};

// A zero-ended text of at most `chars` characters within the block's size.
void CopyText(char* target, size_t chars, const void* data, uint32_t size) {
  const char* text = static_cast<const char*>(data);
  size_t n = 0;
  while (n < chars && n < size && text[n]) ++n;
  std::memcpy(target, text, n);
  target[n] = 0;
}

}  // namespace

// ---- value codes ----

bool k_VisGraph2D::SetValue(uint16_t code, void* data, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const bool hasWindow = m_pVisObjekt && m_pGraphWin;
  auto holds = [&](size_t needed) { return bytes && size >= needed; };
  bool result = false;
  switch (code) {
    case 1200:
    case 1203:
      UpdateVisObj();
      result = true;
      break;
    case 1201:
      StoreTextObjects();
      result = true;
      break;
    case 1202:
      if (holds(sizeof(LegendPositionBlock))) {
        LegendPositionBlock b;
        std::memcpy(&b, bytes, sizeof b);
        SetLegendPosition(b.x, b.y);
        result = true;
      }
      break;
    case 1204:
      if (holds(sizeof(AxisRangeBlock))) {
        AxisRangeBlock b;
        std::memcpy(&b, bytes, sizeof b);
        SetAxisRange(b.values[0], b.values[1], b.values[2], b.values[3], b.values[4], b.values[5]);
        result = true;
      }
      break;
    case 1205:
      UpdateData();
      result = true;
      break;
    case 1408:
      if (holds(1)) {
        if (hasWindow) m_pGraphWin->ShowStatusBar(bytes[0] != 0);
        result = true;
      }
      break;
    case 1412:
      if (holds(1)) {
        m_bRedrawOnAppend = bytes[0] != 0;
        result = true;
      }
      break;
    case 1413:
      if (hasWindow) m_pGraphWin->RedrawGraph();
      result = true;
      break;
    case 1449:
      if (bytes) {
        CopyText(m_szLayoutFile, kLayoutFileChars, bytes, size);
        result = true;
      }
      break;
    case 1450:
    case 1451:
    case 1452: {
      if (!holds(sizeof(uint16_t))) break;
      uint16_t app;
      std::memcpy(&app, bytes, sizeof app);
      ProductRecord record(MakeGraphMetaFile(code));
      HENHMETAFILE emf = record.Enhanced();
      if (!emf) break;
      auto convert = AddOn<EmfToBitmapToNoraxFn>("EMFToBitmapToNorax");
      if (!convert) break;
      if (code == 1452)
        convert(app, emf, 800, 600);
      else
        convert(app, emf, 150, 80);
      result = true;
      break;
    }
    case 1453:
    case 1454:
      if (bytes) {
        char path[kGraphFileChars + 2];
        CopyText(path, kGraphFileChars + 1, bytes, size);
        result = std::strlen(path) <= kGraphFileChars && SaveGraphFile(path, code);
      }
      break;
    default:
      break;
  }
  delete[] static_cast<uint8_t*>(data);
  return result;
}

bool k_VisGraph2D::GetValue(uint16_t code, void* data, uint32_t size) {
  if (code < 1501 || code > 1503) return false;
  // The caller's buffer receives a whole bitmap handle (pointer-sized).
  if (!data || size < sizeof(HBITMAP)) return false;
  ProductRecord record(MakeGraphMetaFile(code));
  HENHMETAFILE emf = record.Enhanced();
  if (!emf) return false;
  auto convert = AddOn<EmfToBitmapFn>("EMFToBitmap");
  if (!convert) return false;
  HBITMAP bitmap = code == 1503 ? convert(emf, 800, 600) : convert(emf, 250, 200);
  if (!bitmap) return false;
  std::memcpy(data, &bitmap, sizeof bitmap);
  return true;
}

// ---- context menu ----

bool k_VisGraph2D::AddToContextMenu(unsigned flags, const char* text, unsigned id) {
  HMENU menu = m_pVisObjekt && m_pGraphWin ? m_pGraphWin->GetContextMenu() : nullptr;
  return menu && AppendMenuA(menu, flags, id, text) != 0;
}

bool k_VisGraph2D::RemoveFromContextMenu(unsigned id) {
  HMENU menu = m_pVisObjekt && m_pGraphWin ? m_pGraphWin->GetContextMenu() : nullptr;
  if (!menu) return false;
  DeleteMenu(menu, id, MF_BYCOMMAND);
  return true;
}

bool k_VisGraph2D::EnableContextMenuItem(unsigned id) {
  HMENU menu = m_pVisObjekt && m_pGraphWin ? m_pGraphWin->GetContextMenu() : nullptr;
  if (!menu) return false;
  EnableMenuItem(menu, id, MF_BYCOMMAND | MF_ENABLED);
  return true;
}

bool k_VisGraph2D::DisableContextMenuItem(unsigned id) {
  HMENU menu = m_pVisObjekt && m_pGraphWin ? m_pGraphWin->GetContextMenu() : nullptr;
  if (!menu) return false;
  // Not selectable, yet drawn as a normal entry.
  EnableMenuItem(menu, id, MF_BYCOMMAND | MF_DISABLED);
  return true;
}

// ---- data update ----

bool k_VisGraph2D::UpdateData() {
  k_ZoGraphBeschFlop* d = GraphDataRef();
  const int32_t n = d ? int32_t(d->m_Curves.entries()) : 0;
  const int32_t files = m_nMeasApps;
  const bool arrays =
      n > 0 && m_pXData && m_pYData && m_pZData && m_pSegInfo && m_nSlotCount == n * files;
  if (arrays) {
    for (int32_t f = 0; f < files; ++f) {
      if (!m_pMeasApps[f]) continue;
      for (int32_t c = 0; c < n; ++c) {
        if (!CurveAppliesToFile(d->m_Curves(size_t(c)), f)) continue;
        const int32_t s = n * f + c;
        m_pXData[s].Free();
        m_pYData[s].Free();
        m_pZData[s].Free();
        m_pSegInfo[s] = t_SegInfo();
      }
    }
  }

  if (ProductId == 2) m_bForceMarkerUpdate = true;
  ReconnectData();
  m_bForceMarkerUpdate = false;

  // Each drawn curve of each file is addressed by the identifier its build gave it.
  d = GraphDataRef();
  if (arrays && d && m_pGraphWin && int32_t(d->m_Curves.entries()) == n) {
    for (int32_t f = 0; f < files; ++f) {
      if (!m_pMeasApps[f]) continue;
      for (int32_t c = 0; c < n; ++c) {
        const int32_t id = SlotCurveId(*d, files, n * f + c);
        if (id >= 0 && m_pGraphWin->HasCurve(id)) m_pGraphWin->RedrawCurve(id, 1);
      }
    }
  }
  return true;
}

// ---- small operations ----

bool k_VisGraph2D::SetUseZoomRange(k_ZoGraphBeschFlop* d, bool use) {
  if (d && d->IsOldZoomPosible()) {
    m_bUseZoomRange = use;
    return true;
  }
  m_bUseZoomRange = false;
  return false;
}

bool k_VisGraph2D::ShowLayoutDialog() {
  if (m_nDlgHandle == 0) return false;
  if (LayoutDialogs().Show) LayoutDialogs().Show(m_nDlgHandle);
  return true;
}

bool k_VisGraph2D::HasMarkers() { return !m_ObjList.isEmpty(); }
