// ZoChannelId: names a channel of a measurement application.
//
// Fields in order: index, quantity number (of the units library), sub-quantity
// (first selector), qualifier byte (second selector), name, class (first
// 32-bit number, also called kind or qualifier long), a second 32-bit number
// and the match mask. The record is 20 bytes on a 32-bit build; here the name
// is a pointer-sized RWCString, so the fields keep their order but the record
// is 32 bytes (offsets pinned below).
//
// The match mask names the fields a channel must match when a caller asks for
// it (OpenChannel, ExistChannel, OpenChannelList); the mask of the asking id
// counts, not the stored channel's:
//   0x01 index, 0x02 quantity, 0x04 sub-quantity, 0x08 class, 0x10 name
//   (without regard to case), 0x20 qualifier byte, 0x40 second number.
// A new id has every field 0, an empty name and mask 0x2E.
//
// Stored form (saveOn / restoreFrom on RWFile), little-endian, 18 bytes + name:
//   u16 version (1), i16 index, u16 quantity, u8 sub-quantity,
//   u8 qualifier byte, u32 class, u32 second number, u16 mask,
//   name as u32 length + bytes.
#pragma once

#include <norax/NoraxApi.h>

#include <rw/cstring.h>
#include <rw/defs.h>

#include <cstddef>
#include <cstdint>

class RWFile;

class NORAX_API ZoChannelId {
 public:
  static constexpr uint16_t MatchIndex = 0x01;
  static constexpr uint16_t MatchQuantity = 0x02;
  static constexpr uint16_t MatchSubQuantity = 0x04;
  static constexpr uint16_t MatchClass = 0x08;
  static constexpr uint16_t MatchName = 0x10;
  static constexpr uint16_t MatchQualifier = 0x20;
  static constexpr uint16_t MatchSecond = 0x40;
  static constexpr uint16_t DefaultMask = 0x2E;
  static constexpr uint16_t StoredVersion = 1;

  ZoChannelId();
  ZoChannelId(uint16_t quantity, uint8_t subQuantity, uint32_t classWord = 0, int16_t index = 0,
              uint8_t qualifier = 0);

  // True when channel (a stored channel) matches every field this id's mask names.
  bool Matches(const ZoChannelId& channel) const;
  // Every field equal, the name by bytes.
  bool operator==(const ZoChannelId& other) const;
  bool operator!=(const ZoChannelId& other) const { return !(*this == other); }

  void saveOn(RWFile& file) const;
  // On a short or damaged record the file's error state is set and the id
  // is left as it was.
  void restoreFrom(RWFile& file);
  RWspace binaryStoreSize() const;

  int16_t m_nIndex;
  uint16_t m_nQuantity;
  uint8_t m_nSubQuantity;
  uint8_t m_nQualifier;
  RWCString m_Name;
  uint32_t m_nClass;
  uint32_t m_nSecond;
  uint16_t m_nMask;
};

static_assert(offsetof(ZoChannelId, m_nQuantity) == 2);
static_assert(offsetof(ZoChannelId, m_nSubQuantity) == 4);
static_assert(offsetof(ZoChannelId, m_nQualifier) == 5);
static_assert(offsetof(ZoChannelId, m_Name) == 8);  // 6 with a 4-byte name word
static_assert(offsetof(ZoChannelId, m_nClass) == 8 + sizeof(void*));
static_assert(offsetof(ZoChannelId, m_nMask) == 16 + sizeof(void*));
static_assert(sizeof(ZoChannelId) == 32);
