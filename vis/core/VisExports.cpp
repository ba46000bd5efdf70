/*
 * Carries view calls from outside the library to the object in the global `Manager` and turns a
 * missing manager or a thrown exception into a plain return value. Calls that need the manager run
 * as a lambda inside withManager, which counts them in g_managerUsers while they last; those that
 * free a table or change library-wide texts do without it. VisClear empties the pointer first and
 * deletes the manager after other threads' calls have ended, so new code must reach it through
 * ManagerUse to be counted.
 */
#include "VisExports.h"

#include "AddOnLibrary.h"
#include "LibrarySettings.h"
#include "PumpMessages.h"
#include "TPlotra.h"
#include "WorkerMessageBox.h"

#include <descriptors/DescriptorExports.h>
#include <descriptors/GraphDescriptor.h>
#include <descriptors/ViewDefinitionAccess.h>
#include <descriptors/VisDataFlop.h>
#include <owl/metafile.h>
#include <owl/printer.h>
#include <owl/window.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Calls in flight through the manager. VisClear takes the manager away first
// and destroys it only when no other thread is inside it any more.
std::atomic<int> g_managerUsers{0};
// Uses open on this thread alone. VisClear leaves them out of its wait, or a VisClear made from
// inside a manager call would wait for itself: with one use here and one elsewhere it sees 2 > 1
// and waits, then 1 > 1 and goes on.
thread_local int t_managerDepth = 0;

class ManagerUse {
 public:
  ManagerUse() {
    // Counted before the pointer is read. In the reverse order VisClear could see a count of 0
    // between the two steps and delete the manager this call is about to use.
    ++g_managerUsers;
    ++t_managerDepth;
    m_manager = std::atomic_ref<TPlotra*>(Manager).load();
  }
  ~ManagerUse() {
    --t_managerDepth;
    --g_managerUsers;
  }
  ManagerUse(const ManagerUse&) = delete;
  ManagerUse& operator=(const ManagerUse&) = delete;
  TPlotra* operator->() const { return m_manager; }
  explicit operator bool() const { return m_manager != nullptr; }

 private:
  TPlotra* m_manager = nullptr;
};

// Runs `body` with the manager, or answers `fallback` without one. No
// exception leaves an export.
template <typename Result, typename Body>
Result withManager(Result fallback, Body body) {
  // The fallback's type fixes the result type, so exports answering 0 or nullptr name it: a bare 0
  // would deduce int. `manager` lives inside the try block, so a throwing body still gives its
  // count back before the fallback is returned.
  try {
    ManagerUse manager;
    if (!manager) return fallback;
    return body(manager);
  } catch (...) {
    return fallback;
  }
}

// The result type comes from what the body returns, not from the fallback, which is converted to
// it. No use of the manager is counted.
template <typename Body>
auto guarded(decltype(std::declval<Body>()()) fallback, Body body) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

std::atomic<bool> g_workLatch{false};

// The descriptor's kind must be the view's type; for a handle other than 0 a
// wrong kind is told to the user in a top-most box captioned with the export.
bool kindMatches(const ManagerUse& manager, uint16_t handle, const k_ZoVisDataFlop* descriptor,
                 const char* caption) {
  if (!descriptor) return false;
  if (manager->GetType(handle) == descriptor->m_Kind) return true;
  if (handle != 0)
    ShowLibraryMessageBox("Beschreiberklasse nicht korrekt!", caption, MB_OK | MB_TOPMOST);
  return false;
}

// Plain functions for the access table, whose pointers lack the exports' WINAPI convention. Each
// call passes through withManager again, so a table still installed after VisClear answers 0 or
// false.
std::uint32_t accessGetType(std::uint16_t handle) { return VisGetType(handle); }
bool accessGetDefinition(std::uint16_t handle, k_ZoVisDataFlop* descriptor) {
  return VisGetDefinition(handle, descriptor);
}
bool accessSetDefinition(std::uint16_t handle, k_ZoVisDataFlop* descriptor, bool wait, bool show) {
  return VisSetDefinition(handle, descriptor, wait, show);
}

}  // namespace

void InstallViewDefinitionAccess(bool install) {
  // Static, because its address is handed over and must stay valid after the return.
  static const ViewDefinitionAccess access{&accessGetType, &accessGetDefinition,
                                           &accessSetDefinition};
  SetViewDefinitionAccess(install ? &access : nullptr);
}

extern "C" {

uint16_t WINAPI VisCreate(uint16_t type, const uint16_t* measApps, int32_t count, uint16_t related,
                          const char* title, bool) {
  return withManager<uint16_t>(
      0, [&](ManagerUse& m) { return m->Create(type, measApps, count, related, title); });
}

bool WINAPI VisRun(uint16_t handle, bool show, bool flag) {
  return withManager(false, [&](ManagerUse& m) { return m->Execute(handle, show, flag); });
}

bool WINAPI VisClose(uint16_t handle) {
  return withManager(false, [&](ManagerUse& m) { return m->Close(handle); });
}

bool WINAPI VisClear() {
  return guarded(true, [] {
    // One atomic swap, so of two simultaneous calls only one gets the pointer and deletes it. The
    // other returns true at once, possibly before the deletion is finished.
    TPlotra* manager = std::atomic_ref<TPlotra*>(Manager).exchange(nullptr);
    if (!manager) return true;
    // Other threads still inside the manager finish first; their waits
    // end as the worker goes on, so this wait ends too.
    while (g_managerUsers.load() > t_managerDepth) {
      PumpMessages();
      Sleep(1);
    }
    delete manager;
    return true;
  });
}

bool WINAPI VisGetDefinition(uint16_t handle, k_ZoVisDataFlop* descriptor) {
  return withManager(false, [&](ManagerUse& m) {
    return kindMatches(m, handle, descriptor, "VisGetDefinition") &&
           m->GetVisDefinition(handle, descriptor);
  });
}

bool WINAPI VisSetDefinition(uint16_t handle, k_ZoVisDataFlop* descriptor, bool wait, bool show) {
  return withManager(false, [&](ManagerUse& m) {
    return kindMatches(m, handle, descriptor, "VisSetDefinition") &&
           m->SetVisDefinition(handle, descriptor, wait, show);
  });
}

// Reads the descriptor, gives each curve the same segment and writes it back. Both manager results
// are dropped: true means that a manager was there and nothing threw.
bool WINAPI VisRefreshSegments(uint16_t handle, uint16_t segment) {
  return withManager(false, [&](ManagerUse& m) {
    k_ZoGraphBeschFlop descriptor;
    m->GetVisDefinition(handle, &descriptor);
    for (size_t i = 0; i < descriptor.m_Curves.entries(); ++i)
      descriptor.m_Curves(i).SetSegment(segment);
    m->SetVisDefinition(handle, &descriptor, true, true);
    return true;
  });
}

bool WINAPI VisShowSegments(uint16_t handle, uint16_t measApp, const uint8_t* show, int32_t count,
                            bool apply) {
  withManager(false,
              [&](ManagerUse& m) { return m->ShowSegments(handle, measApp, show, count, apply); });
  return true;
}

bool WINAPI VisSetResolution(uint16_t handle, int32_t period) {
  return withManager(false, [&](ManagerUse& m) { return m->SetResolution(handle, period); });
}

bool WINAPI VisGetResolution(uint16_t handle, int32_t* period) {
  return withManager(false, [&](ManagerUse& m) { return m->GetResolution(handle, period); });
}

bool WINAPI VisOptionsDialog(uint16_t handle, int32_t page) {
  return withManager(false, [&](ManagerUse& m) {
    m->OptionsDialog(handle, page);
    return true;
  });
}

bool WINAPI VisWriteToFile(uint16_t handle, const char* fileName, bool flag) {
  return withManager(false, [&](ManagerUse& m) { return m->WriteToFile(handle, fileName, flag); });
}

bool WINAPI VisGetASCIITable(uint16_t handle, int32_t* rows, char*** table) {
  return withManager(false, [&](ManagerUse& m) { return m->GetASCIITable(handle, rows, table); });
}

// Expects an array of `rows` strings, the strings and the array each made with new[]. `rows` must
// be the table's own count, since it alone bounds the loop. A null table is accepted, and no
// manager is needed.
bool WINAPI VisClearASCIITable(int32_t rows, char** table) {
  if (table) {
    for (int32_t i = 0; i < rows; ++i) delete[] table[i];
    delete[] table;
  }
  return true;
}

bool WINAPI VisClearASCIIStatistic(int32_t rows, char** table) {
  return guarded(false, [&] {
    typedef int(__cdecl * ClearFn)(int32_t, char**);
    auto clear =
        reinterpret_cast<ClearFn>(reinterpret_cast<void*>(AddOnFunction("StatisticDlgClearASCII")));
    return clear ? clear(rows, table) != 0 : false;
  });
}

bool WINAPI VisEnableLayoutDlg(uint16_t handle, bool enable) {
  return withManager(false, [&](ManagerUse& m) { return m->EnableLayoutDlg(handle, enable); });
}

bool WINAPI VisSetAuto(uint16_t handle, bool on) {
  return withManager(false, [&](ManagerUse& m) { return m->SetAuto(handle, on); });
}

bool WINAPI VisIsAuto(uint16_t handle) {
  return withManager(false, [&](ManagerUse& m) { return m->IsAuto(handle); });
}

bool WINAPI VisSetWndDim(uint16_t handle, int32_t left, int32_t top, int32_t right,
                         int32_t bottom) {
  return withManager(false, [&](ManagerUse& m) {
    return m->SetWindowDimension(handle, left, top, right, bottom);
  });
}

uint16_t WINAPI VisGetType(uint16_t handle) {
  return withManager<uint16_t>(0, [&](ManagerUse& m) { return m->GetType(handle); });
}

HMETAFILE WINAPI VisGetMetaFileHandle(uint16_t handle) {
  return withManager<HMETAFILE>(nullptr, [&](ManagerUse& m) -> HMETAFILE {
    TMetaFilePict* metafile = m->GetMetaFilePtr(handle);
    return metafile ? metafile->GetHandle() : nullptr;
  });
}

HENHMETAFILE WINAPI VisGetEnhMetaFileHandle(uint16_t handle) {
  return withManager<HENHMETAFILE>(nullptr,
                                   [&](ManagerUse& m) { return m->GetEnhMetaFile(handle); });
}

bool WINAPI VisSetValue(uint16_t handle, uint16_t code, void* data, uint32_t size, bool wait) {
  return withManager(false, [&](ManagerUse& m) {
    switch (code) {
      // Codes 1414 to 1416 are handled here and don't reach the manager's SetValue, yet still need
      // a manager to be present. 1415 and 1416 answer false even when the value was stored.
      case 1414:
        return data && SaveViewLayoutToFile(handle, static_cast<const char*>(data));
      case 1415:
        if (data && size >= 4) memcpy(&ReservedLibraryWord, data, 4);
        return false;
      case 1416:
        if (data && size >= 2) {
          memcpy(&ProductId, data, 2);
          SelectProductName();
        }
        return false;
      default:
        return m->SetValue(handle, code, data, size, wait);
    }
  });
}

bool WINAPI VisGetValue(uint16_t handle, uint16_t code, void* data, uint32_t size) {
  return withManager(false,
                     [&](ManagerUse& m) { return m->GetValue(handle, code, data, size, true); });
}

// Travels as value code 1004 in an array of two pointers, function first and user data second; the
// receiver depends on that order.
bool WINAPI VisSetCallBackFkn(uint16_t handle, VisCallbackFkn function, void* user) {
  return withManager(false, [&](ManagerUse& m) {
    void* pointers[2] = {reinterpret_cast<void*>(function), user};
    return m->SetValue(handle, 1004, pointers, sizeof pointers, false);
  });
}

HWND WINAPI VisSetParent(HWND parent, uint16_t handle) {
  return withManager<HWND>(nullptr, [&](ManagerUse& m) -> HWND {
    HWND own = nullptr;
    bool hasWindow = m->WithWindow(handle, false, [&](TWindow* window) {
      // The child style is set before SetParent, as Windows expects. Style is replaced whole,
      // while ExStyle loses one bit so that the parent receives WM_PARENTNOTIFY. Without a system
      // window only Attr changes, and the result is null with no box shown.
      window->Attr.Style = WS_CHILD;
      window->Attr.ExStyle &= ~DWORD(WS_EX_NOPARENTNOTIFY);
      if (HWND hwnd = window->GetHandle()) {
        SetWindowLongPtrA(hwnd, GWL_STYLE, LONG_PTR(window->Attr.Style));
        SetWindowLongPtrA(hwnd, GWL_EXSTYLE, LONG_PTR(window->Attr.ExStyle));
        ::SetParent(hwnd, parent);
        own = hwnd;
      }
      return true;
    });
    if (!hasWindow && parent) ShowLibraryMessageBox("BC", "Kein WindowPtr", MB_OK);
    return own;
  });
}

HWND WINAPI VisGetWndPtr(uint16_t handle) {
  return withManager<HWND>(nullptr, [&](ManagerUse& m) {
    return m->WithWindow(handle, HWND(nullptr),
                         [](TWindow* window) { return window->GetHandle(); });
  });
}

bool WINAPI VisPrintVisual(uint16_t handle) {
  return withManager(false, [&](ManagerUse& m) {
    // The worker prints with it before the call returns.
    auto printer = std::make_unique<TPrinter>();
    return m->Print(handle, printer.get(), true);
  });
}

void WINAPI VisChangeUserInfo(const char* baseKey, const char* user, uint16_t level) {
  guarded(0, [&] {
    ChangeUserInfo(baseKey, user, level);
    return 0;
  });
}

void WINAPI VisChangeVersionText(const char* text) {
  guarded(0, [&] {
    // A text of 199 characters is taken; null or 200 and more leaves the former text in place.
    if (text && strlen(text) < 200) VersionText = text;
    return 0;
  });
}

void WINAPI VisSetVersion(const char* first, const char* second) {
  guarded(0, [&] {
    char text[512];
    // Null parts count as empty but the space stays, so two nulls give a single space. Text cut at
    // 511 characters is over the limit of VisChangeVersionText and is ignored there.
    snprintf(text, sizeof text, "%s %s", first ? first : "", second ? second : "");
    VisChangeVersionText(text);
    return 0;
  });
}

}  // extern "C"

// The first call that finds a manager flips the latch and gets true; later calls get false, since
// nothing resets it. A call without a manager leaves the latch untouched.
bool VisWork(uint16_t) {
  return withManager(false, [](ManagerUse&) {
    bool expected = false;
    return g_workLatch.compare_exchange_strong(expected, true);
  });
}

TMetaFilePict* VisGetMetaFilePtr(uint16_t handle) {
  return withManager<TMetaFilePict*>(nullptr,
                                     [&](ManagerUse& m) { return m->GetMetaFilePtr(handle); });
}

bool VisSetWindowDimension(uint16_t handle, TRect rect) {
  return withManager(false, [&](ManagerUse& m) {
    return m->SetWindowDimension(handle, rect.left, rect.top, rect.right, rect.bottom);
  });
}

bool VisPrint(uint16_t handle, TPrinter* printer) {
  return withManager(false, [&](ManagerUse& m) { return m->Print(handle, printer, true); });
}

// The count taken for this call ends before the caller has the pointer, so using the window
// afterwards does not hold off a VisClear.
TWindow* VisGetWindowPtr(uint16_t handle) {
  return withManager<TWindow*>(nullptr, [&](ManagerUse& m) { return m->GetWindowPtr(handle); });
}
