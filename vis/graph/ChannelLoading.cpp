#include "ChannelLoading.h"

#include "ChannelValues.h"
#include "WorkerMessageBox.h"

#include <norax/ZoNoraxMan.h>
#include <units/Units.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <vector>

namespace {

constexpr uint32_t kNoThirdChannel = 0x4000;
constexpr double kNoThirdValue = std::numeric_limits<double>::quiet_NaN();

ZoChannelId ChannelOf(const t_CurveChannel& c) {
  ZoChannelId id;
  id.m_nIndex = int16_t(c.index);
  id.m_nQuantity = c.quantity;
  id.m_nSubQuantity = c.selector1;
  id.m_nQualifier = c.selector2;
  id.m_nClass = uint32_t(c.number);
  id.m_nMask = 0x0E | (c.selector2 > 0 ? 0x20 : 0) | (c.index > 0 ? 0x01 : 0);
  return id;
}

// Values of a segment both X and Y hold; 0 when it cannot be opened.
long SegmentValues(ZoNoraxMan* norax, uint16_t app, uint16_t x, uint16_t y, long segment) {
  uint16_t handle = norax->OpenSegment(app, segment);
  if (!handle) {
    delete norax->GetError(0);
    return 0;
  }
  long n = std::min(norax->GetDataCount(app, x, handle), norax->GetDataCount(app, y, handle));
  norax->CloseSegment(app, handle);
  return n;
}

// Values of a segment one channel holds; 0 when it cannot be opened.
long ChannelSegmentValues(ZoNoraxMan* norax, uint16_t app, uint16_t channel, long segment) {
  uint16_t handle = norax->OpenSegment(app, segment);
  if (!handle) {
    delete norax->GetError(0);
    return 0;
  }
  const long n = norax->GetDataCount(app, channel, handle);
  norax->CloseSegment(app, handle);
  return std::max(n, 0L);
}

// The third channel, read beside X and Y when the file has pictures and neither curve channel
// asks to go without it; 0 when there is none.
uint16_t OpenThirdChannel(ZoNoraxMan* norax, uint16_t app, const t_CurveChannel& xc,
                          const t_CurveChannel& yc) {
  if (!norax->ExistChannel(app, ZoChannelId(65, 0, 4)) || (uint32_t(xc.number) & kNoThirdChannel) ||
      (uint32_t(yc.number) & kNoThirdChannel))
    return 0;
  const uint16_t handle = norax->OpenChannel(app, ZoChannelId(7, 4));
  if (!handle) delete norax->GetError(0);
  return handle;
}

// Once per mode and process: a view refreshes its curves on every pass of the worker.
void ReportRefusedFilter(ZoFilterMode mode) {
  static std::mutex guard;
  static std::set<ZoFilterMode> reported;
  {
    std::lock_guard<std::mutex> lock(guard);
    if (!reported.insert(mode).second) return;
  }
  char text[160];
  std::snprintf(text, sizeof text,
                "The data filter mode %#x is not known: the curve is shown unfiltered.",
                unsigned(mode));
  ShowLibraryMessageBox(text, "Data filter", MB_OK | MB_ICONEXCLAMATION);
}

// Thins the third values as the filter thinned `count` points of X and Y: each point kept keeps
// its own third value, and the kept points past the third channel's end stay without one. False
// when the filter refuses its mode.
bool ThinLikeXAndY(ZoFilter& filter, int count, Mem<double>& z) {
  // The filter decided which of the `count` points it keeps when it thinned X: their indices,
  // thinned the same way, say which third values go with them.
  std::vector<double> kept(size_t(std::max(count, 0)));
  std::iota(kept.begin(), kept.end(), 0.0);
  int n = count;
  if (!filter.Filter(kept.data(), n)) return false;
  const int held = std::min(z.GetCount(), count);
  int out = 0;
  for (; out < n && kept[size_t(out)] < held; ++out) z[out] = z[int(kept[size_t(out)])];
  z.Resize(out);
  return true;
}

struct Reader {
  ZoNoraxMan* norax;
  uint16_t app, xHandle, yHandle, zHandle;
  const t_CurveChannel &xc, &yc;
  bool convertX, convertY;
  Mem<double>&x, &y, &z;
  // Of the points the last Read took, how many have their third values, the first ones.
  int32_t thirdHeld = 0;
  int32_t firstWritten = -1;  // the first array position any read wrote, -1: none
  int32_t pointsRead = 0;     // points all Reads took

  void Wrote(int32_t at) { firstWritten = firstWritten < 0 ? at : std::min(firstWritten, at); }

  // Reads the points that the range selects to the arrays from start on; how many. Only points
  // both X and Y hold are taken, and nothing is written before both are known to have them: a
  // read that yields nothing (X of a new segment ahead of its Y) leaves the arrays as they were,
  // values and counts. With `withThird` their third values come beside them, as many as the
  // third channel holds; the third array then holds nothing from an earlier read from start on:
  // NaN for an earlier point without a third value, no entry from the first of these points
  // that lacks one.
  int32_t Read(const ZoRange& range, int32_t start, bool withThird) {
    thirdHeld = 0;
    ChannelValues xs(*norax, app, xHandle, range), ys(*norax, app, yHandle, range);
    int32_t count = int32_t(std::min(xs.Count(), ys.Count()));
    if (count <= 0) return 0;
    const int32_t xBefore = x.GetCount();
    if (x.Resize(start + count) < 0 || y.Resize(start + count) < 0) {
      x.Resize(xBefore);  // grown only: the values it held are untouched
      return 0;
    }
    // Values taken away meanwhile (the channels are read under no lock of ours) shorten it.
    count = std::min(Copy(xs, x, start, count, xc.quantity, convertX),
                     Copy(ys, y, start, count, yc.quantity, convertY));
    x.Resize(start + count);
    y.Resize(start + count);

    int32_t held = 0;
    if (withThird) {
      ChannelValues zs(*norax, app, zHandle, range);
      held = std::min(count, int32_t(zs.Count()));
      const int32_t earlier = std::min(z.GetCount(), start);
      if (held > 0 && z.Resize(start + held) == start + held) {
        for (int32_t i = earlier; i < start; ++i) z[i] = kNoThirdValue;
        held = int32_t(zs.CopyTo(z.Data() + start, uint32_t(held)));
      } else {
        held = 0;
      }
    }
    if (z.GetCount() > start + held) z.Resize(start + held);
    thirdHeld = held;
    if (count > 0) {
      Wrote(start);
      pointsRead += count;
    }
    return count;
  }

  // The third values that came for the gap's points since they were read, into the third array
  // at their points; the gap then holds them.
  void ReadThird(t_ThirdGap& gap) {
    // Counted first, which costs the same for every segment: most refreshes find nothing new.
    if (ChannelSegmentValues(norax, app, zHandle, gap.m_nSegment) <= gap.m_nHeld) return;
    ZoRange range;
    range.LeaveOutAll();
    range.Select(gap.m_nSegment);
    range.SetStart(gap.m_nSegment, gap.m_nHeld);
    ChannelValues zs(*norax, app, zHandle, range);
    const int32_t want = std::min(int32_t(zs.Count()), gap.m_nPoints - gap.m_nHeld);
    if (want <= 0) return;
    const int32_t from = gap.m_nFirst + gap.m_nHeld, before = z.GetCount();
    const int32_t end = std::max(before, from + want);
    if (z.Resize(end) != end) {
      z.Resize(before);
      return;
    }
    for (int32_t i = before; i < from; ++i) z[i] = kNoThirdValue;
    const int32_t got = int32_t(zs.CopyTo(z.Data() + from, uint32_t(want)));
    // Past the array's old end only what was written: the others had no entry and keep none.
    z.Resize(std::max(before, from + got));
    if (got <= 0) return;
    gap.m_nHeld += got;
    Wrote(from);
  }

  // `count` values of one channel into `values` from start on (room made); how many it wrote.
  static int32_t Copy(ChannelValues& read, Mem<double>& values, int32_t start, int32_t count,
                      uint16_t quantity, bool convert) {
    double* out = values.Data() + start;
    count = int32_t(read.CopyTo(out, uint32_t(count)));
    if (convert) UnitGetCurrent(quantity, out, out, count);
    return count;
  }
};

t_ThirdGap* GapOf(t_SegInfo& info, long segment) {
  for (t_ThirdGap& gap : info.m_ThirdGaps)
    if (gap.m_nSegment == segment) return &gap;
  return nullptr;
}

template <class Drop>
void DropGaps(t_SegInfo& info, Drop drop) {
  auto& gaps = info.m_ThirdGaps;
  gaps.erase(std::remove_if(gaps.begin(), gaps.end(), drop), gaps.end());
}

}  // namespace

bool LoadChannelData(uint16_t app, const t_CurveChannel& xc, Mem<double>& x, bool convertX,
                     const t_CurveChannel& yc, Mem<double>& y, bool convertY,
                     uint16_t segmentSelection, t_SegInfo& info, ZoFilter* filter,
                     const ZoRange* fileRange, Mem<double>& z) {
  ZoNoraxMan* norax = Norax(0);
  if (!norax) return false;
  uint16_t xHandle = norax->OpenChannel(app, ChannelOf(xc));
  if (!xHandle) {
    delete norax->GetError(0);
    return false;
  }
  uint16_t yHandle = norax->OpenChannel(app, ChannelOf(yc));
  if (!yHandle) {
    delete norax->GetError(0);
    norax->CloseChannel(app, xHandle);
    return false;
  }
  const uint16_t zHandle = OpenThirdChannel(norax, app, xc, yc);

  // Taken before the values are read: a change made while they are read shows at the next call.
  const uint32_t changes = uint32_t(norax->GetChangeCount(app));
  const uint32_t edits = uint32_t(norax->GetEditCount(app));
  const bool filtering = filter && filter->GetMode() != 0 && filter->GetStep() > 1;
  // A thinned slot cannot be continued: the arrays no longer line up with
  // the segments' values. It is read whole again and thinned as a whole.
  // Values changed in place may lie anywhere in what was read: read it all again. So too when a
  // third channel came or went: the points read hold none of its values, or values of none.
  if (filtering ||
      (info.m_bRead && (info.m_nEdits != edits || info.m_bThirdRead != (zHandle != 0))))
    info = t_SegInfo();

  Reader reader{norax, app, xHandle, yHandle, zHandle, xc, yc, convertX, convertY, x, y, z};
  ZoRange work;
  work.LeaveOutAll();
  const long segments = std::min<long>(norax->GetSegmentCount(app), ZoRange::MaskSegments);
  // What the file's last segment holds of X and Y, counted before it is read: values that
  // arrive while it is read are found by the next change test.
  long lastSegmentValues = -1;

  // Segment s read from its value `first` on, to the arrays from `start` on; how many points.
  // Their third values come beside them unless earlier points of s still lack theirs: the
  // segment's gap then takes the new points in, and its third values are read in order, those
  // of the new points among them, as far as the file holds them now.
  auto readSegment = [&](long s, int32_t first, int32_t start) {
    t_ThirdGap* gap = zHandle ? GapOf(info, s) : nullptr;
    const int32_t count = reader.Read(work, start, zHandle && !gap);
    if (gap) {
      gap->m_nPoints += count;
      reader.ReadThird(*gap);
    } else if (zHandle && count > 0 && reader.thirdHeld < count) {
      info.m_ThirdGaps.push_back(
          {int32_t(s), start - first, first + count, first + reader.thirdHeld});
    }
    return count;
  };

  // Gaps of segments that are gone (the file holds fewer now) hold nothing that can come.
  DropGaps(info, [&](const t_ThirdGap& g) { return g.m_nSegment >= segments; });

  if (segmentSelection == 2) {
    if (segments > 0) {
      const long s = segments - 1;
      const long n = SegmentValues(norax, app, xHandle, yHandle, s);
      lastSegmentValues = n;
      int32_t start = 0;
      if (info.m_nLastSegment == s && info.m_nSegmentValues <= n) {
        start = info.m_nArrayValues;
      } else {
        info = t_SegInfo();
        info.m_nLastSegment = int32_t(s);
      }
      work.Select(int(s));
      work.SetStart(int32_t(s), info.m_nSegmentValues);
      // Read from the segment's start, the arrays hold its points and no other: none while its
      // Y has no value yet, not the points of the segment before.
      const int32_t count = readSegment(s, info.m_nSegmentValues, start);
      if (count == 0 && start == 0) {
        x.Free();
        y.Free();
        z.Free();
      }
      info.m_nArrayValues = start + count;
      info.m_nSegmentValues += count;
      work.LeaveOut(int(s));
    }
  } else {
    // The points of earlier segments that wait for third values: only these are read of them.
    if (zHandle)
      for (t_ThirdGap& gap : info.m_ThirdGaps)
        if (gap.m_nSegment < info.m_nLastSegment) reader.ReadThird(gap);
    int32_t start = info.m_nArrayValues;
    int32_t count = 0;
    for (long s = std::max<long>(info.m_nLastSegment, 0); s < segments; ++s) {
      if (!fileRange || fileRange->IsSelected(int(s))) work.Select(int(s));
      const long n = SegmentValues(norax, app, xHandle, yHandle, s);
      if (s == segments - 1) lastSegmentValues = n;
      if (info.m_nLastSegment == s && info.m_nSegmentValues <= n) {
        work.SetStart(int32_t(s), info.m_nSegmentValues);
      } else {
        if (info.m_nLastSegment == s)
          start -= info.m_nSegmentValues;  // the segment shrank: read it again from its start
        // Read from its start: the gap of a segment read again goes with its old points.
        DropGaps(info, [&](const t_ThirdGap& g) { return g.m_nSegment == s; });
        info.m_nSegmentValues = 0;
      }
      count = readSegment(s, info.m_nSegmentValues, start);
      start += count;
      work.SetStart(0, 0);
      work.LeaveOut(int(s));
    }
    info.m_nArrayValues = start;
    if (segments > 0) info.m_nLastSegment = int32_t(segments - 1);
    if (count > 0) info.m_nSegmentValues += count;
  }

  if (lastSegmentValues < 0 && segments > 0)
    lastSegmentValues = SegmentValues(norax, app, xHandle, yHandle, segments - 1);
  // Gaps whose points all have their third values now are closed.
  DropGaps(info, [](const t_ThirdGap& g) { return g.m_nHeld >= g.m_nPoints; });
  info.m_bRead = true;
  info.m_nChanges = changes;
  info.m_nEdits = edits;
  info.m_nSourceValues = int32_t(std::max(lastSegmentValues, 0L));
  info.m_bThirdRead = zHandle != 0;

  norax->CloseChannel(app, xHandle);
  norax->CloseChannel(app, yHandle);
  if (zHandle) norax->CloseChannel(app, zHandle);

  info.m_nFirstWritten = reader.firstWritten;
  // A thinned slot is read whole: when that read took no point the arrays hold the thinned
  // points of the last read that did, and are not thinned again.
  if (filtering && reader.pointsRead > 0) {
    const int m = std::min(x.GetCount(), y.GetCount());
    int keptX = m, keptY = m;
    // The filter refuses a mode it does not know and leaves the values as they are: the curve
    // is then shown whole, and the user is told once why its filter does nothing.
    bool thinned = filter->Filter(x.Data(), keptX) && filter->Filter(y.Data(), keptY) &&
                   (z.GetCount() == 0 || ThinLikeXAndY(*filter, m, z));
    filter->Reset();
    if (thinned) {
      x.Resize(keptY);
      y.Resize(keptY);
      info.m_nArrayValues = keptY;  // what the arrays really hold
    } else {
      ReportRefusedFilter(filter->GetMode());
    }
  }
  return true;
}

bool ChannelSourceUnchanged(uint16_t app, const t_CurveChannel& xc, const t_CurveChannel& yc,
                            const t_SegInfo& info) {
  ZoNoraxMan* norax = Norax(0);
  if (!norax || !info.m_bRead) return false;
  // Nothing at all changed in the file: the cheap test of every refresh of a finished one.
  if (uint32_t(norax->GetChangeCount(app)) == info.m_nChanges) return true;
  if (uint32_t(norax->GetEditCount(app)) != info.m_nEdits) return false;
  const long segments = std::min<long>(norax->GetSegmentCount(app), ZoRange::MaskSegments);
  if (segments <= 0 || info.m_nLastSegment != segments - 1) return false;
  const uint16_t xHandle = norax->OpenChannel(app, ChannelOf(xc));
  if (!xHandle) {
    delete norax->GetError(0);
    return false;
  }
  const uint16_t yHandle = norax->OpenChannel(app, ChannelOf(yc));
  if (!yHandle) {
    delete norax->GetError(0);
    norax->CloseChannel(app, xHandle);
    return false;
  }
  const long n = SegmentValues(norax, app, xHandle, yHandle, segments - 1);
  norax->CloseChannel(app, xHandle);
  norax->CloseChannel(app, yHandle);
  // Compared with what the segment held, not with what was read of it: a segment that the curve
  // leaves out has values that are never read.
  if (n != info.m_nSourceValues) return false;
  // The third channel matters only where points lack their third values: each segment that has
  // such points must hold as many third values as were read of it. Its growth elsewhere (beyond
  // the points, ahead of X and Y) changes nothing that is read.
  const uint16_t zHandle = OpenThirdChannel(norax, app, xc, yc);
  if ((zHandle != 0) != info.m_bThirdRead) {
    if (zHandle) norax->CloseChannel(app, zHandle);
    return false;
  }
  if (!zHandle) return true;
  const bool same =
      std::all_of(info.m_ThirdGaps.begin(), info.m_ThirdGaps.end(), [&](const t_ThirdGap& gap) {
        return ChannelSegmentValues(norax, app, zHandle, gap.m_nSegment) == gap.m_nHeld;
      });
  norax->CloseChannel(app, zHandle);
  return same;
}

bool ChannelDataCurrent(uint16_t app, const t_CurveChannel& xc, const t_CurveChannel& yc,
                        const t_SegInfo& info, const ZoFilter* filter) {
  if (filter && filter->GetMode() != 0 && filter->GetStep() > 1) return false;
  return ChannelSourceUnchanged(app, xc, yc, info);
}
