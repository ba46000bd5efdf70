/*
 * Supplies the behaviour common to all views and neutral defaults for what a concrete view
 * overrides. The view owns its list of measurement handles, and each change of that list is
 * followed by a new channel search and UpdateVisObj. Layout changes arrive either directly through
 * SetNewData or from the layout dialog, which RunDialog opens, CheckDlgStatus polls and ClearDlg
 * ends; both ways set m_bModified. Window operations are forwarded to m_pVisObjekt and fail
 * quietly while there is none.
 */
#include "VisBaseObject.h"

#include "LayoutDialogs.h"
#include "LibrarySettings.h"
#include "MeasAppList.h"
#include "PumpMessages.h"
#include "TraceLog.h"
#include "ViewTable.h"

#include <owl/window.h>

#include <descriptors/GraphDescriptor.h>
#include <descriptors/VisDataFlop.h>
// wingdi.h defines GetYValue as a macro; the marker class has a member of that name.
#undef GetYValue
#include <norax/ZoChannelId.h>
#include <norax/ZoDataBlockBase.h>
#include <norax/ZoNoraxMan.h>
#include <norax/ZoRange.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr uint8_t kKindGraph = 1;
constexpr uint8_t kKindTable = 2;
constexpr uint8_t kKindStatistics = 64;

// Curves of a graph descriptor whose segment selector is 2 get 1.
bool resetCurveSegments(k_ZoVisDataFlop* descriptor) {
  if (!descriptor || descriptor->m_Kind != kKindGraph) return false;
  auto* graph = dynamic_cast<k_ZoGraphBeschFlop*>(descriptor);
  if (!graph) return false;
  for (size_t i = 0; i < graph->m_Curves.entries(); ++i)
    if (graph->m_Curves(i).m_nSegment == 2) graph->m_Curves(i).SetSegment(1);
  return true;
}

uint16_t viewType(uint16_t handle) {
  ViewTableLock lock;
  return ViewTable::Instance().Type(handle);
}

}  // namespace

k_VisBaseObject::k_VisBaseObject(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                                 uint16_t handle, const char* caption)
    : TPrintout(caption ? caption : ""),
      m_pModule(LibraryModule),
      m_pMenuCallback(menuCallback),
      m_pParent(parent),
      m_nVisHandle(handle) {
  // A null list becomes an empty one, so the count word can be read in either case. For the list
  // {2, 5, 9} the count is 2 and m_pMeasApps points at the 5.
  m_pList = measApps ? measApps : NewMeasAppList(0);
  m_nMeasApps = m_pList[0];
  m_pMeasApps = m_pList + 1;
  if (caption) {
    m_pszTitle = new char[strlen(caption) + 1];
    strcpy(m_pszTitle, caption);
  }
  // Has to follow the list setup, because it walks m_pMeasApps.
  UpdateInfoMembers();
}

k_VisBaseObject::~k_VisBaseObject() {
  // The dialog was started with this view's handle array, so it is closed before the list goes.
  if (m_nDlgHandle) {
    LayoutDialogs().Close(m_nDlgHandle);
    m_nDlgHandle = 0;
  }
  CloseMeasAppList(m_pList);
  m_pList = nullptr;
  m_pMeasApps = nullptr;
  delete[] m_pszTitle;
}

void k_VisBaseObject::PrintPage(int, TRect&, uint) {}

bool k_VisBaseObject::Init() { return false; }
uint8_t k_VisBaseObject::GetStatus() { return m_nStatus; }

bool k_VisBaseObject::SetNewData(k_ZoVisDataFlop* descriptor) {
  WriteLog(LOG_BEGIN, "k_VisBaseObject::SetNewData", nullptr, m_nVisHandle);
  bool taken = false;
  // The descriptor must be of the kind that the view table records for this handle; otherwise
  // nothing changes. The result tells that the kind matched, not what CopyData returned.
  if (descriptor && descriptor->m_Kind == viewType(m_nVisHandle)) {
    CopyData(descriptor);
    m_bModified = true;
    taken = true;
  }
  WriteLog(LOG_END, "k_VisBaseObject::SetNewData", nullptr, m_nVisHandle);
  return taken;
}

bool k_VisBaseObject::Execute(bool show, bool flag) {
  WriteLog(LOG_BEGIN, "k_VisBaseObject::Execute", nullptr, m_nVisHandle);
  ShowVisObject(show);
  WriteLog(LOG_END, "k_VisBaseObject::Execute", nullptr, m_nVisHandle);
  return true;
}

bool k_VisBaseObject::Clear() { return false; }

namespace {
constexpr ULONGLONG kDlgEndWaitMs = 10000;
}

bool k_VisBaseObject::ClearDlg() {
  if (!m_nDlgHandle) return false;
  uint16_t slot = m_nDlgHandle;
  // Cleared before the wait, because PumpMessages can dispatch code that comes back to this view.
  // CheckDlgStatus then sees no dialog and does not close the same slot a second time.
  m_nDlgHandle = 0;
  const LayoutDialogServices& dialogs = LayoutDialogs();
  dialogs.Show(slot);
  dialogs.Finish(slot, 5);
  // The sheet runs on its own thread; keep this thread's windows alive
  // while it ends, but not for ever: Close gives up a sheet that hangs.
  ULONGLONG deadline = GetTickCount64() + kDlgEndWaitMs;
  // -1 means that the sheet is still running. The loop ends at any other state or at the deadline,
  // and the slot is closed in both cases.
  while (dialogs.IsFinished(slot) == -1 && GetTickCount64() < deadline) {
    PumpMessages();
    Sleep(1);
  }
  dialogs.Close(slot);
  return true;
}

bool k_VisBaseObject::RunDialog(int page) {
  // One dialog per view: a second request brings the open one up again and ignores the page.
  // Without a descriptor, or for statistics, no dialog starts, yet the result is still true.
  if (m_nDlgHandle) {
    LayoutDialogs().Show(m_nDlgHandle);
    return true;
  }
  if (!m_pVisData || m_pVisData->m_Kind == kKindStatistics) return true;
  m_pVisData->m_nDlgPage = page;
  m_nDlgHandle = LayoutDialogs().Run(m_pVisData, m_pMeasApps, m_nMeasApps);
  return true;
}

bool k_VisBaseObject::ReconnectData() {
  // Takes over the period left by SetResolution; 0 means that none is pending. After
  // SetResolution(-500) on a view at 1000, GetResolution still gives 1000 until this runs, and
  // -500 afterwards.
  if (m_nNewResolution != 0) {
    m_nResolution = m_nNewResolution;
    m_nNewResolution = 0;
  }
  return false;
}

void k_VisBaseObject::InitVis() {}
bool k_VisBaseObject::UpdateVisObj() { return false; }
bool k_VisBaseObject::CopyData(k_ZoVisDataFlop*) { return false; }
bool k_VisBaseObject::CopyVisInfo(k_ZoVisDataFlop*, k_ZoVisDataFlop*) { return false; }

TWindow* k_VisBaseObject::GetWindowPtr() {
  return m_pVisObjekt ? m_pVisObjekt->GetWindowPtr() : nullptr;
}

bool k_VisBaseObject::SetWindowDimension(TRect rect) {
  if (!m_pVisObjekt) return false;
  // The frames move themselves without redrawing; inside a parent window nothing else repaints
  // what the move left of the parent or what the frame shows at its new place.
  auto* window = dynamic_cast<TWindow*>(m_pVisObjekt);
  // When the visual object is not a TWindow, the frame stays null and the move is done without any
  // repainting here.
  HWND frame = window ? window->GetHandle() : nullptr;
  // The style is checked first because GetParent returns the owner for a popup window, and an
  // owner needs no repaint.
  HWND parent =
      frame && (GetWindowLongPtrA(frame, GWL_STYLE) & WS_CHILD) ? ::GetParent(frame) : nullptr;
  // The old position has to be read before the move, and in the parent's client coordinates, since
  // RedrawWindow expects its rectangle in those of the window it redraws.
  RECT before{};
  if (parent) {
    ::GetWindowRect(frame, &before);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&before), 2);
  }
  const bool placed = m_pVisObjekt->SetWindowDimension(rect) != 0;
  // The move sends messages whose handlers may destroy either window, so both handles are checked
  // again.
  if (parent && ::IsWindow(frame) && ::IsWindow(parent)) {
    ::RedrawWindow(parent, &before, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ::RedrawWindow(frame, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  return placed;
}

void k_VisBaseObject::WriteToFile(const char*, bool) {}
bool k_VisBaseObject::GetASCIITable(int32_t*, char***) { return false; }
bool k_VisBaseObject::WriteToFileResult(const char* fileName, bool flag) {
  // WriteToFile reports nothing, so this default can only answer true; a view that can detect a
  // failure has to override this method.
  WriteToFile(fileName, flag);
  return true;
}
TMetaFilePict* k_VisBaseObject::GetMetaFilePtr() { return nullptr; }
TMetaFilePict* k_VisBaseObject::GetCurrentMetaFilePtr() { return nullptr; }
TMetaFilePict* k_VisBaseObject::GetCurrentMetaFileObject(int) { return nullptr; }
HENHMETAFILE k_VisBaseObject::GetEnhMetaFileA() { return nullptr; }
HENHMETAFILE k_VisBaseObject::GetCurrentEnhMetaFile() { return nullptr; }
bool k_VisBaseObject::CopyToClipboard(TClipboard&) { return false; }
bool k_VisBaseObject::ShowVisObject(bool) { return false; }
bool k_VisBaseObject::AddToContextMenu(unsigned, const char*, unsigned) { return false; }
bool k_VisBaseObject::RemoveFromContextMenu(unsigned) { return false; }
bool k_VisBaseObject::EnableContextMenuItem(unsigned) { return false; }
bool k_VisBaseObject::DisableContextMenuItem(unsigned) { return false; }
bool k_VisBaseObject::DestroyStatusBar() {
  return m_pVisObjekt ? m_pVisObjekt->DestroyStatusBar() != 0 : false;
}
bool k_VisBaseObject::CreateStatusBar() {
  return m_pVisObjekt ? m_pVisObjekt->CreateStatusBar() != 0 : false;
}
bool k_VisBaseObject::SetValue(uint16_t, void*, uint32_t) { return false; }
bool k_VisBaseObject::GetValue(uint16_t, void*, uint32_t) { return false; }
bool k_VisBaseObject::UpdateData() { return false; }

void k_VisBaseObject::UpdateInfoMembers() {
  WriteLog(LOG_BEGIN, "k_VisBaseObject::UpdateInfoMembers", nullptr, m_nVisHandle);
  m_bChannelFound = false;
  ZoChannelId id;
  id.m_nQuantity = 65;
  id.m_nSubQuantity = 0;
  id.m_nClass = 4;
  ZoNoraxMan* norax = Norax(0);
  // Zero handles are skipped and the search stops at the first measurement that has the channel.
  // Without a Norax manager the flag stays false.
  for (int32_t i = 0; norax && i < m_nMeasApps; ++i) {
    if (m_pMeasApps[i] != 0 && norax->ExistChannel(m_pMeasApps[i], id)) {
      m_bChannelFound = true;
      break;
    }
  }
  WriteLog(LOG_END, "k_VisBaseObject::UpdateInfoMembers", nullptr, m_nVisHandle);
}

void k_VisBaseObject::AddMeasApps(uint16_t* list) {
  WriteLog(LOG_BEGIN, "k_VisBaseObject::AddMeasApps", nullptr, m_nVisHandle);
  int32_t added = list ? list[0] : 0;
  // Both old arrays must live until the copying is done. For example, {2, 5, 9} and {1, 7} join to
  // {3, 5, 9, 7}. A null list adds nothing, but the array is still rebuilt and the view updated.
  uint16_t* joined = NewMeasAppList(m_nMeasApps + added);
  for (int32_t i = 0; i < m_nMeasApps; ++i) joined[1 + i] = m_pMeasApps[i];
  for (int32_t i = 0; i < added; ++i) joined[1 + m_nMeasApps + i] = list[1 + i];
  // The handles move into the new list; only the old arrays are released.
  delete[] list;
  delete[] m_pList;
  // m_nMeasApps and m_pMeasApps are derived from m_pList and must change together with it, before
  // the two updates below read them.
  m_pList = joined;
  m_nMeasApps = joined[0];
  m_pMeasApps = joined + 1;
  UpdateInfoMembers();
  UpdateVisObj();
  WriteLog(LOG_END, "k_VisBaseObject::AddMeasApps", nullptr, m_nVisHandle);
}

void k_VisBaseObject::ReplaceMeasApps(uint16_t* list) {
  WriteLog(LOG_BEGIN, "k_VisBaseObject::ReplaceMeasApps", nullptr, m_nVisHandle);
  // The old handles are closed before the new list is looked at, so the caller must not pass the
  // list the view already holds.
  CloseMeasAppList(m_pList);
  m_pList = list ? list : NewMeasAppList(0);
  m_nMeasApps = m_pList[0];
  m_pMeasApps = m_pList + 1;
  UpdateInfoMembers();
  UpdateVisObj();
  WriteLog(LOG_END, "k_VisBaseObject::ReplaceMeasApps", nullptr, m_nVisHandle);
}

bool k_VisBaseObject::ShowObjekt() {
  // The first call that finds a window runs Init, later ones only update. While there is no window
  // the flag stays set, so Init is made up for once one exists. The layout is passed to
  // CopyVisInfo in every case, with m_pVisDataRef as the target.
  if (m_bFirstInit) {
    if (m_pVisObjekt) {
      Init();
      m_bFirstInit = false;
    }
  } else if (m_pVisObjekt) {
    UpdateVisObj();
  }
  CopyVisInfo(m_pVisDataRef, m_pVisData);
  return true;
}

int32_t k_VisBaseObject::SetResolution(int32_t period) {
  int32_t previous = m_nResolution;
  // A period of 500 is stored in both fields, so the next ReconnectData merely writes it again. A
  // negative one reaches only the pending field.
  if (period >= 0) m_nResolution = period;
  m_nNewResolution = period;
  return previous;
}

bool k_VisBaseObject::OpenZoChannel(uint16_t measApp, uint16_t quantity, uint8_t selector1,
                                    uint8_t selector2, int32_t number1, uint16_t index,
                                    Mem<double>& values) {
  ZoNoraxMan* norax = Norax(0);
  if (!norax) return false;
  ZoChannelId id;
  id.m_nIndex = int16_t(index);
  id.m_nQuantity = quantity;
  id.m_nSubQuantity = selector1;
  id.m_nQualifier = selector2;
  id.m_nClass = uint32_t(number1);
  ZoRange range;
  uint16_t channel = norax->OpenChannel(measApp, id);
  // Channel 0 means that opening failed.
  if (channel == 0) {
    // The library's reason is taken and released; nothing shows it.
    if (ZoError* error = norax->GetError(0)) {
      char text[300];
      snprintf(text, sizeof text, "%d %s -> Quantity : %d", int(error->GetNumber()),
               error->GetText(), int(quantity));
      WriteLog(LOG_PLAIN, "k_VisBaseObject::OpenZoChannel", text, m_nVisHandle);
      delete error;
    }
    return false;
  }
  ZoDataBlockBase* block = norax->GetData(measApp, channel, range);
  // The channel is closed whether or not a block came back. The block is used beyond this point
  // and belongs to this method, so each later return has to delete it.
  norax->CloseChannel(measApp, channel);
  if (!block) return false;
  int32_t count = int32_t(block->GetEntryCount());
  if (values.Resize(count) != count) {
    delete block;
    return false;
  }
  for (int32_t i = 0; i < count; ++i)
    values.Data()[i] = block->GetEntryValue(static_cast<unsigned long>(i));
  delete block;
  return true;
}

k_ZoVisDataFlop* k_VisBaseObject::GetGrafStruct() {
  // A table hands out its working descriptor, any other view the reference copy that ShowObjekt
  // refreshes. The result may be null.
  return m_pVisData && m_pVisData->m_Kind == kKindTable ? m_pVisData : m_pVisDataRef;
}

int k_VisBaseObject::CheckDlgStatus() {
  if (!m_nDlgHandle) return 0;
  const LayoutDialogServices& dialogs = LayoutDialogs();
  // -1 is still running, and the dialog is kept for the next poll. 1 is acceptance with OK; any
  // other state closes the slot and leaves the descriptor untouched.
  int state = dialogs.IsFinished(m_nDlgHandle);
  if (state == -1) return 0;
  if (state == 1) {
    dialogs.GetData(m_nDlgHandle, m_pVisData);
    m_bModified = true;
    // Must come before m_bAuto is cleared: only the first accepted dialog in auto mode moves
    // curves from segment 2 to 1. Later ones keep the user's choice unless SetAutoMode turns the
    // mode on again.
    if (m_bAuto) resetCurveSegments(m_pVisData);
    m_bAuto = false;
    m_nDlgHandle = 0;
    return 1;
  }
  dialogs.Close(m_nDlgHandle);
  m_nDlgHandle = 0;
  return 0;
}

bool k_VisBaseObject::SetCallback(VisCallbackFkn function, void* user) {
  m_pCallback = function;
  m_pCallbackUser = user;
  return true;
}

void k_VisBaseObject::PrintOn(TPrinter* printer, HWND parent) {
  // Owns the printer made here, so it is released even when Print throws; a printer passed in
  // stays with the caller.
  std::unique_ptr<TPrinter> own;
  if (!printer) {
    own = std::make_unique<TPrinter>();
    printer = own.get();
  }
  TWindow parentWindow(parent);
  // The last argument asks for the print dialog, which appears only with the printer made here.
  printer->Print(&parentWindow, *this, own != nullptr);
}
