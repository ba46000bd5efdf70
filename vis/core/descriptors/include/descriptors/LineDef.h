// t_linedef: the 19-byte drawing style of curves, file definitions and overlay
// objects. Packed: the in-memory layout is also the byte layout stored in a file
// definition record and in the position-layout file.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct t_linedef {
  std::int32_t m_Color1;      // line colour
  std::int32_t m_Color2;      // symbol colour
  std::int16_t m_nStyle1;     // symbol shape
  std::int16_t m_nStyle2;     // symbol size
  std::int16_t m_nStyle3;     // symbol fill style
  std::int16_t m_nStyle4;     // line (pen) style
  std::int16_t m_nStyle5;     // line width
  std::uint8_t m_bSameColor;  // non-zero: the symbol colour is used for both
};
#pragma pack(pop)

static_assert(sizeof(t_linedef) == 19, "t_linedef is stored as 19 bytes");
static_assert(offsetof(t_linedef, m_nStyle1) == 8);
static_assert(offsetof(t_linedef, m_bSameColor) == 18);

// Default style of a curve.
inline constexpr t_linedef CurveLineDefaults() { return t_linedef{0, 0, 0, 6, 0, 0, 1, 1}; }
// Default style of a file definition (and of missing bytes in a position-layout file).
inline constexpr t_linedef FileLineDefaults() { return t_linedef{0, 0, 0, 6, 1, 0, 1, 1}; }

inline bool operator==(const t_linedef& a, const t_linedef& b) {
  return a.m_Color1 == b.m_Color1 && a.m_Color2 == b.m_Color2 && a.m_nStyle1 == b.m_nStyle1 &&
         a.m_nStyle2 == b.m_nStyle2 && a.m_nStyle3 == b.m_nStyle3 && a.m_nStyle4 == b.m_nStyle4 &&
         a.m_nStyle5 == b.m_nStyle5 && a.m_bSameColor == b.m_bSameColor;
}
