// Translation catalogue: English text -> translation, read from a text file.
#pragma once

#include <string>
#include <unordered_map>

class Catalogue {
 public:
  // Parses the catalogue format described in Language.h. Returns false when
  // the file cannot be opened.
  bool Load(const std::string& path);
  bool LoadFromText(const std::string& text);

  // Null when the text has no entry.
  const char* Find(const char* english) const;
  const std::string& Language() const { return m_Language; }

 private:
  std::unordered_map<std::string, std::string> m_Entries;
  std::string m_Language = "English";
};
