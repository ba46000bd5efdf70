// RWCollectable: base of every persisted object, and the process-wide collectable factory.
//
// A collectable class has a numeric class id (isA), makes a new empty object of its own class
// (newSpecies) and a copy of itself (copy), and writes and reads its own fields in saveGuts and
// restoreGuts, each derived class calling its base's first. The factory, one for the whole
// process (it lives in rwtools.dll), creates objects by class id or by class name.
//
// Stored forms, little-endian:
//
// * The collectable's own part, written by RWCollectable::saveGuts and read by
//   RWCollectable::restoreGuts: empty (0 bytes). RWCollectable::binaryStoreSize() is 0.
//
// * Object header, written in front of an object by recursiveSaveOn (4 bytes):
//
//     offset  width  field
//     0       2      tag: 1 an object follows, 0 a nil pointer (nothing follows)
//     2       2      class id (0 for nil)
//
//   then the object's saveGuts. Example: a k_Column (class id 2201 = 0x0899) begins
//   01 00 99 08. recursiveRestoreFrom checks the tag and that the class id is known (or, when it
//   restores into a given object, that it is that object's id) before anything is created.
//
// Failure: recursiveRestoreFrom returns null and sets the error state of the file or stream;
// tryRecursiveRestore raises RWExternalErr instead, with the object read so far (if any) already
// in the caller's pointer.
#pragma once

#include <rw/defs.h>
#include <rw/stringid.h>

class RWFile;
class RWvistream;
class RWvostream;

class RW_API RWCollectable {
 public:
  RWCollectable() = default;
  RWCollectable(const RWCollectable&) = default;
  RWCollectable& operator=(const RWCollectable&) = default;

  // Virtual operations, in this slot order.
  virtual RWCollectable* newSpecies() const;
  virtual RWCollectable* copy() const;
  virtual RWClassID isA() const;
  virtual ~RWCollectable();
  virtual RWspace binaryStoreSize() const;  // size of the own part: 0
  // Identity unless overridden: compareTo orders by address, isEqual is "the same object",
  // hash is taken from the address.
  virtual int compareTo(const RWCollectable* other) const;
  virtual unsigned hash() const;
  virtual bool isEqual(const RWCollectable* other) const;
  virtual void restoreGuts(RWFile& file);
  virtual void restoreGuts(RWvistream& stream);
  virtual void saveGuts(RWFile& file) const;
  virtual void saveGuts(RWvostream& stream) const;

  static RWClassID classIsA() noexcept { return RWCollectableClassID; }

  // Object header + saveGuts.
  void recursiveSaveOn(RWFile& file) const;
  void recursiveSaveOn(RWvostream& stream) const;
  static void saveNil(RWFile& file);
  static void saveNil(RWvostream& stream);
  // Header size + binaryStoreSize().
  RWspace recursiveStoreSize() const;
  static constexpr RWspace kObjectHeaderSize = 4;

  // Reads an object header and the object. With into == null a new object is made by the
  // factory (the caller owns it); otherwise the record is read into that object, whose class
  // id must match. Null for a nil record, and null with the error state set on failure (a new
  // object made here is then deleted).
  static RWCollectable* recursiveRestoreFrom(RWFile& file, RWCollectable* into = nullptr);
  static RWCollectable* recursiveRestoreFrom(RWvistream& stream, RWCollectable* into = nullptr);

  // As recursiveRestoreFrom without a target, but failure raises RWExternalErr. obj is set to
  // null first and to the new object as soon as it exists, so when restoreGuts fails part-way
  // the caller still gets (and owns) the object read so far. A nil record gives null.
  static void tryRecursiveRestore(RWFile& file, RWCollectable*& obj);
  static void tryRecursiveRestore(RWvistream& stream, RWCollectable*& obj);
};

// Factory. Creator functions return a new heap object that the caller owns.
using RWuserCreator = RWCollectable* (*)();

// Registers creator under both the id and the name. A registration whose id (or name) is already
// known keeps the earlier one for that key.
RW_API void rwAddToFactory(RWuserCreator creator, RWClassID id, RWStringID name);
RW_API void rwRemoveFromFactory(RWClassID id);
RW_API void rwRemoveFromFactory(RWStringID name);
// Null when the id or name is not known (or the creator returned null).
RW_API RWCollectable* rwCreateFromFactory(RWClassID id);
RW_API RWCollectable* rwCreateFromFactory(RWStringID name);
RW_API bool rwFactoryKnows(RWClassID id);
RW_API bool rwFactoryKnows(RWStringID name);

// One registration for the life of the object: rwAddToFactory when built, and when destroyed
// rwRemoveFromFactory with the id, then with the name.
class RW_API RWFactoryRegistration {
 public:
  RWFactoryRegistration(RWuserCreator creator, RWClassID id, const char* name);
  ~RWFactoryRegistration();
  RWFactoryRegistration(const RWFactoryRegistration&) = delete;
  RWFactoryRegistration& operator=(const RWFactoryRegistration&) = delete;

 private:
  RWClassID id_;
  RWStringID name_;
};

// Optional helpers for the collectable glue of a class C with class id `id`:
//   class C : public RWCollectable { RW_DECLARE_COLLECTABLE(C) ... };   (in the class body)
//   RW_DEFINE_COLLECTABLE(C, 2101)                                     (in one source file)
// They give the static myAtom, classIsA(), and newSpecies (new C()), copy (new C(*this)) and isA.
#define RW_DECLARE_COLLECTABLE(C)                         \
 public:                                                  \
  static const RWClassID myAtom;                          \
  static RWClassID classIsA() noexcept { return myAtom; } \
  RWCollectable* newSpecies() const override;             \
  RWCollectable* copy() const override;                   \
  RWClassID isA() const override;

#define RW_DEFINE_COLLECTABLE(C, id)                       \
  const RWClassID C::myAtom = (id);                        \
  RWCollectable* C::newSpecies() const { return new C(); } \
  RWCollectable* C::copy() const { return new C(*this); }  \
  RWClassID C::isA() const { return C::myAtom; }
