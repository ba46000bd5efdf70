// Value arrays: resizing, identity, the element-wise operations, and the
// index errors, which show their box and never end the process.
#include "Mem.h"

#include <testing/MessageBoxWatcher.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

template <class T>
Mem<T> make(std::initializer_list<T> values) {
  Mem<T> m(int32_t(values.size()));
  int32_t i = 0;
  for (T v : values) m[i++] = v;
  return m;
}

template <class T>
std::vector<T> contents(const Mem<T>& m) {
  return std::vector<T>(m.Data(), m.Data() + m.GetCount());
}

}  // namespace

TEST(Mem, EmptyArraysResizeAndIdentity) {
  Mem<double> a, b;
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.Resize(0), 0);
  EXPECT_TRUE(a == b);  // both without a block

  Mem<double> c = make<double>({1, 2, 3});
  Mem<double> d = make<double>({1, 2, 3});
  EXPECT_FALSE(c == d);  // same contents, different blocks
  EXPECT_TRUE(c == c);

  EXPECT_EQ(c.Resize(3), 3);
  EXPECT_EQ(c.Resize(-1), -1);
  EXPECT_EQ(contents(c), (std::vector<double>{1, 2, 3}));

  EXPECT_EQ(c.Resize(5), 5);
  EXPECT_EQ(c[0], 1);
  EXPECT_EQ(c[2], 3);
  EXPECT_TRUE(c.Free());  // succeeded, so true
  EXPECT_EQ(c.GetCount(), 0);
  EXPECT_EQ(c.Data(), nullptr);
}

TEST(Mem, CopiesAndBlockTakeOver) {
  Mem<int> a = make<int>({4, 5, 6});
  Mem<int> copy(a);
  EXPECT_EQ(contents(copy), contents(a));
  EXPECT_FALSE(copy == a);
  Mem<int> assigned(7);
  assigned = a;
  EXPECT_EQ(contents(assigned), (std::vector<int>{4, 5, 6}));

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 3 * sizeof(float));
  Mem<float> taken(block);
  EXPECT_EQ(taken.GetCount(), 3);
  EXPECT_EQ(taken[2], 0.0f);
  Mem<float> none(HGLOBAL(nullptr));
  EXPECT_EQ(none.GetCount(), 0);
}

TEST(Mem, ElementWiseOperations) {
  EXPECT_EQ(contents(Log10(make<double>({1, 0, -5, 100}))), (std::vector<double>{0, 2}));
  EXPECT_EQ(contents(Log10(make<int>({1, 50, 1000}))),
            (std::vector<int>{0, 1, 3}));  // 1.69 truncates
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(contents(Log10(make<double>({nan, 10}))), (std::vector<double>{1}));

  EXPECT_EQ(contents(make<double>({6, 5, 4}) / make<double>({3, 0, 2})),
            (std::vector<double>{2, 2}));
  EXPECT_EQ(contents(make<double>({6, 5}) / make<double>({nan, 5})), (std::vector<double>{1}));
  EXPECT_EQ(contents(make<int>({7, -7}) / make<int>({2, 2})), (std::vector<int>{3, -3}));

  EXPECT_EQ(contents(make<float>({1, 2, 3}) + make<float>({1, 1, 1})),
            (std::vector<float>{2, 3, 4}));
  EXPECT_EQ(contents(make<float>({1, 2, 3}) - make<float>({1, 1, 1})),
            (std::vector<float>{0, 1, 2}));
  EXPECT_EQ((make<float>({1, 2, 3}) + make<float>({1, 2, 3, 4})).GetCount(), 0);
  EXPECT_EQ((make<float>({1, 2, 3}) - make<float>({1, 2, 3, 4})).GetCount(), 0);

  Mem<double> m = make<double>({3, nan, -1, 8});
  EXPECT_EQ(m.Min(), -1);
  EXPECT_EQ(m.Max(), 8);
}

TEST(Mem, BadIndexShowsBoxAndNeverEndsProcess) {
  testing_ui::MessageBoxWatcher boxes(IDOK);
  Mem<double> m = make<double>({1, 2, 3, 4, 5});

  // Beyond the end: CONTINUE, the last element is used.
  EXPECT_EQ(m[5], 5);
  // Negative: box, then a failed access that reads 0; writes go nowhere.
  EXPECT_EQ(m[-1], 0);
  m[-1] = 42;
  EXPECT_EQ(contents(m), (std::vector<double>{1, 2, 3, 4, 5}));
  // Empty array: box, failed access.
  Mem<int> empty;
  EXPECT_EQ(empty[0], 0);
  const Mem<double>& cm = m;
  EXPECT_EQ(cm[-2], 0);

  ASSERT_TRUE(boxes.waitFor(5));
  auto seen = boxes.seen();
  ASSERT_EQ(seen.size(), 5u);
  for (const auto& box : seen) EXPECT_EQ(box.caption, "Error Mem-Object (mem)");
  EXPECT_EQ(seen[0].text,
            "operator [](long p_lElement) const\nWrong Index : Index: 5  MaxIndex 5\n CONTINUE");
  EXPECT_EQ(seen[1].text, "operator [](long p_lElement)\nWrong Index : Index: -1  MaxIndex 5");
  EXPECT_EQ(seen[3].text, "operator [](long p_lElement)\nWrong Index : Index: 0  MaxIndex 0");
  EXPECT_EQ(seen[4].text,
            "operator [](long p_lElement) const\nWrong Index : Index: -2  MaxIndex 5");
}

// Arrays that grow a little at a time keep room for more: what they held
// stays, every element a resize adds is 0 (also where the room held values
// before a shrink), and the block always holds the count (the graph view
// hands the block itself on).
TEST(Mem, GrowingAndShrinkingKeepValuesAndZeroNewElements) {
  Mem<int> a;
  for (int32_t n = 1; n <= 5000; ++n) {
    ASSERT_EQ(a.Resize(n), n);
    a.Data()[n - 1] = n;
  }
  for (int32_t i = 0; i < 5000; ++i) ASSERT_EQ(a.Data()[i], i + 1);
  EXPECT_GE(GlobalSize(GlobalHandle(a.Data())), 5000 * sizeof(int));

  ASSERT_EQ(a.Resize(4000), 4000);  // within the room
  ASSERT_EQ(a.Resize(5000), 5000);
  for (int32_t i = 0; i < 4000; ++i) ASSERT_EQ(a.Data()[i], i + 1);
  for (int32_t i = 4000; i < 5000; ++i) ASSERT_EQ(a.Data()[i], 0) << i;

  ASSERT_EQ(a.Resize(10), 10);  // far below the room: the block shrinks
  EXPECT_LT(GlobalSize(GlobalHandle(a.Data())), 5000 * sizeof(int));
  ASSERT_EQ(a.Resize(20), 20);
  EXPECT_EQ(contents(a),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_GE(GlobalSize(GlobalHandle(a.Data())), 20 * sizeof(int));

  Mem<int> copy(a);  // a copy takes the count, not the room
  EXPECT_EQ(contents(copy), contents(a));
  EXPECT_TRUE(a.Free());
  EXPECT_EQ(a.Data(), nullptr);
}
