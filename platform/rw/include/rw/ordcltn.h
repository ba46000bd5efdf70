// RWOrdered: an ordered collection of RWCollectable pointers (nil allowed).
//
// The collection does not own its items: clear() only forgets them; clearAndDestroy() deletes
// every distinct item (an item stored twice is deleted once) and then forgets them. Classes
// that own their items (such as element lists) call clearAndDestroy() in their destructor.
//
// Positions run from 0 to entries() - 1. insertAt accepts entries() (append); insertAt, removeAt,
// operator[] and boundsCheck raise RWBoundsErr for a position beyond their range. index()
// compares with the items' isEqual and gives RW_NPOS when nothing matches.
//
// Not persisted by itself: owners store and restore their items one by one.
#pragma once

#include <rw/collect.h>

#include <cstddef>

class RW_API RWOrdered : public RWCollectable {
 public:
  explicit RWOrdered(std::size_t capacity = 64);
  RWOrdered(const RWOrdered& other);  // copies the pointers, not the items
  RWOrdered& operator=(const RWOrdered& other);
  ~RWOrdered() override;

  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  RWClassID isA() const override;
  static RWClassID classIsA() noexcept { return RWOrderedClassID; }

  // Each returns the item it stored.
  virtual RWCollectable* insert(RWCollectable* item);  // appends
  virtual RWCollectable* append(RWCollectable* item);
  virtual RWCollectable* prepend(RWCollectable* item);
  virtual RWCollectable* insertAt(std::size_t pos, RWCollectable* item);

  // Takes the item out of the collection and returns it (the caller decides on deleting it).
  virtual RWCollectable* removeAt(std::size_t pos);
  // Takes out the first item equal to key (isEqual); null when there is none.
  virtual RWCollectable* remove(const RWCollectable* key);

  virtual void clear();
  virtual void clearAndDestroy();

  virtual std::size_t index(const RWCollectable* key) const;
  virtual RWCollectable* find(const RWCollectable* key) const;  // first equal item or null
  bool contains(const RWCollectable* key) const { return index(key) != RW_NPOS; }

  std::size_t entries() const noexcept { return count_; }
  bool isEmpty() const noexcept { return count_ == 0; }
  std::size_t capacity() const noexcept { return capacity_; }

  // Raises RWBoundsErr when pos >= entries().
  void boundsCheck(std::size_t pos) const;
  RWCollectable*& operator[](std::size_t pos);
  RWCollectable* operator[](std::size_t pos) const;
  // Unchecked; the caller keeps pos below entries().
  RWCollectable*& operator()(std::size_t pos) noexcept { return items_[pos]; }
  RWCollectable* operator()(std::size_t pos) const noexcept { return items_[pos]; }
  RWCollectable* first() const;  // null when empty
  RWCollectable* last() const;   // null when empty

 private:
  void grow(std::size_t needed);

  std::size_t capacity_ = 0;
  RWCollectable** items_ = nullptr;
  std::size_t count_ = 0;
};
