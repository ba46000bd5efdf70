#include "PlotraManager.h"

#include "LibrarySettings.h"
#include "PumpMessages.h"
#include "TraceLog.h"
#include "ViewFactory.h"
#include "ViewTable.h"
#include "VisBaseObject.h"
#include "WorkerMessageBox.h"
#include "WorkerPark.h"
#include "WorkerPrint.h"

#include <cstdio>

namespace {

// How long the unloading thread waits for the worker to close its views and
// park. The wait cannot hang the unload: after it the worker is ended.
constexpr DWORD kUnloadParkTimeoutMs = 10000;
// How long the unloading thread waits for the ended worker to be gone.
constexpr DWORD kUnloadEndTimeoutMs = 2000;

}  // namespace

k_PlotraManager::k_PlotraManager() {
  m_parked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_parkRequest = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

k_PlotraManager::~k_PlotraManager() {
  if (m_thread) CloseHandle(m_thread);
  if (m_parked) CloseHandle(m_parked);
  if (m_parkRequest) CloseHandle(m_parkRequest);
  if (DWORD id = m_threadId.load()) {
    ClearWorkerThreadId(id);
    SetWorkerParkEvents(nullptr, nullptr);
  }
}

bool k_PlotraManager::Start() {
  if (m_thread) return false;
  DWORD id = 0;
  m_thread = CreateThread(nullptr, 0, &k_PlotraManager::threadMain, this, 0, &id);
  if (!m_thread) {
    m_status = Invalid;
    return false;
  }
  m_threadId = id;
  SetWorkerThreadId(id);
  // From the start: a wait the worker enters before an unload must end on
  // the unload's request too.
  SetWorkerParkEvents(m_parkRequest, m_parked);
  m_status = Running;
  return true;
}

void k_PlotraManager::Suspend() {
  if (m_thread && m_status == Running && SuspendThread(m_thread) != DWORD(-1)) m_status = Suspended;
}

void k_PlotraManager::Resume() {
  if (m_thread && m_status == Suspended && ResumeThread(m_thread) != DWORD(-1)) m_status = Running;
}

void k_PlotraManager::TerminateRequest() { m_terminate = true; }

bool k_PlotraManager::WaitForExit(DWORD timeoutMs) {
  if (!m_thread) return true;
  return WaitForSingleObject(m_thread, timeoutMs) == WAIT_OBJECT_0;
}

DWORD WINAPI k_PlotraManager::threadMain(void* p) {
  auto* self = static_cast<k_PlotraManager*>(p);
  self->m_entered = true;
  self->Run();
  self->m_status = Finished;
  return 0;
}

int k_PlotraManager::Run() {
  while (!m_terminate) {
    if (m_unloading) {
      // Unload: close every view here, close the queue (waiting callers get
      // a failure), then park until the unloading thread ends this thread.
      for (uint16_t h = 1; h < kViewTableSize; ++h) CloseViewHere(h);
      m_stack.Close();
      ParkWorker();
    }
    if (ProcessCommandQueue() < kCommandsPerPass) WaitBetweenPasses();
  }
  // Leaving: nothing pushed from here on could run; the check of every push
  // against this is made under the queue's own lock.
  m_stack.Close();
  return 0;
}

void k_PlotraManager::WaitBetweenPasses() {
  HANDLE handles[2] = {m_stack.PushedEvent(), m_parkRequest};
  // After a WM_QUIT (which stays queued for whoever owns the thread's loop)
  // only sent messages end the wait, or it would end at once every time.
  DWORD wake = m_quitSeen ? QS_SENDMESSAGE : QS_ALLINPUT;
  MsgWaitForMultipleObjects(2, handles, FALSE, kPassSleepMs, wake);
}

void k_PlotraManager::StopForUnload() {
  if (!m_thread || m_status == Finished) return;
  if (!m_entered) {
    // The thread has not reached our code yet; it is held by the loader,
    // and ending it there is safe.
    TerminateThread(m_thread, 0);
  } else {
    if (m_status == Suspended) Resume();
    m_unloading = true;
    SetEvent(m_parkRequest);
    // Ends a modal loop (a print dialog) the worker may be in; such loops
    // post the quit again and return, and the worker parks after them.
    PostThreadMessageA(m_threadId.load(), WM_QUIT, 0, 0);
    if (WaitForSingleObject(m_parked, kUnloadParkTimeoutMs) == WAIT_OBJECT_0) {
      // Parked in a kernel wait, it holds no runtime lock; only locks of
      // this library may stay held, and the library is going.
      m_stack.Close();
    }
    // Not parked in time (a view stuck in outside code): the forced end may
    // leave whatever it held locked — the view table, a view's use lock, the
    // queue, or a lock of the C runtime or the process heap, which could
    // stop the host later. Never seen in practice: the worker parks from
    // every wait of the library.
    TerminateThread(m_thread, 0);
  }
  // A thread ended this way needs no loader lock to finish.
  WaitForSingleObject(m_thread, kUnloadEndTimeoutMs);
  SetWorkerParkEvents(nullptr, nullptr);
  m_status = Finished;
}

int k_PlotraManager::ProcessCommandQueue() {
  int ran = 0;
  t_stackobject item;
  while (m_stack.Pop(item)) {
    ++ran;
    runHandler(item.code, item.pObject);
    if (ran == kCommandsPerPass) break;
    if (!PumpMessages()) m_quitSeen = true;
  }

  for (uint16_t h = 1; h < kViewTableSize; ++h) {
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
  view->SetValue(r->code, value, r->size);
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
