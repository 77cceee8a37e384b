#pragma once
// The AAC core's bit reader. Reads never go past the input: bytes at or beyond its length read
// as 0 and the position still advances, so callers compare used with available bits to find an
// overrun.

#include <cstdint>

namespace zorva::aac {

struct BITS {
  const uint8_t* pBuffer = nullptr;
  uint32_t usedBits = 0;       // position, counted from the first input byte, MSB first
  uint32_t availableBits = 0;  // 8 x input length
  uint32_t inputBufferCurrentLength = 0;  // input length in bytes
};

namespace detail {
// Big-endian window of `bytes` bytes starting at the byte of the position, with bytes at or
// beyond the input length taken as 0.
inline uint32_t fetch(const BITS* b, int bytes) {
  const uint32_t at = b->usedBits >> 3;
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    const uint32_t k = at + static_cast<uint32_t>(i);
    v = (v << 8) | (k < b->inputBufferCurrentLength && k >= at ? b->pBuffer[k] : 0u);
  }
  return v;
}
inline uint32_t read_window(BITS* b, int n, int bytes) {
  if (n <= 0) return 0;
  const uint32_t window = detail::fetch(b, bytes) << (b->usedBits & 7);
  b->usedBits += static_cast<uint32_t>(n);
  return (window & (bytes == 4 ? 0xFFFFFFFFu : ((1u << (8 * bytes)) - 1))) >> (8 * bytes - n);
}
}  // namespace detail

// n = 1..25
inline uint32_t getbits(int n, BITS* b) { return detail::read_window(b, n, 4); }
// n = 1..17
inline uint32_t get17_n_lessbits(int n, BITS* b) { return detail::read_window(b, n, 3); }
// n = 1..9
inline uint32_t get9_n_lessbits(int n, BITS* b) { return detail::read_window(b, n, 2); }
inline uint32_t get1bits(BITS* b) { return detail::read_window(b, 1, 1); }
inline void byte_align(BITS* b) { b->usedBits = (b->usedBits + 7u) & ~7u; }
// True once the position has run past the end of the input.
inline bool overrun(const BITS* b) { return b->usedBits > b->availableBits; }

}  // namespace zorva::aac
