// A host library for the unload test: it links Plotra.dll, registers a test
// view kind, opens views and leaves commands in flight, with the worker held
// in a lock wait on a view whose use lock a thread of this library keeps and,
// once it is ended, never releases.
// Unloading it unloads Plotra.dll with all of that still going on.
#include "LibrarySettings.h"
#include "TPlotra.h"
#include "ViewFactory.h"
#include "ViewTable.h"
#include "VisBaseObject.h"

#include <windows.h>

namespace {

constexpr uint16_t kTestKind = 8;  // takes the place of the info view here
constexpr uint16_t kReachedCode = 7101;

HANDLE g_holder = nullptr;
HANDLE g_held = nullptr;
HANDLE g_reached = nullptr;

struct Frame : TVisualObjekt {};

class SlowView : public k_VisBaseObject {
 public:
  using k_VisBaseObject::k_VisBaseObject;
  static k_VisBaseObject* Make(uint16_t* apps, TWindow* parent, ViewMenuCallback cb, uint16_t h,
                               const char* cap) {
    auto* v = new SlowView(apps, parent, cb, h, cap);
    v->m_pVisObjekt = &v->frame;
    v->m_nStatus = 1;
    return v;
  }
  bool SetValue(uint16_t code, void* data, uint32_t) override {
    delete[] static_cast<uint8_t*>(data);
    if (code == kReachedCode) SetEvent(g_reached);
    Sleep(20);  // a view that takes its time
    return true;
  }
  Frame frame;
};

uint16_t createView() {
  uint16_t h;
  {
    ViewTableLock lock;
    h = ViewTable::Instance().Reserve(kTestKind);
  }
  auto* r = new t_cmdCreate;
  r->handle = h;
  r->type = kTestKind;
  r->title = "unload";
  r->measApps = new uint16_t[1]{0};
  Manager->Submit(CMD_CREATE, r, true);
  return h;
}

void pushValue(uint16_t h, uint16_t code) {
  auto* r = new t_cmdSetValue;
  r->handle = h;
  r->code = code;
  Manager->Submit(CMD_SETVALUE, r, false);
}

DWORD WINAPI holdUseLock(void* handle) {
  ViewTable::Instance().LockUse(uint16_t(reinterpret_cast<uintptr_t>(handle)));
  SetEvent(g_held);
  Sleep(INFINITE);  // ended by this library's unload
  return 0;
}

}  // namespace

// Opens `views` views and makes sure the worker serves them, then keeps the
// first one's use lock on a thread of its own and queues `commands` commands
// on the views, the first of them on the held view: the worker ends up
// waiting for that view, in the command or in its periodic pass over the
// views. Returns the worker thread's id once all is queued; 0 on failure.
extern "C" __declspec(dllexport) DWORD UnloadHostStart(int views, int commands) {
  RegisterViewKind(kTestKind, &SlowView::Make);
  g_held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  uint16_t handles[16] = {};
  for (int i = 0; i < views && i < 16; ++i)
    if (!(handles[i] = createView())) return 0;
  pushValue(handles[1], kReachedCode);
  if (WaitForSingleObject(g_reached, 10000) != WAIT_OBJECT_0) return 0;
  g_holder = CreateThread(nullptr, 0, holdUseLock, reinterpret_cast<void*>(uintptr_t(handles[0])),
                          0, nullptr);
  if (!g_holder || WaitForSingleObject(g_held, 10000) != WAIT_OBJECT_0) return 0;
  pushValue(handles[0], 1);  // the worker waits for the held view here
  for (int i = 0; i < commands; ++i) pushValue(handles[1 + i % (views - 1)], 1);
  return Manager->Worker()->ThreadId();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && !reserved && g_holder) {
    // The holder sleeps in a kernel wait: ending it keeps the view's use lock
    // taken for good, as a host thread stuck elsewhere would.
    TerminateThread(g_holder, 0);
    WaitForSingleObject(g_holder, 2000);
    CloseHandle(g_holder);
  }
  return TRUE;
}
