// Benchmark of Ledgra.exe as a user meets it: the real program is started on an audit trail and
// driven through its windows from this process. Measured, each with the program's working set:
//   start-up on an empty audit trail (the program's own cost),
//   start to the first painted screen with the record count,
//   a value filter, from OK to the refreshed list (median of the runs), with its steps: closing
//   the dialog, the list's repaint (the filtered list invalidated and painted again), and, in
//   this process, the statements the refresh sends through the viewer's recordsets and the same
//   statements as plain ODBC calls (StatementSteps),
//   the jump to the last row (End key) until it is painted,
//   the same value filter again from there (the list at its last row) and with the list in its
//   middle, each with its steps and the first row the filtered list shows.
// Not a test: run by hand with auditviewer/bench/run-bench.sh, which makes the files, runs this
// program and times the sqlite3 tool on the same statements in the same run.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "StatementSteps.h"

namespace {

const char kProfile[] = "Software\\Kandor\\AuditLedgraer";
const char kCaption[] = "Zolan Audit Trail Viewer";
constexpr DWORD kStepTimeoutMs = 120000;

[[noreturn]] void fail(const char* what) {
  std::printf("FAILED: %s\n", what);
  std::exit(1);
}

// The viewer reads SQLite through the provider in its profile; columns are the defaults.
void prepareProfile() {
  RegDeleteTreeA(HKEY_CURRENT_USER, kProfile);
  HKEY key;
  RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kProfile) + "\\Database").c_str(), 0, nullptr, 0,
                  KEY_WRITE, nullptr, &key, nullptr);
  const char provider[] = "SQLite3";
  RegSetValueExA(key, "strProvider", 0, REG_SZ, reinterpret_cast<const BYTE*>(provider),
                 sizeof provider);
  RegCloseKey(key);
}

struct Viewer {
  PROCESS_INFORMATION pi{};
  HWND frame = nullptr, list = nullptr, status = nullptr;
  void* remote = nullptr;  // scratch memory inside the viewer for control messages

  ~Viewer() { close(); }

  void close() {
    if (frame) PostMessageA(frame, WM_CLOSE, 0, 0);
    frame = nullptr;
    if (pi.hProcess && WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0)
      TerminateProcess(pi.hProcess, 1);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    pi = PROCESS_INFORMATION{};
  }

  void start(const std::string& exe, const std::string& db) {
    std::string cmd = "\"" + exe + "\" \"" + db + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
      fail("Ledgra.exe did not start");
  }

  // The main window gets its caption once the first screen has been drawn.
  void waitForFrame() {
    DWORD end = GetTickCount() + kStepTimeoutMs;
    while (!frame && GetTickCount() < end) {
      HWND h = nullptr;
      while ((h = FindWindowExA(nullptr, h, "KandorSdiFrame", kCaption)) != nullptr) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == pi.dwProcessId) {
          frame = h;
          break;
        }
      }
      if (!frame) Sleep(1);
    }
    if (!frame) fail("no main window");
    list = FindWindowExA(frame, nullptr, WC_LISTVIEWA, nullptr);
    status = FindWindowExA(frame, nullptr, STATUSCLASSNAMEA, nullptr);
    if (!list || !status) fail("no list or status bar");
    remote = VirtualAllocEx(pi.hProcess, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) fail("no memory in the viewer");
  }

  std::string statusText() {
    char zero[256] = {};
    WriteProcessMemory(pi.hProcess, remote, zero, sizeof zero, nullptr);
    DWORD_PTR r = 0;
    SendMessageTimeoutA(status, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL,
                        kStepTimeoutMs, &r);
    char text[256] = {};
    ReadProcessMemory(pi.hProcess, remote, text, sizeof text - 1, nullptr);
    return text;
  }

  std::string cellText(int row, int column) {
    struct Block {
      LVITEMA item;
      char text[512];
    } block{};
    auto* base = static_cast<Block*>(remote);
    block.item.iSubItem = column;
    block.item.cchTextMax = sizeof block.text;
    block.item.pszText = base->text;
    WriteProcessMemory(pi.hProcess, remote, &block, sizeof block, nullptr);
    DWORD_PTR r = 0;
    SendMessageTimeoutA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                        reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, kStepTimeoutMs, &r);
    ReadProcessMemory(pi.hProcess, remote, &block, sizeof block, nullptr);
    block.text[sizeof block.text - 1] = '\0';
    return block.text;
  }

  // Waits until the list has no part left to paint and the viewer's thread has come back to
  // its message loop after painting: a message sent after the update region was found empty is
  // handled only once a paint in progress has ended.
  void waitForPainted() {
    DWORD end = GetTickCount() + kStepTimeoutMs;
    while (GetTickCount() < end) {
      if (!GetUpdateRect(list, nullptr, FALSE) && !GetUpdateRect(frame, nullptr, FALSE)) {
        DWORD_PTR r = 0;
        SendMessageTimeoutA(list, WM_NULL, 0, 0, SMTO_NORMAL, kStepTimeoutMs, &r);
        if (!GetUpdateRect(list, nullptr, FALSE)) return;
      } else {
        DWORD_PTR r = 0;
        SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, kStepTimeoutMs, &r);
      }
    }
    fail("the list was not painted");
  }

  void waitForStatus(const std::string& expected) {
    DWORD end = GetTickCount() + kStepTimeoutMs;
    std::string text;
    while (GetTickCount() < end) {
      text = statusText();
      if (text == expected) return;
      Sleep(1);
    }
    std::printf("status: '%s', expected '%s'\n", text.c_str(), expected.c_str());
    fail("record count not shown");
  }

  double workingSetMB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) return -1;
    return double(pmc.WorkingSetSize) / (1024.0 * 1024.0);
  }
  double peakWorkingSetMB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) return -1;
    return double(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
  }

  // Clicks a column header with the mouse, as a user does.
  void clickHeader(int x) {
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    if (!header) fail("no header");
    PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
    PostMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
  }

  HWND waitForDialog(const char* caption) {
    DWORD end = GetTickCount() + kStepTimeoutMs;
    while (GetTickCount() < end) {
      HWND h = FindWindowA("#32770", caption);
      if (h) {
        DWORD_PTR r = 0;
        SendMessageTimeoutA(h, WM_NULL, 0, 0, SMTO_NORMAL, kStepTimeoutMs, &r);
        return h;
      }
      Sleep(1);
    }
    fail("no filter dialog");
  }
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::printf(
        "usage: ledgra_bench <Ledgra.exe> <empty.db> <audit.db> <row count> <filter user> "
        "<filtered count> [runs]\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  std::string exe = argv[1], empty = argv[2], db = argv[3], user = argv[5];
  long rows = std::atol(argv[4]);
  long filtered = std::atol(argv[6]);
  const int runs = argc > 7 ? std::max(1, std::atoi(argv[7])) : 3;
  auto found = [](long n) { return std::to_string(n) + " Records found"; };

  // 1. The program's own start-up, on an audit trail without rows. The first start of a Wine
  // session also loads Wine's own libraries; it is not counted.
  double emptyStart = 0;
  double emptyWs = 0;
  for (int run = 0; run < 2; ++run) {
    prepareProfile();
    Viewer v;
    double t0 = now();
    v.start(exe, empty);
    v.waitForFrame();
    v.waitForPainted();
    emptyStart = now() - t0;
    v.waitForStatus(found(0));
    emptyWs = v.workingSetMB();
  }
  std::printf("empty start-up: %.3f s, working set %.1f MB\n", emptyStart, emptyWs);

  // 2. Start to the first painted screen with the record count.
  prepareProfile();
  Viewer v;
  double t0 = now();
  v.start(exe, db);
  v.waitForFrame();
  v.waitForPainted();
  double first = now() - t0;
  v.waitForStatus(found(rows));
  double firstWs = v.workingSetMB();
  std::printf("first screen: %.3f s, working set %.1f MB; row 0: %s\n", first, firstWs,
              v.cellText(0, 4).c_str());

  // 3. Value filter on the User column (third default column, after 150 + 200 pixels), `runs`
  // times (back to all rows between them); the medians count. After each, the filtered list is
  // invalidated and painted again: the repaint alone.
  // One value filter through the dialog, from wherever the list stands: OK to the repainted
  // list, of which closing the dialog; then the filtered list invalidated and painted again.
  struct FilterTimes {
    double total = 0, closed = 0, repaint = 0, ws = 0;
    long top = 0;  // the first row the filtered list shows
  };
  auto timeFilter = [&](Viewer& v) {
    FilterTimes ft;
    v.clickHeader(150 + 200 + 40);
    HWND dialog = v.waitForDialog("Filter 'User' column");
    HWND values = GetDlgItem(dialog, 1000);
    LRESULT index = SendMessageA(values, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(user.c_str()));
    if (index == LB_ERR) fail("the user is not in the value list");
    SendMessageA(values, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    double start = now();
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    DWORD closeEnd = GetTickCount() + kStepTimeoutMs;
    while (IsWindow(dialog) && GetTickCount() < closeEnd) Sleep(1);
    ft.closed = now() - start;
    v.waitForStatus(found(filtered));
    v.waitForPainted();
    ft.total = now() - start;
    ft.ws = v.workingSetMB();
    ft.top = static_cast<long>(SendMessageA(v.list, LVM_GETTOPINDEX, 0, 0));
    start = now();
    RedrawWindow(v.list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    v.waitForPainted();
    ft.repaint = now() - start;
    return ft;
  };
  auto resetFilter = [&](Viewer& v) {
    PostMessageA(v.frame, WM_COMMAND, MAKEWPARAM(32771, 0), 0);
    v.waitForStatus(found(rows));
    v.waitForPainted();
  };

  std::vector<double> filters, closes, repaints, rests;
  std::vector<double> viewerCounts, viewerRows, viewerTotals, odbcCounts, odbcRows, odbcTotals;
  double filterWs = 0;
  for (int run = 0; run < runs; ++run) {
    if (run > 0) resetFilter(v);
    FilterTimes ft = timeFilter(v);
    double filter = ft.total, closed = ft.closed, repaint = ft.repaint;
    filterWs = ft.ws;
    filters.push_back(filter);
    closes.push_back(closed);
    repaints.push_back(repaint);

    // The same statements in this process while the viewer waits, through the viewer's
    // recordsets and as plain ODBC calls, each after the value list's statement, as in the
    // viewer.
    StatementTimes st = TimeViewerStatements(db, "_Username", user);
    if (!st.ok) fail(st.failure.c_str());
    const ViewerStatements& sql = LastViewerStatements();
    StatementTimes ot = TimeOdbcCalls(db, sql.count, sql.list, sql.valueList);
    if (!ot.ok) fail(ot.failure.c_str());
    viewerCounts.push_back(st.count);
    viewerRows.push_back(st.rows);
    viewerTotals.push_back(st.total());
    odbcCounts.push_back(ot.count);
    odbcRows.push_back(ot.rows);
    odbcTotals.push_back(ot.total());
    // What the filter took beyond its statements, its repaint and closing the dialog, in this
    // run (the statements replayed right after it).
    rests.push_back(filter - st.total() - repaint - closed);
    // Under Xvfb without a window manager Wine waits up to 2 s for a closing dialog to be
    // withdrawn; that wait is shown apart.
    std::printf(
        "value filter: %.3f s (of which closing the dialog %.3f s); repaint of the filtered list "
        "%.3f s; working set %.1f MB; row 0: %s\n"
        "  its statements through the viewer's recordsets: count %.3f s, list statement and "
        "first %d rows %.3f s; as plain ODBC calls: %.3f s, %.3f s\n",
        filter, closed, repaint, filterWs, v.cellText(0, 4).c_str(), st.count, kFirstScreenRows,
        st.rows, ot.count, ot.rows);
  }
  double filter = median(filters), dialogClosed = median(closes), repaint = median(repaints);

  // 4. Back to all rows (Update after resetting the filter), then the End key.
  PostMessageA(v.frame, WM_COMMAND, MAKEWPARAM(32771, 0), 0);
  v.waitForStatus(found(rows));
  v.waitForPainted();
  t0 = now();
  PostMessageA(v.list, WM_KEYDOWN, VK_END, 0);
  PostMessageA(v.list, WM_KEYUP, VK_END, 0);
  DWORD end = GetTickCount() + kStepTimeoutMs;
  for (;;) {
    LRESULT top = SendMessageA(v.list, LVM_GETTOPINDEX, 0, 0);
    LRESULT perPage = SendMessageA(v.list, LVM_GETCOUNTPERPAGE, 0, 0);
    if (top + perPage >= rows) break;
    if (GetTickCount() > end) fail("the list did not scroll to the end");
    Sleep(1);
  }
  v.waitForPainted();
  double last = now() - t0;
  double lastWs = v.workingSetMB();
  std::printf("last row: %.3f s, working set %.1f MB; row %ld: %s\n", last, lastWs, rows - 1,
              v.cellText(static_cast<int>(rows - 1), 4).c_str());

  // 5. The same filter from where the list stands: at its end (after the End key above), and
  // in its middle (a row half-way down made visible, as a drag of the scroll box brings it).
  // Each is compared with the same statements as the filter from the top.
  FilterTimes atEnd = timeFilter(v);
  std::printf(
      "value filter after End: %.3f s (of which closing the dialog %.3f s); repaint %.3f s; "
      "working set %.1f MB; top row %ld: %s\n",
      atEnd.total, atEnd.closed, atEnd.repaint, atEnd.ws, atEnd.top,
      v.cellText(static_cast<int>(atEnd.top), 4).c_str());
  resetFilter(v);
  SendMessageA(v.list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(rows / 2), FALSE);
  v.waitForPainted();
  const long middleTop = static_cast<long>(SendMessageA(v.list, LVM_GETTOPINDEX, 0, 0));
  FilterTimes atMiddle = timeFilter(v);
  std::printf(
      "value filter with the list at row %ld: %.3f s (of which closing the dialog %.3f s); "
      "repaint %.3f s; working set %.1f MB; top row %ld: %s\n",
      middleTop, atMiddle.total, atMiddle.closed, atMiddle.repaint, atMiddle.ws, atMiddle.top,
      v.cellText(static_cast<int>(atMiddle.top), 4).c_str());
  const double statements = median(viewerTotals);
  double peak = v.peakWorkingSetMB();
  v.close();

  // The texts the viewer sent, for the same statements on the reference's side.
  std::printf("count statement: %s\nlist statement: %s\n", LastViewerStatements().count.c_str(),
              LastViewerStatements().list.c_str());
  std::printf(
      "RESULT empty=%.4f first=%.4f filter=%.4f filter_close=%.4f filter_repaint=%.4f "
      "filter_rest=%.4f "
      "statements=%.4f statements_count=%.4f statements_rows=%.4f odbc=%.4f odbc_count=%.4f "
      "odbc_rows=%.4f last=%.4f ws_empty=%.1f ws_first=%.1f ws_filter=%.1f ws_last=%.1f "
      "ws_peak=%.1f filter_end=%.4f filter_end_close=%.4f filter_end_repaint=%.4f "
      "filter_end_rest=%.4f filter_end_top=%ld filter_mid=%.4f filter_mid_close=%.4f "
      "filter_mid_repaint=%.4f filter_mid_rest=%.4f filter_mid_top=%ld\n",
      emptyStart, first, filter, dialogClosed, repaint, median(rests), median(viewerTotals),
      median(viewerCounts), median(viewerRows), median(odbcTotals), median(odbcCounts),
      median(odbcRows), last, emptyWs, firstWs, filterWs, lastWs, peak, atEnd.total, atEnd.closed,
      atEnd.repaint, atEnd.total - statements - atEnd.repaint - atEnd.closed, atEnd.top,
      atMiddle.total, atMiddle.closed, atMiddle.repaint,
      atMiddle.total - statements - atMiddle.repaint - atMiddle.closed, atMiddle.top);
  return 0;
}
