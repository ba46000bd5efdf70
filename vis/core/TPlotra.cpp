/*
 * Carries out the host's calls on views, which are named by a handle into ViewTable. Queued
 * operations check the handle, fill a heap record and give it to queue(), which passes it to the
 * worker thread and may wait for its end; direct operations reach the view through a ViewAccess on
 * the calling thread. SetValue and GetValue map numeric codes to either kind. Descriptors changed
 * by ShowSegments but not yet applied wait in slots per handle under m_pendingLock. Shutting down
 * deletes the worker, after which queue() refuses commands.
 */
#include "TPlotra.h"

#include "LibrarySettings.h"
#include "MeasAppList.h"
#include "PumpMessages.h"
#include "TraceLog.h"
#include "ViewTable.h"
#include "VisBaseObject.h"

#include <descriptors/GraphDescriptor.h>
#include <descriptors/StatDescriptor.h>
#include <descriptors/TableDescriptor.h>
// wingdi.h defines GetYValue as a macro; the marker class has a member of that name.
#undef GetYValue
#include <norax/ZoNoraxMan.h>
#include <owl/clipboard.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// The same numbers serve as a view's type in ViewTable and as the kind byte m_Kind of a
// descriptor; GetVisDefinition compares the two directly.
constexpr uint16_t kTypeGraph = 1;
constexpr uint16_t kTypeTable = 2;
constexpr uint16_t kTypePicture = 32;
constexpr uint16_t kTypeStatistics = 64;
// Added to the host's item id in all four context menu calls, so that an item added with id 5
// (32105 in the menu) is found again under 5.
constexpr unsigned kMenuIdOffset = 32100;

std::atomic<bool (*)()> g_statisticPrivilegeHook{nullptr};
std::atomic<ViewMenuCallback> g_viewMenuHandler{nullptr};

// What every view hands to its window for its context menu; the object menu
// commands install their handler when they are linked in.
int viewMenuCallback(uint16_t handle, uint32_t command) {
  // Loaded once into a local, so a handler replaced between the test and the call cannot turn into
  // a call through null.
  ViewMenuCallback handler = g_viewMenuHandler.load();
  return handler ? handler(handle, command) : 0;
}

// Makes a window that is never shown, for the clipboard to belong to. The class is registered once
// per process, under the library's instance or, without one, the program's. The caller destroys
// the window; null means it could not be made.
HWND createClipboardOwner() {
  static const char* kClass = "PlotraClipboardOwner";
  static std::once_flag registered;
  HINSTANCE instance = LibraryInstance ? LibraryInstance : GetModuleHandleA(nullptr);
  std::call_once(registered, [&] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
  });
  DWORD style = (WS_OVERLAPPEDWINDOW & ~WS_VISIBLE) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return CreateWindowExA(0, kClass, "", style, 0, 0, 400, 400, nullptr, nullptr, instance, nullptr);
}

// Assigns the view's descriptor into the caller's with the assignment of the
// caller's class; a caller object whose class does not fit its kind byte gets nothing.
void assignDescriptor(k_ZoVisDataFlop* target, const k_ZoVisDataFlop& source) {
  switch (target->m_Kind) {
    case kTypeGraph:
      if (auto* graph = dynamic_cast<k_ZoGraphBeschFlop*>(target)) *graph = source;
      break;
    case kTypeTable:
      if (auto* table = dynamic_cast<k_ZoTabBeschFlop*>(target)) *table = source;
      break;
    case kTypeStatistics:
      if (auto* stat = dynamic_cast<k_ZoStatViewBeschFlop*>(target)) *stat = source;
      break;
    // Other kinds, pictures among them, leave the caller's descriptor as it was.
    default:
      break;
  }
}

// Marks segment b of file definition f left out (show byte 0) or selected.
void applyShowBytes(k_FileDef* fileDefs, const std::vector<int>& files,
                    const std::vector<uint8_t>& show) {
  // Segments beyond the show bytes or the mask keep their state. With the bytes 1, 0, 1, segment 1
  // is left out, segments 0 and 2 are selected and segment 3 onwards is not touched.
  for (int f : files) {
    int segments =
        int(show.size()) < ZoRange::MaskSegments ? int(show.size()) : ZoRange::MaskSegments;
    for (int b = 0; b < segments; ++b) fileDefs[f].m_Range.LeaveOut(b, show[b] == 0);
  }
}

}  // namespace

void SetStatisticPrivilegeHook(bool (*hook)()) { g_statisticPrivilegeHook = hook; }
void SetViewMenuHandler(ViewMenuCallback handler) { g_viewMenuHandler = handler; }

TPlotra::TPlotra() : m_pWorker(new k_PlotraManager) {}

// After Shutdown or ShutdownForUnload the worker is gone and just the pending descriptors are left
// to free. Slot 0 is included here, although the closing loop starts at handle 1.
TPlotra::~TPlotra() {
  if (m_pWorker) closeAllAndStop(false);
  for (uint16_t h = 0; h < kViewTableSize; ++h) dropPending(h);
}

void TPlotra::Shutdown() {
  if (m_pWorker) closeAllAndStop(true);
}

void TPlotra::closeAllAndStop(bool pump) {
  // Resumed before the views are closed: Close hands a view to the worker while its status is
  // Running and otherwise destroys the view on the calling thread.
  m_pWorker->Resume();
  for (uint16_t h = 1; h < kViewTableSize; ++h) Close(h);
  m_pWorker->Resume();
  m_pWorker->TerminateRequest();
  if (pump) {
    // The handle is null when no command ever made the thread. The pumping wait serves this
    // thread's messages, so a worker that sends to its windows while ending can go on; a plain
    // wait would leave both waiting.
    HANDLE thread = m_pWorker->ThreadHandle();
    if (thread) WaitPumping(1, &thread, INFINITE);
  }
  m_pWorker->WaitForExit();
  // The worker closed its queue as it left; whatever was pushed before that
  // and not reached is released here and its callers fail.
  m_pWorker->Stack().Close();
  delete m_pWorker;
  // Null makes later calls to queue() release their record and return false, and keeps the
  // destructor from stopping the worker twice.
  m_pWorker = nullptr;
}

// Unlike closeAllAndStop, this closes no view itself, since StopForUnload has the worker do that
// on its own thread. A second call finds no worker and reports EndedItself.
k_PlotraManager::TUnloadEnd TPlotra::ShutdownForUnload() {
  if (!m_pWorker) return k_PlotraManager::EndedItself;
  k_PlotraManager::TUnloadEnd end = m_pWorker->StopForUnload();
  delete m_pWorker;
  m_pWorker = nullptr;
  return end;
}

// Returns whether the command ran, where queue() returns whether it was accepted. Without waiting,
// true means no more than that the record was pushed.
bool TPlotra::Submit(uint32_t code, t_command* record, bool wait) {
  bool ran = false;
  queue(code, record, wait, &ran);
  return ran;
}

// Takes over the record in all cases: it is released here when refused, otherwise by whoever runs
// or withdraws it, so a caller must not touch it afterwards. The return value says that the
// command was accepted; ran says that it finished well. A waited command can therefore return true
// with ran false, for instance when the worker ended before reaching it.
bool TPlotra::queue(uint32_t code, t_command* record, bool wait, bool* ran) {
  if (ran) *ran = false;
  if (!m_pWorker || (wait && m_pWorker->GetStatus() == k_PlotraManager::Finished)) {
    ReleaseCommandRecord(code, record);
    return false;
  }
  // The first command makes the worker's thread (see WorkerStart.h).
  if (!m_pWorker->IsWorkerThread() && !m_pWorker->OpenForCommands()) {
    ReleaseCommandRecord(code, record);
    return false;
  }
  // Lives on this stack frame while the record points to it. A waiting call must not return before
  // the record is finished, withdrawn or out of the reach of an ended worker, which waitForWorker
  // sees to.
  CommandDone done;
  if (wait && m_pWorker->IsWorkerThread()) {
    // Nobody else would run it: the worker runs it now.
    record->done = &done;
    m_pWorker->RunNow(code, record);
  } else {
    // Null tells that nobody waits; a pointer to done would dangle as soon as this call returns.
    record->done = wait ? &done : nullptr;
    t_stackobject item;
    item.pObject = record;
    item.code = code;
    if (!m_pWorker->Stack().Push(item)) {
      ReleaseCommandRecord(code, record);
      return false;
    }
    if (!wait) {
      if (ran) *ran = true;  // as far as the caller can know
      return true;
    }
  }
  // After RunNow the command is finished already, and on the worker's thread waitForWorker returns
  // its result without waiting.
  bool ok = waitForWorker(done, code, record);
  if (ran) *ran = ok;
  return true;
}

bool TPlotra::waitForWorker(CommandDone& done, uint32_t code, t_command* record) {
  // Bounded by the worker's life: a worker that ends finishes or drops its
  // queue as it goes, and one that was ended mid-command never finishes it.
  HANDLE thread = m_pWorker->ThreadHandle();
  if (m_pWorker->IsWorkerThread() || done.WaitFor(thread, INFINITE)) return done.Ok();
  // The thread's end can break off the wait although the command was finished shortly before, so
  // the result is asked for once more before the queue is searched.
  if (done.IsDone()) return done.Ok();
  if (m_pWorker->Stack().Withdraw(record, &done)) {
    // Still queued behind a worker that is gone: it will never run.
    ReleaseCommandRecord(code, record);
    return false;
  }
  // Not queued any more: finished by a clear (then done), or taken by the
  // worker before it ended, and then nobody touches it again.
  return done.Ok();
}

// ---------------------------------------------------------------------------
// Queued operations

uint16_t TPlotra::Create(uint16_t type, const uint16_t* measApps, int32_t count, uint16_t related,
                         const char* title) {
  // Type 0 is refused because it marks a free entry in the view table, and handle 0 is what a
  // failed call returns.
  if (type == 0 || count < 0 || (count > 0 && !measApps)) return 0;
  uint16_t handle;
  {
    // The table lock is held in short blocks and not across Submit, during which the worker puts
    // the new view into the same table. A related handle that is no longer valid becomes 0 instead
    // of failing the call.
    ViewTableLock lock;
    handle = ViewTable::Instance().Reserve(type);
    if (handle && !ViewTable::Instance().IsValid(related)) related = 0;
  }
  if (handle == 0) return 0;
  auto* record = new t_cmdCreate;
  record->handle = handle;
  record->related = related;
  // The worker gets its own copy of the list, so the record does not depend on the caller's array.
  record->measApps = DuplicateMeasAppList(measApps, count);
  record->menuCallback = &viewMenuCallback;
  record->title = title;
  record->type = type;
  // The result is not used: whether the view came up is read from the table and from the view's
  // status below.
  Submit(CMD_CREATE, record, true);

  k_VisBaseObject* view;
  {
    ViewTableLock lock;
    view = ViewTable::Instance().View(handle);
    if (!view) {
      // The command made no view, so nothing else would free the reserved entry; type 0 gives it
      // back.
      ViewTable::Instance().Entry(handle).type = 0;
      return 0;
    }
  }
  uint8_t status;
  {
    ViewAccess access(handle);
    // A view closed by another thread in the meantime gives no access and counts as status 0, that
    // is as a failure.
    status = access ? access->GetStatus() : 0;
  }
  if (status == 1) {
    ViewTableLock lock;
    ViewTable::Instance().Entry(handle).type = type;
    return handle;
  }
  // The view was made but did not come up: the worker destroys it, which frees the entry.
  Close(handle);
  return 0;
}

// Destroys the view on the worker: from another thread by a waited command, from the worker's own
// thread at once. If the worker is not running, the view is destroyed on the calling thread. False
// means that the handle was not valid; an entry that is reserved but has no view yet just loses
// its pending descriptors.
bool TPlotra::Close(uint16_t handle) {
  bool hasView;
  {
    ViewTableLock lock;
    if (!ViewTable::Instance().IsValid(handle)) return false;
    hasView = ViewTable::Instance().View(handle) != nullptr;
  }
  if (hasView) {
    bool running = m_pWorker && m_pWorker->GetStatus() == k_PlotraManager::Running;
    if (running && !m_pWorker->IsWorkerThread()) {
      auto* record = new t_cmdClose;
      record->handle = handle;
      Submit(CMD_CLOSEANDREMOVE, record, true);
    } else if (m_pWorker) {
      // Shutdown, or a view's own menu on the worker: destroy it here.
      m_pWorker->CloseViewHere(handle);
    }
  }
  dropPending(handle);
  ViewTableLock lock;
  // With no handle in use, the commands left over have no view to work on. The check and the clear
  // share one hold of the lock, and Create reserves its handle under the same lock. A new view is
  // thus either seen as in use, or its command is pushed after the clear and survives.
  if (!ViewTable::Instance().AnyInUse() && m_pWorker) m_pWorker->Stack().Clear();
  return true;
}

bool TPlotra::Execute(uint16_t handle, bool show, bool flag) {
  // GetType gives 0 for a handle that is not valid, and the queued operations use it as their
  // test. The view may still close before the worker reaches the record. True means accepted, not
  // that the view carried it out.
  if (!GetType(handle)) return false;
  auto* record = new t_cmdExecute;
  record->handle = handle;
  record->show = show;
  record->flag = flag;
  return queue(CMD_EXECUTE, record, true);
}

bool TPlotra::SetVisDefinition(uint16_t handle, const k_ZoVisDataFlop* descriptor, bool wait,
                               bool show) {
  WriteLog(LOG_BEGIN, "TPlotra::SetVisDefinition", nullptr, handle);
  bool queued = false;
  if (descriptor && GetType(handle)) {
    auto* record = new t_cmdSetNewData;
    record->handle = handle;
    // Because the record holds a clone, the caller may change or delete its descriptor once the
    // call returns, even without waiting.
    record->descriptor = descriptor->Clone();  // the worker deletes the clone
    record->show = show;
    queued = queue(CMD_SETNEWDATA, record, wait);
  }
  WriteLog(LOG_END, "TPlotra::SetVisDefinition", nullptr, handle);
  return queued;
}

bool TPlotra::SetResolution(uint16_t handle, int32_t period) {
  {
    ViewTableLock lock;
    // Asks for a view and not just a valid handle, so an entry whose view is still being created
    // is refused.
    if (!ViewTable::Instance().View(handle) || !ViewTable::Instance().IsValid(handle)) return false;
  }
  auto* record = new t_cmdSetResolution;
  record->handle = handle;
  record->period = period;
  return queue(CMD_SETRESOLUTION, record, true);
}

bool TPlotra::SetWindowDimension(uint16_t handle, int32_t left, int32_t top, int32_t right,
                                 int32_t bottom) {
  if (!GetType(handle)) return false;
  auto* record = new t_cmdSetDimension;
  record->handle = handle;
  record->left = left;
  record->top = top;
  record->right = right;
  record->bottom = bottom;
  return queue(CMD_SETDIMENSION, record, true);
}

bool TPlotra::SetCallback(uint16_t handle, VisCallbackFkn function, void* user) {
  if (!GetType(handle)) return false;
  auto* record = new t_cmdCallback;
  record->handle = handle;
  record->function = function;
  record->user = user;
  // Not waited for: the view may go on calling the previous function until the worker reaches this
  // record, so the previous user data must stay alive beyond this call.
  return queue(CMD_CALLBACK, record, false);
}

bool TPlotra::AddMeasApp(uint16_t handle, const uint16_t* list, bool replace, bool wait) {
  WriteLog(LOG_BEGIN, "TPlotra::AddMeasApp", nullptr, handle);
  bool ok = false;
  if (list && GetType(handle)) {
    auto* record = new t_cmdAddMeasApp;
    record->handle = handle;
    // The first element is the count and the entries follow it: 2, 7, 9 stands for the two entries
    // 7 and 9.
    record->measApps = DuplicateMeasAppList(list + 1, list[0]);
    record->replace = replace;
    if (wait) WriteLog(LOG_PLAIN, "TPlotra::AddMeasApp", "vor: while(bFinish == false", handle);
    ok = queue(CMD_ADDMEASAPP, record, wait);
    if (wait) WriteLog(LOG_PLAIN, "TPlotra::AddMeasApp", "nach: while(bFinish == false", handle);
  }
  WriteLog(LOG_END, "TPlotra::AddMeasApp", nullptr, handle);
  return ok;
}

bool TPlotra::Print(uint16_t handle, TPrinter* printer, bool wait) {
  if (!GetType(handle)) return false;
  auto* record = new t_cmdPrint;
  record->handle = handle;
  // The record holds the caller's pointer. Without waiting, the printer must stay alive until the
  // worker has finished printing.
  record->printer = printer;
  return queue(CMD_PRINT, record, wait);
}

bool TPlotra::PostSetValue(uint16_t handle, uint16_t code, const void* data, uint32_t size,
                           bool wait) {
  if (!GetType(handle) || (size > 0 && !data)) return false;
  auto* record = new t_cmdSetValue;
  record->handle = handle;
  record->code = code;
  record->size = size;
  if (size > 0) {
    // One byte more than asked for, set to 0, so that a value holding text is terminated even when
    // the caller's bytes are not. With size 0 no buffer is made.
    record->value = new uint8_t[size_t(size) + 1];
    memcpy(record->value, data, size);
    record->value[size] = 0;
  }
  // The graph view's metafile files: a host that waits learns whether its file was written.
  if (!wait || (code != 1453 && code != 1454)) return queue(CMD_SETVALUE, record, wait);
  bool written = false, ran = false;
  // Points to a local variable, which is sound because this path is reached with wait set, and
  // queue() then returns after the record is done with.
  record->viewResult = &written;
  // The operands are evaluated from left to right, so ran and written are read after queue() has
  // returned. All three must hold: accepted, run and written.
  return queue(CMD_SETVALUE, record, wait, &ran) && ran && written;
}

bool TPlotra::PostGetValue(uint16_t handle, uint16_t code, void* data, uint32_t size,
                           bool /*wait*/) {
  if (!GetType(handle)) return false;
  auto* record = new t_cmdGetValue;
  record->handle = handle;
  record->code = code;
  record->buffer = data;
  record->size = size;
  // The worker writes into the caller's buffer: the call must outlast that.
  return queue(CMD_GETVALUE, record, true);
}

bool TPlotra::SetVisUpdateData(uint16_t handle) {
  {
    ViewTableLock lock;
    if (!ViewTable::Instance().IsValid(handle) || !ViewTable::Instance().View(handle)) return false;
  }
  auto* record = new t_cmdSetVisUpdateData;
  record->handle = handle;
  // 0 marks a request for this one view; SetVisUpdateDataAll sends 1.
  record->flag = 0;
  return queue(CMD_SETVISUPDATEDATA, record, false);
}

bool TPlotra::SetVisUpdateDataAll() {
  for (uint16_t h = 1; h < kViewTableSize; ++h) {
    {
      // Locked anew for each handle and released before queue(), which may make the worker's
      // thread and wait for it. Entries without a view are skipped.
      ViewTableLock lock;
      if (!ViewTable::Instance().IsValid(h) || !ViewTable::Instance().View(h)) continue;
    }
    auto* record = new t_cmdSetVisUpdateData;
    record->handle = h;
    record->flag = 1;
    queue(CMD_SETVISUPDATEDATA, record, false);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Value codes

bool TPlotra::SetValue(uint16_t handle, uint16_t code, void* data, uint32_t size, bool wait) {
  // The codes listed here are answered by the library itself; the rest go to the view through
  // PostSetValue. Several of them act on shared settings or on more than one view and ignore the
  // handle.
  auto u8 = static_cast<const uint8_t*>(data);
  switch (code) {
    case 1000:
      // For this code size is no byte count but the wait flag: 0 posts the definition, any other
      // value waits for it.
      return data && SetVisDefinition(handle, static_cast<k_ZoVisDataFlop*>(data), size != 0, true);
    case 1001:
      // Reads in spite of the method's name: the view's definition is assigned into the object
      // behind data.
      return data && GetVisDefinition(handle, static_cast<k_ZoVisDataFlop*>(data));
    case 1002:
      return UpdateVis(handle);
    case 1003:
      return data && size == 1 && SetStatusBar(handle, u8[0]);
    case 1004: {
      // Two pointers: the function and the user pointer.
      if (!data || size != 2 * sizeof(void*)) return false;
      void* pointers[2];
      // Copied byte by byte, since the host's block need not be aligned for pointers. The block is
      // 16 bytes long in a 64-bit process and 8 in a 32-bit one.
      memcpy(pointers, data, sizeof pointers);
      return SetCallback(handle, reinterpret_cast<VisCallbackFkn>(pointers[0]), pointers[1]);
    }
    case 1005:
      return SetCallback(handle, nullptr, nullptr);
    case 1006:
    case 1007: {
      if (!data || size < 2) return false;
      uint16_t count;
      memcpy(&count, data, 2);
      // The block is a 16-bit count followed by that many 16-bit entries, and the size must match
      // exactly: count 3 needs 2 * (3 + 1) = 8 bytes. This keeps the copy below within both the
      // block and the list.
      if (size != 2u * (uint32_t(count) + 1)) return false;
      std::vector<uint16_t> list(size_t(count) + 1);
      memcpy(list.data(), data, size);
      // 1007 replaces the view's list, 1006 adds to it.
      return AddMeasApp(handle, list.data(), code == 1007, wait);
    }
    case 1008:
      return false;
    case 1205:
      return SetVisUpdateData(handle);
    case 1206:
      return SetVisUpdateDataAll();
    case 1250:
    case 1251:
    case 1252:
    case 1253: {
      // These codes take one 32-bit mask. They apply to a type of view, so the handle plays no
      // part.
      if (!data || size != 4) return false;
      uint32_t mask;
      memcpy(&mask, data, 4);
      if (code == 1250)
        RightsGraph = mask;
      else if (code == 1251)
        RightsTable = mask;
      else if (code == 1253)
        RightsFourth = mask;
      else {
        RightsStatistics = mask;
        // Called after the mask is stored, so the hook already finds the new rights; what it
        // returns is ignored.
        if (auto hook = g_statisticPrivilegeHook.load()) hook();
      }
      return true;
    }
    case 1407: {
      if (size > 0 && !data) return false;
      // Sent to the picture views in the table, whatever handle was given. Each record carries its
      // own copy of the data and none is waited for, so true does not tell whether a view took it.
      for (uint16_t h = 1; h < kViewTableSize; ++h)
        if (GetType(h) == kTypePicture) PostSetValue(h, 1407, data, size, false);
      return true;
    }
    case 1409:
      if (!data) return false;
      AxesPageOption = u8[0] != 0;
      return true;
    case 5600:
    case 5601:
    case 5602:
    case 5603:
      // Refused here, so these codes do not reach a view through PostSetValue.
      return false;
    default:
      return PostSetValue(handle, code, data, size, wait);
  }
}

bool TPlotra::GetValue(uint16_t handle, uint16_t code, void* data, uint32_t size, bool wait) {
  if (code == 1500) {
    // Code 1500 is answered from the table without the worker. The handle needs to be in range but
    // not in use, unlike in GetType.
    if (!ViewTable::InRange(handle) || !data || size < sizeof(uint16_t)) return false;
    uint16_t type;
    {
      ViewTableLock lock;
      type = ViewTable::Instance().Type(handle);
    }
    memcpy(data, &type, sizeof type);
    return true;
  }
  return PostGetValue(handle, code, data, size, wait);
}

// ---------------------------------------------------------------------------
// Direct operations

bool TPlotra::GetVisDefinition(uint16_t handle, k_ZoVisDataFlop* descriptor) {
  if (!descriptor) return false;
  ViewAccess access(handle);
  if (!access) return false;
  // The caller's object must already be of the view's kind. With another kind it stays unchanged
  // and the call still returns true.
  if (access.Type() == descriptor->m_Kind) {
    if (k_ZoVisDataFlop* current = access->GetGrafStruct()) assignDescriptor(descriptor, *current);
  }
  return true;
}

bool TPlotra::GetResolution(uint16_t handle, int32_t* period) {
  ViewAccess access(handle);
  if (!access || !period) return false;
  *period = access->GetResolution();
  return true;
}

bool TPlotra::UpdateVis(uint16_t handle) {
  WriteLog(LOG_BEGIN, "TPlotra::UpdateVis", nullptr, handle);
  bool result = false;
  {
    ViewAccess access(handle);
    if (access) result = access->UpdateVisObj();
  }
  WriteLog(LOG_END, "TPlotra::UpdateVis", nullptr, handle);
  return result;
}

bool TPlotra::SetStatusBar(uint16_t handle, uint8_t on) {
  ViewAccess access(handle);
  if (!access) return false;
  // 1 creates the bar; any other value, not just 0, removes it.
  return on == 1 ? access->CreateStatusBar() : access->DestroyStatusBar();
}

// The answer holds for the moment of the call, since the lock is released on return and the view
// may close right after.
uint16_t TPlotra::GetType(uint16_t handle) {
  ViewTableLock lock;
  return ViewTable::Instance().IsValid(handle) ? ViewTable::Instance().Type(handle) : 0;
}

bool TPlotra::EnableLayoutDlg(uint16_t handle, bool enable) {
  ViewAccess access(handle);
  if (!access) return false;
  access->m_bDlgEnabled = enable;
  return true;
}

bool TPlotra::IsAuto(uint16_t handle) {
  ViewAccess access(handle);
  return access && access->IsAuto();
}

bool TPlotra::SetAuto(uint16_t handle, bool on) {
  ViewAccess access(handle);
  if (!access) return false;
  access->SetAutoMode(on);
  return true;
}

// Bit 0 of a type's mask permits the layout dialog: mask 6 refuses it, mask 7 allows it. Pictures
// and other types have no mask here and are allowed.
bool TPlotra::rightsAllow(uint16_t type) const {
  switch (type) {
    case kTypeGraph:
      return (RightsGraph & 1) != 0;
    case kTypeTable:
      return (RightsTable & 1) != 0;
    case kTypeStatistics:
      return (RightsStatistics & 1) != 0;
    default:
      return true;
  }
}

void TPlotra::RunLayoutDialog(uint16_t handle, int page) { OptionsDialog(handle, page); }

bool TPlotra::OptionsDialog(uint16_t handle, int page) {
  ViewAccess access(handle);
  if (!access || !rightsAllow(access.Type())) return false;
  // A view whose dialog is switched off by EnableLayoutDlg shows nothing, yet the call returns
  // true; false is kept for a missing view or missing rights.
  if (access->m_bDlgEnabled) access->RunDialog(page);
  return true;
}

// The access ends as this returns, so it no longer guards what the pointer refers to. The same
// goes for the handles and pointers returned by the calls below.
TMetaFilePict* TPlotra::GetMetaFilePtr(uint16_t handle) {
  ViewAccess access(handle);
  return access ? access->GetMetaFilePtr() : nullptr;
}

TMetaFilePict* TPlotra::GetCurrentMetaFilePtr(uint16_t handle) {
  ViewAccess access(handle);
  return access ? access->GetCurrentMetaFilePtr() : nullptr;
}

TMetaFilePict* TPlotra::GetCurrentMetaFileObject(uint16_t handle, int index) {
  ViewAccess access(handle);
  return access ? access->GetCurrentMetaFileObject(index) : nullptr;
}

HENHMETAFILE TPlotra::GetEnhMetaFile(uint16_t handle) {
  ViewAccess access(handle);
  return access ? access->GetEnhMetaFileA() : nullptr;
}

HENHMETAFILE TPlotra::GetCurrentEnhMetaFile(uint16_t handle) {
  ViewAccess access(handle);
  return access ? access->GetCurrentEnhMetaFile() : nullptr;
}

TWindow* TPlotra::GetWindowPtr(uint16_t handle) {
  ViewAccess access(handle);
  return access ? access->GetWindowPtr() : nullptr;
}

bool TPlotra::WriteToFile(uint16_t handle, const char* fileName, bool flag) {
  ViewAccess access(handle);
  if (!access) return false;
  return access->WriteToFileResult(fileName, flag);
}

bool TPlotra::GetASCIITable(uint16_t handle, int32_t* rows, char*** table) {
  ViewAccess access(handle);
  if (!access) return false;
  access->GetASCIITable(rows, table);
  return true;
}

bool TPlotra::AddToContextMenu(uint16_t handle, unsigned flags, const char* text, unsigned id) {
  ViewAccess access(handle);
  // Tested in this order because Type() and the view may be used only after the access is known to
  // hold. Views other than graphs get false.
  return access && access.Type() == kTypeGraph &&
         access->AddToContextMenu(flags, text, id + kMenuIdOffset);
}

bool TPlotra::RemoveFromContextMenu(uint16_t handle, unsigned id) {
  ViewAccess access(handle);
  return access && access.Type() == kTypeGraph && access->RemoveFromContextMenu(id + kMenuIdOffset);
}

bool TPlotra::EnableContextMenuItem(uint16_t handle, unsigned id) {
  ViewAccess access(handle);
  return access && access.Type() == kTypeGraph && access->EnableContextMenuItem(id + kMenuIdOffset);
}

bool TPlotra::DisableContextMenuItem(uint16_t handle, unsigned id) {
  ViewAccess access(handle);
  return access && access.Type() == kTypeGraph &&
         access->DisableContextMenuItem(id + kMenuIdOffset);
}

// ---------------------------------------------------------------------------
// Segments and clipboard

void TPlotra::dropPending(uint16_t handle) {
  if (handle >= kViewTableSize) return;
  k_ZoGraphBeschFlop* graph;
  k_ZoTabBeschFlop* table;
  {
    // The slots are emptied under the lock and the objects deleted after it, so no destructor runs
    // while other calls wait for the slots. An empty slot gives null, which delete ignores.
    std::lock_guard<std::mutex> guard(m_pendingLock);
    graph = m_pendingGraph[handle];
    table = m_pendingTable[handle];
    m_pendingGraph[handle] = nullptr;
    m_pendingTable[handle] = nullptr;
  }
  delete graph;
  delete table;
}

bool TPlotra::ShowSegments(uint16_t handle, uint16_t measApp, const uint8_t* show, int32_t count,
                           bool apply) {
  if (count < 0 || (count > 0 && !show)) return false;
  std::vector<uint8_t> shows(show, show + count);
  std::vector<uint16_t> apps;
  uint8_t kind = 0;
  {
    ViewAccess access(handle);
    if (!access) return false;
    // Copied so that the access can end with this block: SetVisDefinition below waits for the
    // worker, which needs the view itself to carry out the command.
    apps.assign(access->MeasApps(), access->MeasApps() + access->MeasAppCount());
    // Without a descriptor the kind stays 0 and neither branch below runs.
    if (access->m_pVisDataRef) kind = access->m_pVisDataRef->m_Kind;
  }
  // File definitions whose handle refers to the same measurement as measApp.
  std::vector<int> files;
  ZoNoraxMan* norax = Norax(0);
  // The position in the view's list is also the index of the file definition, hence the limit. If
  // entries 0 and 2 equal measApp, files becomes 0, 2. Without a manager the list stays empty and
  // no segment changes.
  for (int f = 0; norax && f < int(apps.size()) && f < kFileDefCount; ++f)
    if (norax->IsEqual(apps[f], measApp)) files.push_back(f);

  // The pending descriptors belong to this view alone; the lock covers the
  // slot, the work is done on a descriptor no other call reaches meanwhile.
  if (kind == kTypeGraph) {
    k_ZoGraphBeschFlop* pending;
    {
      std::lock_guard<std::mutex> guard(m_pendingLock);
      pending = m_pendingGraph[handle];
      m_pendingGraph[handle] = nullptr;
    }
    // The first call starts from the view's present definition. Later calls go on from the pending
    // one, so several calls without apply add up and the last one, with apply, sends them
    // together.
    if (!pending) {
      pending = new k_ZoGraphBeschFlop;
      GetVisDefinition(handle, pending);
    }
    // The curves have file definitions of their own, so the selection is repeated for each of
    // them.
    for (size_t c = 0; c < pending->m_Curves.entries(); ++c)
      applyShowBytes(pending->m_Curves(c).m_FileDefs, files, shows);
    if (apply) {
      // The command works on a clone, so the pending descriptor can be deleted straight
      // afterwards.
      SetVisDefinition(handle, pending, true, true);
      delete pending;
      pending = nullptr;
    } else {
      std::lock_guard<std::mutex> guard(m_pendingLock);
      std::swap(pending, m_pendingGraph[handle]);
    }
    delete pending;  // null, or one a concurrent call left meanwhile
  } else if (kind == kTypeTable) {
    k_ZoTabBeschFlop* pending;
    {
      std::lock_guard<std::mutex> guard(m_pendingLock);
      pending = m_pendingTable[handle];
      m_pendingTable[handle] = nullptr;
    }
    if (!pending) {
      // Same course as for a graph, except that a table has a single set of file definitions.
      pending = new k_ZoTabBeschFlop;
      GetVisDefinition(handle, pending);
    }
    applyShowBytes(pending->m_FileDefs, files, shows);
    if (apply) {
      SetVisDefinition(handle, pending, true, true);
      delete pending;
      pending = nullptr;
    } else {
      std::lock_guard<std::mutex> guard(m_pendingLock);
      std::swap(pending, m_pendingTable[handle]);
    }
    delete pending;
  }
  // Once applied, nothing may stay behind as the base of a later call; this also removes a
  // descriptor that a concurrent call put back meanwhile.
  if (apply) dropPending(handle);
  return true;
}

bool TPlotra::CopyVisualToClipboard(uint16_t handle) {
  if (!GetType(handle)) return false;
  // EmptyClipboard makes the window that opened the clipboard its owner, and Windows refuses data
  // set afterwards if there is no such window; this hidden one serves for the copy.
  HWND owner = createClipboardOwner();
  if (!owner) return false;
  bool copied = false;
  {
    ViewAccess access(handle);
    if (access) {
      // Declared after the access, so it is destroyed first: the clipboard is closed while the
      // view is still held, and the owner window goes last.
      TClipboard clipboard(owner);
      if (clipboard.IsOpen() && clipboard.EmptyClipboard())
        copied = access->CopyToClipboard(clipboard);
    }
  }
  DestroyWindow(owner);
  return copied;
}
