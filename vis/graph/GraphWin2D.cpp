// The graph frame window: construction, creation, closing and destruction, the response table
// and the command dispatch.
#include "GraphWin2D.h"

#include "../core/AddOnLibrary.h"
#include "../core/LibrarySettings.h"
#include "../core/TraceLog.h"
#include "../core/VisBaseObject.h"
#include "ChartingHost.h"
#include "GrafikObjekt.h"
#include "GraphFrameMenus.h"
#include "GraphProductSupport.h"

#include <ZoSSFont.h>
#include <owl/gadgets.h>
#include <rw/wholefile.h>

#include <cstdio>
#include <vector>

bool k_GraphWin2D::RangeSelectAllowed = false;
long k_GraphWin2D::PageCounter = 0;

namespace {
// The charting page's title is never shown.
constexpr const char* kPageTitle = "Graph";
}  // namespace

DEFINE_RESPONSE_TABLE1(k_GraphWin2D, TDecoratedFrame)
EV_REGISTERED("CALCULATIONDLG_CLOSE", EvCalculationDlgClose), EV_WM_SIZE,
    EV_REGISTERED("WM_Grafik_Win", EvGrafikWin),
    EV_REGISTERED("WM_EndPaint", EvEndPaint), EV_WM_PARENTNOTIFY, EV_WM_CLOSE,
    EV_REGISTERED("RM_Parent_Sized", EvParentSized), END_RESPONSE_TABLE;

k_GraphWin2D::k_GraphWin2D(TWindow* parent, bool* willBeClosed, const char* caption,
                           uint16_t viewHandle, ViewMenuCallback menuCallback, TWindow* clientWnd,
                           bool trackMenuSelection, TModule* module)
    : TDecoratedFrame(parent, caption, clientWnd, trackMenuSelection, module) {
  DialogFont = std::make_unique<K_ZoSSFont>(14);
  // Each new frame writes this process-wide flag again, so the value applies to frames that
  // already exist as well.
  RangeSelectAllowed = ProductId == 2;
  ViewWillBeClosed = willBeClosed;
  ParentWindow = parent;
  MenuCallback = menuCallback;
  ViewHandle = viewHandle;
  GraphFrameMenus::Build(*this);
  Attr.X = 0;
  Attr.Y = 0;
  Attr.W = 1000;
  Attr.H = 1000;
  Attr.Style |= WS_VISIBLE;
  if (parent) {
    // A plain assignment, so the WS_VISIBLE added above is dropped for a child frame; it becomes
    // visible only when Create shows it. The flag set below makes Create read WindowRect as a
    // per-mille placement in the parent.
    Attr.Style = WS_CHILD;
    Attr.ExStyle &= ~WS_EX_NOPARENTNOTIFY;
    FrameFlags |= 1;
  }
}

// Tears down from the inside out: dialogs and graphic objects go first, then the charting graph,
// then the page. The graph must go before the page because it may have to be fetched through
// Page->GetGraph().
k_GraphWin2D::~k_GraphWin2D() {
  DeleteCalculationDialog();
  DestroyTextDialog();
  ClearGraphObjects();
  if (StatusBar) DestroyStatusBar();
  if (m_pGraph || (Page && Page->GetGraph())) {
    // The frame's own pointer wins over the page's. Create takes m_pGraph from the page, so both
    // can name the same graph, and choosing one of them deletes it once.
    k_Graph* graph = m_pGraph ? m_pGraph : Page->GetGraph();
    graph->Destroy();
    delete graph;
    m_pGraph = nullptr;
  }
  if (Page) {
    delete Page;
    Page = nullptr;
  }
  delete RangeStartMarker;
  delete RangeEndMarker;
  RangeStartMarker = RangeEndMarker = RangeDragMarker = nullptr;
  GraphFrameMenus::Release(*this);
}

int k_GraphWin2D::Open() { return Create() ? 1 : 0; }

// Creates the frame window first, since the page needs it as parent, then makes the page's window
// the client, and only then adds the status bar, places the frame and lays it out. When the base
// class fails, nothing else is built and the result is false.
bool k_GraphWin2D::Create() {
  if (!TDecoratedFrame::Create()) return false;
  char name[16];
  // The counter is raised before use, so the first page of the process is named "00000001" and
  // later pages get different names.
  std::snprintf(name, sizeof name, "%08ld", ++PageCounter);
  Page = new k_Page(this, name, kPageTitle, GetModule(), PageStyle);
  Page->Create(this);
  m_pGraph = Page->GetGraph();
  HWND pageWindow = Page->GetPageWindow();
  if (pageWindow) {
    LONG_PTR style = GetWindowLongPtrA(pageWindow, GWL_STYLE);
    style &= ~(WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | WS_MINIMIZE | WS_DISABLED | WS_VISIBLE);
    // The || binds tighter than the ?:, so either hidden flag alone keeps WS_VISIBLE off the page
    // window.
    style |= WS_CHILD | (HiddenMode || KeepHidden ? 0 : WS_VISIBLE);
    SetWindowLongPtrA(pageWindow, GWL_STYLE, style);
    LONG_PTR ex = GetWindowLongPtrA(pageWindow, GWL_EXSTYLE);
    SetWindowLongPtrA(pageWindow, GWL_EXSTYLE, ex & ~(WS_EX_TRANSPARENT | WS_EX_NOPARENTNOTIFY));
    // Wraps the page's existing window handle in a TWindow so the frame can treat it as its
    // client. The client it replaces is handed back and deleted here.
    TWindow* client = new TWindow(pageWindow, GetModule());
    TWindow* old = SetClientWindow(client);
    delete old;
  }
  if (StatusBarEnabled) CreateStatusBar();
  TRect r(WindowRect[0], WindowRect[1], WindowRect[2], WindowRect[3]);
  // For a child frame the four numbers are thousandths of the parent's client area, so the default
  // 0, 0, 1000, 1000 covers all of it. Without a parent they are used as pixels.
  if ((FrameFlags & 1) && GetParentH()) {
    RECT pc;
    ::GetClientRect(GetParentH(), &pc);
    r = PlaceInParent(r, pc.right - pc.left, pc.bottom - pc.top);
  }
  ::SetWindowPos(HWindow, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  Layout();
  // A hidden frame is fully created and laid out like any other, but it is neither shown nor
  // brought to the foreground, so building a product does not take the focus from the user.
  if (!HiddenMode && !KeepHidden) {
    ShowWindow(SW_SHOW);
    SetForegroundWindow(HWindow);
  }
  return true;
}

// Reports the closing to the view with command id 0, unless the view has already flagged that it
// will be closed. Closing is not refused here: the result is true either way.
bool k_GraphWin2D::CanClose() {
  if (MenuCallback && !(ViewWillBeClosed && *ViewWillBeClosed))
    MenuCallback(uint16_t(ViewHandle), 0);
  return true;
}

void k_GraphWin2D::EvClose() {
  DestroyTextDialog();
  // With a callback the close is only reported, and the window stays until the view's owner acts
  // on it. The default handling runs only for a frame without a callback.
  if (MenuCallback)
    MenuCallback(uint16_t(ViewHandle), 0);
  else
    TWindow::EvClose();
}

bool k_GraphWin2D::DestroyTextDialog() {
  if (TextDialog) {
    k_GraphTextDialog* dialog = TextDialog;
    // Cleared before Destroy, so that code running while the dialog goes down finds no dialog and
    // cannot destroy it a second time.
    TextDialog = nullptr;
    dialog->Destroy(IDCANCEL);
    // A dialog still in its modal loop is deleted by the command that runs it.
    if (!TextDialogRunning) delete dialog;
  }
  return true;
}

void k_GraphWin2D::Delay(uint32_t milliseconds) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
  // 32. The loop keeps the thread busy and dispatches no messages while it waits.
  DWORD start = GetTickCount();
  while (DWORD(GetTickCount() - start) < milliseconds) Sleep(0);
}

void k_GraphWin2D::EvSize(uint sizeType, const TSize& size) {
  // Calls the handler of TFrameWindow directly, passing over that of TDecoratedFrame.
  TFrameWindow::EvSize(sizeType, size);
}

// Left empty on purpose of the response table entry: the message ends here and does not reach the
// base class.
void k_GraphWin2D::EvParentNotify(uint, uint, LPARAM) {}

LRESULT k_GraphWin2D::EvCommand(uint id, HWND, uint) {
  // Ids outside 32001 to 32099 are dropped, so CM_DOUBLE_CLICK (32300) does nothing through this
  // path and is not passed to the view either.
  if (id < CM_LOAD_TEMPLATE || id > 32099) return 0;
  switch (id) {
    case CM_CROSS_HAIR:
      CrossHairOn = !CrossHairOn;
      if (CrossHairOn) {
        // Axis 0 is the X axis; only that value is replaced by the first Y axis, while another
        // stored axis number is kept.
        if (CrossHairAxis == 0) CrossHairAxis = FirstYAxisId();
      } else if (m_pGraph) {
        m_pGraph->HideCrossHair();
      }
      break;
    case CM_SHOW_IMAGE:
      ShowImageOn = !ShowImageOn;
      break;
    case CM_AXIS_LOGLIN:
      CmAxisLogLin();
      break;
    case CM_AXIS_AUTOSCALE:
      CmAxisAutoScale();
      break;
    case CM_AXIS_NUMBERFORMAT:
      CmAxisNumberFormat();
      break;
    case CM_SELECT_UNITS:
      CmSelectUnits();
      break;
    case CM_EDIT_UNITS:
      CmEditUnits();
      break;
    case CM_ADD_TEXT:
      CmAddText(false);
      break;
    case CM_ADD_CLIPBOARD_TEXT:
      CmAddText(true);
      break;
    case CM_EDIT_TEXT:
      CmEditText();
      break;
    case CM_DELETE_TEXT:
      CmDeleteText();
      break;
    case CM_EDIT_MARKER_LABEL:
      CmEditMarkerLabel();
      break;
    case CM_RANGE_DELETE:
      CmRangeDelete();
      break;
    case CM_RANGE_CALCULATE:
      CmRangeCalculate();
      break;
    case CM_RANGE_ACTIVE:
      CmRangeActive();
      break;
    case CM_PRINT_GRAPH:
      PrintGraph(true, true, true);
      break;
    case CM_SAVE_WMF:
      CmSaveAsMetaFile();
      break;
    case CM_SAVE_EMF:
      CmSaveAsEnhMetaFile();
      break;
    case CM_SAVE_DIB:
      CmSaveAsDib();
      break;
    default:
      // Commands without a case above, such as copy, the templates or restore scaling, are passed
      // to the view by id.
      if (MenuCallback) MenuCallback(uint16_t(ViewHandle), id);
      break;
  }
  // Runs after the switch, so the view has already been told of the command when the labels return
  // to their places and the stored old zoom is cleared.
  if (id == CM_RESTORE_SCALING) {
    for (ListNode* n = MarkerList; n; n = n->next)
      if (n->object) static_cast<k_MarkerLabel*>(n->object)->ResetLabelPosition();
    for (ListNode* n = FileMarkerList; n; n = n->next)
      if (n->object) static_cast<k_MarkerLabel*>(n->object)->ResetLabelPosition();
    if (k_ZoGraphBeschFlop* d = graphDescriptor()) GraphFrameMenus::ClearOldZoom(d);
  }
  return 0;
}

// ---- metafiles ----

WGMetaFileRecord* k_GraphWin2D::GetMetaFileRecord() {
  return Page ? WGConvertPageToMeta(Page->GetPageHandle(), 0) : nullptr;
}
WGMetaFileRecord* k_GraphWin2D::GetMetaFileRecord2() { return GetMetaFileRecord(); }
WGMetaFileRecord* k_GraphWin2D::GetEnhMetaFileRecord() {
  return Page ? WGConvertPageToMeta(Page->GetPageHandle(), 2) : nullptr;
}
WGMetaFileRecord* k_GraphWin2D::GetEnhMetaFileRecord2() { return GetEnhMetaFileRecord(); }
namespace {

// The page's metafile of kind 0 (standard) or 2 (enhanced) as the bytes of its file.
bool pageMetafileBytes(WGPageDesc* page, int kind, std::vector<BYTE>& bytes) {
  // The record and the metafile in it are released separately: the handle is deleted in its
  // branch, then the record's block is freed. That order matters because the handle is read from
  // the record.
  WGMetaFileRecord* record = WGConvertPageToMeta(page, kind);
  if (!record) return false;
  bool ok = false;
  if (kind == 2) {
    HENHMETAFILE h = record->enhancedExists ? static_cast<HENHMETAFILE>(record->metafile) : nullptr;
    // The call without a buffer returns the size needed, and the second one copies. A size of 0 or
    // a short copy counts as failure.
    const UINT n = h ? GetEnhMetaFileBits(h, 0, nullptr) : 0;
    bytes.resize(n);
    ok = n > 0 && GetEnhMetaFileBits(h, n, bytes.data()) == n;
    if (h) DeleteEnhMetaFile(h);
  } else {
    HMETAFILE h = static_cast<HMETAFILE>(record->metafile);
    const UINT n = h ? GetMetaFileBitsEx(h, 0, nullptr) : 0;
    bytes.resize(n);
    ok = n > 0 && GetMetaFileBitsEx(h, n, bytes.data()) == n;
    if (h) DeleteMetaFile(h);
  }
  FreeMetaFileRecord(record);
  return ok;
}

// The page's metafile written beside `path` and put in its place whole: a save that fails keeps
// a file already there.
bool savePageMetafile(k_Page* page, int kind, const char* path) {
  if (!page || !page->GetPageHandle() || !path || !*path) return false;
  rw::WholeFile out(path);
  if (!out.ok()) return false;  // before the page is drawn
  std::vector<BYTE> bytes;
  // The && chain reaches Commit only after the page was converted and its bytes were written in
  // full.
  return pageMetafileBytes(page->GetPageHandle(), kind, bytes) &&
         out.Write(bytes.data(), bytes.size()) && out.Commit();
}

}  // namespace

bool k_GraphWin2D::SavePageMetaFile(const char* path) { return savePageMetafile(Page, 0, path); }
bool k_GraphWin2D::SavePageEnhMetaFile(const char* path) { return savePageMetafile(Page, 2, path); }
