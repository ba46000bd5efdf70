// The values of one channel over a range, as doubles, for readers of long
// channels (a graph's curves, a table's columns): a float channel is counted
// first and then copied straight into the reader's array, so that a channel
// of millions of values is held once more, not twice; another kind of block is
// fetched whole and read entry by entry.
#pragma once

#include <norax/ZoDataBlockBase.h>
#include <norax/ZoNoraxMan.h>
#include <norax/ZoRange.h>

#include <cstdint>
#include <memory>

class ChannelValues {
 public:
  ChannelValues(ZoNoraxMan& norax, uint16_t app, uint16_t channel, const ZoRange& range);
  // The values the range selects; 0 when the channel gives none.
  uint32_t Count() const { return m_count; }
  // Writes at most `room` values to `into`; how many it wrote (values taken
  // away meanwhile, the channel being read under no lock of the caller's,
  // shorten it).
  uint32_t CopyTo(double* into, uint32_t room);

 private:
  ZoNoraxMan& m_norax;
  uint16_t m_app, m_channel;
  ZoRange m_range;
  uint32_t m_count = 0;
  std::unique_ptr<ZoDataBlockBase> m_block;  // a channel of another kind than floats
};
