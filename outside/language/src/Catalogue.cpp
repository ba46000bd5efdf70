/*
 * Reads a catalogue text into a map and looks texts up in it. Load passes the whole file to
 * LoadFromText, which cuts each entry at its first tab and unescapes both parts. Find returns a
 * pointer into the map, valid while the entry stays unchanged.
 */
#include "Catalogue.h"

#include <fstream>
#include <sstream>

namespace {

std::string Unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += c;
        break;
    }
  }
  return out;
}

}  // namespace

bool Catalogue::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  return LoadFromText(text.str());
}

bool Catalogue::LoadFromText(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;  // not an entry
    // The line is cut before unescaping, so the escape in "Tab\there" does not end the key. For a
    // repeated key the last value wins.
    std::string key = Unescape(line.substr(0, tab));
    std::string value = Unescape(line.substr(tab + 1));
    if (key == "@language")
      m_Language = value;
    else if (!key.empty())
      m_Entries[key] = value;
  }
  return true;
}

const char* Catalogue::Find(const char* english) const {
  auto it = m_Entries.find(english);
  return it == m_Entries.end() ? nullptr : it->second.c_str();
}
