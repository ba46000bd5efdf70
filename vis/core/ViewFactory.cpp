/*
 * Builds views from a process-wide table of constructors indexed by the bit number of the view
 * type. Registration fills the table; creation looks the constructor up there, composes the
 * caption and passes the remaining arguments on as they came. A mutex guards the table, but the
 * looked-up functions are called only after it is released, so they may use the registration
 * functions themselves.
 */
#include "ViewFactory.h"

#include "LibrarySettings.h"

#include <language/Language.h>

#include <cstdio>
#include <mutex>

namespace {

constexpr size_t kMaxCaption = 399;

struct Registry {
  std::mutex lock;
  ViewConstructor kinds[16] = {};  // index = bit number of the type
  ChartingInitializer chartingInit = nullptr;
  bool chartingInitialised = false;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Bit number of a single-bit type among the eight view kinds; -1 otherwise.
int kindIndex(uint16_t type) {
  // Only an exact single bit matches: 4 gives 2 and 128 gives 7, while 0, 3 and 256 give -1.
  for (int bit = 0; bit < 8; ++bit)
    if (type == (1u << bit)) return bit;
  return -1;
}

}  // namespace

void RegisterViewKind(uint16_t typeBit, ViewConstructor constructor) {
  int index = kindIndex(typeBit);
  if (index < 0) return;
  std::lock_guard<std::mutex> guard(registry().lock);
  registry().kinds[index] = constructor;
}

void SetChartingInitializer(ChartingInitializer init) {
  std::lock_guard<std::mutex> guard(registry().lock);
  registry().chartingInit = init;
}

std::string ViewCaption(uint16_t type, uint16_t handle, const char* title) {
  std::string t = title ? title : "";
  if (t.size() > kMaxCaption) t.resize(kMaxCaption);
  std::string caption;
  char number[16];
  snprintf(number, sizeof number, "%d", int(handle));
  if (type == 1) {
    caption = t.empty() ? std::string(LangGetText("Graphic", 1)) + " " + number
                        : std::string("Graph ") + number + " : " + t;
  } else if (type == 2) {
    caption = t.empty() ? std::string("Data Sheet ") + number
                        : std::string("Data Sheet ") + number + " : " + t;
  } else {
    caption = t;
  }
  // The prefix counts towards the limit too: a 399-character title behind "Graph 7 : " makes 409
  // characters and loses its last ten.
  if (caption.size() > kMaxCaption) caption.resize(kMaxCaption);
  return caption;
}

k_VisBaseObject* CreateViewObject(uint16_t type, uint16_t* measApps, TWindow* parent,
                                  ViewMenuCallback menuCallback, uint16_t handle,
                                  const char* title) {
  int index = kindIndex(type);
  if (index < 0) return nullptr;
  ViewConstructor construct;
  ChartingInitializer chartingInit = nullptr;
  {
    std::lock_guard<std::mutex> guard(registry().lock);
    construct = registry().kinds[index];
    if (construct && type == 1 && !registry().chartingInitialised) {
      chartingInit = registry().chartingInit;
      // Set under the lock so that two threads creating graphs cannot both fetch the initializer.
      // It is set even when none is installed, so SetChartingInitializer has to come before the
      // first graph view.
      registry().chartingInitialised = true;
    }
  }
  if (!construct) return nullptr;
  if (chartingInit) chartingInit(LibraryInstance, 0);
  std::string caption = ViewCaption(type, handle, title);
  return construct(measApps, parent, menuCallback, handle, caption.c_str());
}
