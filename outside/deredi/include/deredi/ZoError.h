// One recorded error: where it happened, its number and a readable text.
#pragma once

#include <deredi/DerediApi.h>

#include <string>

class DEREDI_API ZoError {
 public:
  ZoError();
  // source: name of the error handler; operation: the failing operation;
  // number: 16-bit error number; type: stored as given (0 = plain error);
  // text: readable reason, may be null.
  ZoError(const char* source, const char* operation, unsigned short number, int type,
          const char* text);
  virtual ~ZoError();

  const char* GetSource() const { return m_Source.c_str(); }
  const char* GetOperation() const { return m_Operation.c_str(); }
  unsigned short GetNumber() const { return m_nNumber; }
  int GetType() const { return m_nType; }
  // "<source>::<operation>: <reason> (<number>)" when no text was given.
  const char* GetText() const { return m_Text.c_str(); }

 private:
  std::string m_Source;
  std::string m_Operation;
  std::string m_Text;
  unsigned short m_nNumber;
  int m_nType;
};
