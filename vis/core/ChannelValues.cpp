/*
 * The constructor asks for the count with a null buffer; a negative answer makes it fetch the
 * block instead. Whether a block is held then decides how CopyTo reads.
 */
#include "ChannelValues.h"

#include <algorithm>

ChannelValues::ChannelValues(ZoNoraxMan& norax, uint16_t app, uint16_t channel,
                             const ZoRange& range)
    : m_norax(norax), m_app(app), m_channel(channel), m_range(range) {
  long entries = norax.CopyValues(app, channel, range, nullptr, 0);
  if (entries < 0) {  // not a float channel: its block
    // Takes the error the failed count left behind and frees it.
    delete norax.GetError(0);
    m_block.reset(norax.GetData(app, channel, range));
    entries = m_block ? long(m_block->GetEntryCount()) : 0;
  }
  // Clamped before the cast: -1 would become 4294967295.
  m_count = uint32_t(std::max(entries, 0L));
}

uint32_t ChannelValues::CopyTo(double* into, uint32_t room) {
  const uint32_t n = std::min(room, m_count);
  if (m_block) {
    for (uint32_t i = 0; i < n; ++i) into[i] = m_block->GetEntryValue(i);
    return n;
  }
  if (n == 0) return 0;
  const long copied = m_norax.CopyValues(m_app, m_channel, m_range, into, long(n));
  return copied < 0 ? 0 : std::min(n, uint32_t(copied));
}
