/*
 * Keeps an ordered, growable array of pointers to collectables, in which null and repeated
 * pointers are allowed. Insertions go through insertAt, and lookups by key through index, which
 * accepts the same pointer or an item that isEqual. The collection does not own its items: copying
 * duplicates only the pointers, and the destructor, clear and remove leave the items alive.
 * clearAndDestroy is the one operation that deletes them.
 */
#include <rw/ordcltn.h>
#include <rw/rwerr.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
[[noreturn]] void boundsError(const char* op, std::size_t pos, std::size_t limit) {
  throw RWBoundsErr(std::string("RWOrdered::") + op + ": index " + std::to_string(pos) +
                    " not below " + std::to_string(limit));
}
}  // namespace

RWOrdered::RWOrdered(std::size_t capacity)
    : capacity_(capacity), items_(capacity ? new RWCollectable*[capacity] : nullptr) {}

// Allocates room for the items present, not for the spare capacity of the source.
RWOrdered::RWOrdered(const RWOrdered& other)
    : RWCollectable(other),
      capacity_(other.count_),
      items_(other.count_ ? new RWCollectable*[other.count_] : nullptr),
      count_(other.count_) {
  std::copy(other.items_, other.items_ + other.count_, items_);
}

RWOrdered& RWOrdered::operator=(const RWOrdered& other) {
  if (this != &other) {
    // Setting the count to 0 first keeps grow from copying pointers that are about to be replaced.
    // If grow throws, the collection is left empty.
    count_ = 0;
    grow(other.count_);
    std::copy(other.items_, other.items_ + other.count_, items_);
    count_ = other.count_;
  }
  return *this;
}

RWOrdered::~RWOrdered() { delete[] items_; }

RWCollectable* RWOrdered::newSpecies() const { return new RWOrdered; }
RWCollectable* RWOrdered::copy() const { return new RWOrdered(*this); }
RWClassID RWOrdered::isA() const { return RWOrderedClassID; }

void RWOrdered::grow(std::size_t needed) {
  if (needed <= capacity_) return;
  // Doubling keeps repeated appends cheap: an empty collection starts with 16 slots, and the 17th
  // item raises that to 32.
  std::size_t cap = std::max<std::size_t>({needed, capacity_ * 2, 16});
  RWCollectable** fresh = new RWCollectable*[cap];
  std::copy(items_, items_ + count_, fresh);
  delete[] items_;
  items_ = fresh;
  capacity_ = cap;
}

RWCollectable* RWOrdered::insert(RWCollectable* item) { return insertAt(count_, item); }
RWCollectable* RWOrdered::append(RWCollectable* item) { return insertAt(count_, item); }
RWCollectable* RWOrdered::prepend(RWCollectable* item) { return insertAt(0, item); }

RWCollectable* RWOrdered::insertAt(std::size_t pos, RWCollectable* item) {
  // Position count_ is valid and means append, so the exclusive limit in the message is count_ +
  // 1.
  if (pos > count_) boundsError("insertAt", pos, count_ + 1);
  grow(count_ + 1);
  // Shifts from the end so that no pointer is overwritten before it has moved: inserting x at 1 in
  // a, b, c moves c, then b, and gives a, x, b, c.
  std::copy_backward(items_ + pos, items_ + count_, items_ + count_ + 1);
  items_[pos] = item;
  ++count_;
  return item;
}

// Closes the gap and hands the item back to the caller without deleting it. The capacity stays as
// it was.
RWCollectable* RWOrdered::removeAt(std::size_t pos) {
  if (pos >= count_) boundsError("removeAt", pos, count_);
  RWCollectable* item = items_[pos];
  std::copy(items_ + pos + 1, items_ + count_, items_ + pos);
  --count_;
  return item;
}

// Removes the first match only and returns the stored item, which may be a different object from
// key.
RWCollectable* RWOrdered::remove(const RWCollectable* key) {
  std::size_t pos = index(key);
  return pos == RW_NPOS ? nullptr : removeAt(pos);
}

void RWOrdered::clear() { count_ = 0; }

void RWOrdered::clearAndDestroy() {
  // Forget the items first, so a destructor that looks at this collection sees it empty, and
  // delete each distinct item once.
  std::vector<RWCollectable*> doomed(items_, items_ + count_);
  count_ = 0;
  // Sorting brings equal pointers together, since std::unique drops only neighbouring repeats.
  // Null entries do no harm, as deleting null does nothing.
  std::sort(doomed.begin(), doomed.end());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  for (RWCollectable* item : doomed) delete item;
}

std::size_t RWOrdered::index(const RWCollectable* key) const {
  for (std::size_t i = 0; i < count_; ++i) {
    RWCollectable* item = items_[i];
    // A null key finds the first null slot; isEqual is called only when both pointers are set.
    if (item == key || (item && key && item->isEqual(key))) return i;
  }
  return RW_NPOS;
}

// Null can mean that nothing matched or that a null slot did; index tells the two apart.
RWCollectable* RWOrdered::find(const RWCollectable* key) const {
  std::size_t pos = index(key);
  return pos == RW_NPOS ? nullptr : items_[pos];
}

void RWOrdered::boundsCheck(std::size_t pos) const {
  if (pos >= count_) boundsError("boundsCheck", pos, count_);
}

// Returns the slot itself, so assigning replaces the pointer without deleting the old item. The
// reference becomes invalid when grow moves the array.
RWCollectable*& RWOrdered::operator[](std::size_t pos) {
  boundsCheck(pos);
  return items_[pos];
}

RWCollectable* RWOrdered::operator[](std::size_t pos) const {
  boundsCheck(pos);
  return items_[pos];
}

// An empty collection gives null here instead of the exception that operator[] throws.
RWCollectable* RWOrdered::first() const { return count_ ? items_[0] : nullptr; }
RWCollectable* RWOrdered::last() const { return count_ ? items_[count_ - 1] : nullptr; }
