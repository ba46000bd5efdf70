/*
 * Checks two small value types without a graph or window: a 32-bit set whose bit numbers wrap
 * around, and a point with arithmetic by component.
 */
#include "graph/PointValues.h"

#include <gtest/gtest.h>

TEST(BitSet32, BitsModulo32) {
  struct Case {
    int set, probe;
    // Bit 33 lands on 33 - 32 = 1, and probing 37 finds bit 5.
    bool expected;
  } cases[] = {{33, 1, true},   {0, 0, true},  {31, 31, true},
               {31, 30, false}, {64, 0, true}, {5, 37, true}};
  for (const Case& c : cases) {
    k_BitSet32 bits;
    EXPECT_FALSE(bits.IsSet(c.probe));
    bits.Set(c.set);
    EXPECT_EQ(bits.IsSet(c.probe), c.expected) << c.set << " " << c.probe;
  }
}

TEST(Point3D, LengthSumAndDifference) {
  k_Point3D p(3, 4);
  EXPECT_FLOAT_EQ(p.Length(), 5.0f);
  EXPECT_EQ(p.z, 0.0f);
  k_Point3D d = p - p;
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_EQ(d.y, 0.0f);
  EXPECT_EQ(d.Length(), 0.0f);
  k_Point3D s = p + k_Point3D(1, -2);
  EXPECT_EQ(s.x, 4.0f);
  EXPECT_EQ(s.y, 2.0f);
  p.Set(-6, 8);
  EXPECT_FLOAT_EQ(p.Length(), 10.0f);
}
