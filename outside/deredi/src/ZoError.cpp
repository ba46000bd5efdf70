/*
 * Stores the parts of an error, turning null names into empty ones, and makes up a text where none
 * is given.
 */
#include <deredi/ZoError.h>

#include <cstdio>

ZoError::ZoError() : m_nNumber(0), m_nType(0) {}

ZoError::ZoError(const char* source, const char* operation, unsigned short number, int type,
                 const char* text)
    : m_Source(source ? source : ""),
      m_Operation(operation ? operation : ""),
      m_nNumber(number),
      m_nType(type) {
  if (text && *text) {
    m_Text = text;
  } else {
    // Only the short number part goes through the fixed buffer; the names are joined as strings,
    // so long ones are not cut.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, ": error %u", static_cast<unsigned>(number));
    m_Text = m_Source + "::" + m_Operation + buffer;
  }
}

ZoError::~ZoError() = default;
