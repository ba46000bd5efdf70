// k_Curve: one curve of a graph descriptor (class id 2101): the X and Y
// channels, axes, range, filter, default style and 32 file definitions.
#pragma once

#include <deredi/ZoFilter.h>
#include <norax/ZoChannelId.h>
#include <norax/ZoRange.h>

#include <cstdint>

#include "descriptors/Collectable.h"
#include "descriptors/FileDef.h"
#include "descriptors/LineDef.h"
#include "descriptors/Vector.h"

class PLOTRA_API k_Curve : public RWCollectable {
  KANDOR_COLLECTABLE_GLUE(k_Curve)
 public:
  k_Curve();
  k_Curve(const k_Curve& other);
  ~k_Curve() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;

  virtual void SetDefaultValues();
  virtual void SetSegment(std::uint16_t segment);
  // kind 1: X channel, kind 2: Y channel; any other kind changes nothing.
  virtual void SetQuantity(int kind, std::uint16_t quantity, std::uint8_t selector,
                           std::uint32_t number);
  // kind 1: m_nXAxis, kind 2: m_nYAxis; any other kind changes nothing.
  virtual void SetAxisNumber(int kind, int number);
  virtual void SetStyle(std::int32_t color, std::int16_t style3, std::int16_t style1);
  virtual void SetDefaultDependToFile(std::int32_t color1, std::int32_t color2, std::int16_t style1,
                                      std::int16_t style4);

  k_Curve& operator=(const k_Curve& other);
  // Tag, channel identities (not names) and both segments; nothing else.
  bool operator==(const k_Curve& other) const;

  std::uint32_t m_nCurveTag;
  std::int32_t m_nXAxis;
  std::int32_t m_nYAxis;
  t_linedef m_Style;
  ZoFilter m_Filter;
  ZoChannelId m_XChannel;
  ZoChannelId m_YChannel;
  ZoRange m_Range;
  std::uint16_t m_nSegment;
  std::uint16_t m_nSegment2;
  std::uint32_t m_dwFileMask;
  k_FileDef m_FileDefs[kFileDefCount];

  static constexpr std::int32_t CurrentVersion = 102;
};

extern template class PLOTRA_API k_Vector<k_Curve>;
