// k_Column: one column of a table descriptor (class id 2201).
#pragma once

#include <deredi/ZoFilter.h>
#include <norax/ZoChannelId.h>
#include <norax/ZoRange.h>

#include <cstdint>

#include "descriptors/Collectable.h"
#include "descriptors/Vector.h"

// Keeps what a table descriptor stores for one column: channel, filter, range, styles and two
// plain values, all public, so code can also change them without the setters.
class PLOTRA_API k_Column : public RWCollectable {
  KANDOR_COLLECTABLE_GLUE(k_Column)
 public:
  k_Column();
  k_Column(const k_Column& other);
  ~k_Column() override;

  // Must equal the number of bytes saveGuts(RWFile&) writes; a field added to the record changes
  // both, and restoreGuts too.
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;

  virtual void SetDefaultValues();
  // Takes no kind, unlike k_Curve::SetQuantity, because a column has a single channel.
  virtual void SetQuantity(std::uint16_t quantity, std::uint8_t selector, std::uint32_t number);
  virtual void SetStyle(std::uint32_t style, std::int32_t value1, std::int32_t value2,
                        std::uint8_t flag);

  k_Column& operator=(const k_Column& other);
  // Style, channel identity (not its name), style values and column values.
  bool operator==(const k_Column& other) const;

  std::uint32_t m_nColumnStyle;
  ZoChannelId m_Channel;
  ZoFilter m_Filter;
  std::int32_t m_nStyleValue1;
  std::int32_t m_nStyleValue2;
  bool m_bStyleFlag;
  ZoRange m_Range;
  std::uint16_t m_nColValue1;
  std::uint16_t m_nColValue2;

  static constexpr std::int32_t CurrentVersion = 102;
};

// Stops including files from instantiating the vector themselves; one source file must instantiate
// it explicitly.
extern template class PLOTRA_API k_Vector<k_Column>;
