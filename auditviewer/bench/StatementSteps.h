#pragma once
// The statements of a value filter replayed in this process, to show where the viewer's time
// goes: once through the viewer's own recordsets (what the running viewer does between OK and
// the repainted list, without its windows) and once as plain ODBC calls on the same driver.
// Each replay first runs the value list's GROUP BY, as the filter dialog does before OK.
#include <string>

struct StatementTimes {
  double count = 0;  // the count statement, opened and its value read
  double rows = 0;   // the list statement opened and its first 40 rows read
  double total() const { return count + rows; }
  bool ok = false;
  std::string failure;
};

constexpr int kFirstScreenRows = 40;

// The benchmark's clock: seconds from the performance counter.
double now();

// Through AuditConnection / AuditRecordset, with the filter built as the dialog builds it for
// the entry `value` of `field`. `windowsPath` is the database as the viewer is given it.
StatementTimes TimeViewerStatements(const std::string& windowsPath, const char* field,
                                    const std::string& value);

// The same statement texts as plain ODBC calls (execute, fetch, get data) on a connection made
// as the viewer's database layer makes it.
StatementTimes TimeOdbcCalls(const std::string& windowsPath, const std::string& countSql,
                             const std::string& listSql, const std::string& valueListSql);

// The statement texts the viewer sends for the filter (UTF-8), filled by TimeViewerStatements.
struct ViewerStatements {
  std::string valueList, count, list;
};
const ViewerStatements& LastViewerStatements();
