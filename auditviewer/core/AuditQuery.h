#pragma once
// Columns of the audit-trail list and the SQL texts built from their filters. No windows here.
// Titles and field names are ANSI (profile); SQL texts, filters and values are UTF-8.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ado/Variant.h"
#include "mfc/CString.h"
#include "mfc/DateTime.h"

// One list column: header title, AuditTrail field, filter condition (empty = none), width.
struct AuditColumn {
  CString title;
  CString field;
  CString filter;
  int width = 5;
  AuditColumn() = default;
  AuditColumn(const char* t, const char* f, int w) : title(t), field(f), width(w < 5 ? 5 : w) {}
  // Title, with "*" appended while the column is filtered.
  CString Heading() const { return filter.IsEmpty() ? title : title + "*"; }
};

constexpr int kMaxColumns = 16;
// Rows the list holds at most. The list control places rows in pixels counted in an int, so
// it cannot scroll through much more than 2^31 / row height rows (Wine's hangs at 3 x 10^8
// rows of 14 pixels); this bound leaves room for rows up to 42 pixels high.
constexpr int kMaxListedRows = 50000000;
// The rows of a count that the list holds: the first kMaxListedRows.
inline int ListedRows(std::int64_t count) {
  return count <= 0 ? 0 : count >= kMaxListedRows ? kMaxListedRows : static_cast<int>(count);
}
extern const char kTimeField[];  // "_TimeOfDay", the one column with a date filter

std::vector<AuditColumn> DefaultColumns();

// "SELECT * FROM AuditTrail WHERE (f1) AND (f2);" from the filters of the columns, in order.
CString BuildSelectQuery(const std::vector<AuditColumn>& columns);
// The same statement counting the rows: only the select list changes.
CString CountQueryFor(const CString& selectQuery);

// Field names go into SQL in brackets. Only names that are columns of the table (compared
// without case) and that brackets can hold are accepted.
bool IsUsableField(const CString& field, const std::set<std::string>& tableFieldsLower);
std::string LowerCase(const std::string& s);

CString DistinctValuesQuery(const CString& field);
// "AuditTrail.[field]='value'" with every single quote of the value (UTF-8) written twice.
CString ValueFilter(const CString& field, const CString& value);
// How a column is declared: with a text type, a numeric type, or none (each value keeps the
// type it was stored with).
enum class ColumnKind { Text, Numeric, Untyped };
// The filter that finds every row showing this value as the list shows it: text in quotes,
// null as IS NULL, an integer of a numeric column as a number. Any other value of a numeric or
// untyped column is compared by the text the database writes for it: a floating-point value
// shows rounded, so its text is not its exact value, and "007" stored as text must not match
// the number 7.
CString ValueFilter(const CString& field, const ado::Variant& value, ColumnKind kind);
// Date filter of the time column; empty when neither bound is used. Both bounds include their
// day: from its first moment (the date alone, which sorts before any time of that day) to its
// last.
CString DateFilter(bool useAfter, const COleDateTime& after, bool useBefore,
                   const COleDateTime& before);
// Reads the bound after the first '>' (or '<') of a date filter: the eight characters after
// the next single quote, as YYYYMMDD. False when the filter has no such bound.
bool ReadDateBound(const CString& filter, char op, COleDateTime& date);

// "YYYYMMDD HH:MM:SS.fff" as the user's locale writes date and time; the text itself when it
// is no valid time stamp.
CString TimeStampText(const CString& stamp);

// The text a list cell shows for a stored value (UTF-8); the time column in the locale's form.
std::string CellValueText(const ado::Variant& value, bool isTimeColumn);
