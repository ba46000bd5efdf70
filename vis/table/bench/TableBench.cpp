// Table view speed, run by hand (scripts/wine-session wine bin/table_bench.exe [rows]).
// Every figure is printed beside its reference measured in the same run;
// ratio = our time / reference time (below 1: we are faster).
//  1. first paint of a table view on a file of `rows` points x 4 columns
//     (VisCreate until the filled grid has painted), against reading the
//     four channels from the measurement data; goal <= 0.5 s and <= 2 x.
//     Also the same view without columns: what a shown window costs here;
//  2. one refresh with nothing new, and refreshes that append 100 and
//     10,000 rows, each timed on the worker thread; goal <= 1 ms with
//     nothing new;
//  3. the text export (VisWriteToFile, data only) against sqlite3 -csv
//     writing the same texts from a table, the sqlite3 process start
//     included; goal ratio <= 1.0, file sizes within 5 %.
#include "VisExports.h"
#include "VisTab.h"
#include "Tabelle.h"
#include "ViewTable.h"

#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <gridex/Gridex.h>
#include <norax/ZoNoraxMan.h>
#include <norax/ZoRange.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

long long fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string unixPath(const std::string& windows) {  // Z:\tmp\x -> /tmp/x
  std::string p = windows.substr(2);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Runs a shell command line on the Linux side and waits until it has ended
// (Wine does not wait for a Linux process itself): the shell writes the
// nanoseconds the command took into `done`. Seconds taken, -1 on failure.
double runUnix(const std::string& command, const std::string& done) {
  DeleteFileA(done.c_str());
  std::string marker = unixPath(done);
  std::string line = "Z:\\bin\\sh -c \"s=$(date +%s%N); " + command +
                     "; e=$(date +%s%N); echo $((e-s)) > " + marker + ".tmp; mv " + marker +
                     ".tmp " + marker + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  for (int waited = 0; waited < 600000; waited += 20) {
    if (FILE* f = fopen(done.c_str(), "r")) {
      long long ns = -1;
      int read = fscanf(f, "%lld", &ns);
      fclose(f);
      DeleteFileA(done.c_str());
      return read == 1 ? double(ns) / 1e9 : -1;
    }
    Sleep(20);
  }
  return -1;
}

struct RefreshProbe {
  k_VisTab* view = nullptr;
  double seconds = -1;
};

int __cdecl refreshOnWorker(void* user, int code, void*, unsigned) {
  auto* probe = static_cast<RefreshProbe*>(user);
  if (code != 1002 || !probe->view) return 0;
  auto t0 = Clock::now();
  probe->view->ReconnectData();
  probe->seconds = seconds(t0);
  return 1;
}

// Time from VisCreate until the grid of a shown table view with `rows` rows
// has painted.
double firstPaint(uint16_t app, k_ZoTabBeschFlop& descriptor, int rows, uint16_t& h) {
  auto start = Clock::now();
  h = VisCreate(2, &app, 1, 0, "bench", false);
  VisSetResolution(h, -1);
  VisSetDefinition(h, &descriptor, true, false);
  VisRun(h, true, false);
  bool painted = false;
  while (!painted) {
    {
      ViewAccess access(h);
      if (auto* view = dynamic_cast<k_VisTab*>(access.View())) {
        if (view->Window() && view->Window()->GridHandle() &&
            GetRows(view->Window()->GridHandle()) >= rows + 1) {
          HWND grid = GetWindowHandle(view->Window()->GridHandle());
          painted = !GetUpdateRect(grid, nullptr, FALSE);  // nothing left to paint
        }
      }
    }
    if (!painted) Sleep(1);
  }
  return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? atoi(argv[1]) : 1000000;
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("bench.mes");
  const uint16_t quantities[] = {7, 4, 17, 14};
  norax.AddSegment(app, 0);
  std::vector<float> values(size_t(rows), 0.0f);
  k_ZoTabBeschFlop descriptor;
  for (int c = 0; c < 4; ++c) {
    uint16_t channel = norax.AddChannel(app, ZoChannelId(quantities[c], 0, 4));
    for (int i = 0; i < rows; ++i) values[size_t(i)] = float(i) * (c + 1) + 0.25f;
    norax.AppendValues(app, channel, 0, values.data(), rows);
    k_Column column;
    column.m_Channel = ZoChannelId(quantities[c], 0, 4);
    column.SetStyle(0, 6, 0, false);
    descriptor.InsertColumn(column);
  }

  // Reference: the four channels read from the measurement data.
  auto start = Clock::now();
  double checksum = 0;
  for (int c = 0; c < 4; ++c) {
    uint16_t channel = norax.OpenChannel(app, ZoChannelId(quantities[c], 0, 4));
    ZoRange range;
    range.LeaveOutAll();
    range.Select(0);
    range.SetStart(0, 0);
    ZoDataBlockBase* block = norax.GetData(app, channel, range);
    std::vector<double> read(block ? block->GetEntryCount() : 0);
    for (size_t i = 0; i < read.size(); ++i) read[i] = block->GetEntryValue(uint32_t(i));
    checksum += read.empty() ? 0 : read.back();
    delete block;
    norax.CloseChannel(app, channel);
  }
  const double readSeconds = seconds(start);

  // The same view without columns: what opening and showing a window costs here.
  uint16_t h = 0;
  k_ZoTabBeschFlop empty;
  const double emptySeconds = firstPaint(app, empty, 0, h);
  VisClose(h);
  const double paintSeconds = firstPaint(app, descriptor, rows, h);
  printf(
      "first paint, %d rows x 4 columns: %.3f s; reading the 4 channels: %.3f s; "
      "ratio %.2f (goal: <= 0.5 s and ratio <= 2); the same view without columns: %.3f s\n",
      rows, paintSeconds, readSeconds, paintSeconds / readSeconds, emptySeconds);
  (void)checksum;

  // Refreshes timed on the worker thread, which owns the grid's windows: the
  // view's "update" command (1403) calls the host callback there, and the
  // callback runs one refresh of the view.
  RefreshProbe probe;
  {
    ViewAccess access(h);
    probe.view = dynamic_cast<k_VisTab*>(access.View());
  }
  VisSetCallBackFkn(h, &refreshOnWorker, &probe);
  auto refresh = [&] {
    probe.seconds = -1;
    VisSetValue(h, 1403, nullptr, 0, true);
    return probe.seconds;
  };
  std::vector<double> idle;
  for (int i = 0; i < 51; ++i) idle.push_back(refresh());
  std::sort(idle.begin(), idle.end());
  printf(
      "refresh with nothing new at %d rows: median %.3f ms, slowest %.3f ms of 51 "
      "(goal: <= 1 ms)\n",
      rows, idle[idle.size() / 2] * 1e3, idle.back() * 1e3);
  int total = rows;
  for (int added : {100, 10000}) {
    std::vector<float> more(size_t(added), 1.0f);
    for (int c = 0; c < 4; ++c)
      norax.AppendValues(app, norax.OpenChannel(app, ZoChannelId(quantities[c], 0, 4)), 0,
                         more.data(), added);
    double t = refresh();
    printf("refresh appending %d rows to %d: %.3f ms\n", added, total, t * 1e3);
    total += added;
  }

  // Z:\tmp is /tmp for the Linux sqlite3 as well.
  const char folder[] = "Z:\\tmp\\";
  std::string ours = std::string(folder) + "table_bench_export.txt";
  // Each side best of three runs: other processes share the machine.
  double oursSeconds = 1e9;
  for (int run = 0; run < 3; ++run) {
    start = Clock::now();
    VisWriteToFile(h, ours.c_str(), true);
    oursSeconds = std::min(oursSeconds, seconds(start));
  }

  // The same texts in an SQLite table (one row per line, a text per cell),
  // written again by sqlite3 -csv.
  std::string csv = std::string(folder) + "table_bench_values.csv";
  std::string db = std::string(folder) + "table_bench.db";
  std::string out = std::string(folder) + "table_bench_sqlite.csv";
  if (FILE* in = fopen(ours.c_str(), "r")) {
    if (FILE* f = fopen(csv.c_str(), "w")) {
      char line[512];
      while (fgets(line, sizeof line, in)) {
        std::string l = line;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r' || l.back() == ';'))
          l.pop_back();
        std::replace(l.begin(), l.end(), ';', ',');
        fprintf(f, "%s\n", l.c_str());
      }
      fclose(f);
    }
    fclose(in);
  }
  DeleteFileA(db.c_str());
  std::string done = std::string(folder) + "table_bench_done";
  double loaded =
      runUnix("sqlite3 " + unixPath(db) +
                  " 'create table t(a text,b text,c text,d text);' '.mode csv' '.import " +
                  unixPath(csv) + " t'",
              done);
  double sqliteSeconds = 1e9;
  for (int run = 0; run < 3 && loaded >= 0; ++run)
    sqliteSeconds =
        std::min(sqliteSeconds, runUnix("sqlite3 -csv -cmd '.separator , \\r\\n' " + unixPath(db) +
                                            " 'select * from t;' > " + unixPath(out),
                                        done));
  if (loaded < 0 || sqliteSeconds <= 0 || sqliteSeconds >= 1e9 || fileSize(out) <= 0) {
    printf("export: VisWriteToFile %.3f s (%lld bytes); sqlite3 could not be run\n", oursSeconds,
           fileSize(ours));
  } else {
    printf(
        "export, %d rows x 4 columns: VisWriteToFile %.3f s (%lld bytes); sqlite3 -csv %.3f s "
        "(%lld bytes, process start included), each best of 3; ratio %.2f (goal: <= 1.0); "
        "sizes %.3f\n",
        total, oursSeconds, fileSize(ours), sqliteSeconds, fileSize(out),
        oursSeconds / sqliteSeconds, double(fileSize(ours)) / double(fileSize(out)));
  }
  VisClose(h);
  norax.CloseMeasApp(app);
  DeleteFileA(ours.c_str());
  DeleteFileA(csv.c_str());
  DeleteFileA(db.c_str());
  DeleteFileA(out.c_str());
  return 0;
}
