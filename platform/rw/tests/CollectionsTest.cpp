// RWOrdered and the value vectors: order, bounds errors, equality, ownership on destroy/resize.
#include <gtest/gtest.h>
#include <rw/gordvec.h>
#include <rw/gvector.h>
#include <rw/ordcltn.h>
#include <rw/rwerr.h>

#include <memory>
#include <vector>

namespace {

// Leaves isEqual as inherited, so two items with the same value still differ. If given, deaths
// counts destructor runs and must outlive the item.
class Item : public RWCollectable {
 public:
  explicit Item(int v = 0, int* deaths = nullptr) : value(v), deaths_(deaths) {}
  ~Item() override {
    if (deaths_) ++*deaths_;
  }
  int value;

 private:
  int* deaths_;
};

// Equal by value, as element classes that override isEqual are.
class ValueItem : public Item {
 public:
  using Item::Item;
  // The cast gives null for a null pointer and for a plain Item, so neither equals a ValueItem.
  bool isEqual(const RWCollectable* o) const override {
    auto* v = dynamic_cast<const ValueItem*>(o);
    return v && v->value == value;
  }
};

// Each entry must be a non-null Item: the cast is unchecked and the result is dereferenced.
std::vector<int> values(const RWOrdered& o) {
  std::vector<int> r;
  for (size_t i = 0; i < o.entries(); ++i) r.push_back(static_cast<Item*>(o(i))->value);
  return r;
}

TEST(RWOrderedTest, InsertionOrderAndBounds) {
  Item a(1), b(2), c(3), d(4);
  RWOrdered o(0);
  EXPECT_TRUE(o.isEmpty());
  EXPECT_EQ(o.append(&b), &b);
  o.prepend(&a);
  o.insert(&d);
  // Position 2 lies between b and d, so d moves up and the values read 1, 2, 3, 4.
  o.insertAt(2, &c);
  EXPECT_EQ(values(o), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(o.first(), &a);
  EXPECT_EQ(o.last(), &d);

  EXPECT_NO_THROW(o.boundsCheck(3));
  EXPECT_THROW(o.boundsCheck(4), RWBoundsErr);
  EXPECT_THROW(o[4], RWBoundsErr);
  // With 4 entries, insertAt accepts 4 as the end position, as shown below, while reading or
  // removing at 4 throws.
  EXPECT_THROW(o.insertAt(6, &a), RWBoundsErr);
  EXPECT_THROW(o.removeAt(4), RWBoundsErr);
  EXPECT_EQ(o.entries(), 4u) << "failed operations change nothing";
  EXPECT_NO_THROW(o.insertAt(4, &a));  // at the end is an append
  EXPECT_EQ(o.removeAt(4), &a);

  EXPECT_EQ(o.removeAt(1), &b);
  EXPECT_EQ(values(o), (std::vector<int>{1, 3, 4}));
  o.clear();
  EXPECT_EQ(o.entries(), 0u);
  EXPECT_THROW(o.boundsCheck(0), RWBoundsErr);
  // On an empty collection first() gives null, where boundsCheck(0) throws.
  EXPECT_EQ(o.first(), nullptr);

  try {
    RWOrdered().boundsCheck(0);
    FAIL();
  } catch (const RWxmsg& e) {
    EXPECT_NE(std::string(e.why()), "") << "the bounds error says what went wrong";
  }
}

TEST(RWOrderedTest, IndexUsesTheItemsEquality) {
  Item a(1), copyOfA(1);
  ValueItem v(7), sameValue(7), other(8);
  RWOrdered o;
  o.append(&a);
  o.append(&v);
  o.append(nullptr);
  EXPECT_EQ(o.index(&a), 0u);
  EXPECT_EQ(o.index(&copyOfA), RW_NPOS) << "base equality is identity";
  EXPECT_EQ(o.index(&sameValue), 1u) << "an overriding isEqual is used";
  EXPECT_EQ(o.index(&other), RW_NPOS);
  // Null is a findable entry, so the search must not call isEqual through a null pointer.
  EXPECT_EQ(o.index(nullptr), 2u);
  EXPECT_EQ(o.find(&sameValue), &v);
  // The argument only describes what to look for; the stored object comes back, and a and the null
  // entry remain.
  EXPECT_EQ(o.remove(&sameValue), &v);
  EXPECT_EQ(o.entries(), 2u);
}

TEST(RWOrderedTest, ClearAndDestroyDeletesEachItemOnce) {
  int deaths = 0;
  RWOrdered o(0);
  Item* shared = new Item(1, &deaths);
  o.append(shared);
  o.append(new Item(2, &deaths));
  o.prepend(shared);  // the same object twice
  o.insertAt(1, nullptr);
  for (int i = 0; i < 100; ++i) o.append(new Item(i, &deaths));  // grows past the capacity
  o.clearAndDestroy();
  // The 104 entries include one null and the shared item twice, which leaves 1 + 1 + 100 = 102
  // objects. Deleting the shared one once per entry would be a double delete.
  EXPECT_EQ(deaths, 102);
  EXPECT_EQ(o.entries(), 0u);

  RWOrdered keep;
  // On the stack, so neither collection may delete it.
  Item stays(5, &deaths);
  keep.append(&stays);
  { RWOrdered copy(keep); }
  EXPECT_EQ(deaths, 102) << "a collection does not delete its items when destroyed";
}

TEST(RWGOrderedVectorTest, PointerVectorOrderBoundsAndNoOwnership) {
  int x = 0, y = 0, z = 0;
  RWGOrderedVector<int*> v(64);
  EXPECT_EQ(v.capacity(), 64u);
  // The same pointer is stored 50 times, as duplicates are kept.
  for (int i = 0; i < 50; ++i) v.insert(&x);
  v.clear();
  v.insert(&x);
  v.insert(&z);
  v.insertAt(1, &y);
  EXPECT_EQ(v.entries(), 3u);
  EXPECT_EQ(v[1], &y);
  EXPECT_EQ(v.index(&z), 2u);
  EXPECT_EQ(v.index(nullptr), RW_NPOS);
  EXPECT_THROW(v[3], RWBoundsErr);
  EXPECT_THROW(v.insertAt(5, &x), RWBoundsErr);
  EXPECT_EQ(v.removeAt(0), &x);
  EXPECT_TRUE(v.remove(&z));
  EXPECT_FALSE(v.remove(&z));
  EXPECT_EQ(v.entries(), 1u);

  RWGOrderedVector<int*> grown(2);
  for (int i = 0; i < 100; ++i) grown.insert(&x);
  // If the argument refers into the vector's own storage, its value must be read before growth
  // releases that storage.
  grown.insert(grown[0]);  // an element of itself, across a reallocation
  EXPECT_EQ(grown.entries(), 101u);
  EXPECT_EQ(grown[100], &x);
  RWGOrderedVector<int*> copy(grown);
  copy.removeAt(0);
  EXPECT_EQ(grown.entries(), 101u);
}

// A record whose assignment moves ownership of a resource out of the source, as picture records do.
struct Owning {
  Owning() = default;
  // The source is not const because it is emptied: both destructors would otherwise delete the
  // same int. Without the self test, assigning a record to itself would delete its resource and
  // then lose the pointer.
  Owning& operator=(Owning& src) {
    if (this != &src) {
      delete resource;
      resource = src.resource;
      src.resource = nullptr;
      id = src.id;
    }
    return *this;
  }
  ~Owning() { delete resource; }
  int* resource = nullptr;
  int id = 0;
};

TEST(RWGVectorTest, ResizeKeepsLeadingElementsAndMovesOwnership) {
  RWGVector<Owning> v(3);
  for (int i = 0; i < 3; ++i) {
    // The values 0, 10 and 20 tell which resource ended up at which index.
    v[i].resource = new int(i * 10);
    v[i].id = i;
  }
  // Elements have to reach the new storage with their resources intact: v[2] must still own its 20
  // after the old records are destroyed.
  v.resize(5);
  ASSERT_EQ(v.length(), 5u);
  EXPECT_EQ(*v[2].resource, 20);
  EXPECT_EQ(v[4].resource, nullptr) << "new places are default records";
  v.resize(1);
  EXPECT_EQ(v.length(), 1u);
  // This zero is the value stored for index 0, not a null pointer, so the first record kept its
  // resource through both resizes.
  EXPECT_EQ(*v(0).resource, 0);
  EXPECT_THROW(v[1], RWBoundsErr);
  v.resize(0);
  EXPECT_EQ(v.length(), 0u);
  EXPECT_EQ(v.data(), nullptr);

  RWGVector<int> a(2);
  a[0] = 1;
  a[1] = 2;
  RWGVector<int> b(a);
  // With shared storage this write would show up in a[0].
  b[0] = 9;
  EXPECT_EQ(a[0], 1) << "copies are deep";
}

}  // namespace
