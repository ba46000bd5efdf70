/*
 * Rewrites a statement so that string literals holding a character beyond U+FFFF are spelled in
 * hex, while the rest is copied byte for byte. A first pass looks for such a character and returns
 * the text as it came if there is none. Otherwise one scan from left to right steps over literals,
 * quoted names and comments as whole units, so that a quote inside a name or comment does not open
 * a literal.
 */
#include "SqliteText.h"

namespace ado::detail {

namespace {

// A UTF-8 lead byte of a character beyond U+FFFF.
bool beyondBmp(unsigned char c) { return c >= 0xF0; }

// Takes the value with its doubled quotes already made single, since hex needs no escaping. The
// bytes F0 9F 98 80 become CAST(X'F09F9880' AS TEXT).
std::string hexLiteral(const std::string& value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "CAST(X'";
  for (unsigned char c : value) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + "' AS TEXT)";
}

}  // namespace

std::string sqliteStatementText(const std::string& sql) {
  bool any = false;
  for (unsigned char c : sql) any = any || beyondBmp(c);
  if (!any) return sql;

  std::string out;
  out.reserve(sql.size() * 2);
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    char c = sql[i];
    if (c == '\'') {
      // A string literal; '' stands for one quote.
      std::string value;
      bool wide = false;
      size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        if (sql[j] == '\'') {
          if (j + 1 < n && sql[j + 1] == '\'') {
            value += '\'';
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        wide = wide || beyondBmp(static_cast<unsigned char>(sql[j]));
        value += sql[j++];
      }
      if (!closed) {  // leave a broken statement for the database to report
        out.append(sql, i, std::string::npos);
        break;
      }
      if (wide)
        out += hexLiteral(value);
      else
        out.append(sql, i, j + 1 - i);
      i = j + 1;
      continue;
    }
    // Quoted names and comments are copied as they stand.
    const char* close = nullptr;
    if (c == '"')
      close = "\"";
    else if (c == '[')
      close = "]";
    else if (c == '`')
      close = "`";
    else if (c == '-' && i + 1 < n && sql[i + 1] == '-')
      close = "\n";
    else if (c == '/' && i + 1 < n && sql[i + 1] == '*')
      close = "*/";
    if (close) {
      size_t end = sql.find(close, i + 1 + (close[0] == '*' ? 1 : 0));
      size_t stop = end == std::string::npos ? n : end + std::char_traits<char>::length(close);
      out.append(sql, i, stop - i);
      i = stop;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace ado::detail
