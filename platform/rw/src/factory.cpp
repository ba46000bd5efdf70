// The process-wide collectable factory.
#include <rw/collect.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// Holds two independent maps under one lock: an entry by id and an entry by name are added and
// removed separately.
struct Factory {
  std::mutex lock;
  std::map<RWClassID, RWuserCreator> byId;
  std::map<std::string, RWuserCreator> byName;
};

// Never destroyed: modules unregister from their own unload code, which may run after this
// library's statics would have gone at process exit.
Factory& factory() {
  // Created on the first call, so registrations made by static constructors find it ready in
  // whatever order they run.
  static Factory* f = new Factory;
  return *f;
}

std::string key(const RWStringID& name) { return std::string(name.data(), name.name().length()); }

}  // namespace

void rwAddToFactory(RWuserCreator creator, RWClassID id, RWStringID name) {
  if (!creator) return;
  Factory& f = factory();
  std::lock_guard<std::mutex> g(f.lock);
  // emplace does not replace an existing entry: the first creator registered for an id or name
  // stays until it is removed.
  f.byId.emplace(id, creator);
  if (!name.name().isNull()) f.byName.emplace(key(name), creator);
}

// Leaves any entry under the class's name in place; complete removal takes both overloads, as in
// the destructor of RWFactoryRegistration.
void rwRemoveFromFactory(RWClassID id) {
  Factory& f = factory();
  std::lock_guard<std::mutex> g(f.lock);
  f.byId.erase(id);
}

void rwRemoveFromFactory(RWStringID name) {
  Factory& f = factory();
  std::lock_guard<std::mutex> g(f.lock);
  f.byName.erase(key(name));
}

// Returns null for an unknown id. The creator is called after the lock is released, so it may use
// the factory itself; std::mutex is not recursive, and a nested call under the lock would hang.
RWCollectable* rwCreateFromFactory(RWClassID id) {
  RWuserCreator creator = nullptr;
  {
    Factory& f = factory();
    std::lock_guard<std::mutex> g(f.lock);
    auto it = f.byId.find(id);
    if (it != f.byId.end()) creator = it->second;
  }
  return creator ? creator() : nullptr;
}

RWCollectable* rwCreateFromFactory(RWStringID name) {
  RWuserCreator creator = nullptr;
  {
    Factory& f = factory();
    std::lock_guard<std::mutex> g(f.lock);
    auto it = f.byName.find(key(name));
    if (it != f.byName.end()) creator = it->second;
  }
  return creator ? creator() : nullptr;
}

bool rwFactoryKnows(RWClassID id) {
  Factory& f = factory();
  std::lock_guard<std::mutex> g(f.lock);
  return f.byId.count(id) != 0;
}

bool rwFactoryKnows(RWStringID name) {
  Factory& f = factory();
  std::lock_guard<std::mutex> g(f.lock);
  return f.byName.count(key(name)) != 0;
}

// Ties a registration to this object's lifetime; id and name are kept so that the destructor can
// remove both entries.
RWFactoryRegistration::RWFactoryRegistration(RWuserCreator creator, RWClassID id, const char* name)
    : id_(id), name_(name) {
  rwAddToFactory(creator, id, name_);
}

RWFactoryRegistration::~RWFactoryRegistration() {
  rwRemoveFromFactory(id_);
  rwRemoveFromFactory(name_);
}
