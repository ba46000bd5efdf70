#pragma once
// Errors collection of a connection: the provider's errors of the last failed call, in order.
#include <string>
#include <vector>

namespace ado {

using HRESULT_T = long;

// Result codes the layer hands out (the values callers know from ADO).
constexpr HRESULT_T kOk = 0;
constexpr HRESULT_T kFail = static_cast<HRESULT_T>(0x80004005);  // generic failure
constexpr HRESULT_T kAuthenticationFailed = static_cast<HRESULT_T>(0x80040E4D);
constexpr HRESULT_T kCommandError = static_cast<HRESULT_T>(0x80040E14);  // statement failed
constexpr HRESULT_T kProviderNotFound = static_cast<HRESULT_T>(0x800A0E7A);
constexpr HRESULT_T kObjectClosed = static_cast<HRESULT_T>(0x800A0E78);
constexpr HRESULT_T kNoCurrentRecord = static_cast<HRESULT_T>(0x800A0BCD);  // low word 3021
constexpr HRESULT_T kItemNotFound = static_cast<HRESULT_T>(0x800A0CC1);     // no such field
constexpr HRESULT_T kInvalidArgument = static_cast<HRESULT_T>(0x800A0BB9);

// What went wrong, decided from the ODBC state and our own checks, never from number bits.
enum class ErrorKind { Other, DataSourceNotFound, AuthenticationFailed, ProviderNotFound };

struct Error {
  HRESULT_T Number = kFail;
  ErrorKind Kind = ErrorKind::Other;
  std::string Description;
  std::string SQLState;
  std::string Source;
};

class Errors {
 public:
  long Count() const { return static_cast<long>(items_.size()); }
  const Error& Item(long index) const { return items_.at(static_cast<size_t>(index)); }
  void Clear() { items_.clear(); }
  void Add(Error e) { items_.push_back(std::move(e)); }

 private:
  std::vector<Error> items_;
};

}  // namespace ado
