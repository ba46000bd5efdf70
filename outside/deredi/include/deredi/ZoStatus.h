// A 16-bit status word carried by data blocks and ranges.
#pragma once

#include <deredi/DerediApi.h>

#include <cstdint>

class DEREDI_API ZoStatus {
 public:
  ZoStatus() : m_nStatus(0) {}
  explicit ZoStatus(uint16_t status) : m_nStatus(status) {}

  uint16_t GetStatus() const { return m_nStatus; }
  // on != 0 sets the given bits, on == 0 clears them.
  void SetStatus(uint16_t bits, int on);
  // Replaces the whole word.
  void SetStatusWord(uint16_t status) { m_nStatus = status; }
  // True when any of the bits is set.
  bool TestStatus(uint16_t bits) const { return (m_nStatus & bits) != 0; }

 protected:
  uint16_t m_nStatus;
};
