#pragma once
// Columns of the audit-trail list and the SQL texts built from their filters. No windows here.
#include <set>
#include <string>
#include <vector>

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
// "AuditTrail.[field]='value'" with every single quote of the value written twice.
CString ValueFilter(const CString& field, const CString& value);
// Date filter of the time column; empty when neither bound is used.
CString DateFilter(bool useAfter, const COleDateTime& after, bool useBefore,
                   const COleDateTime& before);
// Reads the bound after the first '>' (or '<') of a date filter: the eight characters after
// the next single quote, as YYYYMMDD. False when the filter has no such bound.
bool ReadDateBound(const CString& filter, char op, COleDateTime& date);

// "YYYYMMDD HH:MM:SS.fff" as the user's locale writes date and time; the text itself when it
// is no valid time stamp.
CString TimeStampText(const CString& stamp);
