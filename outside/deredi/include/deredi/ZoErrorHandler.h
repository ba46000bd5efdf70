// Error-handler base class: records the last error of an object under an
// operation name. Thread-safe; copying copies the name and the recorded error.
#pragma once

#include <deredi/DerediApi.h>
#include <deredi/ZoError.h>

class ZoErrorHandlerState;

class DEREDI_API ZoErrorHandler {
 public:
  explicit ZoErrorHandler(const char* name = nullptr);
  ZoErrorHandler(const ZoErrorHandler& other);
  ZoErrorHandler& operator=(const ZoErrorHandler& other);

  // Virtual operations in interface order: IsErrorSet, GetError, destructor.
  virtual bool IsErrorSet() const;
  // Hands a copy of the recorded error to the caller, who deletes it; null
  // when none is recorded. keep == 0 clears the record (hand-over), any
  // other value leaves it in place.
  virtual ZoError* GetError(short keep = 0);
  virtual ~ZoErrorHandler();

  // Records an error; a later one replaces an earlier one.
  void SetError(const char* operation, unsigned short number, int type = 0);
  void SetError(const char* operation, unsigned short number, int type, const char* text);
  void ClearError();

  const char* GetErrorName() const;
  void SetErrorName(const char* name);
  // 0 when no error is recorded.
  unsigned short GetErrorNumber() const;

 private:
  ZoErrorHandlerState* m_pState;
};
