/*
 * Composes the viewer's SQL as plain text and turns stored values into cell text, without touching
 * the database. ValueFilter and DateFilter produce conditions for the columns' filters;
 * BuildSelectQuery joins them and CountQueryFor derives the matching count from its result.
 * ReadDateBound parses the form DateFilter writes, so the two must change together. Field names
 * passed in ANSI are converted to UTF-8 before they enter a statement.
 */
#include "AuditQuery.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "TextConversion.h"

const char kTimeField[] = "_TimeOfDay";

// The benchmark clicks the User header at x = 150 + 200 + 40 = 390, inside its span from 350 to
// 470, so a new order or width must be followed there.
std::vector<AuditColumn> DefaultColumns() {
  return {
      {"Time", "_TimeOfDay", 150},    {"Application", "_Application", 200},
      {"User", "_Username", 120},     {"Theme", "_Theme", 150},
      {"Activity", "_Activity", 250}, {"File name", "_Filename", 300},
      {"Parameter 1", "_P1", 300},    {"Parameter 2", "_P2", 250},
      {"Mani.", "_Manipulated", 50},
  };
}

CString BuildSelectQuery(const std::vector<AuditColumn>& columns) {
  CString query = "SELECT * FROM AuditTrail";
  bool first = true;
  for (const auto& c : columns) {
    if (c.filter.IsEmpty()) continue;
    query += first ? " WHERE " : " AND ";
    query += "(" + c.filter + ")";
    first = false;
  }
  return query + ";";
}

CString CountQueryFor(const CString& selectQuery) {
  static const char prefix[] = "SELECT *";
  if (selectQuery.Find(prefix) != 0) return selectQuery;
  // The prefix is 8 characters without its terminator, so Mid(8) keeps everything from " FROM" on,
  // filters included.
  return "SELECT COUNT(*)" + selectQuery.Mid(static_cast<int>(sizeof prefix - 1));
}

std::string LowerCase(const std::string& s) {
  std::string out = s;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool IsUsableField(const CString& field, const std::set<std::string>& tableFieldsLower) {
  // The name is later written between [ and ], where a bracket of its own would break the quoting.
  if (field.IsEmpty() || field.Find(']') >= 0 || field.Find('[') >= 0) return false;
  return tableFieldsLower.count(LowerCase(Utf8FromAnsi(field.str()))) != 0;
}

CString DistinctValuesQuery(const CString& field) {
  std::string name = Utf8FromAnsi(field.str());
  CString q;
  q.Format("SELECT AuditTrail.[%s] FROM AuditTrail GROUP BY AuditTrail.[%s];", name.c_str(),
           name.c_str());
  return q;
}

CString ValueFilter(const CString& field, const CString& value) {
  CString quoted = value;
  quoted.Replace("'", "''");
  CString f;
  f.Format("AuditTrail.[%s]='%s'", Utf8FromAnsi(field.str()).c_str(), (const char*)quoted);
  return f;
}

CString ValueFilter(const CString& field, const ado::Variant& value, ColumnKind kind) {
  std::string name = Utf8FromAnsi(field.str());
  CString f;
  // A comparison with = never matches NULL, hence IS NULL.
  if (!value.isText() && !value.isNumber()) {
    f.Format("AuditTrail.[%s] IS NULL", name.c_str());
    return f;
  }
  if (kind == ColumnKind::Text && value.isText())
    return ValueFilter(field, CString(value.asText()));
  if (kind == ColumnKind::Numeric && value.isInteger()) {
    f.Format("AuditTrail.[%s]=%lld", name.c_str(), static_cast<long long>(value.asInt()));
    return f;
  }
  // The remaining cases compare the displayed text: 7 in an untyped column gives
  // CAST(AuditTrail.[_P1] AS TEXT)='7', which matches the number 7 and the text 7 alike.
  CString quoted = value.displayText();
  quoted.Replace("'", "''");
  f.Format("CAST(AuditTrail.[%s] AS TEXT)='%s'", name.c_str(), (const char*)quoted);
  return f;
}

// Bounds compare as text, which follows time because the year comes first and widths are fixed.
// With 5 March 2024 as the last day the bound is '20240305 23:59:59.999', so that day is included.
// With neither bound the result is empty and BuildSelectQuery skips it.
CString DateFilter(bool useAfter, const COleDateTime& after, bool useBefore,
                   const COleDateTime& before) {
  CString a, b;
  if (useAfter)
    a.Format("AuditTrail.[%s]>='%4.4d%2.2d%2.2d'", kTimeField, after.GetYear(), after.GetMonth(),
             after.GetDay());
  if (useBefore)
    b.Format("AuditTrail.[%s]<='%4.4d%2.2d%2.2d 23:59:59.999'", kTimeField, before.GetYear(),
             before.GetMonth(), before.GetDay());
  CString f;
  if (useAfter && useBefore)
    f.Format("((%s) AND (%s))", (const char*)a, (const char*)b);
  else if (useAfter)
    f.Format("(%s)", (const char*)a);
  else if (useBefore)
    f.Format("(%s)", (const char*)b);
  return f;
}

bool ReadDateBound(const CString& filter, char op, COleDateTime& date) {
  int p = filter.Find(op);
  if (p < 0) return false;
  int q = filter.Find('\'', p);
  if (q < 0) return false;
  CString digits = filter.Mid(q + 1, 8);
  if (digits.GetLength() != 8) return false;
  // atol alone would accept less than a date: "2024-03-" would read as 2024.
  for (int i = 0; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(digits.GetAt(i)))) return false;
  long n = std::atol(digits);
  return date.SetDate(static_cast<int>(n / 10000), static_cast<int>(n % 10000 / 100),
                      static_cast<int>(n % 100)) == 0;
}

CString TimeStampText(const CString& stamp) {
  long number = 0;
  int hour = 0, minute = 0;
  double seconds = 0;
  int n = std::sscanf(stamp, "%ld %d:%d:%lf", &number, &hour, &minute, &seconds);
  // A date alone is enough and leaves the time at 0:00:00; text without a leading number is shown
  // as stored.
  if (n < 1) return stamp;
  COleDateTime t;
  if (t.SetDateTime(static_cast<int>(number / 10000), static_cast<int>(number % 10000 / 100),
                    static_cast<int>(number % 100), hour, minute, static_cast<int>(seconds)) != 0)
    return stamp;
  return t.Format();
}

std::string CellValueText(const ado::Variant& value, bool isTimeColumn) {
  std::string text = value.displayText();
  if (!isTimeColumn || text.empty()) return text;
  // The locale's form comes back in the ANSI code page.
  CString shown = TimeStampText(CString(text));
  // Unchanged text is still UTF-8 and is returned as it is; converting it from ANSI would garble
  // characters beyond ASCII.
  return shown == CString(text) ? text : Utf8FromAnsi(shown.str());
}
