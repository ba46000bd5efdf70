// Benchmark: opens an audit trail of one million rows in SQLite, counts it, fills the first
// screen and pages through it, then applies a value filter; compares each step with the sqlite3
// command-line tool running the same statements on the same file. Not a test: run by hand with
//   auditviewer/bench/run-bench.sh (makes the file, runs this program and the sqlite3 tool)
#include <windows.h>

#include <cstdio>
#include <string>

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "ado/Recordset.h"
#include "core/AuditQuery.h"

namespace {
double now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

constexpr int kScreenRows = 40;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: ledgra_bench <audit.db> [prefix for the statement files]\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  std::string db = argv[1];

  std::vector<AuditColumn> columns = DefaultColumns();
  CString select = BuildSelectQuery(columns);
  CString count = CountQueryFor(select);

  // 1. open + count + first screen
  double t0 = now();
  ado::Connection conn;
  if (conn.Open("Provider=SQLite3;Data Source=" + ado::quoteConnectionValue(db) + ";") !=
      ado::kOk) {
    std::printf("open failed: %s\n",
                conn.GetErrors().Count() ? conn.GetErrors().Item(0).Description.c_str() : "");
    return 1;
  }
  ado::Recordset counter;
  counter.Open(count.str(), conn);
  ado::Variant v;
  counter.GetValue(0L, v);
  long rows = static_cast<long>(v.asInt());
  counter.Close();
  ado::Recordset rs;
  rs.Open(select.str(), conn);
  std::string cell;
  for (int r = 0; r < kScreenRows; ++r) {
    rs.Move(r, ado::adBookmarkFirst);
    for (const auto& c : columns) {
      rs.GetValue(c.field.str(), v);
      cell = v.isText() ? v.asText() : "";
    }
  }
  double firstScreen = now() - t0;
  std::printf("rows %ld; first screen (open+count+%d rows): %.3f s\n", rows, kScreenRows,
              firstScreen);

  // 2. page through 100 screens
  t0 = now();
  for (int page = 1; page <= 100; ++page)
    for (int r = 0; r < kScreenRows; ++r) {
      rs.Move(page * kScreenRows + r, ado::adBookmarkFirst);
      rs.GetValue(0L, v);
    }
  double paging = now() - t0;
  std::printf("paging 100 screens: %.3f s\n", paging);

  // 3. value filter: distinct values, then filtered count and first screen
  t0 = now();
  ado::Recordset groups;
  groups.Open(DistinctValuesQuery("_Username").str(), conn);
  int distinct = 0;
  for (; !groups.IsEOF(); groups.MoveNext()) ++distinct;
  groups.Close();
  columns[2].filter = ValueFilter("_Username", "user7");
  CString fselect = BuildSelectQuery(columns);
  ado::Recordset fcount;
  fcount.Open(CountQueryFor(fselect).str(), conn);
  fcount.GetValue(0L, v);
  long frows = static_cast<long>(v.asInt());
  fcount.Close();
  rs.Close();
  rs.Open(fselect.str(), conn);
  for (int r = 0; r < kScreenRows; ++r) {
    rs.Move(r, ado::adBookmarkFirst);
    rs.GetValue(0L, v);
  }
  double filter = now() - t0;
  std::printf("value filter (distinct+count+first screen): %.3f s, %ld rows\n", filter, frows);

  // The same statements for the sqlite3 tool (run-bench.sh times them and prints the ratios).
  std::string firstScript =
      count.str() + "\n" + select.str().substr(0, select.str().size() - 1) + " LIMIT 40;\n";
  std::string filterScript = DistinctValuesQuery("_Username").str() + "\n" +
                             CountQueryFor(fselect).str() + "\n" +
                             fselect.str().substr(0, fselect.str().size() - 1) + " LIMIT 40;\n";
  if (argc > 2) {
    std::string base = argv[2];
    if (FILE* f = std::fopen((base + "-first.sql").c_str(), "wb")) {
      std::fputs(firstScript.c_str(), f);
      std::fclose(f);
    }
    if (FILE* f = std::fopen((base + "-filter.sql").c_str(), "wb")) {
      std::fputs(filterScript.c_str(), f);
      std::fclose(f);
    }
  }
  std::printf("RESULT first=%.4f paging=%.4f filter=%.4f distinct=%d\n", firstScreen, paging,
              filter, distinct);
  return 0;
}
