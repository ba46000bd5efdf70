#pragma once
// Statement text for the SQLite3 ODBC driver.
#include <string>

namespace ado::detail {

// The driver garbles characters outside the Basic Multilingual Plane (emoji, for one) on their
// way from UTF-16 into a statement, which breaks the statement. A string literal holding such a
// character is sent as the same text in hex, CAST(X'..' AS TEXT); everything else is unchanged.
std::string sqliteStatementText(const std::string& utf8Sql);

}  // namespace ado::detail
