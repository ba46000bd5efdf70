#pragma once
// Columns of the audit-trail list and the SQL texts built from their filters. No windows here.
// Titles and field names are ANSI (profile); SQL texts, filters and values are UTF-8.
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
// The filter that finds the rows holding this stored value: text in quotes, a number as a
// number, null as IS NULL. In a column without a declared type a number may be stored as text
// or as a number, so text that reads as a number matches both.
CString ValueFilter(const CString& field, const ado::Variant& value, bool untypedColumn);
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
