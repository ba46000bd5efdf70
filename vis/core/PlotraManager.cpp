#include "PlotraManager.h"

#include "LibrarySettings.h"
#include "PumpMessages.h"
#include "TraceLog.h"
#include "UnloadBindings.h"
#include "ViewFactory.h"
#include "ViewTable.h"
#include "VisBaseObject.h"
#include "WorkerMessageBox.h"
#include "WorkerPark.h"
#include "WorkerPrint.h"

#include <owl/sysimages.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// How long the unloading thread waits for the worker to close its views and
// finish. It finishes within its current command and a pass, unless
// something outside the library holds it (a host thread that keeps a view's
// use lock and never lets go).
constexpr DWORD kUnloadFinishTimeoutMs = 5000;
// How long it then waits for the held worker to park before ending it.
constexpr DWORD kUnloadParkTimeoutMs = 2000;
// How long the unloading thread waits for a thread ended by force to be gone.
constexpr DWORD kUnloadEndTimeoutMs = 2000;
// How long the unloading thread waits for a worker made just now to reach
// the library. Past the loader's start-up of the thread it is there at once;
// still in it, it waits for the loader lock that the unloading thread holds.
constexpr DWORD kUnloadEnterTimeoutMs = 300;

// Ends the modal loop the worker may sit in as the user's Cancel would: a
// dialog (a print dialog) gets Cancel, any other window a cancel of its mode
// (a context menu, a move or size loop). A quit message would not do: a
// dialog's loop ending on it returns OK, and the print dialog would print.
void cancelWorkerModes(DWORD threadId) {
  EnumThreadWindows(
      threadId,
      [](HWND window, LPARAM) -> BOOL {
        char name[8] = {};
        if (GetClassNameA(window, name, sizeof name) && std::strcmp(name, "#32770") == 0)
          PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        else
          PostMessageA(window, WM_CANCELMODE, 0, 0);
        return TRUE;
      },
      0);
}

// Hides the visible top-level windows of a thread, its active window last,
// so that none of them becomes active and draws its frame: drawing a frame
// may load the default icon, which waits for the loader lock that the
// unloading thread holds. From another thread the hiding is queued to the
// window's own thread, ahead of anything posted.
void hideThreadWindows(DWORD threadId) {
  std::vector<HWND> windows;
  EnumThreadWindows(
      threadId,
      [](HWND window, LPARAM list) -> BOOL {
        if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  HWND active = GetGUIThreadInfo(threadId, &info) ? info.hwndActive : nullptr;
  std::stable_partition(windows.begin(), windows.end(), [&](HWND w) { return w != active; });
  for (HWND window : windows) ShowWindowAsync(window, SW_HIDE);
}

void reportForcedEnd() {
  const char* text = "*** PLOTRA: worker thread ended by force at unload";
  OutputDebugStringA(text);
  WriteLog(LOG_PLAIN, "", text, 0);
}

}  // namespace

k_PlotraManager::k_PlotraManager() {
  m_stopRequest = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_parked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_parkRequest = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

k_PlotraManager::~k_PlotraManager() {
  // A worker ending after the unload has signalled m_finished and waits on
  // no handle of ours.
  for (HANDLE h : {m_stopRequest, m_finished, m_parked, m_parkRequest, m_entered})
    if (h) CloseHandle(h);
  if (DWORD id = m_threadId.load()) {
    ClearWorkerThreadId(id);
    SetWorkerParkEvents(nullptr, nullptr);
  }
}

void k_PlotraManager::Suspend() {
  HANDLE thread = ThreadHandle();
  if (thread && m_status == Running && SuspendThread(thread) != DWORD(-1)) m_status = Suspended;
}

void k_PlotraManager::Resume() {
  HANDLE thread = ThreadHandle();
  if (thread && m_status == Suspended && ResumeThread(thread) != DWORD(-1)) m_status = Running;
}

bool k_PlotraManager::OpenForCommands() { return m_start.OpenForCommands(); }

void k_PlotraManager::TerminateRequest() {
  m_start.Close();
  m_terminate = true;
  SetEvent(m_stopRequest);
}

bool k_PlotraManager::WaitForExit(DWORD timeoutMs) {
  HANDLE thread = ThreadHandle();
  if (!thread) return true;
  return WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
}

HANDLE PlotraWorkerBody(void* worker) { return static_cast<k_PlotraManager*>(worker)->RunThread(); }

HANDLE k_PlotraManager::RunThread() {
  const DWORD id = GetCurrentThreadId();
  m_threadId = id;
  SetWorkerThreadId(id);
  // From the start: a wait the worker enters before an unload must end on
  // the unload's request too.
  SetWorkerParkEvents(m_parkRequest, m_parked);
  m_status = Running;
  SetEvent(m_entered);
  {
    // The unload waits for this thread to close its views: the windows it
    // makes answer the pointer and the activation without loading images.
    TSystemImageHook images;
    m_start.Opened();
    Run();
  }
  // At unload the entry signals this on its way out of the library; the
  // manager may be gone from then on.
  if (m_unloading) return m_finished;
  m_status = Finished;
  return nullptr;
}

int k_PlotraManager::Run() {
  while (!m_terminate && !m_unloading) {
    if (ProcessCommandQueue() < kCommandsPerPass) WaitBetweenPasses();
  }
  if (m_unloading) {
    // The library is being unloaded: the views go here, on the thread that
    // owns their windows, out of sight first (see hideThreadWindows).
    hideThreadWindows(GetCurrentThreadId());
    for (uint16_t h = 1; h < kViewTableSize; ++h) CloseViewHere(h);
  }
  // Leaving: nothing pushed from here on could run; the check of every push
  // against this is made under the queue's own lock, and waiting callers of
  // records still queued are told that they failed.
  m_stack.Close();
  return 0;
}

void k_PlotraManager::WaitBetweenPasses() {
  HANDLE handles[2] = {m_stack.PushedEvent(), m_stopRequest};
  // After a WM_QUIT (which stays queued for whoever owns the thread's loop)
  // only sent messages end the wait, or it would end at once every time.
  DWORD wake = m_quitSeen ? QS_SENDMESSAGE : QS_ALLINPUT;
  MsgWaitForMultipleObjects(2, handles, FALSE, kPassSleepMs, wake);
}

k_PlotraManager::TUnloadEnd k_PlotraManager::StopForUnload() {
  // Without a command there is no thread, and from here on none is made.
  HANDLE thread = m_start.Close();
  if (!thread) {
    m_status = Finished;
    return NeverMade;
  }
  if (m_status == Finished) return EndedItself;
  // Made by a command that came during the unload, the thread may not have
  // reached the library yet. One that does not reach it in time is held by
  // the loader, before any code of this library, and ending it there is safe.
  HANDLE reached[2] = {m_entered, thread};
  if (WaitForMultipleObjects(2, reached, FALSE, kUnloadEnterTimeoutMs) != WAIT_OBJECT_0) {
    TerminateThread(thread, EndedBeforeStart);
    WaitForSingleObject(thread, kUnloadEndTimeoutMs);
    SetWorkerParkEvents(nullptr, nullptr);
    m_status = Finished;
    return EndedBeforeStart;
  }
  if (m_status == Suspended) Resume();
  const DWORD id = m_threadId.load();
  BindForUnload();
  hideThreadWindows(id);
  m_unloading = true;
  SetEvent(m_stopRequest);
  HANDLE ends[2] = {m_finished, m_parked};
  DWORD r = WAIT_TIMEOUT;
  for (const ULONGLONG start = GetTickCount64();
       r == WAIT_TIMEOUT && GetTickCount64() - start < kUnloadFinishTimeoutMs;) {
    // Its modal loop, if any, is cancelled, again while the wait lasts for
    // one that opens just now. The worker may send to windows of this
    // thread while it closes the views.
    cancelWorkerModes(id);
    r = WaitPumping(2, ends, 50);
  }
  TUnloadEnd end = EndedItself;
  // Finished, the worker has left the library's code (WorkerEntry.h); its
  // end needs the loader lock and completes as soon as the unload returns.
  if (r != WAIT_OBJECT_0) {
    // Held by something outside the library: the worker parks from the wait
    // it is in and is ended there. Parked in a kernel wait it holds no
    // runtime lock; only locks of this library stay held, and it is going.
    // Not parked in time, the forced end may leave a lock of the C runtime
    // or the process heap held.
    SetEvent(m_parkRequest);
    bool parked = r == WAIT_OBJECT_0 + 1 ||
                  WaitForSingleObject(m_parked, kUnloadParkTimeoutMs) == WAIT_OBJECT_0;
    // Parked, it holds no lock of the queue: callers still waiting are told.
    if (parked) m_stack.Close();
    TerminateThread(thread, EndedByForce);
    // A thread ended this way needs no loader lock to finish.
    WaitForSingleObject(thread, kUnloadEndTimeoutMs);
    reportForcedEnd();
    end = EndedByForce;
  }
  SetWorkerParkEvents(nullptr, nullptr);
  m_status = Finished;
  return end;
}

int k_PlotraManager::ProcessCommandQueue() {
  int ran = 0;
  t_stackobject item;
  while (!m_unloading && m_stack.Pop(item)) {
    ++ran;
    runHandler(item.code, item.pObject);
    if (ran == kCommandsPerPass) break;
    if (!PumpMessages()) m_quitSeen = true;
  }

  for (uint16_t h = 1; h < kViewTableSize && !m_unloading; ++h) {
    ViewAccess access(h);
    k_VisBaseObject* view = access.View();
    if (view && !view->m_bFirstInit) {
      uint32_t now = GetTickCount();
      if (IsRefreshDue(view->m_nLastUpdate, now, view->GetResolution())) {
        view->ReconnectData();
        view->m_nLastUpdate = now;
      }
      if (view->CheckDlgStatus() == 1) {
        // The layout dialog ended with OK: redraw the view in a later pass.
        auto* record = new t_cmdSetNewData;
        record->handle = h;
        record->show = 1;
        t_stackobject push;
        push.pObject = record;
        push.code = CMD_SETNEWDATA;
        if (!m_stack.Push(push)) ReleaseCommandRecord(CMD_SETNEWDATA, record);
      }
      // A view's periodic work may take a while: its window is served after it.
      if (!PumpMessages()) m_quitSeen = true;
    }
  }
  if (!PumpMessages()) m_quitSeen = true;
  return ran;
}

void k_PlotraManager::RunNow(uint32_t code, t_command* record) { runHandler(code, record); }

void k_PlotraManager::runHandler(uint32_t code, t_command* record) {
  const char* name = CommandHandlerName(code);
  if (!name || !record) {
    // Unknown code: nothing runs; the waiting caller is told so.
    if (record && record->done) record->done->Finish(false);
    ReleaseCommandRecord(code, record);
    return;
  }
  ExecObjTrace(0, record, code);
  bool ok = true;
  try {
    switch (code) {
      case CMD_CREATE:
        ExecObjCREATE(record);
        break;
      case CMD_EXECUTE:
        ExecObjEXECUTE(record);
        break;
      case CMD_CLOSEANDREMOVE:
        ExecObjCLOSEANDREMOVE(record);
        break;
      case CMD_SETNEWDATA:
        ExecObjSETNEWDATA(record);
        break;
      case CMD_SETDIMENSION:
        ExecObjSETDIMENSION(record);
        break;
      case CMD_SETRESOLUTION:
        ExecObjSETRESOLUTION(record);
        break;
      case CMD_ADDMEASAPP:
        ExecObjADDMEASAPP(record);
        break;
      case CMD_CALLBACK:
        ExecObjCALLBACK(record);
        break;
      case CMD_SETVALUE:
        ExecObjSETVALUE(record);
        break;
      case CMD_PRINT:
        ExecObjPRINT(record);
        break;
      case CMD_SETVISUPDATEDATA:
        ExecObjSETVISUPDATEDATA(record);
        break;
      case CMD_GETVALUE:
        ExecObjGETVALUE(record);
        break;
    }
  } catch (...) {
    // A view that throws must not end the worker (and the host with it).
    ok = false;
  }
  if (record->done) record->done->Finish(ok);
  ReleaseCommandRecord(code, record);
  ExecObjTrace(1, nullptr, code);
}

void k_PlotraManager::ExecObjTrace(int phase, const t_command* record, uint32_t code) {
  if (!TraceStack) return;
  const char* name = CommandHandlerName(code);
  std::string text = "\n***** " + LogClockText() + ": ";
  if (phase == 1) {
    text += std::string("Ende -> ") + name + "\n";
    AppendToLog(text);
    return;
  }
  char buf[160];
  text += name;
  text += "\n";
  snprintf(buf, sizeof buf, "Handle: %u\n", unsigned(record->handle));
  text += buf;
  switch (code) {
    case CMD_CREATE:
      snprintf(buf, sizeof buf, "ParentHandle: %u\n",
               unsigned(static_cast<const t_cmdCreate*>(record)->related));
      text += buf;
      break;
    case CMD_SETDIMENSION: {
      auto* r = static_cast<const t_cmdSetDimension*>(record);
      snprintf(buf, sizeof buf, "X1: %d\tY1: %d\tX2: %d\tY2: %d\n", int(r->left), int(r->top),
               int(r->right), int(r->bottom));
      text += buf;
      break;
    }
    case CMD_SETRESOLUTION:
      snprintf(buf, sizeof buf, "Resolution: %u\n",
               unsigned(static_cast<const t_cmdSetResolution*>(record)->period));
      text += buf;
      break;
    case CMD_ADDMEASAPP: {
      auto* r = static_cast<const t_cmdAddMeasApp*>(record);
      snprintf(buf, sizeof buf, "Nr. of MeasApp: %d\nReplace: %d\n",
               r->measApps ? int(r->measApps[0]) : 0, int(r->replace));
      text += buf;
      break;
    }
    default:
      break;
  }
  AppendToLog(text);
}

void k_PlotraManager::ExecObjCREATE(t_command* record) {
  auto* r = static_cast<t_cmdCreate*>(record);
  TWindow* parent = nullptr;
  if (r->related) {
    ViewAccess related(r->related);
    if (related) parent = related->GetWindowPtr();
  }
  k_VisBaseObject* view =
      CreateViewObject(r->type, r->measApps, parent, r->menuCallback, r->handle, r->title);
  if (!view) return;  // the list stays with the record, which releases it
  r->measApps = nullptr;
  bool stored = false;
  {
    ViewTableLock lock(true);
    t_objentry& entry = ViewTable::Instance().Entry(r->handle);
    if (ViewTable::InRange(r->handle) && entry.type != 0 && !entry.pObject) {
      entry.pObject = view;
      stored = true;
    }
  }
  if (!stored) delete view;  // the reservation went away meanwhile
}

void k_PlotraManager::ExecObjEXECUTE(t_command* record) {
  auto* r = static_cast<t_cmdExecute*>(record);
  ViewAccess access(r->handle);
  if (k_VisBaseObject* view = access.View()) {
    view->Execute(r->show != 0, r->flag != 0);
    view->ShowObjekt();
  }
}

void k_PlotraManager::CloseViewHere(uint16_t handle) {
  // Held until the view is gone: no other thread is inside it meanwhile,
  // and one that waits for it finds the entry empty afterwards.
  ViewAccess access(handle);
  k_VisBaseObject* view = access.View();
  if (!view) return;
  view->ClearDlg();
  view->Clear();
  ViewTable::Instance().RemoveView(handle, view);
  delete view;
}

void k_PlotraManager::ExecObjCLOSEANDREMOVE(t_command* record) { CloseViewHere(record->handle); }

void k_PlotraManager::ExecObjSETNEWDATA(t_command* record) {
  auto* r = static_cast<t_cmdSetNewData*>(record);
  ViewAccess access(r->handle);
  if (k_VisBaseObject* view = access.View()) {
    if (r->descriptor) view->SetNewData(r->descriptor);
    if (r->show) view->ShowObjekt();
  }
}

void k_PlotraManager::ExecObjSETDIMENSION(t_command* record) {
  auto* r = static_cast<t_cmdSetDimension*>(record);
  ViewAccess access(r->handle);
  if (k_VisBaseObject* view = access.View())
    view->SetWindowDimension(TRect(r->left, r->top, r->right, r->bottom));
}

void k_PlotraManager::ExecObjSETRESOLUTION(t_command* record) {
  auto* r = static_cast<t_cmdSetResolution*>(record);
  ViewAccess access(r->handle);
  if (k_VisBaseObject* view = access.View()) view->SetResolution(r->period);
}

void k_PlotraManager::ExecObjADDMEASAPP(t_command* record) {
  auto* r = static_cast<t_cmdAddMeasApp*>(record);
  ViewAccess access(r->handle);
  k_VisBaseObject* view = access.View();
  if (!view) return;
  uint16_t* list = r->measApps;
  r->measApps = nullptr;  // the view owns it from here on
  if (r->replace)
    view->ReplaceMeasApps(list);
  else
    view->AddMeasApps(list);
}

void k_PlotraManager::ExecObjCALLBACK(t_command* record) {
  auto* r = static_cast<t_cmdCallback*>(record);
  ViewAccess access(r->handle);
  if (k_VisBaseObject* view = access.View()) view->SetCallback(r->function, r->user);
}

void k_PlotraManager::ExecObjSETVALUE(t_command* record) {
  auto* r = static_cast<t_cmdSetValue*>(record);
  ViewAccess access(r->handle);
  k_VisBaseObject* view = access.View();
  if (!view) return;
  uint8_t* value = r->value;
  r->value = nullptr;  // the block passes to the view
  const bool result = view->SetValue(r->code, value, r->size);
  if (r->viewResult) *r->viewResult = result;
}

void k_PlotraManager::ExecObjPRINT(t_command* record) {
  auto* r = static_cast<t_cmdPrint*>(record);
  ViewAccess access(r->handle);
  if (k_VisBaseObject* view = access.View()) PrintViewOnWorker(*view, r->printer);
}

void k_PlotraManager::ExecObjSETVISUPDATEDATA(t_command* record) {
  auto* r = static_cast<t_cmdSetVisUpdateData*>(record);
  ViewAccess access(r->handle);
  if (k_VisBaseObject* view = access.View()) {
    if (r->flag == 0)
      view->UpdateData();
    else
      view->UpdateVisObj();
  }
}

void k_PlotraManager::ExecObjGETVALUE(t_command* record) {
  auto* r = static_cast<t_cmdGetValue*>(record);
  ViewAccess access(r->handle);
  if (k_VisBaseObject* view = access.View()) view->GetValue(r->code, r->buffer, r->size);
}
