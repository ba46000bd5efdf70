#pragma once
// "Name=value;Name=value;" connection strings: building with proper quoting, and parsing.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ado {

// Quotes a value when it needs it: a value with ';', '=' , a leading/trailing blank or a leading
// quote is wrapped in double quotes (single quotes when it holds a double quote but no single one;
// otherwise double quotes with every double quote written twice).
std::string quoteConnectionValue(const std::string& value);

// Parses a connection string into (name, value) pairs; names keep their case. Returns nullopt
// for malformed text (an unterminated quote or garbage after a closing quote).
std::optional<std::vector<std::pair<std::string, std::string>>> parseConnectionString(
    const std::string& text);

// Looks a name up case-insensitively; the last occurrence wins.
std::optional<std::string> findConnectionValue(
    const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& name);

}  // namespace ado
