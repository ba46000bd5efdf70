// Data refresh and stored-marker objects of the graph view.
//
// The worker calls ReconnectData whenever the view's resolution period has
// passed. From what the channels hold now it decides between a rebuild of the
// whole graph (curves appear or vanish, stored markers change), the data
// update (a channel lost values) and the cheap path of a running measurement:
// the grown arrays replace the data sets of the curves already drawn.
//
// A curve whose channels hold nothing new since its last read is neither read
// nor drawn again. A thinned curve (its file's data filter drops values) is
// read whole and thinned again whenever its channels got new values, and any
// curve is read whole again once a value of its file was changed in place
// (typed over or deleted in a table, set by the host). Such a curve's count
// may stay the same while its values change (a thinned curve keeps the newest
// value as its last, a gradient filter keeps other values as the range grows),
// so it is replaced whenever it was read whole, not only when its count
// changed.
#include "VisGraph2D.h"

#include "ChannelLoading.h"
#include "GraphViewSlots.h"
#include "GraphWin2D.h"
#include "VisObject.h"

#include <descriptors/GraphDescriptor.h>
#include <norax/ZoNoraxMan.h>

#include <algorithm>
#include <vector>

namespace {

struct DataLock {
  explicit DataLock(CRITICAL_SECTION& cs) : cs(cs) { EnterCriticalSection(&cs); }
  ~DataLock() { LeaveCriticalSection(&cs); }
  CRITICAL_SECTION& cs;
};

t_CurveChannel CurveChannelOf(const ZoChannelId& id) {
  return t_CurveChannel{id.m_nQuantity, id.m_nSubQuantity, id.m_nQualifier, int32_t(id.m_nClass),
                        uint16_t(id.m_nIndex)};
}

}  // namespace

bool k_VisGraph2D::ReconnectData() {
  DataLock lock(m_csData);
  return RefreshCurveData();
}

bool k_VisGraph2D::RefreshCurveData() {
  // Nothing is shown before the first show has made the window.
  if (!m_pVisObjekt || !m_pGraphWin || m_bWillBeClosed || m_bFirstInit || !m_pGraphWin->GetHandle())
    return true;
  k_VisBaseObject::ReconnectData();
  k_ZoGraphBeschFlop* d = GraphDataRef();
  if (!d) return true;

  // Stored-marker objects taken out at an earlier build: that build has
  // replaced every label that pointed at them, so they can go now.
  if (!m_bInUpdateVisObj && !m_bInInitVis) DeleteKeptObjects();

  const int32_t n = int32_t(d->m_Curves.entries());
  const int32_t files = m_nMeasApps;
  const int32_t slots = n * files;
  // Curves are drawn only within the file and slot limits, and only from
  // arrays made for this descriptor; otherwise there is nothing to refresh.
  const bool curvesDrawn = n > 0 && files > 0 && files < kMaxFiles && slots < kMaxSlots &&
                           m_pXData && m_pYData && m_pZData && m_pSegInfo && m_nSlotCount == slots;

  std::vector<int32_t> oldX(size_t(std::max(slots, 0)), 0), oldY(oldX.size(), 0);
  std::vector<bool> readWhole(oldX.size(), false), rewritten(oldX.size(), false);
  bool rebuild = false, shrink = false;
  if (curvesDrawn) {
    for (int32_t f = 0; f < files; ++f) {
      const uint16_t app = m_pMeasApps[f];
      if (!app) continue;
      for (int32_t c = 0; c < n; ++c) {
        k_Curve& curve = d->m_Curves(size_t(c));
        if (!CurveAppliesToFile(curve, f)) continue;
        const int32_t s = n * f + c;
        oldX[size_t(s)] = m_pXData[s].GetCount();
        oldY[size_t(s)] = m_pYData[s].GetCount();
        const ZoChannelId &x = curve.m_XChannel, &y = curve.m_YChannel;
        if (oldX[size_t(s)] > 0 && oldY[size_t(s)] > 0 &&
            ChannelSourceUnchanged(app, CurveChannelOf(x), CurveChannelOf(y), m_pSegInfo[s]))
          continue;
        const t_SegInfo before = m_pSegInfo[s];
        LoadChannelData(app, x.m_nQuantity, x.m_nSubQuantity, x.m_nQualifier, int32_t(x.m_nClass),
                        uint16_t(x.m_nIndex), m_pXData[s], ConvertsToCurrentUnit(*d, curve, 1),
                        y.m_nQuantity, y.m_nSubQuantity, y.m_nQualifier, int32_t(y.m_nClass),
                        uint16_t(y.m_nIndex), m_pYData[s], ConvertsToCurrentUnit(*d, curve, 2),
                        curve.m_nSegment, m_pSegInfo[s], &curve.m_FileDefs[f].m_Filter,
                        &curve.m_FileDefs[f].m_Range, m_pZData[s]);
        // The read may have moved, shrunk or freed the blocks the drawn curve reads (arrays that
        // grew or were thinned, a new last segment without a point yet), and a rebuild or a
        // data update pumps messages before it replaces the curve: it takes the blocks as they
        // are now, before anything paints or snaps to it.
        if (m_bDataSetShown[s]) {
          const int32_t id = SlotCurveId(*d, files, s);
          if (id >= 0 && m_pGraphWin->HasCurve(id))
            m_pGraphWin->FollowCurveData(id, BlockOf(m_pXData[s]), BlockOf(m_pYData[s]),
                                         std::min(m_pXData[s].GetCount(), m_pYData[s].GetCount()),
                                         BlockOf(m_pZData[s]), m_pZData[s].GetCount());
        }
        // The read started over when it found values changed in place since the last one.
        readWhole[size_t(s)] = curve.m_FileDefs[f].m_Filter.IsActive() ||
                               (before.m_bRead && m_pSegInfo[s].m_nEdits != before.m_nEdits);
        // Points already drawn got other values (a new last segment as long as the old one) or
        // their third values: the curve takes them though its count stays.
        const int32_t written = m_pSegInfo[s].m_nFirstWritten;
        rewritten[size_t(s)] = written >= 0 && written < std::min(oldX[size_t(s)], oldY[size_t(s)]);
      }
    }

    // The counts are what the arrays really hold (a filtered slot holds fewer
    // values than were read), never the read position of the segment record.
    for (int32_t s = 0; s < slots && !rebuild; ++s) {
      if (!CurveAppliesToFile(d->m_Curves(size_t(s % n)), s / n)) continue;
      const int32_t nx = m_pXData[s].GetCount(), ny = m_pYData[s].GetCount();
      if (!m_bDataSetShown[s]) {
        // A curve that had no values at the build and has some now. One that
        // had values and still was not drawn (no axis for it) stays as it is:
        // a rebuild would not draw it either.
        rebuild = nx > 0 && ny > 0 && (oldX[size_t(s)] == 0 || oldY[size_t(s)] == 0);
      } else if (nx == 0 || ny == 0) {
        rebuild = true;
      } else if (!readWhole[size_t(s)] && (nx < oldX[size_t(s)] || ny < oldY[size_t(s)])) {
        // A thinned curve read again may keep fewer values of more: that is
        // no loss of data, and it is replaced below like a grown one.
        shrink = true;
      }
    }
    if (rebuild) std::fill(std::begin(m_bDataSetShown), std::end(m_bDataSetShown), false);
  }

  if (UpdateMarkers(false)) rebuild = true;

  if (rebuild) {
    const bool nested = m_bInUpdateVisObj || m_bInInitVis;
    UpdateVisObj();
    if (!nested) DeleteKeptObjects();
    return true;
  }
  if (shrink) {
    UpdateData();
    return true;
  }

  bool appended = false;
  if (curvesDrawn) {
    for (int32_t f = 0; f < files; ++f) {
      for (int32_t c = 0; c < n; ++c) {
        const k_Curve& curve = d->m_Curves(size_t(c));
        if (!CurveAppliesToFile(curve, f) || curve.m_nXAxis <= 0 || curve.m_nYAxis <= 0) continue;
        const int32_t s = n * f + c;
        const int32_t nx = m_pXData[s].GetCount(), ny = m_pYData[s].GetCount();
        if (nx <= 0 || ny <= 0) continue;
        if (!readWhole[size_t(s)] && !rewritten[size_t(s)] &&
            (nx == oldX[size_t(s)] || ny == oldY[size_t(s)]))
          continue;
        appended = true;
        const int32_t id = SlotCurveId(*d, files, s);
        if (id >= 0 && m_pGraphWin->HasCurve(id))
          m_pGraphWin->ReplaceCurveData(id, BlockOf(m_pXData[s]), BlockOf(m_pYData[s]),
                                        std::min(nx, ny), BlockOf(m_pZData[s]),
                                        m_pZData[s].GetCount());
      }
    }
  }
  // Nothing new: the graph stays as drawn (scaling and redrawing would cost a
  // pass over every value at each refresh), unless its axes still wait for
  // their first scaling.
  if (!appended && !m_pGraphWin->AutoScalePending) return true;
  m_pGraphWin->AutoScaleAxes();
  if (m_bRedrawOnAppend && appended) m_pGraphWin->RedrawGraph();
  return true;
}

bool k_VisGraph2D::UpdateMarkers(bool force) {
  if (!m_bShowMarkers) return false;
  ZoNoraxMan* norax = Norax(0);
  if (!norax) return false;
  auto markersOf = [&](uint16_t app) { return std::max(norax->GetMarkerCount(app), 0L); };
  if (!force) {
    long total = 0;
    for (int32_t f = 0; f < m_nMeasApps; ++f)
      if (m_pMeasApps[f]) total += markersOf(m_pMeasApps[f]);
    if (total != m_nMarkerCount) force = true;
  }
  if (!force && !m_bForceMarkerUpdate) return false;
  ClearObjects();
  long total = 0;
  for (int32_t f = 0; f < m_nMeasApps; ++f) {
    const uint16_t app = m_pMeasApps[f];
    if (!app) continue;
    total += markersOf(app);
    AddFileMarkers(app);
  }
  m_nMarkerCount = int32_t(total);
  return true;
}

void k_VisGraph2D::AddFileMarkers(uint16_t measApp) {
  ZoNoraxMan* norax = Norax(0);
  if (!measApp || !norax) return;
  const long count = norax->GetMarkerCount(measApp);
  for (long i = 0; i < count; ++i) {
    const unsigned char marker = norax->OpenMarker(measApp, int(i));
    if (!marker) {
      delete norax->GetError(0);
      continue;
    }
    norax->LockMarker(measApp, marker);
    ZoMarker* stored = norax->GetMarker(measApp, marker);
    if (stored && CanShowMarker(stored)) {
      auto* object = new k_VisObjectMarkerExtended;
      object->m_nDataHandle = measApp;
      object->SetFromMarker(stored);
      m_ObjList.insert(object);
    }
    norax->UnlockMarker(measApp, marker);
    norax->CloseMarker(measApp, marker);
  }
}

void k_VisGraph2D::ClearObjects() {
  m_nMarkerCount = 0;
  // Stored-marker objects may still be pointed at by the frame's labels until
  // the graph is built again: they wait in the kept list until then.
  for (size_t i = 0; i < m_ObjList.entries(); ++i) {
    k_VisObject* object = m_ObjList(i);
    if (!object) continue;
    if (object->GetType() == VisObjectMarkerExtendedType)
      m_KeptObjList.insert(object);
    else
      delete object;
  }
  m_ObjList.clear();
}

void k_VisGraph2D::DeleteKeptObjects() {
  for (size_t i = 0; i < m_KeptObjList.entries(); ++i) delete m_KeptObjList(i);
  m_KeptObjList.clear();
}
