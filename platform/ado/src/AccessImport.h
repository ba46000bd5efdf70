#pragma once
// Copies the user tables of an Access file (read through the MDBTools driver) into a SQLite
// database, so that statements the MDBTools SQL cannot run (GROUP BY, qualified column names)
// work on Access files too.
#include "OdbcSupport.h"

namespace ado::detail {

bool importAllTables(SQLHDBC access, SQLHDBC sqlite, Errors& errors);

// "name" with every '"' doubled: a safe SQLite identifier for any table or column name.
std::wstring quoteSqliteIdentifier(const std::wstring& name);

}  // namespace ado::detail
