/*
 * Opens a data source by turning a provider name and a file path into an ODBC connection. Open
 * parses the string, finds the provider in a fixed table, checks the file, picks the first
 * installed driver and then takes one of three routes: SQLite directly, MDBTools copied into an
 * in-memory SQLite database, or an Access driver. The new link is built in a local object and
 * becomes the connection's own only when everything has succeeded, so a failed Open leaves the
 * connection closed with at least one error recorded.
 */
#include "ado/Connection.h"

#include <algorithm>
#include <cctype>

#include "AccessImport.h"
#include "OdbcSupport.h"
#include "ado/ConnectionString.h"

namespace ado {

namespace {

enum class ProviderKind { Access, SQLite };

struct ProviderInfo {
  const char* name;
  ProviderKind kind;
  std::vector<const char*> drivers;  // in order of preference
};

// Built on first use and never changed, so the pointers findProvider returns stay valid until the
// program ends.
const std::vector<ProviderInfo>& providers() {
  static const std::vector<ProviderInfo> table = {
      {"Microsoft.Jet.OLEDB.4.0",
       ProviderKind::Access,
       {"Microsoft Access Driver (*.mdb)", "Microsoft Access Driver (*.mdb, *.accdb)", "MDBTools"}},
      {"SQLite3", ProviderKind::SQLite, {"SQLite3 ODBC Driver", "SQLite3"}},
  };
  return table;
}

// The size check comes first because std::equal is given no end for b. The casts are needed
// because tolower is undefined for negative values, which bytes of UTF-8 text can be as plain
// char.
bool iequals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

const ProviderInfo* findProvider(const std::string& name) {
  for (const auto& p : providers())
    if (iequals(p.name, name)) return &p;
  return nullptr;
}

// Drivers that parse their own attributes cannot take these characters in a value.
bool plainDriverValue(const std::string& v) { return v.find_first_of(";{}") == std::string::npos; }

// Braces quote a value for drivers that follow the ODBC syntax; a '}' inside is written twice.
std::string bracedDriverValue(const std::string& v) {
  // For example, a}b;c becomes {a}}b;c}, so the semicolon no longer ends the attribute.
  std::string out = "{";
  for (char c : v) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

// SQLite through the SQLite3 driver. StepAPI fetches rows as they are asked for instead of
// reading the whole result on execute; NoCreat keeps a missing file from being created. The
// driver reads the file while it connects and would wait out the busy time-out there on a
// locked file, only to connect anyway: it connects without waiting, and statements wait
// (kBusyWait) for a writer to finish.
std::string sqliteConnectionString(const std::string& driver, const std::string& database) {
  // The path goes in unquoted, so callers check it with plainDriverValue first.
  return "DRIVER={" + driver + "};Database=" + database + ";StepAPI=1;NoCreat=1;Timeout=1;";
}
const wchar_t kBusyWait[] = L"PRAGMA busy_timeout=5000;";

}  // namespace

// Defined here so that the public header needs no ODBC headers.
struct Connection::Odbc {
  detail::OdbcLink link;
};

Connection::Connection() = default;
void* Connection::nativeHandle() const { return odbc_ ? odbc_->link.dbc.get() : nullptr; }
Connection::~Connection() { Close(); }

bool Connection::IsKnownProvider(const std::string& provider) {
  return findProvider(provider) != nullptr;
}

long Connection::State() const {
  return odbc_ && odbc_->link.connected ? adStateOpen : adStateClosed;
}

void Connection::Close() {
  reading_ = nullptr;
  odbc_.reset();
  driverName_.clear();
  supportsOffset_ = false;
}

HRESULT_T Connection::Open(const std::string& connectionString, const std::string& userId,
                           const std::string& password, long options) {
  // Whatever was open is dropped first, even if the new string then proves invalid.
  Close();
  errors_.Clear();
  auto fail = [this](HRESULT_T number, ErrorKind kind, std::string text) {
    errors_.Add({number, kind, std::move(text), "", "ADO"});
    return number;
  };

  auto pairs = parseConnectionString(connectionString);
  if (!pairs)
    return fail(kInvalidArgument, ErrorKind::Other, "The connection string is not valid.");
  std::string providerName = findConnectionValue(*pairs, "Provider").value_or("");
  // A string without a Provider entry arrives here as an empty name and is refused like an unknown
  // one.
  const ProviderInfo* provider = findProvider(providerName);
  if (!provider)
    return fail(kProviderNotFound, ErrorKind::ProviderNotFound,
                "Provider '" + providerName + "' is not supported.");

  std::string source = findConnectionValue(*pairs, "Data Source").value_or("");
  if (source.empty())
    return fail(kFail, ErrorKind::DataSourceNotFound, "No data source was given.");
  // Checked before any driver is involved, so a missing file or a directory is reported as
  // DataSourceNotFound and not as a driver's general error.
  DWORD attrs = GetFileAttributesW(detail::toWide(source).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY))
    return fail(kFail, ErrorKind::DataSourceNotFound, "Could not find file '" + source + "'.");

  // A password in the connection string wins over the parameter.
  std::string secret =
      findConnectionValue(*pairs, "Jet OLEDB:Database Password").value_or(password);

  std::vector<std::string> installed = detail::installedDrivers();
  std::string driver;
  // The table's order decides, not the order of installation: with both an Access driver and
  // MDBTools present, the Access driver is used.
  for (const char* candidate : provider->drivers) {
    if (std::any_of(installed.begin(), installed.end(),
                    [&](const std::string& d) { return iequals(d, candidate); })) {
      driver = candidate;
      break;
    }
  }
  // Overwrites the parsed values and the password before their strings are freed. SecureZeroMemory
  // is used because a compiler may drop a plain memset on memory that is not read again.
  auto wipe = [&] {
    for (auto& [k, v] : *pairs) SecureZeroMemory(v.data(), v.size());
    SecureZeroMemory(secret.data(), secret.size());
  };
  if (driver.empty()) {
    wipe();
    return fail(kProviderNotFound, ErrorKind::ProviderNotFound,
                "No ODBC driver for provider '" + std::string(provider->name) + "' is installed.");
  }

  std::string path = detail::pathForDriver(source);
  auto odbc = std::make_unique<Odbc>();
  bool ok = false;
  if (provider->kind == ProviderKind::SQLite) {
    // In an unquoted value, a path such as C:\a;b.db would end at the semicolon and name another
    // file.
    if (!plainDriverValue(path)) {
      wipe();
      return fail(kFail, ErrorKind::Other,
                  "The path '" + source + "' can not be passed to the SQLite driver.");
    }
    // The busy time-out is a setting of the connection, so it is made right after connecting, and
    // Open fails if it cannot be made.
    ok = odbc->link.connect(sqliteConnectionString(driver, path), errors_, kFail,
                            ErrorKind::Other) &&
         detail::execute(odbc->link.dbc.get(), kBusyWait, errors_);
  } else if (iequals(driver, "MDBTools")) {
    // MDBTools reads the tables but its SQL is too small for the statements callers issue:
    // the tables are read into an in-memory SQLite database and every statement runs there.
    if (!plainDriverValue(path)) {
      wipe();
      return fail(kFail, ErrorKind::Other,
                  "The path '" + source + "' can not be passed to the Access driver.");
    }
    std::string sqliteDriver;
    for (const char* candidate : findProvider("SQLite3")->drivers)
      if (std::any_of(installed.begin(), installed.end(),
                      [&](const std::string& d) { return iequals(d, candidate); })) {
        sqliteDriver = candidate;
        break;
      }
    if (sqliteDriver.empty()) {
      wipe();
      return fail(
          kProviderNotFound, ErrorKind::ProviderNotFound,
          "Reading Access files here needs the SQLite3 ODBC driver, which is not installed.");
    }
    // This link is needed only during the import and goes out of scope with this block. The
    // in-memory database lasts just as long as its own connection, which is why odbc->link is the
    // one kept. Statements therefore see the file as it was at Open, and nothing they change
    // reaches it.
    detail::OdbcLink source;
    if (source.connect("DRIVER={MDBTools};DBQ=" + path + ";", errors_, kFail, ErrorKind::Other) &&
        odbc->link.connect("DRIVER={" + sqliteDriver + "};Database=:memory:;StepAPI=1;", errors_,
                           kFail, ErrorKind::Other)) {
      ok = detail::importAllTables(source.dbc.get(), odbc->link.dbc.get(), errors_);
    }
  } else {
    // The only route that passes on a user name and password; both may hold any character, hence
    // the braces.
    std::string text = "DRIVER={" + driver + "};DBQ=" + bracedDriverValue(path) + ";";
    if (!userId.empty()) text += "UID=" + bracedDriverValue(userId) + ";";
    if (!secret.empty()) text += "PWD=" + bracedDriverValue(secret) + ";";
    ok = odbc->link.connect(text, errors_, kFail, ErrorKind::Other);
    // The finished string contains the password too, so it is overwritten as well.
    SecureZeroMemory(text.data(), text.size());
  }
  wipe();
  if (!ok) {
    // Item(0) below throws on an empty list, so a failure that left no diagnostics gets a general
    // entry.
    if (errors_.Count() == 0)
      errors_.Add({kFail, ErrorKind::Other, "The data source could not be opened.", "", "ADO"});
    return errors_.Item(0).Number;
  }
  odbc_ = std::move(odbc);
  driverName_ = driver;
  // With MDBTools, statements run on the SQLite copy, so offsets work although DriverName() still
  // says MDBTools. An Access driver leaves this false.
  supportsOffset_ = provider->kind == ProviderKind::SQLite || iequals(driver, "MDBTools");
  return kOk;
}

}  // namespace ado
