/*
 * Splits the raw command line once, in the constructor, into a map from lower-cased option names
 * to values, which Option searches with the name lower-cased too. The token list and the unsplit
 * rest are zeroed at the end of the constructor, the stored values in the destructor.
 */
#include "CommandLineParams.h"

#include <windows.h>

#include <vector>

#include "AuditQuery.h"

CommandLineParams::CommandLineParams(const std::string& raw) {
  // Skip the program path, quoted or not.
  size_t pos = 0;
  if (!raw.empty() && raw[0] == '"') {
    size_t end = raw.find('"', 1);
    // Without a closing quote everything counts as the program path, which leaves no options.
    pos = end == std::string::npos ? raw.size() : end + 1;
  } else {
    pos = raw.find(' ');
    if (pos == std::string::npos) pos = raw.size();
  }
  std::vector<std::string> tokens;
  std::string rest = raw.substr(pos);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t blank = rest.find(' ', start);
    std::string token =
        rest.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    // Dropping the empty tokens that repeated blanks produce keeps t[0] below valid.
    if (!token.empty()) tokens.push_back(token);
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t[0] == '/' || t[0] == '-') {
      // The next token is the value even if it starts with '/': "/a /b x" stores "/b" under "a"
      // and ignores x.
      std::string value = i + 1 < tokens.size() ? tokens[i + 1] : std::string();
      options_[LowerCase(t.substr(1))] = value;
      if (i + 1 < tokens.size()) ++i;
    }
  }
  for (auto& t : tokens) SecureZeroMemory(t.data(), t.size());
  SecureZeroMemory(rest.data(), rest.size());
}

CommandLineParams::~CommandLineParams() {
  for (auto& [k, v] : options_) SecureZeroMemory(v.data(), v.size());
}

std::string CommandLineParams::Option(const std::string& name) const {
  auto it = options_.find(LowerCase(name));
  return it == options_.end() ? std::string() : it->second;
}
