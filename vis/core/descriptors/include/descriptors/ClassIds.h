// Class ids of the persisted descriptor and element classes. The id is what
// isA() returns and, for a descriptor, the first 16-bit word of its file.
#pragma once

#include <cstdint>

namespace descriptor_ids {
inline constexpr std::uint16_t VisDataFlop = 2001;
inline constexpr std::uint16_t GraphDescriptor = 2100;
inline constexpr std::uint16_t Curve = 2101;
inline constexpr std::uint16_t Marker = 2102;
inline constexpr std::uint16_t Band = 2103;
inline constexpr std::uint16_t Freehand = 2104;
inline constexpr std::uint16_t SegFilter = 2105;
inline constexpr std::uint16_t TextDef = 2106;
inline constexpr std::uint16_t StatDescriptor = 2107;
inline constexpr std::uint16_t TableDescriptor = 2200;
inline constexpr std::uint16_t Column = 2201;
}  // namespace descriptor_ids

// Descriptor kind byte: equals the type bit of the view the descriptor is for.
namespace descriptor_kind {
inline constexpr std::uint8_t Base = 0;
inline constexpr std::uint8_t Graph = 1;
inline constexpr std::uint8_t Table = 2;
inline constexpr std::uint8_t Statistics = 64;
}  // namespace descriptor_kind
