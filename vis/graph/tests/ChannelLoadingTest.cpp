// Incremental channel loading of a graph slot from measurement data built
// through the data library: appended values, new segments, left-out
// segments, the last-segment mode, units and the filter.
#include "ChannelLoading.h"

#include <deredi/ZoFilter.h>
#include <norax/ZoNoraxMan.h>
#include <units/Units.h>

#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kTime = 7, kTemperature = 4;

std::vector<double> Values(const Mem<double>& m) {
  return std::vector<double>(m.Data(), m.Data() + m.GetCount());
}

class Slot : public ::testing::Test {
 protected:
  void SetUp() override {
    app = Norax(0)->CreateMeasApp("slot");
    xh = Norax(0)->AddChannel(app, ZoChannelId(kTime, 0));
    yh = Norax(0)->AddChannel(app, ZoChannelId(kTemperature, 0));
    xc.quantity = kTime;
    yc.quantity = kTemperature;
  }
  void TearDown() override { Norax(0)->CloseMeasApp(app); }

  // Appends values v, v+1, ... to segment s (a new segment when s is the count).
  void Append(long s, int first, int count) {
    if (s == Norax(0)->GetSegmentCount(app)) Norax(0)->AddSegment(app, 0);
    for (int i = 0; i < count; ++i) {
      float v = float(first + i);
      Norax(0)->AppendValues(app, xh, s, &v, 1);
      Norax(0)->AppendValues(app, yh, s, &v, 1);
    }
  }

  // The third channel, read beside X and Y in a file with pictures.
  void AddThirdChannel() {
    ASSERT_NE(Norax(0)->AddChannel(app, ZoChannelId(65, 0, 4)), 0);
    zh = Norax(0)->AddChannel(app, ZoChannelId(7, 4));
    ASSERT_NE(zh, 0);
  }
  void AppendThird(long s, int first, int count) {
    for (int i = 0; i < count; ++i) {
      const float v = float(first + i);
      Norax(0)->AppendValues(app, zh, s, &v, 1);
    }
  }

  bool Load(uint16_t selection = 1, ZoFilter* filter = nullptr, const ZoRange* range = nullptr) {
    return LoadChannelData(app, xc, x, false, yc, y, false, selection, info, filter, range, z);
  }

  static std::vector<double> Run(int first, int last) {
    std::vector<double> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
  }

  uint16_t app = 0, xh = 0, yh = 0, zh = 0;
  t_CurveChannel xc, yc;
  Mem<double> x, y, z;
  t_SegInfo info;
};

TEST_F(Slot, RefreshReadsOnlyWhatArrived) {
  Append(0, 0, 3);
  Append(1, 3, 2);
  Append(2, 5, 4);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Values(x), Run(0, 8));
  EXPECT_EQ(info.m_nLastSegment, 2);
  EXPECT_EQ(info.m_nSegmentValues, 4);
  EXPECT_EQ(info.m_nArrayValues, 9);

  x[0] = -1;  // a re-read would overwrite this
  Append(2, 9, 5);
  ASSERT_TRUE(Load());
  EXPECT_EQ(x.GetCount(), 14);
  EXPECT_EQ(x[0], -1);
  EXPECT_EQ(x[13], 13);

  Append(2, 14, 1);
  Append(3, 15, 2);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Values(y), Run(0, 16));
  EXPECT_EQ(info.m_nLastSegment, 3);
  EXPECT_EQ(info.m_nSegmentValues, 2);
  EXPECT_EQ(info.m_nArrayValues, 17);
  EXPECT_EQ(x[0], -1);
}

TEST_F(Slot, LeftOutSegmentNeverEntersTheArrays) {
  Append(0, 0, 2);
  Append(1, 2, 2);
  Append(2, 4, 2);
  ZoRange range;
  range.LeaveOut(1);
  ASSERT_TRUE(Load(1, nullptr, &range));
  EXPECT_EQ(Values(x), std::vector<double>({0, 1, 4, 5}));
  Append(2, 6, 1);
  ASSERT_TRUE(Load(1, nullptr, &range));
  EXPECT_EQ(Values(x), std::vector<double>({0, 1, 4, 5, 6}));
}

// A value changed in place may lie anywhere in what was read: the next read starts over in
// every mode, while appends, markers and a left-out last segment leave the slot current.
TEST_F(Slot, AValueChangedInPlaceIsReadAgainFromTheStart) {
  auto setY = [&](long segment, long index, float value) {
    const uint16_t handle = Norax(0)->OpenSegment(app, segment);
    ASSERT_TRUE(Norax(0)->SetValue(app, yh, handle, index, &value));
    Norax(0)->CloseSegment(app, handle);
  };
  Append(0, 0, 3);
  Append(1, 3, 3);
  ZoRange lastLeftOut;
  lastLeftOut.LeaveOut(1);
  ZoFilter thinned;
  thinned.SetMode(ZoFilterLog, 5, 1);
  struct Mode {
    const char* name;
    uint16_t selection;
    ZoFilter* filter;
    const ZoRange* range;
    std::vector<double> before, after;  // Y with segment 0 value 1 and segment 1 value 1 at -1
  } modes[] = {
      {"all segments", 1, nullptr, nullptr, Run(0, 5), {0, -1, 2, 3, -1, 5}},
      {"last segment", 2, nullptr, nullptr, Run(3, 5), {3, -1, 5}},
      {"last left out", 1, nullptr, &lastLeftOut, Run(0, 2), {0, -1, 2}},
      {"thinned, last left out", 1, &thinned, &lastLeftOut, Run(0, 2), {0, -1, 2}},
  };
  for (Mode& m : modes) {
    SCOPED_TRACE(m.name);
    info = t_SegInfo();
    x.Free(), y.Free(), z.Free();
    setY(0, 1, 1), setY(1, 1, 4);
    EXPECT_FALSE(ChannelSourceUnchanged(app, xc, yc, info));  // never read
    ASSERT_TRUE(Load(m.selection, m.filter, m.range));
    EXPECT_EQ(Values(y), m.before);
    EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info));
    EXPECT_NE(Norax(0)->AddMarker(app, ZoMarker()), 0u);
    EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info)) << "after a marker";

    setY(0, 1, -1), setY(1, 1, -1);
    EXPECT_FALSE(ChannelSourceUnchanged(app, xc, yc, info));
    EXPECT_EQ(ChannelDataCurrent(app, xc, yc, info, m.filter), false);
    ASSERT_TRUE(Load(m.selection, m.filter, m.range));
    EXPECT_EQ(Values(y), m.after);
    EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info));
    EXPECT_EQ(ChannelDataCurrent(app, xc, yc, info, m.filter), m.filter == nullptr);
  }
}

namespace {

// Both read modes, with and without a filter that thins (Log 5 keeps the
// newest value as its last).
struct ReadMode {
  const char* name;
  uint16_t selection;
  ZoFilter* filter;
};
std::vector<ReadMode> ReadModes(ZoFilter& thinned) {
  thinned.SetMode(ZoFilterLog, 5, 1);
  return {{"all segments", 1, nullptr},
          {"last segment", 2, nullptr},
          {"all segments, Log 5", 1, &thinned},
          {"last segment, Log 5", 2, &thinned}};
}

}  // namespace

// A file with pictures has a third channel read beside X and Y. Every point X and Y hold is read
// whatever the third channel holds, and gets its own third value once the third channel has it:
// when the third channel comes later, when it ends before X and Y, written at once or later,
// and when the file is read afresh then. With and without a filter, in both modes; a third
// channel ahead of X and Y, or one that stays short while nothing arrives, asks for no read.
TEST_F(Slot, EveryPointIsReadAndGetsItsThirdValueOnceThereIsOne) {
  ZoFilter thinned;
  for (const ReadMode& m : ReadModes(thinned)) {
    SCOPED_TRACE(m.name);
    Norax(0)->CloseMeasApp(app);
    SetUp();  // a new file
    AddThirdChannel();
    info = t_SegInfo();
    x.Free(), y.Free(), z.Free();
    struct Step {
      const char* what;
      int xyTo, thirdTo;    // the channels' values after the step
      bool changed;         // what the change test answers before the read
      bool opened = false;  // read afresh, as by a view opened on the file now
    } steps[] = {
        {"opened, the third channel behind", 6, 3, true},
        {"the third channel catches up", 6, 6, true},
        {"nothing new", 6, 6, false},
        {"X and Y ahead", 9, 6, true},
        {"the third channel catches up", 9, 9, true},
        {"the third channel ahead", 9, 12, false},
        {"X and Y catch up", 12, 12, true},
        {"X and Y, and fewer third values, at once", 18, 15, true},
        {"nothing more arrives", 18, 15, false},
        {"X and Y go on", 24, 15, true},
        {"fewer third values come later", 24, 20, true},
        {"nothing more arrives", 24, 20, false},
        {"the finished file opened", 24, 20, true, true},
    };
    int xyHeld = 0, thirdHeld = 0;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      Append(0, xyHeld, step.xyTo - xyHeld);
      AppendThird(0, thirdHeld, step.thirdTo - thirdHeld);
      xyHeld = step.xyTo, thirdHeld = step.thirdTo;
      Norax(0)->SetModified(app);  // the file changes, if not its channels
      if (step.opened) {
        info = t_SegInfo();
        x.Free(), y.Free(), z.Free();
      }
      EXPECT_EQ(!ChannelSourceUnchanged(app, xc, yc, info), step.changed);
      EXPECT_EQ(!ChannelDataCurrent(app, xc, yc, info, m.filter), step.changed || m.filter);
      ASSERT_TRUE(Load(m.selection, m.filter));
      // Every point of X and Y (thinned: the newest, which the filter keeps as its last), and
      // the third values of those the third channel holds, each in its place.
      const std::vector<double> xs = Values(x);
      ASSERT_FALSE(xs.empty());
      EXPECT_EQ(xs.back(), xyHeld - 1);
      if (!m.filter) EXPECT_EQ(xs, Run(0, xyHeld - 1));
      EXPECT_EQ(Values(y), xs);
      std::vector<double> thirds;
      for (double point : xs)
        if (point < thirdHeld) thirds.push_back(point);
      EXPECT_EQ(Values(z), thirds);
      EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info));
    }
  }
}

// The third values as the slot holds them, -1 for a point shown without one.
std::vector<double> Thirds(const Mem<double>& z) {
  std::vector<double> v = Values(z);
  for (double& t : v)
    if (std::isnan(t)) t = -1;
  return v;
}

// The host may start the next segment before the third channel of the last one is complete:
// every point is shown at once, and the points of the short segment get their third values once
// they are there, in their places before the next segment's.
TEST_F(Slot, ThirdValuesOfAnEarlierSegmentComeInTheirPlace) {
  AddThirdChannel();
  Append(0, 0, 4);
  AppendThird(0, 0, 2);
  Append(1, 4, 3);
  AppendThird(1, 4, 3);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Values(x), Run(0, 6));
  EXPECT_EQ(Thirds(z), std::vector<double>({0, 1, -1, -1, 4, 5, 6}));
  EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info)) << "nothing changed";

  AppendThird(0, 2, 2);
  EXPECT_FALSE(ChannelSourceUnchanged(app, xc, yc, info));
  ASSERT_TRUE(Load());
  EXPECT_EQ(Values(x), Run(0, 6));
  EXPECT_EQ(Values(z), Run(0, 6));
  Append(1, 7, 2);
  AppendThird(1, 7, 2);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Values(y), Run(0, 8));
  EXPECT_EQ(info.m_nLastSegment, 1);
  EXPECT_EQ(info.m_nArrayValues, 9);
  EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info));
}

// X and Y of a new segment read before any of its third values: the points show at once and get
// their own third values once they are there. A segment before the last that holds no third value
// shows its points without one, and a read with nothing new is not needed for it.
TEST_F(Slot, ThirdValuesOfASegmentReadWithoutThemComeInTheirPlace) {
  AddThirdChannel();
  Append(0, 0, 3);
  AppendThird(0, 0, 3);
  Append(1, 3, 3);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Values(x), Run(0, 5));
  EXPECT_EQ(Values(z), Run(0, 2));
  EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info)) << "nothing changed";

  AppendThird(1, 3, 3);
  EXPECT_FALSE(ChannelSourceUnchanged(app, xc, yc, info));
  ASSERT_TRUE(Load());
  EXPECT_EQ(Values(x), Run(0, 5));
  EXPECT_EQ(Values(y), Run(0, 5));
  EXPECT_EQ(Values(z), Run(0, 5));
  EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info));

  Append(2, 6, 2);  // a segment without pictures, then one with them
  Append(3, 8, 2);
  AppendThird(3, 8, 2);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Values(x), Run(0, 9));
  EXPECT_EQ(Thirds(z), std::vector<double>({0, 1, 2, 3, 4, 5, -1, -1, 8, 9}));
  EXPECT_EQ(info.m_nLastSegment, 3);
  EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info));
}

// A file that grows channel by channel, as a host writes it: X, Y and the third channel of a point
// each come in their own time, third values also after the next segment began. Point p holds X p,
// Y 1000 + p and the third value 2000 + p.
class GrowingFile : public Slot {
 protected:
  struct Segment {
    int base = 0, xs = 0, ys = 0, thirds = 0;
  };

  void NewSegment() {
    int base = 0;
    if (!segments.empty()) {
      const Segment& last = segments.back();
      base = last.base + std::max({last.xs, last.ys, last.thirds});
    }
    ASSERT_GE(Norax(0)->AddSegment(app, 0), 0);
    segments.push_back({base});
  }
  void Grow(int xs, int ys, int thirds) { GrowSegment(segments.size() - 1, xs, ys, thirds); }
  // A new, empty file (with a third channel when asked) and a slot that has read nothing.
  void NewFile(bool third) {
    Norax(0)->CloseMeasApp(app);
    SetUp();
    segments.clear();
    zh = 0;
    if (third) AddThirdChannel();
    info = t_SegInfo();
    x.Free(), y.Free(), z.Free();
  }
  // More values of segment s, also of one before the last (whose third values only catch up with
  // its X and Y: the next segment's points follow them).
  void GrowSegment(size_t s, int xs, int ys, int thirds) {
    Segment& g = segments[s];
    if (s + 1 < segments.size()) thirds = std::min(thirds, std::max(g.xs, g.ys) - g.thirds);
    auto put = [&](uint16_t channel, float offset, int& held, int more) {
      for (int i = 0; i < more; ++i, ++held) {
        const float v = offset + float(g.base + held);
        Norax(0)->AppendValues(app, channel, long(s), &v, 1);
      }
    };
    put(xh, 0, g.xs, xs);
    put(yh, 1000, g.ys, ys);
    put(zh, 2000, g.thirds, thirds);
  }

  // The points both X and Y hold: of every segment, or of the last one only.
  std::vector<int> Points(bool lastOnly) const {
    std::vector<int> points;
    for (size_t s = lastOnly && !segments.empty() ? segments.size() - 1 : 0; s < segments.size();
         ++s)
      for (int k = 0; k < std::min(segments[s].xs, segments[s].ys); ++k)
        points.push_back(segments[s].base + k);
    return points;
  }
  // The file's third value of point p, NaN when it holds none.
  double ThirdOf(int p) const {
    for (const Segment& g : segments)
      if (p >= g.base && p < g.base + std::max({g.xs, g.ys, g.thirds}))
        return p - g.base < g.thirds ? 2000.0 + p : NAN;
    return NAN;
  }

  // What is wrong with the slot's arrays when they should show `points` (thinned by the filter
  // as it thins them); empty when nothing. Each third value is the file's; a point the file holds
  // no third value for has none.
  std::string Wrong(std::vector<int> points, ZoFilter* filter) const {
    std::vector<double> xs(points.begin(), points.end()), ys = xs;
    for (double& v : ys) v += 1000;
    if (filter && !xs.empty()) {
      int nx = int(xs.size()), ny = nx;
      filter->Filter(xs.data(), nx);
      filter->Filter(ys.data(), ny);
      filter->Reset();
      xs.resize(size_t(nx)), ys.resize(size_t(ny));
    }
    std::string wrong;
    if (Values(x) != xs) wrong += "X " + ::testing::PrintToString(Values(x)) + "; ";
    if (Values(y) != ys) wrong += "Y " + ::testing::PrintToString(Values(y)) + "; ";
    if (z.GetCount() > x.GetCount()) wrong += "more third values than points; ";
    for (int i = 0; i < x.GetCount(); ++i) {
      const double file = ThirdOf(int(x[i]));
      const double held = i < z.GetCount() ? z[i] : NAN;
      if (!(held == file || (std::isnan(held) && std::isnan(file))))
        wrong += "point " + std::to_string(int(x[i])) + " has the third value " +
                 std::to_string(held) + "; ";
    }
    return wrong;
  }

  // What is wrong with the slot's arrays against those of a slot read afresh from the file now;
  // empty when nothing.
  std::string WrongAgainstAFreshRead(uint16_t selection, ZoFilter* filter) {
    t_SegInfo fresh;
    Mem<double> freshX, freshY, freshZ;
    if (!LoadChannelData(app, xc, freshX, false, yc, freshY, false, selection, fresh, filter,
                         nullptr, freshZ))
      return "no fresh read; ";
    std::string wrong;
    if (Values(x) != Values(freshX)) wrong += "X " + ::testing::PrintToString(Values(x)) + "; ";
    if (Values(y) != Values(freshY)) wrong += "Y " + ::testing::PrintToString(Values(y)) + "; ";
    if (Thirds(z) != Thirds(freshZ))
      wrong += "third values " + ::testing::PrintToString(Thirds(z)) + ", read afresh " +
               ::testing::PrintToString(Thirds(freshZ)) + "; ";
    return wrong;
  }

  std::vector<Segment> segments;
};

// X of a new segment written before its Y, with and without a third channel: reading all
// segments, a read finds no point in it and leaves the arrays as they were, values and counts;
// reading the last segment only, the arrays hold that segment's points, none yet. Once Y has
// values, the points both hold are read, and a file that ends with X ahead shows exactly those.
TEST_F(GrowingFile, XOfANewSegmentAheadOfItsYShowsOnlyThePointsBothHold) {
  ZoFilter thinned;
  thinned.SetMode(ZoFilterLog, 5, 1);
  struct Mode {
    const char* name;
    uint16_t selection;
    ZoFilter* filter;
    bool pictures;
  } modes[] = {{"all segments", 1, nullptr, false},
               {"last segment", 2, nullptr, false},
               {"all segments, Log 5", 1, &thinned, false},
               {"last segment, Log 5", 2, &thinned, false},
               {"last segment, pictures", 2, nullptr, true},
               {"all segments, pictures, Log 5", 1, &thinned, true}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    NewFile(m.pictures);
    const bool lastOnly = m.selection == 2;
    NewSegment();
    Grow(10, 10, m.pictures ? 10 : 0);
    ASSERT_TRUE(Load(m.selection, m.filter));
    const std::vector<double> xs = Values(x), ys = Values(y), thirds = Thirds(z);
    EXPECT_EQ(Wrong(Points(lastOnly), m.filter), "");

    NewSegment();
    Grow(3, 0, m.pictures ? 3 : 0);
    ASSERT_TRUE(Load(m.selection, m.filter));
    if (lastOnly) {
      EXPECT_EQ(Wrong({}, m.filter), "") << "X ahead of Y in the new last segment";
    } else {
      EXPECT_EQ(Values(x), xs) << "X ahead of Y";
      EXPECT_EQ(Values(y), ys);
      EXPECT_EQ(Thirds(z), thirds);
    }
    EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info)) << "read again with nothing new";

    Grow(2, 1, 0);  // the first point of the new segment
    EXPECT_FALSE(ChannelSourceUnchanged(app, xc, yc, info));
    ASSERT_TRUE(Load(m.selection, m.filter));
    EXPECT_EQ(Wrong(Points(lastOnly), m.filter), "") << "the first Y";
    Grow(0, 2, 0);  // the file ends with X still ahead
    ASSERT_TRUE(Load(m.selection, m.filter));
    EXPECT_EQ(Wrong(Points(lastOnly), m.filter), "") << "the file ended";
  }
}

// A point the file holds no third value for has none in the slot, whatever the arrays held before:
// the last segment's points after a segment with pictures, and a thinned slot read again.
TEST_F(GrowingFile, APointWithoutAThirdValueInTheFileHasNone) {
  AddThirdChannel();
  NewSegment();
  Grow(3, 3, 3);
  ASSERT_TRUE(Load(2));
  NewSegment();
  Grow(2, 2, 0);
  ASSERT_TRUE(Load(2));
  EXPECT_EQ(Wrong(Points(true), nullptr), "") << "last segment";

  NewFile(true);
  ZoFilter thinned;
  thinned.SetMode(ZoFilterLog, 5, 1);
  NewSegment();
  Grow(20, 20, 0);
  NewSegment();
  Grow(20, 20, 20);
  ASSERT_TRUE(Load(1, &thinned));
  EXPECT_EQ(Wrong(Points(false), &thinned), "") << "Log 5";
  Grow(1, 1, 1);
  ASSERT_TRUE(Load(1, &thinned));
  EXPECT_EQ(Wrong(Points(false), &thinned), "") << "Log 5, one more of each";
}

// Third values that come for a segment before the last after one or more later segments began:
// none at first, then some, then all; some for two short segments at once. Read as a view reads
// (not while its channels hold nothing new), the slot holds after every step each point with the
// file's third value for it, as a slot read afresh does, in both modes, with and without a filter.
// Once they are all read, a change to the file that leaves its channels as they were asks for no
// read.
TEST_F(GrowingFile, LateThirdValuesOfAnEarlierSegmentAreShownAtTheNextRead) {
  struct Step {
    const char* what;
    int segment;  // -1: a new segment
    int xs, ys, thirds;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } sequences[] = {
      {"none, then all",
       {{"12 points without third values", -1, 12, 12, 0},
        {"a segment with all three", -1, 4, 4, 4},
        {"segment 0's third values", 0, 0, 0, 12},
        {"segment 1 goes on", 1, 3, 3, 3}}},
      {"some, then more, then all",
       {{"12 points, 5 third values", -1, 12, 12, 5},
        {"a segment with all three", -1, 4, 4, 4},
        {"3 more of segment 0", 0, 0, 0, 3},
        {"segment 1 goes on, its third channel behind", 1, 4, 4, 1},
        {"a new segment", -1, 3, 3, 3},
        {"segment 1's third values catch up in part", 1, 0, 0, 2},
        {"segment 0's last", 0, 0, 0, 4},
        {"the last segment goes on", 2, 2, 2, 2},
        {"segment 1's last", 1, 0, 0, 5}}},
      {"the last segment's third values catch up as it grows",
       {{"a segment, its third channel behind", -1, 6, 6, 2},
        {"more points, their third values and the missing ones", 0, 3, 3, 7},
        {"more points with theirs", 0, 2, 2, 2}}},
      {"a segment without third values between two with them",
       {{"a segment with all three", -1, 5, 5, 5},
        {"one without third values", -1, 6, 6, 0},
        {"one with all three", -1, 3, 3, 3},
        {"the middle one's first third value", 1, 0, 0, 1},
        {"and the others", 1, 0, 0, 5}}},
  };
  ZoFilter thinned;
  for (const ReadMode& m : ReadModes(thinned)) {
    for (const auto& sequence : sequences) {
      SCOPED_TRACE(std::string(m.name) + ", " + sequence.name);
      NewFile(true);
      const bool lastOnly = m.selection == 2;
      for (const Step& step : sequence.steps) {
        SCOPED_TRACE(step.what);
        if (step.segment < 0) NewSegment();
        GrowSegment(step.segment < 0 ? segments.size() - 1 : size_t(step.segment), step.xs, step.ys,
                    step.thirds);
        if (x.GetCount() == 0 || !ChannelSourceUnchanged(app, xc, yc, info))
          ASSERT_TRUE(Load(m.selection, m.filter));
        EXPECT_EQ(Wrong(Points(lastOnly), m.filter), "");
        EXPECT_EQ(WrongAgainstAFreshRead(m.selection, m.filter), "");
      }
      Norax(0)->SetModified(app);  // the file changes, not its channels
      EXPECT_TRUE(ChannelSourceUnchanged(app, xc, yc, info)) << "all read";
    }
  }
}

// A refresh reads what changed since the last: the new points, and the new third values of the
// segments that lack some, not the points between them again. Marks put into the arrays where
// nothing changed stay. All segments: segment 0 short of third values, then more points in
// segment 1, then segment 0's other third values; the last segment only: its own third channel
// behind, then more points, then the third values.
TEST_F(GrowingFile, ARefreshReadsOnlyWhatChanged) {
  constexpr double kMark = -7;
  struct Mark {
    const char* name;
    Mem<double>* values;
    int at;
  };
  auto put = [](const std::vector<Mark>& marks) {
    for (const Mark& m : marks) (*m.values)[m.at] = kMark;
  };
  // The marks a read replaced ("x[3] = 3 ..."), empty when all stay.
  auto replaced = [](const std::vector<Mark>& marks) {
    std::string text;
    for (const Mark& m : marks)
      if ((*m.values)[m.at] != kMark)
        text += std::string(m.name) + "[" + std::to_string(m.at) +
                "] = " + std::to_string((*m.values)[m.at]) + " ";
    return text;
  };
  {
    SCOPED_TRACE("all segments");
    AddThirdChannel();
    NewSegment();
    Grow(12, 12, 5);
    NewSegment();
    Grow(20, 20, 20);
    ASSERT_TRUE(Load(1));
    const std::vector<Mark> marks = {{"x", &x, 3}, {"x", &x, 14}, {"y", &y, 20}, {"z", &z, 14}};
    put(marks);
    Grow(100, 100, 100);
    ASSERT_FALSE(ChannelSourceUnchanged(app, xc, yc, info));
    ASSERT_TRUE(Load(1));
    EXPECT_EQ(x.GetCount(), 132);
    EXPECT_EQ(x[131], 131);
    EXPECT_EQ(z[131], 2131);
    EXPECT_EQ(replaced(marks), "") << "read again";
    GrowSegment(0, 0, 0, 7);
    ASSERT_FALSE(ChannelSourceUnchanged(app, xc, yc, info));
    ASSERT_TRUE(Load(1));
    EXPECT_EQ(Thirds(z), [] {
      std::vector<double> v;
      for (int p = 0; p < 132; ++p) v.push_back(p == 14 ? kMark : 2000 + p);
      return v;
    }());
    EXPECT_EQ(replaced(marks), "") << "read again";
  }
  NewFile(true);
  {
    SCOPED_TRACE("last segment");
    NewSegment();
    Grow(3, 3, 3);
    NewSegment();
    Grow(20, 20, 10);
    ASSERT_TRUE(Load(2));
    const std::vector<Mark> marks = {{"x", &x, 2}, {"x", &x, 15}, {"y", &y, 15}, {"z", &z, 2}};
    put(marks);
    Grow(100, 100, 0);
    ASSERT_FALSE(ChannelSourceUnchanged(app, xc, yc, info));
    ASSERT_TRUE(Load(2));
    EXPECT_EQ(x.GetCount(), 120);
    EXPECT_EQ(x[119], 122);
    EXPECT_EQ(z.GetCount(), 10);
    EXPECT_EQ(replaced(marks), "") << "read again";
    Grow(0, 0, 110);
    ASSERT_FALSE(ChannelSourceUnchanged(app, xc, yc, info));
    ASSERT_TRUE(Load(2));
    EXPECT_EQ(z.GetCount(), 120);
    EXPECT_EQ(z[119], 2122);
    EXPECT_EQ(replaced(marks), "") << "read again";
  }
}

// Random growth in both modes, with and without a filter: new segments, X ahead of Y and Y of X,
// the third channel ahead, behind, stopping and going on, in the last segment only or also in
// those before it, whose third values then come late and in parts. A slot read as a view reads it
// (not when its channels hold nothing new) holds at every step the points the file holds, each
// with its own third value or none (in the last-segment mode those of the last segment, none while
// it has none yet), as a slot read afresh does.
TEST_F(GrowingFile, RandomGrowthIsShownPointByPoint) {
  ZoFilter thinned;
  for (const bool earlier : {false, true}) {
    for (const ReadMode& m : ReadModes(thinned)) {
      for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(std::string(m.name) + ", seed " + std::to_string(seed) +
                     (earlier ? ", earlier segments' third values late" : ""));
        NewFile(true);
        std::mt19937 random(seed);
        auto upTo = [&](int n) { return int(random() % unsigned(n + 1)); };
        const bool lastOnly = m.selection == 2;
        bool thirdStopped = false;
        std::string steps;
        for (int step = 0; step < 30; ++step) {
          if (segments.empty() || upTo(5) == 0) {
            NewSegment();
            steps += "| ";
          }
          if (upTo(4) == 0) thirdStopped = !thirdStopped;
          const int xs = upTo(3), ys = upTo(3), thirds = thirdStopped ? 0 : upTo(4);
          Grow(xs, ys, thirds);
          steps += std::to_string(xs) + std::to_string(ys) + std::to_string(thirds) + " ";
          if (earlier && segments.size() > 1 && upTo(2) == 0) {
            const size_t s = size_t(upTo(int(segments.size()) - 2));
            const int more = upTo(4);
            GrowSegment(s, 0, 0, more);
            steps += "(" + std::to_string(s) + ": " + std::to_string(more) + ") ";
          }
          if (x.GetCount() == 0 || !ChannelSourceUnchanged(app, xc, yc, info))
            ASSERT_TRUE(Load(m.selection, m.filter));
          ASSERT_EQ(Wrong(Points(lastOnly), m.filter), "") << "after " << steps;
          ASSERT_EQ(WrongAgainstAFreshRead(m.selection, m.filter), "") << "after " << steps;
        }
      }
    }
  }
}

TEST_F(Slot, LastSegmentModeStartsOverWithANewSegment) {
  Append(0, 0, 3);
  Append(1, 3, 2);
  ASSERT_TRUE(Load(2));
  EXPECT_EQ(Values(x), Run(3, 4));
  Append(1, 5, 1);
  ASSERT_TRUE(Load(2));
  EXPECT_EQ(Values(x), Run(3, 5));
  Append(2, 6, 2);
  ASSERT_TRUE(Load(2));
  EXPECT_EQ(Values(x), Run(6, 7));
}

TEST_F(Slot, OnlyFlaggedChannelsAreConverted) {
  Append(0, 300, 1);
  ASSERT_TRUE(LoadChannelData(app, xc, x, false, yc, y, true, 1, info, nullptr, nullptr, z));
  double expected = 0;
  ASSERT_TRUE(UnitGetCurrent(kTemperature, 300.0, &expected));
  EXPECT_EQ(x[0], 300);
  EXPECT_DOUBLE_EQ(y[0], expected);
}

TEST_F(Slot, FilteredSlotHoldsTheThinnedWholeAfterEveryRefresh) {
  ZoFilter filter(ZoFilterLin, 2, 0);
  Append(0, 0, 5);
  ASSERT_TRUE(Load(1, &filter));
  EXPECT_EQ(Values(x), std::vector<double>({0, 2, 4}));
  EXPECT_EQ(info.m_nArrayValues, 3);
  Append(0, 5, 4);
  ASSERT_TRUE(Load(1, &filter));
  EXPECT_EQ(Values(x), std::vector<double>({0, 2, 4, 6, 8}));
  EXPECT_EQ(Values(y), Values(x));
  EXPECT_EQ(info.m_nArrayValues, x.GetCount());
}

// A mode the filter does not know leaves the curve whole and says so, once, not on every
// refresh.
TEST_F(Slot, RefusedFilterModeShowsTheCurveWholeAndTellsOnce) {
  testing_ui::MessageBoxWatcher boxes;
  ZoFilter filter(2, 3, 0);
  Append(0, 0, 7);
  ASSERT_TRUE(Load(1, &filter));
  EXPECT_EQ(Values(x), Run(0, 6));
  EXPECT_EQ(Values(y), Run(0, 6));
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].text,
            "The data filter mode 0x2 is not known: the curve is shown unfiltered.");
  Append(0, 7, 2);
  ASSERT_TRUE(Load(1, &filter));
  EXPECT_EQ(Values(x), Run(0, 8));
  EXPECT_EQ(boxes.seen().size(), 1u);  // shown on this thread: answered before Load returns
}

TEST_F(Slot, MissingChannelChangesNothing) {
  Append(0, 0, 2);
  ASSERT_TRUE(Load());
  t_SegInfo before = info;
  yc.quantity = 99;
  EXPECT_FALSE(Load());
  EXPECT_EQ(Values(x), Run(0, 1));
  EXPECT_EQ(info.m_nArrayValues, before.m_nArrayValues);
  EXPECT_FALSE(Norax(0)->IsErrorSet());
}

}  // namespace
