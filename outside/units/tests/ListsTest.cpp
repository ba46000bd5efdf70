/*
 * Checks the unit library's group names, group filter, quantity records and privilege bits through
 * its public calls. The filter and the privileges are state that persists between calls, so each
 * test that changes them puts back a usable value at its end. The records are read both through
 * the struct and as raw bytes, which ties the test to the exact layout asserted at the top.
 */
#include <units/Units.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

static_assert(offsetof(t_unitquantity, quantity) == 4);
static_assert(offsetof(t_unitquantity, subQuantity) == 6);
static_assert(offsetof(t_unitquantity, qualifierWord) == 12);
static_assert(offsetof(t_unitquantity, qualifierByte) == 14);
static_assert(offsetof(t_unitquantity, qualifierLong) == 16);
static_assert(offsetof(t_unitquantity, name) == 61);

// Walks names stored back to back, each with its own terminator, until an empty one: "A\0B\0\0"
// gives A and B. The 'x' filling makes sure that a terminator found there was written by the call.
std::vector<std::string> GroupNames(int size) {
  std::vector<char> buffer(size_t(size), 'x');
  UnitGetFilterEntries(buffer.data(), size);
  std::vector<std::string> names;
  for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) names.push_back(p);
  return names;
}

TEST(UnitLists, GroupNamesEndWithAnEmptyNameAndRespectTheBuffer) {
  auto names = GroupNames(20000);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "All quantities");
  // "All quantities" has 14 characters, so the buffer is 16 bytes: the name, its terminator and
  // the empty name that ends the list.
  auto few = GroupNames(int(names[0].size()) + 2);  // room for exactly one name
  EXPECT_EQ(few, std::vector<std::string>{names[0]});
  char tiny[1] = {'x'};
  EXPECT_EQ(UnitGetFilterEntries(tiny, 1), 0);
  EXPECT_EQ(tiny[0], '\0');
}

TEST(UnitLists, FilterSelectsTheGroupsQuantities) {
  int before = UnitGetFilterIndex();
  auto names = GroupNames(20000);
  int temperature = -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == "Temperature") temperature = int(i);
  // Rules out both -1 (not found) and 0, the group of all quantities.
  ASSERT_GT(temperature, 0);
  ASSERT_TRUE(UnitSetFilterIndex(temperature));
  EXPECT_FALSE(UnitSetFilterIndex(temperature));  // no change
  EXPECT_FALSE(UnitSetFilterIndex(int(names.size())));
  EXPECT_FALSE(UnitSetFilterIndex(-1));
  EXPECT_EQ(UnitGetFilterIndex(), temperature);

  t_unitquantity* records = nullptr;
  int count = 0;
  ASSERT_TRUE(UnitGetAllFilterQuantities(&records, &count));
  bool hasTemperature = false, hasViscosity = false;
  for (int i = 0; i < count; ++i) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&records[i]);
    // The low byte comes first: bytes 4 and 0 give quantity 4.
    unsigned short quantity = static_cast<unsigned short>(bytes[4] | (bytes[5] << 8));
    EXPECT_EQ(quantity, records[i].quantity);
    hasTemperature |= quantity == 4;
    hasViscosity |= quantity == 17;
    if (quantity == 4) {
      EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 61), "Temperature");
      EXPECT_EQ(records[i].qualifierLong, 4u);
      EXPECT_STREQ(records[i].unitText, UnitGetUnitText(4));
    }
  }
  EXPECT_TRUE(hasTemperature);
  EXPECT_FALSE(hasViscosity);
  // The library allocated the array, so it goes back through the library's own call.
  UnitDeleteArray(records);

  UnitSetFilterIndex(0);
  int all = 0;
  ASSERT_TRUE(UnitGetAllFilterQuantities(&records, &all));
  UnitDeleteArray(records);
  EXPECT_GT(all, count);
  // The filter is already 0 here, and setting the same index again would only return false.
  if (before != 0) UnitSetFilterIndex(before);
}

TEST(UnitLists, PrivilegesAreHeldUntilTheHostSetsOthers) {
  EXPECT_TRUE(UnitHasPrivilege(0x10));
  EXPECT_TRUE(UnitHasPrivilege(0x11));
  UnitSetPrivileges(0x01);
  EXPECT_TRUE(UnitHasPrivilege(0x01));
  EXPECT_FALSE(UnitHasPrivilege(0x10));
  EXPECT_FALSE(UnitOpenSelectUnitDlg(4, nullptr));  // refused without showing anything
  // Turns every bit on again, since the dialogs are refused without the right privilege and other
  // tests open them.
  UnitSetPrivileges(0xFFFFFFFF);
}

}  // namespace
