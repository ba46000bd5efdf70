// Table view speed, run by hand (scripts/wine-session wine bin/table_bench.exe [rows]):
//  1. opening a table view on a file of `rows` points x 4 columns: time from
//     VisCreate until the filled grid has painted;
//  2. the text export of the same table (VisWriteToFile, data only) against
//     sqlite3 -csv writing the same values from a table, in MB/s.
#include "VisExports.h"
#include "VisTab.h"
#include "Tabelle.h"
#include "ViewTable.h"

#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <gridex/Gridex.h>
#include <norax/ZoNoraxMan.h>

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

  auto start = Clock::now();
  uint16_t h = VisCreate(2, &app, 1, 0, "bench", false);
  VisSetResolution(h, -1);
  VisSetDefinition(h, &descriptor, true, false);
  VisRun(h, true, false);
  bool painted = false;
  while (!painted) {
    ViewAccess access(h);
    if (auto* view = dynamic_cast<k_VisTab*>(access.View())) {
      if (view->Window() && view->Window()->GridHandle() &&
          GetRows(view->Window()->GridHandle()) >= rows + 1) {
        HWND grid = GetWindowHandle(view->Window()->GridHandle());
        painted = !GetUpdateRect(grid, nullptr, FALSE);  // nothing left to paint
      }
    }
    if (!painted) Sleep(5);
  }
  printf("open %d rows x 4 columns: first paint after %.2f s\n", rows, seconds(start));

  // Z:\tmp is /tmp for the Linux sqlite3 as well.
  const char folder[] = "Z:\\tmp\\";
  std::string ours = std::string(folder) + "table_bench_export.txt";
  start = Clock::now();
  VisWriteToFile(h, ours.c_str(), true);
  double oursSeconds = seconds(start);
  double oursRate = double(fileSize(ours)) / 1e6 / oursSeconds;
  printf("VisWriteToFile: %.1f MB in %.2f s = %.1f MB/s\n", double(fileSize(ours)) / 1e6,
         oursSeconds, oursRate);

  // The same values in an SQLite table, written by sqlite3 -csv.
  std::string csv = std::string(folder) + "table_bench_values.csv";
  std::string db = std::string(folder) + "table_bench.db";
  std::string out = std::string(folder) + "table_bench_sqlite.csv";
  if (FILE* f = fopen(csv.c_str(), "w")) {
    for (int i = 0; i < rows; ++i)
      fprintf(f, "%g,%g,%g,%g\n", i * 1.0 + 0.25, i * 2.0 + 0.25, i * 3.0 + 0.25, i * 4.0 + 0.25);
    fclose(f);
  }
  DeleteFileA(db.c_str());
  std::string done = std::string(folder) + "table_bench_done";
  double loaded =
      runUnix("sqlite3 " + unixPath(db) +
                  " 'create table t(a real,b real,c real,d real);' '.mode csv' '.import " +
                  unixPath(csv) + " t'",
              done);
  double sqliteSeconds =
      runUnix("sqlite3 -csv " + unixPath(db) + " 'select * from t;' > " + unixPath(out), done);
  if (loaded < 0 || sqliteSeconds < 0) printf("sqlite3 not started (%lu)\n", GetLastError());
  if (sqliteSeconds > 0 && fileSize(out) > 0) {
    double sqliteRate = double(fileSize(out)) / 1e6 / sqliteSeconds;
    printf("sqlite3 -csv: %.1f MB in %.2f s = %.1f MB/s\n", double(fileSize(out)) / 1e6,
           sqliteSeconds, sqliteRate);
    printf("ratio (VisWriteToFile / sqlite3): %.2f\n", oursRate / sqliteRate);
  } else {
    printf("sqlite3 could not be run\n");
  }
  VisClose(h);
  norax.CloseMeasApp(app);
  DeleteFileA(ours.c_str());
  DeleteFileA(csv.c_str());
  DeleteFileA(db.c_str());
  DeleteFileA(out.c_str());
  return 0;
}
