// k_ZoStatViewBeschFlop: layout of a statistics view (kind 64, class id 2107):
// 20 columns, fifteen colours and four option words. The add-on library's
// statistics dialog interprets the fields.
#pragma once

#include <norax/ZoChannelId.h>

#include <cstdint>

#include "descriptors/VisDataFlop.h"
#include "descriptors/VisObjectList.h"

struct PLOTRA_API t_StatViewColum {
  std::int32_t m_nColValue = 0;
  std::uint16_t m_nColFlag = 1;
  // channel_fields::writeStatColumn stores ten bytes of a channel; the second number, mask and
  // name are not among them.
  ZoChannelId m_Channel;
};

class PLOTRA_API k_ZoStatViewBeschFlop : public k_ZoVisDataFlop {
  KANDOR_COLLECTABLE_GLUE(k_ZoStatViewBeschFlop)
 public:
  static constexpr int ColumnCount = 20;
  static constexpr int ColorCount = 15;

  explicit k_ZoStatViewBeschFlop(const char* fileName = nullptr);
  k_ZoStatViewBeschFlop(const k_ZoStatViewBeschFlop& other);
  ~k_ZoStatViewBeschFlop() override;
  k_ZoStatViewBeschFlop& operator=(const k_ZoVisDataFlop& other);
  k_ZoStatViewBeschFlop& operator=(const k_ZoStatViewBeschFlop& other);

  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;
  // A literal, not computed from ColumnCount or ColorCount; a change to the stored record must
  // change it too.
  RWspace CurrentDataSize() const override { return 439; }
  void Copy(const k_ZoVisDataFlop* source) override;
  k_ZoVisDataFlop* Clone() const override;

  void SetDefaultValues();

  // Neither this, the colours nor the option words have initialisers here, so each constructor has
  // to set them, unlike the columns.
  std::int32_t m_nStatValue;
  t_StatViewColum m_StatColumns[ColumnCount];
  std::int32_t m_Colors[ColorCount];
  std::uint16_t m_nOption1;
  std::uint16_t m_nOption2;
  std::uint16_t m_nOption3;
  std::uint16_t m_nOption4;
  // Non-owning: destroying the descriptor leaves the objects alive, and they must outlive any use
  // through this list.
  t_VisObjectPtrRWGOrderedVector m_VisObjects;

 private:
  void readRecord(RWFile& file);
};
