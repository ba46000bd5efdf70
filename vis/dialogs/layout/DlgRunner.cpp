#include "DlgRunner.h"

#include "LayoutDialogs.h"
#include "LayoutPages.h"
#include "LayoutSheet.h"
#include "PumpMessages.h"
#include "VisExports.h"

#include <descriptors/GraphDescriptor.h>
#include <descriptors/TableDescriptor.h>
#include <language/Language.h>
#include <owl/window.h>

#include <cstring>
#include <vector>

namespace {

struct DlgSlot {
  k_ZoVisDataFlop* result;
  k_ZoVisDataFlop* working;
  k_VisDlgPropertySheet* sheet;
  TDlgThread* thread;
  uint16_t kind;
  bool updateQueued;  // the update of all views is queued once per sheet
};

constexpr int kSlotCount = 100;
constexpr int kFirstSlot = 1;
constexpr int kLastSlot = 9;
DlgSlot g_slots[kSlotCount] = {};
char* g_title = nullptr;

bool IsValidDlgSlot(uint16_t slot) {
  return slot < kSlotCount && g_slots[slot].kind >= 1 && g_slots[slot].kind <= 99;
}

k_ZoVisDataFlop* NewCopy(uint8_t kind, const k_ZoVisDataFlop& source) {
  if (kind == LayoutPages::KindGraph) {
    auto* copy = new k_ZoGraphBeschFlop;
    *copy = static_cast<const k_ZoGraphBeschFlop&>(source);
    return copy;
  }
  auto* copy = new k_ZoTabBeschFlop;
  *copy = static_cast<const k_ZoTabBeschFlop&>(source);
  return copy;
}

bool ThreadRunning(const TDlgThread* thread) {
  return thread && thread->GetStatus() == TThread::Running;
}

// Waits until the sheet's thread has left its run, serving this thread's
// messages (the sheet talks to its owner window here as it closes). Not for
// the thread's end: while the library is unloaded the loader holds that back.
bool SheetEnded(const TDlgThread* thread, DWORD timeoutMs) {
  HANDLE handle = thread->GetHandle();
  for (const ULONGLONG start = GetTickCount64(); ThreadRunning(thread);) {
    if (GetTickCount64() - start >= timeoutMs) return false;
    WaitPumping(1, &handle, 10);
  }
  return true;
}

// Deletes what a slot owns; its thread must have ended.
void FreeSlotObjects(DlgSlot& s) {
  delete s.thread;
  delete s.result;
  delete s.working;
  bool ownsOwner = s.sheet && s.sheet->OwnsOwner();
  TWindow* owner = s.sheet ? s.sheet->OwnerWindow() : nullptr;
  delete s.sheet;
  if (ownsOwner) delete owner;
}

// Sheets that had not ended when their slot was freed. Their objects are freed as soon as
// their thread has ended: on the runner's next call, or when the library unloads.
std::vector<DlgSlot> g_orphans;

void FreeEndedOrphans() {
  for (auto it = g_orphans.begin(); it != g_orphans.end();) {
    if (ThreadRunning(it->thread)) {
      ++it;
      continue;
    }
    FreeSlotObjects(*it);
    it = g_orphans.erase(it);
  }
}

// At unload a sheet that still runs keeps its objects: its thread uses them.
struct OrphanCleanup {
  ~OrphanCleanup() { FreeEndedOrphans(); }
} g_orphanCleanup;

void FreeDlgSlot(uint16_t slot) {
  DlgSlot& s = g_slots[slot];
  bool ended = true;
  if (ThreadRunning(s.thread)) {
    // A sheet still open is cancelled; one that does not end in time is not waited for
    // longer (that would hold up the caller and every view): it is freed once it ends.
    s.sheet->PressButton(PSBTN_CANCEL);
    ended = SheetEnded(s.thread, DlgRunner::EndWaitMs);
    if (!ended && s.sheet->GetHandle()) {
      ::PostMessageA(s.sheet->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
      ended = SheetEnded(s.thread, DlgRunner::EndWaitMs);
    }
  }
  if (ended)
    FreeSlotObjects(s);
  else
    g_orphans.push_back(s);
  s = DlgSlot{};
  delete[] g_title;
  g_title = nullptr;
  FreeEndedOrphans();
}

// Builds the pages in tab order; returns the tab of the requested page (0
// when that page is not on the sheet).
uint BuildPages(DlgSlot& s, uint16_t* handles, int count, uint requested) {
  uint tabs = 0, start = 0;
  for (int position = 0; position < LayoutPages::MaxPages; ++position) {
    LayoutPageFactory factory = LayoutPages::Factory(s.kind, position);
    if (!factory) continue;
    if (s.kind == LayoutPages::KindGraph && position == LayoutPages::Marker &&
        !LayoutPages::HasMarkers(handles, count))
      continue;
    if (!factory(s.sheet, s.result, s.working, handles, count)) continue;
    if (uint(position) == requested) start = tabs;
    ++tabs;
  }
  return start;
}

uint16_t ServiceRun(k_ZoVisDataFlop* d, uint16_t* h, int32_t n) { return DlgRun(d, h, n); }
int ServiceIsFinished(uint16_t slot) { return DlgIsFinished(slot); }
bool ServiceGetData(uint16_t slot, k_ZoVisDataFlop* d) { return DlgGetData(slot, d); }
bool ServiceFinish(uint16_t slot, int button) { return DlgFinish(slot, button); }
bool ServiceClose(uint16_t slot) { return DlgClose(slot) == 1; }
int ServiceShow(uint16_t slot) { return DlgShow(slot); }

// The views reach the runner through the core's layout-dialog seam.
struct InstallServices {
  InstallServices() {
    SetLayoutDialogServices(LayoutDialogServices{ServiceRun, ServiceIsFinished, ServiceGetData,
                                                 ServiceFinish, ServiceClose, ServiceShow});
  }
} g_install;

}  // namespace

uint16_t WINAPI DlgRun(k_ZoVisDataFlop* descriptor, uint16_t* handles, int count) {
  FreeEndedOrphans();
  if (!descriptor) return 0;
  if (!g_title) g_title = new char[100]();
  uint16_t slot = 0;
  for (int i = kFirstSlot; i <= kLastSlot && !slot; ++i)
    if (!IsValidDlgSlot(uint16_t(i))) slot = uint16_t(i);
  if (!slot) return 0;
  const char* key = descriptor->m_Kind == LayoutPages::KindGraph   ? "Graph layout"
                    : descriptor->m_Kind == LayoutPages::KindTable ? "Table layout"
                                                                   : nullptr;
  if (!key) return 0;
  std::strncpy(g_title, LangGetText(key, 1), 99);
  g_title[99] = 0;
  if (count < 0 || !handles) count = 0;

  DlgSlot& s = g_slots[slot];
  auto* owner = new TWindow(::GetDesktopWindow(), nullptr);
  uint startPage = (uint32_t(descriptor->m_nDlgPage) >> 8) & 0xFF;
  s.sheet = new k_VisDlgPropertySheet(owner, g_title, startPage);
  s.sheet->SetOwnsOwner(true);
  s.kind = descriptor->m_Kind;
  s.result = NewCopy(descriptor->m_Kind, *descriptor);
  s.working = NewCopy(descriptor->m_Kind, *descriptor);
  s.sheet->SetStartPage(BuildPages(s, handles, count, startPage));
  s.thread = new TDlgThread(s.sheet);
  s.thread->Start();
  return slot;
}

int16_t WINAPI DlgIsFinished(uint16_t slot) {
  if (!IsValidDlgSlot(slot)) return -1;
  DlgSlot& s = g_slots[slot];
  if (ThreadRunning(s.thread)) return -1;
  if (s.sheet->IsUpdateAll() && !s.updateQueued) {
    s.updateQueued = true;
    VisSetValue(0, 1206, nullptr, 0, false);
  }
  return s.thread->Result();
}

bool WINAPI DlgIsUpdateAll(uint16_t slot) {
  return IsValidDlgSlot(slot) && g_slots[slot].sheet->IsUpdateAll();
}

bool WINAPI DlgGetData(uint16_t slot, k_ZoVisDataFlop* target) {
  if (!IsValidDlgSlot(slot) || !target) return false;
  DlgSlot& s = g_slots[slot];
  if (s.kind == LayoutPages::KindGraph)
    static_cast<k_ZoGraphBeschFlop&>(*target) = static_cast<k_ZoGraphBeschFlop&>(*s.result);
  else
    static_cast<k_ZoTabBeschFlop&>(*target) = static_cast<k_ZoTabBeschFlop&>(*s.result);
  FreeDlgSlot(slot);
  return true;
}

bool WINAPI DlgFinish(uint16_t slot, int button) {
  if (!IsValidDlgSlot(slot)) return false;
  g_slots[slot].sheet->PressButton(button);
  return true;
}

int WINAPI DlgClose(uint16_t slot) {
  if (!IsValidDlgSlot(slot)) return 0;
  if (DlgIsFinished(slot) == -1) DlgFinish(slot, PSBTN_CANCEL);
  FreeDlgSlot(slot);
  return 1;
}

int WINAPI DlgShow(uint16_t slot) {
  if (!IsValidDlgSlot(slot)) return -1;
  ::SetForegroundWindow(g_slots[slot].sheet->GetHandle());
  return 0;
}

int DlgRunner::PendingSheets() {
  FreeEndedOrphans();
  return int(g_orphans.size());
}

HWND DlgRunner::SheetWindow(uint16_t slot) {
  return IsValidDlgSlot(slot) ? g_slots[slot].sheet->GetHandle() : nullptr;
}
