/*
 * Saves and restores polymorphic objects as a header of two words, a tag and a class id, followed
 * by whatever saveGuts writes. Restoring reads the header first, then either checks it against the
 * caller's object or has the factory make one, and hands the source on to restoreGuts. Templates
 * hold this logic once for files and streams, with small overloads covering the differences in
 * reading and error flags. The base class itself stores nothing after the header and compares by
 * address.
 */
#include <rw/collect.h>
#include <rw/rwerr.h>
#include <rw/rwfile.h>
#include <rw/vstream.h>

#include <cstdint>
#include <string>

namespace {

constexpr unsigned short kTagNil = 0;
constexpr unsigned short kTagObject = 1;

// The outcome of reading an object header.
enum class Header { Object, Nil, Bad };

std::string describe(const char* what, unsigned id) {
  return std::string(what) + " " + std::to_string(id);
}

bool readWord(RWFile& file, unsigned short& v) { return file.Read(v); }
bool readWord(RWvistream& stream, unsigned short& v) { return stream.get(v).good(); }

// Reads the header and checks it against the factory or against the target's class. On Bad,
// why says what went wrong.
template <class Source>
Header readHeader(Source& src, const RWCollectable* into, RWClassID& id, std::string& why) {
  unsigned short tag = 0, cls = 0;
  if (!readWord(src, tag) || !readWord(src, cls)) {
    why = "collectable: object header cut short";
    return Header::Bad;
  }
  id = cls;
  // Nil needs both words to be zero. A zero tag with class id 5 falls through and is rejected as a
  // bad tag.
  if (tag == kTagNil && cls == 0) return Header::Nil;
  if (tag != kTagObject) {
    why = describe("collectable: bad object header tag", tag);
    return Header::Bad;
  }
  // With a target the factory is not asked, so an unregistered class can still be restored in
  // place. Without one, an unknown id is refused before anything is created.
  if (into ? into->isA() != cls : !rwFactoryKnows(cls)) {
    why = describe(into ? "collectable: stored class id differs from the target's:"
                        : "collectable: unknown class id",
                   cls);
    return Header::Bad;
  }
  return Header::Object;
}

void markFailed(RWFile& file) { file.SetError(); }
void markFailed(RWvistream& stream) { stream.setFail(); }
bool failed(RWFile& file) { return file.Error(); }
bool failed(RWvistream& stream) { return stream.fail(); }

// Reports failure through a null result and the source's error flag. A stored nil also returns
// null but does not set the flag, so callers need the flag to tell the two apart.
template <class Source>
RWCollectable* restoreObject(Source& src, RWCollectable* into) {
  RWClassID id = 0;
  std::string why;
  switch (readHeader(src, into, id, why)) {
    case Header::Nil:
      return nullptr;
    case Header::Bad:
      markFailed(src);
      return nullptr;
    case Header::Object:
      break;
  }
  if (into) {
    // The target belongs to the caller: on failure it is not deleted and may be partly restored.
    into->restoreGuts(src);
    return failed(src) ? nullptr : into;
  }
  // readHeader found the id, but the factory's lock was released since, and a creator may itself
  // return null, so the result is checked again.
  RWCollectable* obj = rwCreateFromFactory(id);
  if (!obj) {
    markFailed(src);
    return nullptr;
  }
  // Nobody else holds the new object yet, so it must be deleted before the exception passes on.
  try {
    obj->restoreGuts(src);
  } catch (...) {
    delete obj;
    throw;
  }
  // restoreGuts returns nothing; the state of the source is the only sign that it ran short.
  if (failed(src)) {
    delete obj;
    return nullptr;
  }
  return obj;
}

// The throwing counterpart of restoreObject, which discards why. Here obj is set before
// restoreGuts runs, so if that step fails the caller is left holding the partly restored object
// and has to dispose of it.
template <class Source>
void tryRestoreObject(Source& src, RWCollectable*& obj) {
  // Nil and header errors leave obj null. The pointer it held before is overwritten, not deleted.
  obj = nullptr;
  RWClassID id = 0;
  std::string why;
  switch (readHeader(src, nullptr, id, why)) {
    case Header::Nil:
      return;
    case Header::Bad:
      markFailed(src);
      throw RWExternalErr(why);
    case Header::Object:
      break;
  }
  obj = rwCreateFromFactory(id);
  if (!obj) {
    markFailed(src);
    throw RWExternalErr(describe("collectable: the factory made no object for class id", id));
  }
  obj->restoreGuts(src);
  if (failed(src))
    throw RWExternalErr(describe("collectable: record cut short or corrupt, class id", id));
}

}  // namespace

RWCollectable* RWCollectable::newSpecies() const { return new RWCollectable; }
RWCollectable* RWCollectable::copy() const { return new RWCollectable(*this); }
RWClassID RWCollectable::isA() const { return RWCollectableClassID; }
RWCollectable::~RWCollectable() = default;
RWspace RWCollectable::binaryStoreSize() const { return 0; }

// Orders by identity. The addresses are compared as integers because < on pointers to unrelated
// objects has no specified result. The order can differ from run to run.
int RWCollectable::compareTo(const RWCollectable* other) const {
  auto a = reinterpret_cast<std::uintptr_t>(this);
  auto b = reinterpret_cast<std::uintptr_t>(other);
  return a == b ? 0 : (a < b ? -1 : 1);
}

// Built from the address alone, like compareTo, so objects that compare equal here also hash
// alike. A class that compares by content needs a matching hash.
unsigned RWCollectable::hash() const {
  auto a = reinterpret_cast<std::uintptr_t>(this);
  return static_cast<unsigned>((a >> 4) ^ (a >> 32));
}

bool RWCollectable::isEqual(const RWCollectable* other) const { return compareTo(other) == 0; }

// The own part is empty: nothing to read or write.
void RWCollectable::restoreGuts(RWFile&) {}
void RWCollectable::restoreGuts(RWvistream&) {}
void RWCollectable::saveGuts(RWFile&) const {}
void RWCollectable::saveGuts(RWvostream&) const {}

// The guts are written only after both header words went out, so a failed header is not followed
// by stray data.
void RWCollectable::recursiveSaveOn(RWFile& file) const {
  if (file.Write(kTagObject) && file.Write(static_cast<unsigned short>(isA()))) saveGuts(file);
}

void RWCollectable::recursiveSaveOn(RWvostream& stream) const {
  stream.put(kTagObject);
  stream.put(static_cast<unsigned short>(isA()));
  saveGuts(stream);
}

// Writes the same two words as an object header, so readHeader can read either form without
// knowing in advance which one follows.
void RWCollectable::saveNil(RWFile& file) {
  if (file.Write(kTagNil)) file.Write(static_cast<unsigned short>(0));
}

void RWCollectable::saveNil(RWvostream& stream) {
  stream.put(kTagNil);
  stream.put(static_cast<unsigned short>(0));
}

// binaryStoreSize covers the object's own part only; the header is added here.
RWspace RWCollectable::recursiveStoreSize() const { return kObjectHeaderSize + binaryStoreSize(); }

RWCollectable* RWCollectable::recursiveRestoreFrom(RWFile& file, RWCollectable* into) {
  return restoreObject(file, into);
}

RWCollectable* RWCollectable::recursiveRestoreFrom(RWvistream& stream, RWCollectable* into) {
  return restoreObject(stream, into);
}

void RWCollectable::tryRecursiveRestore(RWFile& file, RWCollectable*& obj) {
  tryRestoreObject(file, obj);
}

void RWCollectable::tryRecursiveRestore(RWvistream& stream, RWCollectable*& obj) {
  tryRestoreObject(stream, obj);
}
