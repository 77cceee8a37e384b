#pragma once
// The SILK codec's 32-bit fixed-point primitives. Every result is exact to the two's-complement
// rules the codec is defined by: "wrap" operations are modulo 2^32 (done in unsigned arithmetic so
// they are defined behaviour), products that need more than 32 bits use 64-bit intermediates.

#include <cstdint>

namespace zorva::silk {

[[nodiscard]] constexpr int32_t wrap32(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}
[[nodiscard]] constexpr int32_t add_wrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
[[nodiscard]] constexpr int32_t sub_wrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
[[nodiscard]] constexpr int32_t mul_wrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Left shift with wrap-around (the shift count is 0..31).
[[nodiscard]] constexpr int32_t lshift_wrap(int32_t a, int s) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << s);
}
[[nodiscard]] constexpr int32_t int16_of(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a)); }
[[nodiscard]] constexpr int32_t hi16(int32_t a) { return a >> 16; }

[[nodiscard]] constexpr int32_t mul32x16_hi(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * int16_of(b)) >> 16);
}
[[nodiscard]] constexpr int32_t mla32x16_hi(int32_t acc, int32_t a, int32_t b) { return add_wrap(acc, mul32x16_hi(a, b)); }
[[nodiscard]] constexpr int32_t mul32x16t_hi(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * hi16(b)) >> 16);
}
[[nodiscard]] constexpr int32_t mla32x16t_hi(int32_t acc, int32_t a, int32_t b) { return add_wrap(acc, mul32x16t_hi(a, b)); }
[[nodiscard]] constexpr int32_t mul16x16(int32_t a, int32_t b) { return int16_of(a) * int16_of(b); }
[[nodiscard]] constexpr int32_t mla16x16(int32_t acc, int32_t a, int32_t b) { return add_wrap(acc, mul16x16(a, b)); }
[[nodiscard]] constexpr int32_t mul16x16bt(int32_t a, int32_t b) { return int16_of(a) * hi16(b); }
[[nodiscard]] constexpr int32_t mla16x16bt(int32_t acc, int32_t a, int32_t b) { return add_wrap(acc, mul16x16bt(a, b)); }

[[nodiscard]] constexpr int32_t rshift_round(int32_t a, int s) {
  return s == 1 ? (a >> 1) + (a & 1) : ((a >> (s - 1)) + 1) >> 1;
}
[[nodiscard]] constexpr int64_t rshift_round64(int64_t a, int s) {
  return s == 1 ? (a >> 1) + (a & 1) : ((a >> (s - 1)) + 1) >> 1;
}
[[nodiscard]] constexpr int32_t mul32x32_q16(int32_t a, int32_t b) {
  return add_wrap(mul32x16_hi(a, b), mul_wrap(a, rshift_round(b, 16)));
}
[[nodiscard]] constexpr int32_t mla32x32_q16(int32_t acc, int32_t a, int32_t b) { return add_wrap(acc, mul32x32_q16(a, b)); }
[[nodiscard]] constexpr int32_t mul32x32_hi(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 32);
}

[[nodiscard]] constexpr int32_t sat16(int32_t a) { return a > 32767 ? 32767 : (a < -32768 ? -32768 : a); }
[[nodiscard]] constexpr int32_t sat32(int64_t a) {
  return a > INT32_MAX ? INT32_MAX : (a < INT32_MIN ? INT32_MIN : static_cast<int32_t>(a));
}
[[nodiscard]] constexpr int32_t add_sat32(int32_t a, int32_t b) { return sat32(static_cast<int64_t>(a) + b); }
[[nodiscard]] constexpr int32_t sub_sat32(int32_t a, int32_t b) { return sat32(static_cast<int64_t>(a) - b); }
// Bounds may come in either order.
[[nodiscard]] constexpr int32_t clamp(int32_t a, int32_t l1, int32_t l2) {
  if (l1 > l2) return a > l1 ? l1 : (a < l2 ? l2 : a);
  return a > l2 ? l2 : (a < l1 ? l1 : a);
}
[[nodiscard]] constexpr int32_t lshift_sat32(int32_t a, int s) {
  if (s > 31) s = 31;
  return lshift_wrap(clamp(a, INT32_MIN >> s, INT32_MAX >> s), s);
}
[[nodiscard]] constexpr int32_t clz32(int32_t a) {
  auto v = static_cast<uint32_t>(a);
  if (v == 0) return 32;
  int32_t n = 0;
  while ((v & 0x80000000u) == 0) {
    v <<= 1;
    ++n;
  }
  return n;
}
[[nodiscard]] constexpr int32_t clz64(int64_t a) {
  auto v = static_cast<uint64_t>(a);
  if (v == 0) return 64;
  int32_t n = 0;
  while ((v & (1ull << 63)) == 0) {
    v <<= 1;
    ++n;
  }
  return n;
}
[[nodiscard]] constexpr int32_t div32_16(int32_t a, int32_t b) { return a / b; }
[[nodiscard]] constexpr int32_t rand_lcg(int32_t seed) { return add_wrap(907633515, mul_wrap(seed, 196314165)); }
[[nodiscard]] constexpr int32_t abs32(int32_t a) { return a < 0 ? wrap32(-static_cast<int64_t>(a)) : a; }
[[nodiscard]] constexpr int32_t rotate_right(int32_t a, int r) {
  const auto v = static_cast<uint32_t>(a);
  r &= 31;
  return static_cast<int32_t>(r == 0 ? v : (v >> r) | (v << (32 - r)));
}
[[nodiscard]] constexpr int32_t sqrt_approx(int32_t x) {
  if (x <= 0) return 0;
  const int32_t z = clz32(x);
  const int32_t f = rotate_right(x, 24 - z) & 127;
  const int32_t y = ((z & 1) ? 32768 : 46214) >> (z >> 1);
  return mla32x16_hi(y, y, 213 * f);
}

// a / b in Q format q; b must not be 0.
[[nodiscard]] constexpr int32_t div32_varq(int32_t a, int32_t b, int q) {
  const int32_t ha = clz32(abs32(a)) > 0 ? clz32(abs32(a)) - 1 : 0;
  int32_t an = lshift_wrap(a, ha);
  const int32_t hb = clz32(abs32(b)) > 0 ? clz32(abs32(b)) - 1 : 0;
  const int32_t bn = lshift_wrap(b, hb);
  const int32_t inv = div32_16(0x1FFFFFFF, bn >> 16);
  int32_t r = mul32x16_hi(an, inv);
  an = sub_wrap(an, lshift_wrap(mul32x32_hi(bn, r), 3));
  r = mla32x16_hi(r, an, inv);
  const int32_t s = 29 + ha - hb - q;
  if (s <= 0) return lshift_sat32(r, -s);
  if (s < 32) return r >> s;
  return 0;
}

// 1 / b in Q format q; b must not be 0.
[[nodiscard]] constexpr int32_t inverse32_varq(int32_t b, int q) {
  const int32_t hb = clz32(abs32(b)) > 0 ? clz32(abs32(b)) - 1 : 0;
  const int32_t bn = lshift_wrap(b, hb);
  const int32_t inv = div32_16(0x1FFFFFFF, bn >> 16);
  int32_t r = lshift_wrap(inv, 16);
  const int32_t err = lshift_wrap(wrap32(-static_cast<int64_t>(mul32x16_hi(bn, inv))), 3);
  r = mla32x32_q16(r, err, inv);
  const int32_t s = 61 - hb - q;
  if (s <= 0) return lshift_sat32(r, -s);
  if (s < 32) return r >> s;
  return 0;
}

}  // namespace zorva::silk
