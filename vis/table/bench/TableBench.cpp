// Table view speed, run by hand (scripts/wine-session wine bin/table_bench.exe [rows]).
// Every figure is printed beside its reference measured in the same run, as
// "RESULT | ..." lines (the form scripts/bench reads) after a plain line each:
//  1. first paint of a table view on a file of `rows` points x 4 columns
//     (VisCreate until the filled grid has painted), against reading the
//     four channels from the measurement data, both inside this program;
//     goal <= 0.5 s and <= 2 x. Also the same view without columns: what
//     a shown window costs here;
//  2. one refresh with nothing new (goal <= 1 ms), and refreshes that append
//     100 and 10,000 rows, each timed on the worker thread, several times:
//     the median is what an append costs, the slowest one also moved the
//     buffers to larger memory;
//  3. the text export (data only) as a whole process, table_export.exe
//     started under Wine from this program, against sqlite3 -csv started as
//     a whole process, writing the same texts from a table; goal <= 1.0 x,
//     file sizes within 5 %. The export inside this program is shown too.
#include "Tabelle.h"
#include "TableBenchData.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "VisTab.h"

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

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times.empty() ? -1 : times[times.size() / 2];
}

// Starts a program of this folder and waits until it has ended. Seconds from
// the start to the end, -1 when it could not be started or failed.
double runProgram(const std::string& name, const std::string& arguments) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder = self;
  folder.resize(folder.find_last_of('\\') + 1);
  std::string line = "\"" + folder + name + "\" " + arguments;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  auto start = Clock::now();
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  double taken = seconds(start);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return code == 0 ? taken : -1;
}

int main(int argc, char** argv) {
  const int rows = argc > 1 ? atoi(argv[1]) : 1000000;
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("bench.mes");
  norax.AddSegment(app, 0);
  std::vector<float> values(size_t(rows), 0.0f);
  k_ZoTabBeschFlop descriptor;
  BenchDescriptor(descriptor);
  for (int c = 0; c < 4; ++c) {
    uint16_t channel = norax.AddChannel(app, BenchChannel(c));
    for (int i = 0; i < rows; ++i) values[size_t(i)] = float(i) * (c + 1) + 0.25f;
    norax.AppendValues(app, channel, 0, values.data(), rows);
  }

  // Reference: the four channels read from the measurement data.
  auto start = Clock::now();
  double checksum = 0;
  for (int c = 0; c < 4; ++c) {
    uint16_t channel = norax.OpenChannel(app, BenchChannel(c));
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
  printf(
      "RESULT | first paint of a table view, %d rows x 4 columns (in-process; goal also <= 0.5 s; "
      "the same view without columns %.3f s) | VisCreate until the filled grid has painted | "
      "%.3f s | reading the 4 channels from the measurement data into doubles | %.3f s | - | - | "
      "2\n",
      rows, emptySeconds, paintSeconds, readSeconds);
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
  printf(
      "RESULT | refresh with nothing new at %d rows (in-process, our side only; goal <= 1 ms; "
      "slowest of 51 %.3f ms) | ReconnectData on the worker thread, median of 51 | %.3f ms | - | - "
      "| - | - | -\n",
      rows, idle.back() * 1e3, idle[idle.size() / 2] * 1e3);
  int total = rows;
  for (int added : {100, 10000}) {
    const int times = added == 100 ? 21 : 5;
    std::vector<float> more(size_t(added), 1.0f);
    std::vector<double> taken;
    const int before = total;
    for (int i = 0; i < times; ++i) {
      for (int c = 0; c < 4; ++c)
        norax.AppendValues(app, norax.OpenChannel(app, BenchChannel(c)), 0, more.data(), added);
      taken.push_back(refresh());
      total += added;
    }
    double slowest = *std::max_element(taken.begin(), taken.end());
    printf("refresh appending %d rows, %d times from %d rows: median %.3f ms, slowest %.3f ms\n",
           added, times, before, median(taken) * 1e3, slowest * 1e3);
    printf(
        "RESULT | refresh appending %d rows at %d rows (in-process, our side only; %d times, "
        "slowest %.3f ms) | ReconnectData on the worker thread, median | %.3f ms | - | - | - | - "
        "| -\n",
        added, before, times, slowest * 1e3, median(taken) * 1e3);
  }

  // Z:\tmp is /tmp for the Linux sqlite3 as well.
  const char folder[] = "Z:\\tmp\\";
  std::string ours = std::string(folder) + "table_bench_export.txt";
  std::vector<double> inside;
  for (int run = 0; run < 3; ++run) {
    start = Clock::now();
    VisWriteToFile(h, ours.c_str(), true);
    inside.push_back(seconds(start));
  }
  const double insideSeconds = median(inside);
  printf("export inside this program, %d rows: VisWriteToFile %.3f s (%lld bytes), median of 3\n",
         total, insideSeconds, fileSize(ours));

  // The same texts in an SQLite table (one row per line, a text per cell),
  // written again by sqlite3 -csv.
  std::string csv = std::string(folder) + "table_bench_values.csv";
  std::string db = std::string(folder) + "table_bench.db";
  std::string out = std::string(folder) + "table_bench_sqlite.csv";
  std::string measurement = std::string(folder) + "table_bench.nrx";
  std::string theirs = std::string(folder) + "table_bench_process.txt";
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
  // Both sides as whole processes, taking turns, seven times each: medians.
  constexpr int kProcessRuns = 7;
  const bool saved = norax.SaveMeasApp(app, measurement.c_str());
  std::vector<double> process, sqlite;
  for (int run = 0; run < kProcessRuns && saved; ++run) {
    process.push_back(runProgram("table_export.exe", "\"" + measurement + "\" \"" + theirs + "\""));
    if (loaded >= 0)
      sqlite.push_back(runUnix("sqlite3 -csv -cmd '.separator , \\r\\n' " + unixPath(db) +
                                   " 'select * from t;' > " + unixPath(out),
                               done));
  }
  // Both sides inside their running programs: sqlite3 times its statement
  // (run, texts made and written) with .timer.
  std::vector<double> statement;
  const std::string timer = std::string(folder) + "table_bench_timer.txt";
  for (int run = 0; run < 3 && loaded >= 0; ++run) {
    if (runUnix("printf '.timer on\\n.output " + unixPath(out) +
                    "\\nselect * from t;\\n' | sqlite3 -csv -cmd '.separator , \\r\\n' " +
                    unixPath(db) + " > " + unixPath(timer),
                done) < 0)
      break;
    double real = -1;
    if (FILE* f = fopen(timer.c_str(), "r")) {
      if (fscanf(f, "Run Time: real %lf", &real) != 1) real = -1;
      fclose(f);
    }
    if (real < 0) break;
    statement.push_back(real);
  }
  if (statement.size() == 3) {
    printf("export inside the running programs: VisWriteToFile %.3f s; sqlite3 select %.3f s\n",
           insideSeconds, median(statement));
    printf(
        "RESULT | ASCII export of %d rows x 4 columns inside the running programs (in-process, "
        "extra; sizes %lld and %lld bytes) | VisWriteToFile, data only, median of 3 | %.3f s | "
        "sqlite3 -csv: its select statement as .timer gives it, output to a file, median of 3 | "
        "%.3f s | - | - | -\n",
        total, fileSize(ours), fileSize(out), insideSeconds, median(statement));
  }
  const double processSeconds = median(process), sqliteSeconds = median(sqlite);
  const bool failed =
      std::find_if(process.begin(), process.end(), [](double t) { return t < 0; }) != process.end();
  if (!saved || failed || process.empty() || fileSize(theirs) <= 0) {
    printf("export: table_export.exe could not be run\n");
  } else if (sqlite.empty() || sqliteSeconds <= 0 || fileSize(out) <= 0) {
    printf("export: table_export.exe %.3f s (%lld bytes); sqlite3 could not be run\n",
           processSeconds, fileSize(theirs));
  } else {
    printf(
        "export, %d rows x 4 columns, whole processes: table_export.exe %.3f s (%lld bytes); "
        "sqlite3 -csv %.3f s (%lld bytes), each median of %d; sizes %.3f\n",
        total, processSeconds, fileSize(theirs), sqliteSeconds, fileSize(out), kProcessRuns,
        double(fileSize(theirs)) / double(fileSize(out)));
    printf(
        "RESULT | ASCII export of %d rows x 4 columns, whole processes, median of %d (sizes %lld "
        "and %lld bytes) | table_export.exe under Wine: opens the measurement file, makes a table "
        "view, writes its data-only export (VisWriteToFile) | %.3f s | sqlite3 -csv writing the "
        "same texts from a table | %.3f s | - | - | 1.0\n",
        total, kProcessRuns, fileSize(theirs), fileSize(out), processSeconds, sqliteSeconds);
  }
  VisClose(h);
  norax.CloseMeasApp(app);
  for (const std::string& file : {ours, csv, db, out, measurement, theirs, timer})
    DeleteFileA(file.c_str());
  return 0;
}
