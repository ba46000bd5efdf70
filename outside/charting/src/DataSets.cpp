// Data sets: named pairs of double arrays in global memory, process-wide, ids 1..65535.
#include "Scene.h"

#include <cstring>

using namespace wct;

namespace {

// Walks the ids round robin from nextDataSet, so a freed id comes back only after the counter has
// gone round. After 65535 the next id is 1, which leaves 0 free to mean failure. The callers hold
// the lock.
int freeId() {
  Library& l = lib();
  for (int tries = 0; tries < 65535; ++tries) {
    int id = l.nextDataSet;
    l.nextDataSet = id >= 65535 ? 1 : id + 1;
    if (!l.dataSets.count(id)) return id;
  }
  return 0;  // all 65535 in use
}

// The count must not be negative, since size_t would turn it into a huge size. A null handle fails
// even for count 0.
bool holds(HGLOBAL h, int count) { return h && GlobalSize(h) >= size_t(count) * sizeof(double); }

HGLOBAL copyBlock(const double* v, int count) {
  // Asks for at least one double, because a movable block of zero bytes has no memory to lock.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size_t(count > 0 ? count : 1) * sizeof(double));
  if (!h) return nullptr;
  if (void* p = GlobalLock(h)) {
    if (count > 0) memcpy(p, v, size_t(count) * sizeof(double));
    GlobalUnlock(h);
  }
  return h;
}

}  // namespace

extern "C" {

int WINAPI WGDefineDataSet(const char* name, HGLOBAL x, HGLOBAL y, int count) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  if (count < 0 || !holds(x, count) || !holds(y, count)) return 0;
  int id = freeId();
  if (!id) return 0;
  DataSet& d = lib().dataSets[id];
  d.name = name ? name : "";
  d.xHandle = x;
  d.yHandle = y;
  d.count = count;
  // The caller's blocks are stored, not copied, so they must outlive the set, and WGFreeDataSet
  // leaves them alone.
  d.ownsHandles = false;
  return id;
}

int WINAPI WGDefineDataSetPtr(const char* name, const double* x, const double* y, int count) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  if (count < 0 || (count > 0 && (!x || !y))) return 0;
  HGLOBAL hx = copyBlock(x, count), hy = copyBlock(y, count);
  // An id is taken only when both copies exist, so one failure path can free whichever was made.
  int id = (hx && hy) ? freeId() : 0;
  if (!id) {
    if (hx) GlobalFree(hx);
    if (hy) GlobalFree(hy);
    return 0;
  }
  DataSet& d = lib().dataSets[id];
  d.name = name ? name : "";
  d.xHandle = hx;
  d.yHandle = hy;
  d.count = count;
  d.ownsHandles = true;
  return id;
}

int WINAPI WGFreeDataSet(int id, int) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  auto it = lib().dataSets.find(id);
  if (id == 0 || it == lib().dataSets.end()) return 0;
  if (it->second.ownsHandles) {
    GlobalFree(it->second.xHandle);
    GlobalFree(it->second.yHandle);
  }
  lib().dataSets.erase(it);
  return 1;
}

int WINAPI WGGetDataSetArrays(int id, HGLOBAL* x, HGLOBAL* y, int* count, int* reserved) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  auto it = lib().dataSets.find(id);
  if (id == 0 || it == lib().dataSets.end()) return 0;
  // These are the stored handles, not copies. Those of a set made by WGDefineDataSetPtr die with
  // WGFreeDataSet.
  if (x) *x = it->second.xHandle;
  if (y) *y = it->second.yHandle;
  if (count) *count = it->second.count;
  if (reserved) *reserved = 0;
  return 1;
}

}  // extern "C"
