/*
 * Parses connection strings into ordered name/value pairs, looks names up in the result, and
 * quotes single values so that they survive being parsed again. Parsing keeps duplicates and the
 * spelling of names; the lookup ignores case and settles which duplicate counts. Writer and reader
 * share one convention: a doubled quote character inside a quoted value stands for a single one.
 */
#include "ado/ConnectionString.h"

#include <algorithm>
#include <cctype>

namespace ado {

namespace {
bool iequals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}
}  // namespace

// Quotes only what the parser would misread bare: separators, blanks at either end (it trims them)
// and a leading quote. The value a"b;c has no single quote, so it is wrapped in those unchanged;
// with both kinds present, double quotes wrap it and inner ones are doubled. An empty value comes
// back empty.
std::string quoteConnectionValue(const std::string& value) {
  bool needs = value.find_first_of(";=") != std::string::npos;
  if (!value.empty()) {
    char f = value.front();
    needs = needs || f == ' ' || f == '\t' || f == '"' || f == '\'' || value.back() == ' ' ||
            value.back() == '\t';
  }
  if (!needs) return value;
  bool hasDouble = value.find('"') != std::string::npos;
  bool hasSingle = value.find('\'') != std::string::npos;
  if (hasDouble && !hasSingle) return "'" + value + "'";
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::optional<std::vector<std::pair<std::string, std::string>>> parseConnectionString(
    const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    // name up to '=' ("==" stands for a '=' inside a name)
    std::string name;
    while (i < n && text[i] != ';') {
      if (text[i] == '=') {
        if (i + 1 < n && text[i + 1] == '=') {
          name += '=';
          i += 2;
          continue;
        }
        break;
      }
      name += text[i++];
    }
    name = trim(name);
    // A segment without '=' is accepted only when blank, so "A=1;;B=2" and a trailing ';' pass.
    if (i >= n || text[i] == ';') {
      if (!name.empty()) return std::nullopt;  // a name without '='
      ++i;
      continue;
    }
    ++i;  // '='
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string value;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      char q = text[i++];
      bool closed = false;
      while (i < n) {
        if (text[i] == q) {
          if (i + 1 < n && text[i + 1] == q) {
            value += q;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value += text[i++];
      }
      if (!closed) return std::nullopt;
      while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
      // After the closing quote only blanks may come before ';', so A="x"y is rejected.
      if (i < n && text[i] != ';') return std::nullopt;
    } else {
      while (i < n && text[i] != ';') value += text[i++];
      value = trim(value);
    }
    if (i < n) ++i;  // ';'
    pairs.emplace_back(name, value);
  }
  return pairs;
}

std::optional<std::string> findConnectionValue(
    const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& name) {
  // Running through to the end lets the last duplicate win: "A=1;a=2" gives 2 for "A".
  std::optional<std::string> found;
  for (const auto& [k, v] : pairs)
    if (iequals(k, name)) found = v;
  return found;
}

}  // namespace ado
