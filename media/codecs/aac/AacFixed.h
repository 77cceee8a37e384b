#pragma once
// Fixed-point primitives of the AAC decoder (truncating, 32-bit two's complement).

#include <bit>
#include <cstdint>

namespace zorva::aac {

inline int32_t mul32_by_16(int32_t a, int32_t b) {
  return static_cast<int32_t>((int64_t{a} * static_cast<int16_t>(b & 0xFFFF)) >> 16);
}
inline int32_t mul32_by_16_top(int32_t a, int32_t b) {
  return static_cast<int32_t>((int64_t{a} * static_cast<int16_t>(static_cast<uint32_t>(b) >> 16)) >> 16);
}
inline int32_t mac32_by_16(int32_t a, int32_t b, int32_t acc) {
  return static_cast<int32_t>(static_cast<uint32_t>(acc) + static_cast<uint32_t>(mul32_by_16(a, b)));
}
inline int32_t mul16_by_16(int32_t a, int32_t b) {
  return int32_t{static_cast<int16_t>(a & 0xFFFF)} * int32_t{static_cast<int16_t>(b & 0xFFFF)};
}
inline int32_t mul32_Qn(int32_t a, int32_t b, int n) {
  return static_cast<int32_t>((int64_t{a} * b) >> n);
}
inline int32_t mul32_Q32(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b) >> 32); }
// Number of significant bits of a non-negative value (0 for 0).
inline int bit_length(uint32_t v) { return 32 - std::countl_zero(v); }
// One's-complement magnitude, as the headroom measurements OR them.
inline uint32_t ones_magnitude(int32_t x) { return static_cast<uint32_t>(x ^ (x >> 31)); }

}  // namespace zorva::aac
