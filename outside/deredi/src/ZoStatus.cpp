/*
 * Sets or clears the given bits and leaves the others unchanged.
 */
#include <deredi/ZoStatus.h>

void ZoStatus::SetStatus(uint16_t bits, int on) {
  if (on)
    m_nStatus = static_cast<uint16_t>(m_nStatus | bits);
  else
    m_nStatus = static_cast<uint16_t>(m_nStatus & ~bits);
}
