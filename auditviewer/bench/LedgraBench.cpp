// Benchmark: opens an audit trail of one million rows in SQLite, counts it, fills the first
// screen and pages through it, then applies a value filter; compares each step with the sqlite3
// command-line tool running the same statements on the same file. Not a test: run by hand,
//   wine ledgra_bench.exe <file.db> [sqlite3 command line tool, e.g. /usr/bin/sqlite3]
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

// Time of the tool running a script (including its start), through the Unix side of Wine.
double toolSeconds(const std::string& tool, const std::string& unixDb, const std::string& script) {
    std::string dir = std::string(getenv("TEMP") ? getenv("TEMP") : ".");
    std::string scriptPath = dir + "\\ledgra_bench.sql";
    FILE* f = fopen(scriptPath.c_str(), "wb");
    if (!f) return -1;
    fputs(script.c_str(), f);
    fclose(f);
    char unixScript[MAX_PATH * 2] = {};
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto toUnix = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    wchar_t wide[MAX_PATH * 2];
    MultiByteToWideChar(CP_ACP, 0, scriptPath.c_str(), -1, wide, MAX_PATH * 2);
    if (toUnix) {
        char* u = toUnix(wide);
        if (u) { lstrcpynA(unixScript, u, sizeof unixScript); HeapFree(GetProcessHeap(), 0, u); }
    }
    // /bin/sh through Wine's start /unix is not waitable; run the tool directly by its Unix path.
    std::string cmd = "start /unix /wait " + tool + " " + unixDb + " -init " + unixScript + " .quit";
    std::string line = "cmd /c " + cmd + " >NUL";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    double t0 = now();
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, 600000);
    double t = now() - t0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return t;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: ledgra_bench <audit.db> [sqlite3 tool path]\n");
        return 2;
    }
    std::string db = argv[1];
    std::string tool = argc > 2 ? argv[2] : "/usr/bin/sqlite3";

    std::vector<AuditColumn> columns = DefaultColumns();
    CString select = BuildSelectQuery(columns);
    CString count = CountQueryFor(select);

    // 1. open + count + first screen
    double t0 = now();
    ado::Connection conn;
    if (conn.Open("Provider=SQLite3;Data Source=" + ado::quoteConnectionValue(db) + ";") != ado::kOk) {
        std::printf("open failed: %s\n", conn.GetErrors().Count() ? conn.GetErrors().Item(0).Description.c_str() : "");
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

    // 2. page through 100 screens
    t0 = now();
    for (int page = 1; page <= 100; ++page)
        for (int r = 0; r < kScreenRows; ++r) {
            rs.Move(page * kScreenRows + r, ado::adBookmarkFirst);
            rs.GetValue(0L, v);
        }
    double paging = now() - t0;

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

    char unixDb[MAX_PATH * 2];
    {
        using UnixName = char*(CDECL*)(LPCWSTR);
        auto toUnix = reinterpret_cast<UnixName>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
        wchar_t wide[MAX_PATH * 2];
        char full[MAX_PATH * 2];
        GetFullPathNameA(db.c_str(), sizeof full, full, nullptr);
        MultiByteToWideChar(CP_ACP, 0, full, -1, wide, MAX_PATH * 2);
        char* u = toUnix ? toUnix(wide) : nullptr;
        lstrcpynA(unixDb, u ? u : db.c_str(), sizeof unixDb);
        if (u) HeapFree(GetProcessHeap(), 0, u);
    }
    std::string firstScript = count.str() + "\n" + select.str().substr(0, select.GetLength() - 1) + " LIMIT 40;\n";
    std::string filterScript = DistinctValuesQuery("_Username").str() + "\n" + CountQueryFor(fselect).str() + "\n" +
                               fselect.str().substr(0, fselect.GetLength() - 1) + " LIMIT 40;\n";
    double toolEmpty = toolSeconds(tool, unixDb, "SELECT 1;\n");
    double toolFirst = toolSeconds(tool, unixDb, firstScript);
    double toolFilter = toolSeconds(tool, unixDb, filterScript);

    std::printf("rows %ld, filtered rows %ld, distinct users %d\n", rows, frows, distinct);
    std::printf("first screen (open+count+%d rows): %.3f s; sqlite3 %.3f s (start alone %.3f s)\n", kScreenRows,
                firstScreen, toolFirst, toolEmpty);
    std::printf("paging 100 screens: %.3f s\n", paging);
    std::printf("value filter (distinct+count+first screen): %.3f s; sqlite3 %.3f s\n", filter, toolFilter);
    double tf = toolFirst - toolEmpty, tv = toolFilter - toolEmpty;
    if (tf > 0) std::printf("ratio first screen viewer/sqlite3 (tool start subtracted): %.2f\n", firstScreen / tf);
    if (tv > 0) std::printf("ratio value filter viewer/sqlite3 (tool start subtracted): %.2f\n", filter / tv);
    return 0;
}
