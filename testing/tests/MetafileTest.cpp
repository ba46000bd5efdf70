/*
 * Records a few GDI calls into an enhanced metafile, then enumerates it with a callback that
 * gathers the record types, and checks their ends and counts.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {

int CALLBACK collectRecord(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM lp) {
  reinterpret_cast<std::vector<DWORD>*>(lp)->push_back(rec->iType);
  // Nonzero goes on to the next record; 0 would end the enumeration early.
  return 1;
}

}  // namespace

TEST(EnhancedMetafile, DrawnRecordsCanBeEnumerated) {
  // Without a file name the metafile stays in memory. The description needs two nulls at its end:
  // one is written out, the literal adds the other.
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, "smoke\0test\0");
  ASSERT_NE(dc, nullptr);
  Rectangle(dc, 10, 10, 100, 50);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 40, 40);
  TextOutA(dc, 5, 5, "A", 1);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  ASSERT_NE(emf, nullptr);

  std::vector<DWORD> types;
  RECT frame{0, 0, 200, 200};
  EXPECT_TRUE(EnumEnhMetaFile(nullptr, emf, collectRecord, &types, &frame));
  DeleteEnhMetaFile(emf);

  // Header, rectangle, move, line and end make five; the text record is not counted on.
  ASSERT_GE(types.size(), 5u);
  EXPECT_EQ(types.front(), static_cast<DWORD>(EMR_HEADER));
  EXPECT_EQ(types.back(), static_cast<DWORD>(EMR_EOF));
  auto count = [&](DWORD t) { return std::count(types.begin(), types.end(), t); };
  EXPECT_EQ(count(EMR_RECTANGLE), 1);
  EXPECT_EQ(count(EMR_LINETO), 1);
  EXPECT_EQ(count(EMR_MOVETOEX), 1);
}
