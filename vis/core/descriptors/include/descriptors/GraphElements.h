// Graph markers (2102), bands (2103) and text definitions (2106). Markers and
// bands travel with the graph descriptor; text definitions give the title font
// (the first one) and the free texts (the others).
#pragma once

#include <rw/cstring.h>

#include <cstdint>

#include "descriptors/Collectable.h"
#include "descriptors/Vector.h"

class PLOTRA_API k_Marker : public RWCollectable {
  KANDOR_COLLECTABLE_GLUE(k_Marker)
 public:
  k_Marker();
  k_Marker(const k_Marker& other);
  ~k_Marker() override;
  k_Marker& operator=(const k_Marker& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;
  virtual void SetDefaultValues();

  // Compares m_nIntA, m_nIntB, both doubles and m_nShortA.
  bool operator==(const k_Marker& other) const;

  std::int32_t m_nIntA;
  std::int32_t m_nIntB;
  double m_dValueA;
  double m_dValueB;
  std::int16_t m_nShortA;
  std::int32_t m_nIntC;
  std::int32_t m_nIntD;
  std::int32_t m_nIntE;

  static constexpr std::uint16_t CurrentVersion = 1;
};

class PLOTRA_API k_Band : public RWCollectable {
  KANDOR_COLLECTABLE_GLUE(k_Band)
 public:
  k_Band();
  k_Band(const k_Band& other);
  ~k_Band() override;
  k_Band& operator=(const k_Band& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;
  virtual void SetDefaultValues();

  // Compares m_nIntA, m_nShortA, m_nShortB, the three doubles and m_nShortC.
  bool operator==(const k_Band& other) const;

  std::int32_t m_nIntA;
  std::int16_t m_nShortA;
  std::int16_t m_nShortB;
  double m_dValueA;
  double m_dValueB;
  double m_dValueC;
  std::int32_t m_nIntB;
  std::int32_t m_nIntC;
  std::int16_t m_nShortC;

  static constexpr std::uint16_t CurrentVersion = 1;
};

class PLOTRA_API k_TextDef : public RWCollectable {
  KANDOR_COLLECTABLE_GLUE(k_TextDef)
 public:
  k_TextDef();
  k_TextDef(const k_TextDef& other);
  ~k_TextDef() override;
  k_TextDef& operator=(const k_TextDef& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;

  // Equal when both texts have the same bytes; fonts and positions are not compared.
  bool operator==(const k_TextDef& other) const;

  RWCString m_Text;
  RWCString m_FontName;
  float m_X;
  float m_Y;
  std::int32_t m_nFontSize;
  std::int32_t m_nTextOption;
  std::int32_t m_nFontStyle;  // bit 0 bold, bit 1 italic, bit 2 underline
  std::int32_t m_TextColor;
  std::int32_t m_nTextMode;  // 1: tied to another graphic object
  std::int32_t m_nTextValue1;
  std::int32_t m_nTextValue2;

  static constexpr std::uint16_t CurrentVersion = 1;
};

extern template class PLOTRA_API k_Vector<k_Marker>;
extern template class PLOTRA_API k_Vector<k_Band>;
extern template class PLOTRA_API k_Vector<k_TextDef>;
