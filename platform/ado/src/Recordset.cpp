/*
 * Offers movement by row number over an ODBC result that can only be fetched forward. Open runs
 * the statement, describes the columns and loads row 0. Later moves go through reach, which
 * fetches on or runs the statement again until the wanted row is in a sliding window of decoded
 * rows, and loadCurrentValues then copies that row into the fields. Recordsets on one connection
 * take turns: the connection's reading_ names the one with the live statement, and when another
 * executes, the first is parked and runs its statement again once it needs a row outside its
 * window.
 */
#include "ado/Recordset.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cwchar>
#include <limits>

#include "OdbcSupport.h"
#include "SqliteText.h"

namespace ado {

namespace {

// Chosen per column in Open and applied per value in fetchOne. Untyped is decided value by value,
// so one column can give 7 as a number and 7a as text.
enum class ValueClass { Int32, Int64, Double, Text, Untyped, Binary };

// How a column's values are handed out. Numbers come as numbers, everything else as text. A
// value without a declared type takes the type its text shows when it is the result of an
// expression (COUNT(*), for one, which SQLite describes as "varchar" before it has run); a
// column of a table keeps its text, since the database holds exactly that text.
ValueClass classify(SQLSMALLINT type, const std::wstring& typeName, bool fromTable) {
  switch (type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
      return ValueClass::Int32;
    case SQL_BIGINT:
      return ValueClass::Int64;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return ValueClass::Double;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return ValueClass::Binary;
    default:
      break;
  }
  if (fromTable) return ValueClass::Text;
  std::wstring lower = typeName;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
  if (lower == L"varchar" || lower.empty()) return ValueClass::Untyped;
  return ValueClass::Text;
}

// Writing the number back must reproduce the text exactly, so "007" and "-0" are refused and stay
// text. Twenty characters is the longest 64-bit value, -9223372036854775808 with its sign.
bool isCanonicalInteger(const std::string& s, std::int64_t& value) {
  if (s.empty() || s.size() > 20) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() && std::to_string(value) == s;
}

const char kNoCurrentRecordText[] =
    "Either BOF or EOF is True, or the current record has been deleted.";

// A statement that can run again from a given row: one SELECT, nothing after it.
std::string rerunnableSelect(const std::string& sql) {
  std::string s = sql;
  while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.back())) || s.back() == ';'))
    s.pop_back();
  size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || s.find(';') != std::string::npos) return {};
  std::string head = s.substr(first, 6);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return head == "SELECT" ? s : std::string();
}

}  // namespace

// A non-null stmt_ is what makes the recordset open, even while it is parked and the handle inside
// has been released. The classes outlive the handle because execute carries them over to the next
// run.
struct Recordset::Statement {
  detail::Handle handle;
  std::vector<ValueClass> classes;
};

const Field* Fields::Item(long index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &items_[static_cast<size_t>(index)];
}

const Field* Fields::Item(const std::string& name) const {
  for (const auto& f : items_) {
    const std::string& n = f.Name();
    // Sizes are compared first because std::equal reads as many characters from name as n has.
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return &f;
  }
  return nullptr;
}

Recordset::Recordset() = default;
Recordset::~Recordset() { Close(); }

long Recordset::State() const { return stmt_ ? adStateOpen : adStateClosed; }

// Keeps the text locally and also in the connection's error list once a connection is known, then
// hands the code back so callers can return it directly.
HRESULT_T Recordset::fail(HRESULT_T hr, const std::string& text) {
  lastError_ = text;
  if (connection_) connection_->errors_.Add({hr, ErrorKind::Other, text, "", "ADO"});
  return hr;
}

HRESULT_T Recordset::noCurrentRecord() { return fail(kNoCurrentRecord, kNoCurrentRecordText); }

HRESULT_T Recordset::Open(const std::string& sql, Connection& connection, CursorType, LockType,
                          long) {
  if (stmt_)
    return fail(static_cast<HRESULT_T>(0x800A0E79),
                "Operation is not allowed when the object is open.");
  // Set before the state check so that fail can report to this connection's errors.
  connection_ = &connection;
  lastError_.clear();
  if (connection.State() != adStateOpen)
    return fail(kObjectClosed, "Operation is not allowed when the object is closed.");
  sql_ = sql;
  fields_.items_.clear();
  // -1 means the number of rows is unknown; fetchOne fills it in on meeting the end.
  rowCount_ = -1;
  HRESULT_T hr = execute(0);
  if (hr != kOk) {
    stmt_.reset();
    return hr;
  }
  SQLHSTMT h = stmt_->handle.get();
  SQLSMALLINT count = 0;
  SQLNumResultCols(h, &count);
  for (SQLSMALLINT c = 1; c <= count; ++c) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeColW(h, c, name, 256, &nameLength, &type, &size, &digits, &nullable);
    SQLWCHAR typeName[64] = {};
    SQLWCHAR tableName[256] = {};
    SQLSMALLINT length = 0;
    // This function takes the buffer size in bytes, whereas SQLDescribeColW above takes it in
    // characters.
    SQLColAttributeW(h, c, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &length, nullptr);
    SQLColAttributeW(h, c, SQL_DESC_BASE_TABLE_NAME, tableName, sizeof tableName, &length, nullptr);
    const bool fromTable = tableName[0] != 0;
    Field f;
    f.name_ = detail::fromWide(reinterpret_cast<wchar_t*>(name));
    // The SQLite driver names the type of a column declared without one "varchar", in lower
    // case; a declared type keeps its spelling.
    f.untyped_ = fromTable && (typeName[0] == 0 ||
                               std::wcscmp(reinterpret_cast<wchar_t*>(typeName), L"varchar") == 0);
    const ValueClass cls = classify(type, reinterpret_cast<wchar_t*>(typeName), fromTable);
    f.numeric_ = cls == ValueClass::Int32 || cls == ValueClass::Int64 || cls == ValueClass::Double;
    fields_.items_.push_back(std::move(f));
    // Pushed in step with the field, so the same index addresses the field, its class and its
    // value in a row.
    stmt_->classes.push_back(cls);
  }
  canOffset_ = connection.SupportsOffset() && count > 0 && !rerunnableSelect(sql).empty();
  // Without columns there is no result set to fetch from. A known count of 0 makes reach return
  // before it tries.
  if (count == 0) rowCount_ = 0;
  position_ = 0;
  reach(0);
  loadCurrentValues();
  return kOk;
}

// Runs the statement so that the next fetch delivers firstRow (0: the statement as given).
HRESULT_T Recordset::execute(long firstRow) {
  if (connection_->reading_ && connection_->reading_ != this) connection_->reading_->park();
  connection_->reading_ = nullptr;
  // Moving stmt_ out means that a failed run leaves the recordset closed. The old handle is freed
  // before the new statement executes, and only its column classes are kept.
  std::unique_ptr<Statement> old = std::move(stmt_);
  SQLHDBC dbc = static_cast<SQLHDBC>(connection_->nativeHandle());
  connection_->errors_.Clear();
  SQLHANDLE h = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) {
    detail::collectDiagnostics(SQL_HANDLE_DBC, dbc, kFail, ErrorKind::Other, connection_->errors_);
    lastError_ = connection_->errors_.Count() ? connection_->errors_.Item(0).Description
                                              : "Out of statements.";
    return kFail;
  }
  auto stmt = std::make_unique<Statement>();
  stmt->handle = detail::Handle(SQL_HANDLE_STMT, h);
  if (old) stmt->classes = std::move(old->classes);
  old.reset();
  std::string text = sql_;
  long skipped = 0;
  // For row 300 of "SELECT a FROM t" this sends "SELECT * FROM (SELECT a FROM t) LIMIT -1 OFFSET
  // 300;", where SQLite reads -1 as no limit. If offsets cannot be used, skipped stays 0 and the
  // caller has to fetch its way forward.
  if (firstRow > 0 && canOffset_) {
    text = "SELECT * FROM (" + rerunnableSelect(sql_) + ") LIMIT -1 OFFSET " +
           std::to_string(firstRow) + ";";
    skipped = firstRow;
  }
  if (connection_->SupportsOffset()) text = detail::sqliteStatementText(text);
  std::wstring wide = detail::toWide(text);
  SQLRETURN r = SQLExecDirectW(h, reinterpret_cast<SQLWCHAR*>(wide.data()), SQL_NTS);
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    detail::collectDiagnostics(SQL_HANDLE_STMT, h, kCommandError, ErrorKind::Other,
                               connection_->errors_);
    lastError_ = connection_->errors_.Count() ? connection_->errors_.Item(0).Description
                                              : "The statement failed.";
    return kCommandError;
  }
  stmt_ = std::move(stmt);
  connection_->reading_ = this;
  parked_ = false;
  window_.clear();
  // Row numbers stay absolute after a skip: the first row fetched at offset 300 is row 300, not
  // row 0.
  windowStart_ = skipped;
  nextRow_ = skipped;
  statementStart_ = skipped;
  return kOk;
}

// Gives up the handle but keeps stmt_, the window and the position, so the recordset still counts
// as open and rows in the window can be read without the database.
void Recordset::park() {
  if (stmt_) stmt_->handle.reset();
  parked_ = true;
  if (connection_ && connection_->reading_ == this) connection_->reading_ = nullptr;
}

HRESULT_T Recordset::Close() {
  if (!stmt_) return kObjectClosed;
  // The destructor comes through here too, so the connection must not keep pointing at this
  // object.
  if (connection_ && connection_->reading_ == this) connection_->reading_ = nullptr;
  stmt_.reset();
  parked_ = false;
  window_.clear();
  fields_.items_.clear();
  windowStart_ = nextRow_ = 0;
  rowCount_ = -1;
  position_ = 0;
  return kOk;
}

// Decodes one row and appends it to the window. The end of the data is reported as kOk with gotRow
// false; only a failed fetch returns an error.
HRESULT_T Recordset::fetchOne(bool& gotRow) {
  gotRow = false;
  SQLHSTMT h = stmt_->handle.get();
  SQLRETURN r = SQLFetch(h);
  // Since nextRow_ is absolute, it is the total at the end: a run started at 100 that delivered 20
  // rows gives 120.
  if (r == SQL_NO_DATA) {
    // A statement started past the end only tells that the end is not after its start.
    if (nextRow_ > statementStart_ || statementStart_ == 0) rowCount_ = nextRow_;
    return kOk;
  }
  if (!SQL_SUCCEEDED(r)) {
    if (connection_) {
      detail::collectDiagnostics(SQL_HANDLE_STMT, h, kFail, ErrorKind::Other, connection_->errors_);
      lastError_ =
          connection_->errors_.Count() ? connection_->errors_.Item(0).Description : "Fetch failed.";
    }
    return kFail;
  }
  Row values;
  values.reserve(stmt_->classes.size());
  for (size_t c = 0; c < stmt_->classes.size(); ++c) {
    const auto column = static_cast<SQLUSMALLINT>(c + 1);
    const ValueClass cls = stmt_->classes[c];
    // Binary columns are not read; they show as null whatever they hold.
    if (cls == ValueClass::Binary) {
      values.push_back(Variant::null());
      continue;
    }
    // Every value is read as the text the driver writes for it, so numbers keep the form the
    // database gives them.
    std::wstring text;
    wchar_t buffer[512];
    bool isNull = false;
    // Long text arrives in pieces of at most 511 characters plus a terminator, and
    // SQL_SUCCESS_WITH_INFO says that more follows. A value of 1200 characters takes three rounds:
    // 511, 511 and 178.
    for (;;) {
      SQLLEN ind = 0;
      SQLRETURN g = SQLGetData(h, column, SQL_C_WCHAR, buffer, sizeof buffer, &ind);
      if (g == SQL_NO_DATA || !SQL_SUCCEEDED(g)) break;
      if (ind == SQL_NULL_DATA) {
        isNull = true;
        break;
      }
      text.append(buffer, wcsnlen(buffer, 512));
      if (g != SQL_SUCCESS_WITH_INFO) break;
    }
    if (isNull) {
      values.push_back(Variant::null());
      continue;
    }
    std::string a = detail::fromWide(text.c_str(), static_cast<int>(text.size()));
    std::int64_t n = 0;
    switch (cls) {
      case ValueClass::Int32:
      case ValueClass::Int64:
      case ValueClass::Untyped:
        if (isCanonicalInteger(a, n)) {
          // A value too large for 32 bits is widened instead of cut, so 3000000000 in an INTEGER
          // column comes out as 64-bit. An Int64 column gives 64-bit even for 5.
          if (cls != ValueClass::Int64 && n >= std::numeric_limits<std::int32_t>::min() &&
              n <= std::numeric_limits<std::int32_t>::max())
            values.push_back(Variant::fromInt32(static_cast<std::int32_t>(n)));
          else
            values.push_back(Variant::fromInt64(n));
        } else {
          values.push_back(Variant::fromText(std::move(a)));
        }
        break;
      case ValueClass::Double: {
        char* end = nullptr;
        double d = std::strtod(a.c_str(), &end);
        // The number counts only if strtod used up the whole text; the original spelling is passed
        // along with it. Otherwise the value remains text.
        if (!a.empty() && end && *end == '\0')
          values.push_back(Variant::fromDouble(d, std::move(a)));
        else
          values.push_back(Variant::fromText(std::move(a)));
        break;
      }
      default:
        values.push_back(Variant::fromText(std::move(a)));
        break;
    }
  }
  if (window_.empty()) windowStart_ = nextRow_;
  window_.push_back(std::move(values));
  ++nextRow_;
  // Dropping from the front and raising windowStart_ together keeps it equal to the row number of
  // the oldest row held.
  while (static_cast<long>(window_.size()) > kWindowRows) {
    window_.pop_front();
    ++windowStart_;
  }
  gotRow = true;
  return kOk;
}

// With windowStart_ at 100 and 50 rows held, rows 100 to 149 are found and others give null.
// Nothing is fetched here.
const Recordset::Row* Recordset::rowAt(long row) const {
  if (row < windowStart_ || row >= windowStart_ + static_cast<long>(window_.size())) return nullptr;
  return &window_[static_cast<size_t>(row - windowStart_)];
}

// Tries to bring the row into the window. kOk does not promise that the row exists, because
// running into the end is no error; callers look with rowAt afterwards.
HRESULT_T Recordset::reach(long row) {
  if (rowAt(row)) return kOk;
  if (rowCount_ >= 0 && row >= rowCount_) return kOk;
  if (parked_) {
    // Run again from the next row to read (or from the start), keeping the window.
    long from = canOffset_ ? nextRow_ : 0;
    // execute empties the window and renumbers, so the rows are set aside first. They go back only
    // if the new run continues right after them; otherwise the window would have a gap.
    std::deque<Row> kept = std::move(window_);
    long keptStart = windowStart_, keptNext = nextRow_;
    HRESULT_T hr = execute(from);
    if (hr != kOk) return hr;
    if (from == keptNext) {
      window_ = std::move(kept);
      windowStart_ = keptStart;
    }
  }
  // Fetching forward is cheap for a few windows; farther, or backward, the statement runs
  // again from a little before the row so that rows just above it are at hand too.
  const long kForwardReach = 4 * kWindowRows;
  if (row < nextRow_ || row - nextRow_ > kForwardReach) {
    long from = 0;
    // If kWindowRows were 100, a jump to row 1000 would start at 950, leaving 50 rows above it for
    // scrolling back.
    if (canOffset_ && row > kWindowRows / 2) from = row - kWindowRows / 2;
    // Going back always needs a new run. Going forward it pays only if the new start lies beyond
    // what has been read; without offset support from is 0, so a far jump simply fetches on.
    if (row < nextRow_ || from > nextRow_) {
      HRESULT_T hr = execute(from);
      if (hr != kOk) return hr;
    }
  }
  while (nextRow_ <= row) {
    bool got = false;
    HRESULT_T hr = fetchOne(got);
    if (hr != kOk) return hr;
    if (!got) break;
  }
  return kOk;
}

// Without a current row the fields are reset to empty variants, so values of the previous row do
// not linger at BOF or EOF.
void Recordset::loadCurrentValues() {
  const Row* row = stmt_ ? rowAt(position_) : nullptr;
  for (size_t c = 0; c < fields_.items_.size(); ++c)
    fields_.items_[c].value_ = row ? (*row)[c] : Variant();
}

HRESULT_T Recordset::positionAt(long row) {
  if (!stmt_) return fail(kObjectClosed, "Operation is not allowed when the object is closed.");
  // -1 stands for the position before the first row.
  if (row < 0) {
    position_ = -1;
    loadCurrentValues();
    return noCurrentRecord();
  }
  HRESULT_T hr = reach(row);
  if (hr != kOk) return hr;
  bool there = rowAt(row) != nullptr;
  // A target past the end settles on the row count: with 10 rows, asking for 25 leaves position_
  // at 10 and returns kNoCurrentRecord.
  position_ = there ? row : (rowCount_ >= 0 ? rowCount_ : row);
  loadCurrentValues();
  return there ? kOk : noCurrentRecord();
}

// May fetch or run the statement again, because the current row can have left the window or not
// been read yet. A database error answers true, which lets a loop running until EOF stop.
bool Recordset::IsEOF() {
  if (!stmt_) return true;
  if (position_ < 0) return false;
  if (rowAt(position_)) return false;
  HRESULT_T hr = reach(position_);
  if (hr != kOk) return true;
  return rowAt(position_) == nullptr;
}

HRESULT_T Recordset::MoveFirst() { return positionAt(0); }

HRESULT_T Recordset::MoveNext() {
  if (!stmt_) return fail(kObjectClosed, "Operation is not allowed when the object is closed.");
  if (IsEOF()) return noCurrentRecord();
  // The next row is fetched before position_ changes, so an error leaves the recordset where it
  // was. From -1 this leads to row 0.
  HRESULT_T hr = reach(position_ + 1);
  if (hr != kOk) return hr;
  ++position_;  // past the last row: EOF
  loadCurrentValues();
  return kOk;
}

HRESULT_T Recordset::Move(long n, BookmarkStart start) {
  // Any start other than adBookmarkFirst counts from the current row, so Move(-1) on row 0 targets
  // -1 and ends at BOF.
  long target = start == adBookmarkFirst ? n : position_ + n;
  return positionAt(target);
}

HRESULT_T Recordset::GetValue(const std::string& fieldName, Variant& out) {
  if (!stmt_) return fail(kObjectClosed, "Operation is not allowed when the object is closed.");
  const Field* f = fields_.Item(fieldName);
  if (!f)
    return fail(
        kItemNotFound,
        "Item cannot be found in the collection corresponding to the requested name or ordinal.");
  // Looks only in the window and does not fetch; the value handed out is the copy made by
  // loadCurrentValues at the last move.
  if (!rowAt(position_)) return noCurrentRecord();
  out = f->Value();
  return kOk;
}

HRESULT_T Recordset::GetValue(long index, Variant& out) {
  // Close empties the fields, so after it this lookup fails first and the caller gets
  // kItemNotFound, not kObjectClosed.
  const Field* f = fields_.Item(index);
  if (!f)
    return fail(
        kItemNotFound,
        "Item cannot be found in the collection corresponding to the requested name or ordinal.");
  return GetValue(f->Name(), out);
}

}  // namespace ado
