// What the graph layout pages show and store, on descriptors built here:
// the shown-in-file masks, the filter's common values and limits, the
// scaling page's axis list and range rules, and the rights that enable them.
#include "LayoutRules.h"

#include <descriptors/GraphDescriptor.h>
#include <gtest/gtest.h>

#include <string>

using namespace LayoutRules;

namespace {

// A quantity of 0 leaves that channel undefined, which is how the tests below build incomplete
// curves.
k_Curve MakeCurve(uint16_t x, uint16_t y, int yAxis = 1) {
  k_Curve c;
  c.m_XChannel.m_nQuantity = x;
  c.m_YChannel.m_nQuantity = y;
  c.m_nXAxis = 1;
  c.m_nYAxis = yAxis;
  return c;
}

// Writes straight into the curve's entry for one file, so tests of what is shown do not depend on
// the store functions.
void SetFilter(k_Curve& c, int file, ZoFilterMode mode, uint16_t step, char flag = 0) {
  c.m_FileDefs[file].m_Filter.SetMode(mode, step, flag);
}

// Names a channel for AxisItems by its quantity alone: quantity 10 gives "Q10", which makes the
// expected axis texts predictable.
std::string Symbol(const ZoChannelId& c) { return "Q" + std::to_string(c.m_nQuantity); }

}  // namespace

TEST(CurvesRules, HideFileClearsOnlyThatFilesBitOfEveryCurve) {
  k_ZoGraphBeschFlop g;
  g.m_Curves.insert(MakeCurve(1, 2));
  g.m_Curves.insert(MakeCurve(0, 0));  // no quantities: still reached
  // Start with every file's bit set, so that any bit cleared by mistake shows up in the
  // comparisons.
  for (size_t i = 0; i < 2; ++i) g.m_Curves[i].m_dwFileMask = 0xFFFFFFFFu;
  SetFileShownForAll(g, 3, false);
  // File 3 owns bit 3, value 8: 0xFFFFFFFF without 8 is 0xFFFFFFF7, also for the curve without
  // quantities.
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(g.m_Curves[i].m_dwFileMask, 0xFFFFFFF7u);
  SetFileShownForAll(g, 31, false);
  SetFileShownForAll(g, 3, true);
  // Bit 31 is now cleared and bit 3 is back, which leaves 0x7FFFFFFF. File 31 is the last one the
  // 32-bit mask can hold.
  EXPECT_EQ(g.m_Curves[1].m_dwFileMask, 0x7FFFFFFFu);
  EXPECT_TRUE(ShownInFile(g.m_Curves[0], 3));
  EXPECT_FALSE(ShownInFile(g.m_Curves[0], 31));
  // Out of range files change nothing and show nothing.
  SetFileShownForAll(g, -1, false);
  // 32 is the first file past the mask, and shifting a 32-bit value that far would be undefined in
  // C++, so the index has to be rejected before any shift.
  SetFileShownForAll(g, 32, false);
  EXPECT_EQ(g.m_Curves[0].m_dwFileMask, 0x7FFFFFFFu);
  EXPECT_FALSE(ShownInFile(g.m_Curves[0], 32));
}

// A file node shows a value only where its complete curves agree. The first curve always has a
// logarithmic filter with step 5; the second varies by case.
TEST(FilterRules, CommonValuesOfAFileNode) {
  struct Case {
    const char* name;
    uint16_t secondStep;
    ZoFilterMode secondMode;
    bool incomplete;  // the differing curve has no X quantity
    bool modeMixed, stepMixed;
    // The step expected at the file node, which is 0 when the steps are mixed.
    int step;
  };
  const Case cases[] = {
      {"all equal", 5, ZoFilterLog, false, false, false, 5},
      {"steps differ", 7, ZoFilterLog, false, false, true, 0},
      {"modes differ", 5, ZoFilterLin, false, true, false, 5},
      {"differing curve incomplete", 7, ZoFilterLin, true, false, false, 5},
  };
  for (const Case& c : cases) {
    k_ZoGraphBeschFlop g;
    // With X quantity 0 the second curve drops out of the comparison, so its step 7 and linear
    // mode cause no mixed state in the last case.
    k_Curve a = MakeCurve(1, 2), b = MakeCurve(c.incomplete ? 0 : 1, 3);
    SetFilter(a, 4, ZoFilterLog, 5);
    SetFilter(b, 4, c.secondMode, c.secondStep);
    g.m_Curves.insert(a);
    g.m_Curves.insert(b);
    // Curve index -1 stands for the file node, meaning all curves of file 4.
    FilterView v = ShowFilter(g, 4, -1);
    EXPECT_EQ(v.modeMixed, c.modeMixed) << c.name;
    EXPECT_EQ(v.stepMixed, c.stepMixed) << c.name;
    EXPECT_EQ(v.step, c.step) << c.name;
    // The mode is compared only when it is common to the curves.
    if (!v.modeMixed) EXPECT_EQ(v.mode, uint32_t(ZoFilterLog)) << c.name;
    // A curve node shows that curve's own values.
    FilterView one = ShowFilter(g, 4, 1);
    // A single curve cannot disagree with itself. Even the incomplete one shows its own step here,
    // although the file node ignores it.
    EXPECT_FALSE(one.modeMixed);
    EXPECT_EQ(one.step, c.secondStep) << c.name;
  }
}

// Two curves with different steps, plus an entry for file 7, reveal whether a store spills over
// into another field, curve or file.
TEST(FilterRules, StoresReachTheSelectedCurvesForTheFileOnly) {
  k_ZoGraphBeschFlop g;
  k_Curve a = MakeCurve(1, 2), b = MakeCurve(1, 3);
  SetFilter(a, 2, ZoFilterLin, 5, 1);
  SetFilter(b, 2, ZoFilterNone, 9);
  SetFilter(a, 7, ZoFilterLin, 4);
  g.m_Curves.insert(a);
  g.m_Curves.insert(b);

  StoreFilterMode(g, 2, -1, ZoFilterGrad);  // file node: every curve, own step kept
  EXPECT_EQ(g.m_Curves[0].m_FileDefs[2].m_Filter.GetMode(), ZoFilterGrad);
  EXPECT_EQ(g.m_Curves[0].m_FileDefs[2].m_Filter.GetStep(), 5);
  // Changing the mode must carry the old flag along as well as the step, since SetMode takes all
  // three together.
  EXPECT_EQ(g.m_Curves[0].m_FileDefs[2].m_Filter.GetFlag(), 1);
  EXPECT_EQ(g.m_Curves[1].m_FileDefs[2].m_Filter.GetStep(), 9);
  EXPECT_EQ(g.m_Curves[0].m_FileDefs[7].m_Filter.GetMode(), ZoFilterLin);

  StoreFilterMode(g, 2, 1, ZoFilterLog);  // curve node: that curve only
  EXPECT_EQ(g.m_Curves[1].m_FileDefs[2].m_Filter.GetMode(), ZoFilterLog);
  EXPECT_EQ(g.m_Curves[0].m_FileDefs[2].m_Filter.GetMode(), ZoFilterGrad);

  StoreFilterMode(g, -1, -1, ZoFilterNone);  // no file: nothing
  EXPECT_EQ(g.m_Curves[1].m_FileDefs[2].m_Filter.GetMode(), ZoFilterLog);
}

// Typed steps and the arrows' sums are stored as given; the field's validator, not the store,
// keeps typed steps within range.
TEST(FilterRules, StepsAreStoredAsGiven) {
  const struct { int in, stored; } cases[] = {{0, 0}, {1, 1}, {5, 5}, {999, 999}, {1000, 1000}};
  for (const auto& c : cases) {
    k_ZoGraphBeschFlop g;
    g.m_Curves.insert(MakeCurve(1, 2));
    StoreFilterStep(g, 0, 0, c.in);
    EXPECT_EQ(g.m_Curves[0].m_FileDefs[0].m_Filter.GetStep(), c.stored) << c.in;
  }
  EXPECT_EQ(ParseStep("12"), 12);
  EXPECT_EQ(ParseStep("abc"), 0);
  // The whole text has to be a number: trailing characters give 0, not the leading 12.
  EXPECT_EQ(ParseStep("12x"), 0);
  EXPECT_EQ(ParseStep(""), 0);
}

// Showing and storing treat undefined curves differently: they have no say in the state shown for
// a file node, yet SetAllSegments on that node still changes them.
TEST(SegmentRules, IndeterminateWhereDefinedCurvesDisagree) {
  k_ZoGraphBeschFlop g;
  k_Curve a = MakeCurve(1, 2), b = MakeCurve(1, 3), undefined = MakeCurve(1, 0);
  a.m_FileDefs[0].m_Range.LeaveOut(2);
  undefined.m_FileDefs[0].m_Range.LeaveOut(5);
  g.m_Curves.insert(a);
  g.m_Curves.insert(b);
  g.m_Curves.insert(undefined);
  // The first curve leaves segment 2 out and the second draws it, so the file node is mixed while
  // each curve node shows its own state.
  EXPECT_EQ(ShowSegment(g, 0, -1, 2), SegmentMixed);
  EXPECT_EQ(ShowSegment(g, 0, 0, 2), SegmentLeftOut);
  EXPECT_EQ(ShowSegment(g, 0, 1, 2), SegmentDrawn);
  EXPECT_EQ(ShowSegment(g, 0, -1, 5), SegmentDrawn);  // the undefined curve does not count
  EXPECT_EQ(ShowSegment(g, 1, -1, 2), SegmentDrawn);  // another file

  StoreSegment(g, 0, -1, 2, SegmentMixed);  // untouched item: both curves as they were
  EXPECT_TRUE(g.m_Curves[0].m_FileDefs[0].m_Range.IsLeftOut(2));
  EXPECT_FALSE(g.m_Curves[1].m_FileDefs[0].m_Range.IsLeftOut(2));
  StoreSegment(g, 0, -1, 2, SegmentLeftOut);
  EXPECT_TRUE(g.m_Curves[1].m_FileDefs[0].m_Range.IsLeftOut(2));
  EXPECT_FALSE(g.m_Curves[1].m_FileDefs[1].m_Range.IsLeftOut(2));

  SetAllSegments(g, 0, 1, false);  // a curve node: that curve only
  // 1023 is the last index of the 1024 segments, so this checks that the bulk store reaches the
  // end of the mask.
  EXPECT_TRUE(g.m_Curves[1].m_FileDefs[0].m_Range.IsLeftOut(1023));
  EXPECT_FALSE(g.m_Curves[0].m_FileDefs[0].m_Range.IsLeftOut(1023));
  SetAllSegments(g, 0, -1, false);  // a file node: undefined curves too
  EXPECT_TRUE(g.m_Curves[2].m_FileDefs[0].m_Range.IsLeftOut(0));
  // Drawing everything again also undoes the segment 2 left out in both curves above, so the file
  // node is no longer mixed.
  SetAllSegments(g, 0, -1, true);
  EXPECT_EQ(ShowSegment(g, 0, -1, 2), SegmentDrawn);
}

TEST(SegmentRules, LabelsAndLimits) {
  // Labels count from 1 while indexes count from 0. One-digit numbers get two leading spaces and
  // two-digit numbers none, so the change falls between index 8 and 9.
  EXPECT_EQ(SegmentLabel(0, "Rot"), "  1: Rot");
  EXPECT_EQ(SegmentLabel(8, "Rot"), "  9: Rot");
  EXPECT_EQ(SegmentLabel(9, "Osc"), "10: Osc");
  EXPECT_EQ(ListedSegments(1500), 1024);  // the mask holds 1024 segments
  EXPECT_EQ(ListedSegments(3), 3);
  EXPECT_EQ(ListedSegments(-1), 0);
  // Both bits are required; 0x80 alone does not enable the segments.
  EXPECT_TRUE(SegmentsEnabled(0x80 | 0x40000));
  EXPECT_FALSE(SegmentsEnabled(0x80));
}

// The two defined curves agree on the size and differ in symbol colour and the same-colour flag,
// so only those two come out mixed.
TEST(CurveLayoutRules, CommonValuesOfTheDefinedCurves) {
  k_ZoGraphBeschFlop g;
  k_Curve a = MakeCurve(1, 2), b = MakeCurve(1, 3), undefined = MakeCurve(0, 3);
  a.m_FileDefs[1].m_Style.m_Color2 = 0xFF;
  b.m_FileDefs[1].m_Style.m_Color2 = 0xFF00;
  a.m_FileDefs[1].m_Style.m_nStyle2 = b.m_FileDefs[1].m_Style.m_nStyle2 = 8;
  // If the undefined curve counted, its 50 against the common 8 would make the size mixed.
  undefined.m_FileDefs[1].m_Style.m_nStyle2 = 50;
  a.m_FileDefs[1].m_Style.m_bSameColor = 1;
  b.m_FileDefs[1].m_Style.m_bSameColor = 0;
  g.m_Curves.insert(a);
  g.m_Curves.insert(b);
  g.m_Curves.insert(undefined);
  LayoutView v = ShowLayout(g, 1, -1);
  EXPECT_TRUE(v.symbolColor.mixed);
  EXPECT_FALSE(v.size.mixed);
  EXPECT_EQ(v.size.value, 8);
  EXPECT_TRUE(v.sameColor.mixed);
  LayoutView one = ShowLayout(g, 1, 1);
  EXPECT_FALSE(one.symbolColor.mixed);
  EXPECT_EQ(one.symbolColor.value, 0xFF00);
  EXPECT_FALSE(ShowLayout(k_ZoGraphBeschFlop(), 1, -1).size.has);  // no curve: no value
}

// Sizes and widths are stored as given (an arrow's sum beyond the up-down's range included).
TEST(CurveLayoutRules, StoresReachTheTargetsAsGiven) {
  const struct {
    LayoutField field;
    int in, stored;
  } cases[] = {{SymbolSize, 1, 1}, {SymbolSize, 100, 100},         {SymbolSize, 6, 6},
               {LineWidth, 0, 0},  {LineWidth, 100, 100},          {LineWidth, 4, 4},
               {Shape, 9, 9},      {LineColor, 0x123456, 0x123456}};
  for (const auto& c : cases) {
    k_ZoGraphBeschFlop g;
    g.m_Curves.insert(MakeCurve(1, 2));
    // A curve without quantities is no part of the common values, but a store through the file
    // node must still reach it.
    g.m_Curves.insert(MakeCurve(0, 0));
    StoreLayout(g, 3, -1, c.field, c.in);
    for (size_t i = 0; i < 2; ++i) {
      // Reads each curve through its own node, since the file node would hide a store that missed
      // the undefined curve.
      LayoutView v = ShowLayout(g, 3, int(i));
      int32_t got = c.field == SymbolSize  ? v.size.value
                    : c.field == LineWidth ? v.width.value
                    : c.field == Shape     ? v.shape.value
                                           : v.lineColor.value;
      EXPECT_EQ(got, c.stored) << c.in;
    }
    // The store went to file 3, so file 2 must still show 6, the symbol size a new curve starts
    // with.
    EXPECT_EQ(ShowLayout(g, 2, 0).size.value, 6);  // other files untouched
  }
  k_ZoGraphBeschFlop empty;
  EXPECT_EQ(ColorSource(empty, -1), nullptr);  // no curve to start a colour dialog from
  StoreLayout(empty, 0, -1, LineColor, 5);     // and nothing to write into
}

// Curves on the same Y axis share one item that lists their quantities in turn, while the X axis
// names its common quantity once.
TEST(ScalingRules, AxisListHasOneItemPerAxisInUse) {
  k_ZoGraphBeschFlop g;
  g.m_Curves.insert(MakeCurve(10, 1, 1));
  g.m_Curves.insert(MakeCurve(10, 2, 1));
  std::vector<AxisItem> items = AxisItems(g, Symbol);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].axis, 0);
  EXPECT_EQ(items[0].text, "X-Axis : Q10");
  EXPECT_EQ(items[1].axis, 1);
  // Each Y symbol is followed by a space, including the last; the X text ends without one.
  EXPECT_EQ(items[1].text, "Y1-Axis : Q1 Q2 ");

  g.m_Curves.insert(MakeCurve(10, 3, 3));
  g.m_Curves.insert(MakeCurve(10, 0, 4));  // no Y quantity: no Y4 item
  items = AxisItems(g, Symbol);
  // Items are X, Y1 and Y3. With Y2 unused, a position in the list is not the axis number:
  // position 2 holds axis 3.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].axis, 3);
  EXPECT_EQ(items[2].text, "Y3-Axis : Q3 ");
}

// The field shows a rounded number, so text that still equals what was shown must keep the stored
// value; otherwise merely visiting the page would turn 0.000123456 into 0.00012346. Text that is
// no number stores 0.
TEST(ScalingRules, ShowingARangeStoresNothingAnEditStoresTheText) {
  const struct {
    double stored;
    const char* text;
    double result;
  } cases[] = {
      {0.000123456, "0.00012346", 0.000123456},  // as shown: kept unrounded
      {0.000123456, "0.5", 0.5},
      {12.0, "abc", 0.0},
      {1.0, "1e3", 1000.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(RangeToStore(c.stored, c.text), c.result) << c.text;
  }
  // Both texts carry five significant digits: leading zeros do not count, and trailing zeros are
  // kept.
  EXPECT_EQ(RangeText(0.000123456), "0.00012346");
  EXPECT_EQ(RangeText(10.0), "10.000");
}

// The curves, filter and layout pages each need the shared bit 0x80 and a bit of their own;
// scaling needs just 0x40.
TEST(Rights, MasksEnableThePages) {
  EXPECT_TRUE(CurvesEnabled(0x80 | 0x20000));
  EXPECT_FALSE(CurvesEnabled(0x20000));
  EXPECT_FALSE(CurvesEnabled(0x80));
  EXPECT_TRUE(FilterEnabled(0x80 | 0x80000));
  EXPECT_FALSE(FilterEnabled(0x80 | 0x20000));
  EXPECT_TRUE(ScalingEnabled(0x40));
  // Every bit except 0x40 is set, so no other right can stand in for it.
  EXPECT_FALSE(ScalingEnabled(0xFFFFFFBFu));
  EXPECT_TRUE(LayoutEnabled(0x80 | 0x10000));
  EXPECT_FALSE(LayoutEnabled(0x10000));
  EXPECT_FALSE(LayoutEnabled(0xFFFFFFFFu & ~0x10000u));
  EXPECT_TRUE(RangeEditable(0));
  EXPECT_TRUE(RangeEditable(3));
  EXPECT_FALSE(RangeEditable(1));
}
