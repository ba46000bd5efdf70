// Overlay objects and their exports: texts, data kinds and unit conversion,
// function sampling, markers taken from stored markers, kind checks of the
// exports and the overlay list of a host-held graph descriptor.
#include "VisObjectExports.h"

#include <descriptors/GraphDescriptor.h>
#include <norax/ZoMarker.h>
#include <units/Units.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VisObject, TextsKeepTheirLimitAndEndWithZero) {
  k_VisObjectMarker marker;
  marker.SetText(std::string(250, 't').c_str());
  marker.SetInfo(std::string(300, 'i').c_str());
  // The limits count characters without the closing zero: 199 of the 250 remain in the text and
  // 255 of the 300 in the info.
  EXPECT_EQ(std::string(marker.GetText()), std::string(199, 't'));
  EXPECT_EQ(std::string(marker.GetInfo()), std::string(255, 'i'));
  unsigned char xs = 0, ys = 0;
  marker.GetSubQuantities(xs, ys);
  EXPECT_EQ(xs, 254);  // no quantity chosen yet
}

// A pair holds either float or double data, and the latest SetData decides which. GetData succeeds
// only for that kind and converts the values to the current unit of the quantities set.
TEST(VisObject, ArrayPairHandsOutOnlyItsOwnKindInTheCurrentUnit) {
  k_VisObjectArrayPair pair;
  EXPECT_TRUE(pair.CheckFlag(VisFlagLegend));
  float fx[] = {1, 2}, fy[] = {273.15f, 300};
  pair.SetData(fx, fy, 2);
  double xs[] = {5, 6, 7}, ys[] = {280, 290, 300};
  pair.SetData(xs, ys, 3);
  float *gotFx = nullptr, *gotFy = nullptr;
  unsigned long n = 0;
  // The double data has replaced the float data, so the float overload refuses.
  EXPECT_FALSE(pair.GetData(&gotFx, &gotFy, &n));

  ZoChannelId x(7, 0), y(4, 0);  // time, temperature
  pair.SetQuantities(x, y);
  double *gotX = nullptr, *gotY = nullptr;
  ASSERT_TRUE(pair.GetData(&gotX, &gotY, &n));
  ASSERT_EQ(n, 3u);
  double expected = 0;
  // The expected value comes from the unit library itself, so the test holds whichever temperature
  // unit is current.
  ASSERT_TRUE(UnitGetCurrent(4, 290.0, &expected));
  EXPECT_DOUBLE_EQ(gotY[1], expected);
  EXPECT_EQ(gotX[2], 7);

  // The cast picks the double overload, since a bare nullptr would fit the float one as well. An
  // empty pair is still a success: GetData returns true with a count of 0 and null pointers.
  pair.SetData(static_cast<double*>(nullptr), nullptr, 0);
  ASSERT_TRUE(pair.GetData(&gotX, &gotY, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(gotX, nullptr);
}

// The user pointer carries the caller's call counter. It is raised before the result is known, so
// refused calls count too. A negative x returns false although *y has been written.
bool WINAPI Square(void* user, float x, float* y) {
  ++*static_cast<int*>(user);
  *y = x * x;
  return x >= 0;
}

TEST(VisObject, FunctionIsAskedThroughTheHostPointer) {
  k_VisObjectFunction function;
  double y = 0;
  EXPECT_FALSE(function.GetData(2.0, &y));  // no function yet
  int calls = 0;
  function.SetFnPointer(Square, &calls);
  EXPECT_TRUE(function.GetData(3.0, &y));
  EXPECT_EQ(y, 9);
  EXPECT_FALSE(function.GetData(-1.0, &y));
  // Both 3.0 and -1.0 reached the callback. The first query did not, because no function was set
  // then.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(function.GetFknCallCount(), 300);
}

TEST(VisObject, GraphMarkerTypes) {
  ZoMarker stored;
  // The accepted types form small groups, and the second list probes the values right beside them:
  // 4 after 1 to 3, 49 and 53 around 50 to 52, 102 after 101.
  for (int type : {1, 2, 3, 50, 51, 52, 100, 101, 110, 111, 150}) {
    stored.SetType(uint16_t(type));
    EXPECT_TRUE(IsGraphMarkerType(&stored)) << type;
  }
  for (int type : {0, 4, 49, 53, 99, 102, 109, 112, 149}) {
    stored.SetType(uint16_t(type));
    EXPECT_FALSE(IsGraphMarkerType(&stored)) << type;
  }
  stored.SetType(51);
  stored.SetVisible(false);
  // Type 51 is accepted above, so it is the visibility flag that makes the answer false here.
  EXPECT_FALSE(CanShowMarker(&stored));
}

// Each case stores one row at x = 5 and gives the position expected from it. Type 2 falls back to
// y = 1 without a Y channel, while type 51 then gets no position. Type 150 becomes special type
// 250 and gets no position even with a Y channel.
TEST(VisObject, ExtendedMarkerFromStoredMarker) {
  struct {
    uint16_t type;
    bool yChannel;
    int special, labelKind;
    bool positioned;
    float y;
  } cases[] = {
      {2, false, 2, 2, true, 1.0f},     {2, true, 2, 2, true, 20.0f},
      {51, true, 51, 1, true, 20.0f},   {51, false, 51, 1, false, 0},
      {101, true, 101, 2, true, 20.0f}, {150, true, 250, 1, false, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.type);
    ZoMarker stored;
    stored.SetType(c.type);
    stored.SetId(77);
    stored.SetText("peak");
    stored.SetXChannel(ZoChannelId(7, 0));
    stored.SetSymbolSize(9);
    float ys[] = {20.0f};
    if (c.yChannel) stored.AddYChannel(ZoChannelId(17, 0));
    // The row's values must match the channels added before: one Y value with a Y channel, a null
    // pointer without.
    stored.AddRow(5.0f, c.yChannel ? ys : nullptr);

    k_VisObjectMarkerExtended marker;
    ASSERT_TRUE(marker.SetFromMarker(&stored));
    EXPECT_EQ(marker.GetSpecialType(), c.special);
    EXPECT_EQ(marker.m_nLabelKind, c.labelKind);
    EXPECT_EQ(marker.m_nMarkerId, 77u);
    EXPECT_EQ(marker.m_nSymbolSize, 9);
    EXPECT_STREQ(marker.GetInfo(), "peak");
    // Of the special types in the table only 2 is not above 3, so 51, 101 and 250 must report a
    // special Y axis.
    EXPECT_EQ(marker.IsSpecialYAxis(), c.special > 3);
    EXPECT_EQ(marker.m_fX, c.positioned ? 5.0f : 0.0f);
    EXPECT_EQ(marker.m_fY, c.y);
  }
}

// The exports check the kind of the object they are handed and return false for a wrong kind or
// null. A refused delete must leave the object alive: the pair passed to VISMarkerDelete is
// deleted properly at the end.
TEST(VisObjectExports, RefuseAnObjectOfAnotherKind) {
  k_VisObjectMarker* marker = VISMarkerCreate();
  k_VisObjectFunction* function = VISFunctionCreate();
  k_VisObjectArrayPair* pair = VISArrayPairCreate();
  EXPECT_FALSE(VISFunctionSetText(marker, "f"));
  EXPECT_FALSE(VISMarkerSetData(function, 1, 2));
  EXPECT_FALSE(VISFunctionSetCallCount(pair, 5));
  EXPECT_FALSE(VISMarkerDelete(pair));
  EXPECT_FALSE(VISMarkerSetText(nullptr, "m"));

  EXPECT_TRUE(VISMarkerSetText(marker, "m"));
  EXPECT_TRUE(VISMarkerSetData(marker, 1, 2));
  EXPECT_TRUE(VISFunctionSetCallCount(function, 5));
  EXPECT_EQ(function->GetFknCallCount(), 5);
  EXPECT_TRUE(VISFunctionSetStyle(function, RGB(1, 2, 3), 2, 3, 0, 4, 5, 6));
  // The style arguments do not arrive in the order of the fields: 2 and 3 go to styles 4 and 5,
  // the 0 to the same-colour flag, and the following 4 to style 1.
  const t_linedef& def = function->GetLineDef();
  EXPECT_EQ(def.m_Color1, int32_t(RGB(1, 2, 3)));
  EXPECT_EQ(def.m_nStyle4, 2);
  EXPECT_EQ(def.m_nStyle5, 3);
  EXPECT_EQ(def.m_nStyle1, 4);
  EXPECT_EQ(def.m_bSameColor, 0);
  EXPECT_TRUE(VISMarkerSetQuantities(marker, 7, 4, 0, 1));
  unsigned short xq = 0, yq = 0;
  marker->GetQuantities(xq, yq);
  EXPECT_EQ(yq, 4);

  EXPECT_TRUE(VISMarkerDelete(marker));
  EXPECT_TRUE(VISFunctionDelete(function));
  EXPECT_TRUE(VISArrayPairDelete(pair));
  EXPECT_FALSE(VISArrayPairDelete(nullptr));
}

TEST(VisObjectExports, DescriptorOverlayListIsReplaced) {
  k_ZoGraphBeschFlop graph;
  k_VisObjectMarker a, b;
  k_VisObject* objects[] = {&a, nullptr, &b};
  VisInsertVisObjectInGraficBesch(objects, 3, &graph, 0);
  // The null entry is skipped, so three slots give two overlays, with &b moving up to index 1.
  ASSERT_EQ(graph.m_VisObjects.entries(), 2u);
  EXPECT_EQ(graph.m_VisObjects(0), &a);
  EXPECT_EQ(graph.m_VisObjects(1), &b);
  // A count of 0 empties the list. The objects stay the caller's: `a` and `b` are locals, so
  // neither replacing nor clearing the list may delete them.
  VisInsertVisObjectInGraficBesch(objects, 0, &graph, 0);
  EXPECT_TRUE(graph.m_VisObjects.isEmpty());
  VisInsertVisObjectInGraficBesch(objects, 3, nullptr, 0);  // nothing happens
}

TEST(VisObjectExports, ResetCurveSegments) {
  k_ZoGraphBeschFlop graph;
  k_Curve curve;
  // One curve object is inserted three times with changing segments. This works because the list
  // keeps copies; otherwise all entries would show the last value.
  for (uint16_t s : {2, 0, 2}) {
    curve.SetSegment(s);
    graph.m_Curves.insert(curve);
  }
  EXPECT_FALSE(ResetCurveSegments(nullptr));
  ASSERT_TRUE(ResetCurveSegments(&graph));
  // Segment 2 is reset to 1, while segment 0 keeps its value.
  EXPECT_EQ(graph.m_Curves(0).m_nSegment, 1);
  EXPECT_EQ(graph.m_Curves(1).m_nSegment, 0);
  EXPECT_EQ(graph.m_Curves(2).m_nSegment, 1);
}

}  // namespace
