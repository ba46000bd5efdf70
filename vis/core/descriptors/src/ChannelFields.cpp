/*
 * Sets, compares, reads and writes single fields of a ZoChannelId, so the descriptors share one
 * definition of each stored channel layout; the get and put calls run in file order and must stay
 * paired.
 */
#include "ChannelFields.h"

#include "RecordIO.h"

using namespace record_io;

namespace channel_fields {

// m_nIndex and m_Name are left as they were.
void setCurveDefaults(ZoChannelId& channel) {
  channel.m_nQuantity = 7;
  channel.m_nSubQuantity = 0;
  channel.m_nQualifier = 0;
  channel.m_nClass = 0x204;
  channel.m_nSecond = 0;
  channel.m_nMask = 0x2F;
}

void setQuantity(ZoChannelId& channel, std::uint16_t quantity, std::uint8_t selector,
                 std::uint32_t number) {
  channel.m_nQuantity = quantity;
  channel.m_nSubQuantity = selector;
  channel.m_nClass = number;
}

bool sameIdentity(const ZoChannelId& a, const ZoChannelId& b) {
  return a.m_nIndex == b.m_nIndex && a.m_nQuantity == b.m_nQuantity &&
         a.m_nSubQuantity == b.m_nSubQuantity && a.m_nQualifier == b.m_nQualifier &&
         a.m_nClass == b.m_nClass && a.m_nSecond == b.m_nSecond && a.m_nMask == b.m_nMask;
}

void readInline(RWFile& file, ZoChannelId& channel) {
  channel.m_nIndex = getI16(file);
  channel.m_nQuantity = getU16(file);
  // Two bytes hold the selector here; a stored 0x0107 yields 7.
  channel.m_nSubQuantity = static_cast<std::uint8_t>(getU16(file) & 0xFF);
  // Old records have no qualifier, so a reused channel must lose its former one.
  channel.m_nQualifier = 0;
  channel.m_nClass = getU32(file);
  channel.m_nSecond = getU32(file);
  channel.m_nMask = getU16(file);
  getString(file, channel.m_Name);
}

void writeStatColumn(RWFile& file, const ZoChannelId& channel) {
  putI16(file, channel.m_nIndex);
  putU16(file, channel.m_nQuantity);
  putU8(file, channel.m_nSubQuantity);
  putU8(file, channel.m_nQualifier);
  putU32(file, channel.m_nClass);
}

// Takes 2+2+1+1+4 = 10 bytes in writeStatColumn's order; second number, mask and name keep their
// former values.
void readStatColumn(RWFile& file, ZoChannelId& channel) {
  channel.m_nIndex = getI16(file);
  channel.m_nQuantity = getU16(file);
  channel.m_nSubQuantity = getU8(file);
  channel.m_nQualifier = getU8(file);
  channel.m_nClass = getU32(file);
}

std::uint16_t quantity(const ZoChannelId& channel) { return channel.m_nQuantity; }

}  // namespace channel_fields
