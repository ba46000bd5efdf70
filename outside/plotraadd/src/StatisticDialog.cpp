// The statistics dialog: a child window with a list of the statistics that
// the descriptor's columns ask for, recomputed whenever data arrives.
#include "plotraadd/PlotraAdd.h"

#include "LayoutDialog.h"
#include "StatisticTable.h"

#include <descriptors/StatDescriptor.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Rights of the statistics view; the host thread may set them while the
// worker thread reads them.
std::atomic<int32_t> g_rights{0};

// State behind the opaque handle. The window's user data points at it too, so it must outlive the
// window.
struct StatisticDialog {
  HWND parent = nullptr;
  HWND window = nullptr;
  HWND list = nullptr;
  std::vector<ZoChannelId> columns;  // all 20 columns as last handed over
  // Runs parallel to columns: WantedChannels indexes both with one counter, so they must be filled
  // together.
  std::vector<uint16_t> flags;
  std::vector<uint16_t> apps;
  // The ASCII table may be asked for on another thread than the one that
  // recomputes the rows.
  std::mutex rowsLock;
  std::vector<StatisticRow> rows;
};

const char* kClassName = "PlotraAddStatistic";

// Windows returns the same number for this name throughout the session, so the parent can register
// the name itself to recognise the message.
UINT PopupMessage() {
  static UINT id = RegisterWindowMessageA("STATVIEW_POPUPMENU");
  return id;
}

// The user data is null for messages sent during CreateWindowExA, and the list is created later
// still, hence the checks on both.
LRESULT CALLBACK StatisticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* dlg = reinterpret_cast<StatisticDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (dlg && dlg->list) MoveWindow(dlg->list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_CONTEXTMENU:
      // A right click on the list arrives here as well, because the list box hands an unprocessed
      // WM_CONTEXTMENU to its parent.
      if (dlg && dlg->parent) PostMessageA(dlg->parent, PopupMessage(), 0, 0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClassOnce() {
  static bool done = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = StatisticProc;
    wc.hInstance = GetModuleHandleA("PlotraAdd.dll");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
  }();
  (void)done;
}

std::vector<ZoChannelId> WantedChannels(const StatisticDialog& dlg) {
  // A column counts when its flag is set and it names a quantity or a name.
  std::vector<ZoChannelId> wanted;
  for (size_t i = 0; i < dlg.columns.size(); ++i)
    if (dlg.flags[i] && (dlg.columns[i].m_nQuantity != 0 || dlg.columns[i].m_Name.length() != 0))
      wanted.push_back(dlg.columns[i]);
  return wanted;
}

// Recomputes rows and list text from the current apps and columns; whatever changes either has to
// call it afterwards.
void Refresh(StatisticDialog& dlg) {
  std::vector<StatisticRow> rows = BuildStatisticRows(dlg.apps, WantedChannels(dlg));
  // Formatted before the swap, since rows holds the previous figures after it. The tabs go with
  // the list's LBS_USETABSTOPS style.
  std::vector<std::string> lines = StatisticLines(rows, "\t");
  {
    // Just the swap is done under the lock, so a thread asking for the ASCII table waits briefly
    // and sees either the old rows or the new ones.
    std::lock_guard<std::mutex> hold(dlg.rowsLock);
    dlg.rows.swap(rows);
  }
  if (!dlg.list) return;
  // The figures of a running measurement change while the user reads them:
  // the list keeps its scroll position and is drawn once, when refilled.
  const LRESULT top = SendMessageA(dlg.list, LB_GETTOPINDEX, 0, 0);
  SendMessageA(dlg.list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(dlg.list, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : lines)
    SendMessageA(dlg.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  // A refilled list already starts at 0, and LB_ERR is negative, so only a positive index is
  // restored.
  if (top > 0) SendMessageA(dlg.list, LB_SETTOPINDEX, top, 0);
  SendMessageA(dlg.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(dlg.list, nullptr, TRUE);
}

StatisticDialog* From(PlotraAddDlg handle) { return static_cast<StatisticDialog*>(handle); }

}  // namespace

BOOL StatisticDlgSetPrivilege(int32_t rights) {
  g_rights = rights;
  return TRUE;
}

// On success the caller owns the handle and must end it with DeleteStatisticDlg. The window is
// created without WS_VISIBLE and stays hidden until shown.
PlotraAddDlg CreateStatisticDlg(HWND parent) {
  if (!parent || !IsWindow(parent)) return nullptr;
  RegisterClassOnce();
  auto* dlg = new StatisticDialog;
  dlg->parent = parent;
  dlg->window = CreateWindowExA(0, kClassName, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 100, 100,
                                parent, nullptr, GetModuleHandleA("PlotraAdd.dll"), nullptr);
  if (!dlg->window) {
    delete dlg;
    return nullptr;
  }
  SetWindowLongPtrA(dlg->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dlg));
  dlg->list = CreateWindowExA(
      0, "LISTBOX", "",
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | LBS_NOSEL, 0, 0,
      100, 100, dlg->window, nullptr, nullptr, nullptr);
  return dlg;
}

BOOL StatisticDlgSetParent(PlotraAddDlg handle, HWND parent) {
  if (!handle || !IsWindow(parent)) return FALSE;
  From(handle)->parent = parent;
  SetParent(From(handle)->window, parent);
  return TRUE;
}

HWND StatisticDlgGetHWND(PlotraAddDlg handle) { return handle ? From(handle)->window : nullptr; }

BOOL StatisticDlgSetSize(PlotraAddDlg handle, int32_t width, int32_t height) {
  if (!handle || width < 0 || height < 0) return FALSE;
  // The resulting WM_SIZE makes StatisticProc fit the list to the new client area.
  SetWindowPos(From(handle)->window, nullptr, 0, 0, width, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL ShowStatisticDlg(PlotraAddDlg handle) {
  if (!handle) return FALSE;
  ShowWindow(From(handle)->window, SW_SHOW);
  return TRUE;
}

BOOL StatisticDlgSetStatisticBesch(PlotraAddDlg handle, const void* descriptor) {
  if (!handle || !descriptor) return FALSE;
  auto* d = static_cast<const k_ZoStatViewBeschFlop*>(descriptor);
  StatisticDialog& dlg = *From(handle);
  dlg.columns.clear();
  dlg.flags.clear();
  for (const t_StatViewColum& column : d->m_StatColumns) {
    dlg.columns.push_back(column.m_Channel);
    dlg.flags.push_back(column.m_nColFlag);
  }
  Refresh(dlg);
  return TRUE;
}

BOOL StatisticDlgGetStatisticBesch(PlotraAddDlg handle, void* descriptor) {
  if (!handle || !descriptor) return FALSE;
  auto* d = static_cast<k_ZoStatViewBeschFlop*>(descriptor);
  StatisticDialog& dlg = *From(handle);
  // Before columns have been handed over or chosen the loop does not run: the descriptor is left
  // as it came and the result is still TRUE.
  for (size_t i = 0; i < dlg.columns.size() && i < k_ZoStatViewBeschFlop::ColumnCount; ++i) {
    d->m_StatColumns[i].m_Channel = dlg.columns[i];
    d->m_StatColumns[i].m_nColFlag = dlg.flags[i];
  }
  return TRUE;
}

BOOL StatisticDlgUpdateData(PlotraAddDlg handle, int32_t count, const uint16_t* handles) {
  if (!handle || count < 0 || (count > 0 && !handles)) return FALSE;
  StatisticDialog& dlg = *From(handle);
  // Replaces the whole set; a count of 0, for which handles may be null, leaves no applications.
  dlg.apps.assign(handles, handles + count);
  Refresh(dlg);
  return TRUE;
}

// The layout: which channels get statistics. The list offers every float
// channel of the data, those the columns name selected (all of them while no
// column names one); OK makes the selected ones the columns, in list order.
BOOL StatisticDlgRunLayout(PlotraAddDlg handle, HWND owner, int32_t) {
  if (!handle) return FALSE;
  StatisticDialog& dlg = *From(handle);
  std::vector<ZoChannelId> offered = OfferedChannels(dlg.apps);
  const std::vector<ZoChannelId> wanted = WantedChannels(dlg);
  constexpr int kList = 101;
  std::vector<LayoutControl> controls = {
      {LayoutControl::Label, 100, "Channels with statistics:", 10},
      {LayoutControl::List, kList, "", 120},
  };
  auto init = [&](HWND window) {
    HWND list = GetDlgItem(window, kList);
    for (const ZoChannelId& id : offered) {
      std::string text = ChannelLabel(id);
      LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      // With no wanted channel everything starts selected; otherwise one matching wanted id is
      // enough.
      bool chosen = wanted.empty();
      for (const ZoChannelId& w : wanted) chosen = chosen || w.Matches(id);
      SendMessageA(list, LB_SETSEL, chosen, at);
    }
  };
  // Filled by accept while the list box still exists, and applied to the dialog only after OK, so
  // Cancel changes nothing.
  std::vector<ZoChannelId> chosen;
  auto accept = [&](HWND window) {
    HWND list = GetDlgItem(window, kList);
    chosen.clear();
    // List index and index in offered agree because the list box has no LBS_SORT style.
    for (size_t i = 0; i < offered.size(); ++i)
      if (SendMessageA(list, LB_GETSEL, i, 0) > 0) chosen.push_back(offered[i]);
    return true;
  };
  if (!RunLayoutDialog(owner, "Statistic layout", controls, init, accept)) return FALSE;
  // At least ColumnCount slots are kept, the unused ones blank and flagged 0, so that a later
  // StatisticDlgGetStatisticBesch overwrites old columns in the descriptor too. Selections beyond
  // the slots are dropped: of 23 chosen channels with 20 slots, the first 20 in list order count.
  const size_t columns = std::max<size_t>(dlg.columns.size(), k_ZoStatViewBeschFlop::ColumnCount);
  dlg.columns.assign(columns, ZoChannelId());
  dlg.flags.assign(columns, 0);
  for (size_t i = 0; i < chosen.size() && i < columns; ++i) {
    dlg.columns[i] = chosen[i];
    dlg.flags[i] = 1;
  }
  Refresh(dlg);
  return TRUE;
}

BOOL StatisticDlgGetASCIITable(PlotraAddDlg handle, int& count, char**& lines,
                               const char* separator) {
  count = 0;
  lines = nullptr;
  if (!handle) return FALSE;
  StatisticDialog& dlg = *From(handle);
  std::vector<std::string> text;
  {
    std::lock_guard<std::mutex> hold(dlg.rowsLock);
    text = StatisticLines(dlg.rows, separator ? separator : "@");
  }
  // The caller owns the array and its strings and gives them back through StatisticDlgClearASCII
  // with the same count. With no lines the array is still allocated and still has to be given
  // back.
  lines = new char*[text.size()];
  for (size_t i = 0; i < text.size(); ++i) {
    lines[i] = new char[text[i].size() + 1];
    std::memcpy(lines[i], text[i].c_str(), text[i].size() + 1);
  }
  count = static_cast<int>(text.size());
  return TRUE;
}

BOOL StatisticDlgClearASCII(int32_t count, char** lines) {
  if (!lines || count < 0) return FALSE;
  // Reverses the allocation: for 3 lines, the 3 strings go first, then the array that holds their
  // pointers.
  for (int32_t i = 0; i < count; ++i) delete[] lines[i];
  delete[] lines;
  return TRUE;
}

BOOL DeleteStatisticDlg(PlotraAddDlg handle) {
  if (!handle) return FALSE;
  StatisticDialog* dlg = From(handle);
  // The window may already be gone with its parent. It is destroyed before the state is deleted,
  // because StatisticProc still reads the state for messages sent meanwhile.
  if (IsWindow(dlg->window)) DestroyWindow(dlg->window);
  delete dlg;
  return TRUE;
}
