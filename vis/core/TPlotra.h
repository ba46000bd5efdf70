// TPlotra: the one API manager behind the exported view interface. It owns
// the worker thread and its queue; the view table is shared with the worker.
//
// An operation either acts on a view directly on the caller's thread, holding
// the view's use lock (ViewAccess) so that the worker neither runs nor
// destroys the view meanwhile, or it queues a command record for the worker
// and, when the caller needs the result, waits for it while pumping the
// caller's messages. Nothing holds a use lock while it waits for the worker.
#pragma once

#include "CommandRecords.h"
#include "PlotraExport.h"
#include "PlotraManager.h"

#include <windows.h>

#include <cstdint>
#include <mutex>

class k_ZoVisDataFlop;
class k_ZoGraphBeschFlop;
class k_ZoTabBeschFlop;
class TMetaFilePict;
class TPrinter;
class TWindow;

class PLOTRA_API TPlotra {
 public:
  // Creates the worker with its queue; its thread is made by the first
  // command, so a library that never has one owns no thread.
  TPlotra();
  // Without a prior Shutdown: closes every view, stops the worker and waits
  // for its end without pumping messages.
  virtual ~TPlotra();
  virtual void Reserved() {}

  TPlotra(const TPlotra&) = delete;
  TPlotra& operator=(const TPlotra&) = delete;

  // Closes every view through the worker, stops it and waits for its end,
  // pumping the caller's messages meanwhile. Not for the loader lock.
  void Shutdown();
  // The unload path under the loader lock (see k_PlotraManager::StopForUnload);
  // says how the worker ended.
  k_PlotraManager::TUnloadEnd ShutdownForUnload();

  // ---- queued operations ----
  // New handle (1..99), 0 when no entry is free, the type has no view class,
  // the view could not be built or the command could not be queued.
  uint16_t Create(uint16_t type, const uint16_t* measApps, int32_t count, uint16_t related,
                  const char* title);
  bool Close(uint16_t handle);
  bool Execute(uint16_t handle, bool show, bool flag);
  bool SetVisDefinition(uint16_t handle, const k_ZoVisDataFlop* descriptor, bool wait, bool show);
  bool SetResolution(uint16_t handle, int32_t period);
  bool SetWindowDimension(uint16_t handle, int32_t left, int32_t top, int32_t right,
                          int32_t bottom);
  bool SetCallback(uint16_t handle, VisCallbackFkn function, void* user);
  // list: count word followed by the handles.
  bool AddMeasApp(uint16_t handle, const uint16_t* list, bool replace, bool wait);
  bool Print(uint16_t handle, TPrinter* printer, bool wait);
  bool PostSetValue(uint16_t handle, uint16_t code, const void* data, uint32_t size, bool wait);
  // Always returns after the view has answered (or failed to): the caller's
  // buffer is never written once the call has returned, whatever `wait` says.
  bool PostGetValue(uint16_t handle, uint16_t code, void* data, uint32_t size, bool wait);
  bool SetVisUpdateData(uint16_t handle);
  bool SetVisUpdateDataAll();

  // ---- value codes ----
  bool SetValue(uint16_t handle, uint16_t code, void* data, uint32_t size, bool wait);
  bool GetValue(uint16_t handle, uint16_t code, void* data, uint32_t size, bool wait);

  // ---- direct operations ----
  bool GetVisDefinition(uint16_t handle, k_ZoVisDataFlop* descriptor);
  bool GetResolution(uint16_t handle, int32_t* period);
  bool UpdateVis(uint16_t handle);
  bool SetStatusBar(uint16_t handle, uint8_t on);
  uint16_t GetType(uint16_t handle);
  bool EnableLayoutDlg(uint16_t handle, bool enable);
  bool IsAuto(uint16_t handle);
  bool SetAuto(uint16_t handle, bool on);
  void RunLayoutDialog(uint16_t handle, int page);
  bool OptionsDialog(uint16_t handle, int page);
  TMetaFilePict* GetMetaFilePtr(uint16_t handle);
  TMetaFilePict* GetCurrentMetaFilePtr(uint16_t handle);
  TMetaFilePict* GetCurrentMetaFileObject(uint16_t handle, int index);
  HENHMETAFILE GetEnhMetaFile(uint16_t handle);
  HENHMETAFILE GetCurrentEnhMetaFile(uint16_t handle);
  TWindow* GetWindowPtr(uint16_t handle);
  // Runs `action` with the view's window while the view cannot go away;
  // returns what it returns, or `fallback` without a window.
  template <typename Action, typename Result>
  Result WithWindow(uint16_t handle, Result fallback, Action action);
  bool WriteToFile(uint16_t handle, const char* fileName, bool flag);
  bool GetASCIITable(uint16_t handle, int32_t* rows, char*** table);
  // Graph views only; the item id is moved by 32100 before the view sees it.
  bool AddToContextMenu(uint16_t handle, unsigned flags, const char* text, unsigned id);
  bool RemoveFromContextMenu(uint16_t handle, unsigned id);
  bool EnableContextMenuItem(uint16_t handle, unsigned id);
  bool DisableContextMenuItem(uint16_t handle, unsigned id);

  // Segment selection by measurement application; changes without `apply`
  // stay pending for this view until a call with `apply` sends them.
  bool ShowSegments(uint16_t handle, uint16_t measApp, const uint8_t* show, int32_t count,
                    bool apply);
  // True only when the view's picture reached the clipboard.
  bool CopyVisualToClipboard(uint16_t handle);

  // Pushes a record; when `wait` is set, returns after the worker (or a
  // clear of the queue) finished it. On the worker thread a waiting record
  // runs at once. False when the record could not be queued (it is then
  // released) or, for a waiting call, when it never ran.
  bool Submit(uint32_t code, t_command* record, bool wait);

  k_PlotraManager* Worker() { return m_pWorker; }

 protected:
  // As Submit, but true when the record was queued (or run), whatever its
  // outcome; `ran` tells whether it ran without failure.
  bool queue(uint32_t code, t_command* record, bool wait, bool* ran = nullptr);
  void closeAllAndStop(bool pump);
  // Waits for a pushed record; true when it ran without failure.
  bool waitForWorker(CommandDone& done, uint32_t code, t_command* record);
  bool rightsAllow(uint16_t type) const;
  void dropPending(uint16_t handle);

  k_PlotraManager* m_pWorker = nullptr;

  // Descriptors of ShowSegments calls without apply, per view handle.
  std::mutex m_pendingLock;
  k_ZoGraphBeschFlop* m_pendingGraph[100] = {};
  k_ZoTabBeschFlop* m_pendingTable[100] = {};
};

// The statistics window class takes the statistics rights mask over when it
// is told (value code 1252); it installs its hook when it is linked in.
PLOTRA_API void SetStatisticPrivilegeHook(bool (*hook)());
// The context-menu commands of the views: (view handle, command value).
PLOTRA_API void SetViewMenuHandler(ViewMenuCallback handler);

#include "ViewTable.h"
#include "VisBaseObject.h"

template <typename Action, typename Result>
Result TPlotra::WithWindow(uint16_t handle, Result fallback, Action action) {
  ViewAccess access(handle);
  TWindow* window = access ? access->GetWindowPtr() : nullptr;
  return window ? action(window) : fallback;
}
