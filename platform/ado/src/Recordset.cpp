#include "ado/Recordset.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "OdbcSupport.h"

namespace ado {

namespace {

enum class ValueClass { Int32, Int64, Double, Text, Untyped, Binary };

ValueClass classify(SQLSMALLINT type, const std::wstring& typeName) {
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
  // SQLite reports an expression without a declared type (COUNT(*), for one) as "varchar"
  // before it has run; such a value takes the type its text shows, as it has in SQLite.
  std::wstring lower = typeName;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
  if (lower == L"varchar" || lower.empty()) return ValueClass::Untyped;
  return ValueClass::Text;
}

bool isCanonicalInteger(const std::string& s, std::int64_t& value) {
  if (s.empty() || s.size() > 20) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() && std::to_string(value) == s;
}

}  // namespace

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

HRESULT_T Recordset::fail(HRESULT_T hr, const std::string& text) {
  lastError_ = text;
  if (connection_) connection_->errors_.Add({hr, ErrorKind::Other, text, "", "ADO"});
  return hr;
}

HRESULT_T Recordset::Open(const std::string& sql, Connection& connection, CursorType, LockType,
                          long) {
  if (stmt_)
    return fail(static_cast<HRESULT_T>(0x800A0E79),
                "Operation is not allowed when the object is open.");
  connection_ = &connection;
  lastError_.clear();
  if (connection.State() != adStateOpen)
    return fail(kObjectClosed, "Operation is not allowed when the object is closed.");
  connection.errors_.Clear();
  SQLHDBC dbc = static_cast<SQLHDBC>(connection.nativeHandle());
  SQLHANDLE h = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) {
    detail::collectDiagnostics(SQL_HANDLE_DBC, dbc, kFail, ErrorKind::Other, connection.errors_);
    lastError_ =
        connection.errors_.Count() ? connection.errors_.Item(0).Description : "Out of statements.";
    return kFail;
  }
  auto stmt = std::make_unique<Statement>();
  stmt->handle = detail::Handle(SQL_HANDLE_STMT, h);
  std::wstring text = detail::toWide(sql);
  SQLRETURN r = SQLExecDirectW(h, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    detail::collectDiagnostics(SQL_HANDLE_STMT, h, kCommandError, ErrorKind::Other,
                               connection.errors_);
    lastError_ = connection.errors_.Count() ? connection.errors_.Item(0).Description
                                            : "The statement failed.";
    return kCommandError;
  }
  SQLSMALLINT count = 0;
  SQLNumResultCols(h, &count);
  fields_.items_.clear();
  for (SQLSMALLINT c = 1; c <= count; ++c) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeColW(h, c, name, 256, &nameLength, &type, &size, &digits, &nullable);
    SQLWCHAR typeName[64] = {};
    SQLSMALLINT typeNameLength = 0;
    SQLColAttributeW(h, c, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeNameLength, nullptr);
    Field f;
    f.name_ = detail::fromWide(reinterpret_cast<wchar_t*>(name));
    fields_.items_.push_back(std::move(f));
    stmt->classes.push_back(classify(type, reinterpret_cast<wchar_t*>(typeName)));
  }
  stmt_ = std::move(stmt);
  rows_.clear();
  exhausted_ = count == 0;
  position_ = 0;
  HRESULT_T hr = kOk;
  fetchUpTo(0, hr);
  loadCurrentValues();
  return hr;
}

HRESULT_T Recordset::Close() {
  if (!stmt_) return kObjectClosed;
  stmt_.reset();
  rows_.clear();
  fields_.items_.clear();
  exhausted_ = false;
  position_ = 0;
  return kOk;
}

bool Recordset::fetchUpTo(long row, HRESULT_T& hr) {
  hr = kOk;
  SQLHSTMT h = stmt_->handle.get();
  while (static_cast<long>(rows_.size()) <= row && !exhausted_) {
    SQLRETURN r = SQLFetch(h);
    if (r == SQL_NO_DATA) {
      exhausted_ = true;
      break;
    }
    if (!SQL_SUCCEEDED(r)) {
      exhausted_ = true;
      if (connection_) {
        detail::collectDiagnostics(SQL_HANDLE_STMT, h, kFail, ErrorKind::Other,
                                   connection_->errors_);
        lastError_ = connection_->errors_.Count() ? connection_->errors_.Item(0).Description
                                                  : "Fetch failed.";
      }
      hr = kFail;
      return false;
    }
    std::vector<Variant> values;
    values.reserve(stmt_->classes.size());
    for (size_t c = 0; c < stmt_->classes.size(); ++c) {
      const auto column = static_cast<SQLUSMALLINT>(c + 1);
      SQLLEN ind = 0;
      switch (stmt_->classes[c]) {
        case ValueClass::Int32:
        case ValueClass::Int64: {
          SQLBIGINT v = 0;
          SQLGetData(h, column, SQL_C_SBIGINT, &v, sizeof v, &ind);
          if (ind == SQL_NULL_DATA)
            values.push_back(Variant::null());
          else if (stmt_->classes[c] == ValueClass::Int32)
            values.push_back(Variant::fromInt32(static_cast<std::int32_t>(v)));
          else
            values.push_back(Variant::fromInt64(v));
          break;
        }
        case ValueClass::Double: {
          double v = 0;
          SQLGetData(h, column, SQL_C_DOUBLE, &v, sizeof v, &ind);
          values.push_back(ind == SQL_NULL_DATA ? Variant::null() : Variant::fromDouble(v));
          break;
        }
        case ValueClass::Binary:
          values.push_back(Variant::null());
          break;
        case ValueClass::Text:
        case ValueClass::Untyped: {
          std::wstring text;
          wchar_t buffer[512];
          bool isNull = false;
          for (;;) {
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
            break;
          }
          std::string a = detail::fromWide(text.c_str(), static_cast<int>(text.size()));
          std::int64_t n = 0;
          if (stmt_->classes[c] == ValueClass::Untyped && isCanonicalInteger(a, n)) {
            if (n >= std::numeric_limits<std::int32_t>::min() &&
                n <= std::numeric_limits<std::int32_t>::max())
              values.push_back(Variant::fromInt32(static_cast<std::int32_t>(n)));
            else
              values.push_back(Variant::fromInt64(n));
          } else {
            values.push_back(Variant::fromText(std::move(a)));
          }
          break;
        }
      }
    }
    rows_.push_back(std::move(values));
  }
  return static_cast<long>(rows_.size()) > row;
}

void Recordset::loadCurrentValues() {
  bool onRow = position_ >= 0 && position_ < static_cast<long>(rows_.size());
  for (size_t c = 0; c < fields_.items_.size(); ++c)
    fields_.items_[c].value_ = onRow ? rows_[static_cast<size_t>(position_)][c] : Variant();
}

HRESULT_T Recordset::positionAt(long row) {
  if (!stmt_) return fail(kObjectClosed, "Operation is not allowed when the object is closed.");
  if (row < 0) {
    position_ = -1;
    loadCurrentValues();
    return fail(kNoCurrentRecord,
                "Either BOF or EOF is True, or the current record has been deleted.");
  }
  HRESULT_T hr = kOk;
  bool there = fetchUpTo(row, hr);
  if (hr != kOk) return hr;
  position_ = there ? row : static_cast<long>(rows_.size());
  loadCurrentValues();
  if (!there)
    return fail(kNoCurrentRecord,
                "Either BOF or EOF is True, or the current record has been deleted.");
  return kOk;
}

bool Recordset::IsEOF() {
  if (!stmt_) return true;
  HRESULT_T hr = kOk;
  if (position_ < 0) return false;
  return !fetchUpTo(position_, hr);
}

HRESULT_T Recordset::MoveFirst() { return positionAt(0); }

HRESULT_T Recordset::MoveNext() {
  if (!stmt_) return fail(kObjectClosed, "Operation is not allowed when the object is closed.");
  if (IsEOF())
    return fail(kNoCurrentRecord,
                "Either BOF or EOF is True, or the current record has been deleted.");
  HRESULT_T hr = kOk;
  bool there = fetchUpTo(position_ + 1, hr);
  if (hr != kOk) return hr;
  position_ = there ? position_ + 1 : static_cast<long>(rows_.size());  // past the last row: EOF
  loadCurrentValues();
  return kOk;
}

HRESULT_T Recordset::Move(long n, BookmarkStart start) {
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
  if (position_ < 0 || position_ >= static_cast<long>(rows_.size()))
    return fail(kNoCurrentRecord,
                "Either BOF or EOF is True, or the current record has been deleted.");
  out = f->Value();
  return kOk;
}

HRESULT_T Recordset::GetValue(long index, Variant& out) {
  const Field* f = fields_.Item(index);
  if (!f)
    return fail(
        kItemNotFound,
        "Item cannot be found in the collection corresponding to the requested name or ordinal.");
  return GetValue(f->Name(), out);
}

}  // namespace ado
