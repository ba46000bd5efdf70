// Little-endian encoding of the fixed-width values that RWFile and the memory streams store.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace rw::detail {

// Maps a byte count to the unsigned integer of that size; any size other than 1, 2, 4 or 8 fails
// to compile.
template <std::size_t N>
struct UnsignedOfSize;
template <>
struct UnsignedOfSize<1> {
  using type = std::uint8_t;
};
template <>
struct UnsignedOfSize<2> {
  using type = std::uint16_t;
};
template <>
struct UnsignedOfSize<4> {
  using type = std::uint32_t;
};
template <>
struct UnsignedOfSize<8> {
  using type = std::uint64_t;
};

template <class T>
void encodeLE(T v, unsigned char* out) {
  using U = typename UnsignedOfSize<sizeof(T)>::type;
  U u = std::bit_cast<U>(v);
  // Shifting makes the output independent of the host's byte order: the 16-bit value 0x1234 gives
  // 0x34, then 0x12.
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<unsigned char>(u >> (8 * i));
}

template <class T>
T decodeLE(const unsigned char* in) {
  using U = typename UnsignedOfSize<sizeof(T)>::type;
  U u = 0;
  // Each byte is widened to U before the shift, so the upper bytes of a 64-bit value are not lost.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    u = static_cast<U>(u | (static_cast<U>(in[i]) << (8 * i)));
  return std::bit_cast<T>(u);
}

}  // namespace rw::detail
