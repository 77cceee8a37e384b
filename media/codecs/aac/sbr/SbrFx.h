#pragma once
// Non-negative SBR energies, gains and levels as (mantissa, exponent) pairs: the value is
// m x 2^e with m in [2^29, 2^30), or 0 (m = 0, e = kFxZeroExp). Products are 64-bit, quotients
// and square roots go through pv_div and pv_sqrt; no floating point.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "media/codecs/aac/sbr/SbrFixed.h"

namespace zorva::aac {

inline constexpr int kFxZeroExp = -100;

struct Fx {
  int32_t m = 0;
  int e = kFxZeroExp;
};

// v x 2^e for v >= 0 (negative values count as 0).
inline Fx fx_from(int64_t v, int e) {
  if (v <= 0) return {};
  const int len = 64 - std::countl_zero(static_cast<uint64_t>(v));
  const int shift = len - 30;
  const int64_t m = shift > 0 ? v >> shift : v << -shift;
  return {static_cast<int32_t>(m), e + shift};
}
inline bool fx_zero(Fx a) { return a.m == 0; }
inline Fx fx_mul(Fx a, Fx b) {
  if (fx_zero(a) || fx_zero(b)) return {};
  return fx_from(int64_t{a.m} * b.m, a.e + b.e);
}
inline Fx fx_add(Fx a, Fx b) {
  if (fx_zero(a)) return b;
  if (fx_zero(b)) return a;
  if (a.e < b.e) std::swap(a, b);
  const int d = a.e - b.e;
  return fx_from((int64_t{a.m} << 2) + (d + 2 >= 62 ? 0 : (int64_t{b.m} << 2) >> d), a.e - 2);
}
// a - b, 0 when b >= a.
inline Fx fx_sub(Fx a, Fx b) {
  if (fx_zero(b)) return a;
  if (fx_zero(a) || a.e < b.e) return {};
  const int d = a.e - b.e;
  return fx_from((int64_t{a.m} << 2) - (d + 2 >= 62 ? 0 : (int64_t{b.m} << 2) >> d), a.e - 2);
}
inline bool fx_less(Fx a, Fx b) {
  if (fx_zero(a)) return !fx_zero(b);
  if (fx_zero(b)) return false;
  return a.e != b.e ? a.e < b.e : a.m < b.m;
}
// a / b; a quotient by 0 is 0.
inline Fx fx_div(Fx a, Fx b) {
  if (fx_zero(a) || fx_zero(b)) return {};
  Quotient q;
  pv_div(a.m, b.m, &q);
  return fx_from(q.quotient, a.e - b.e - 30 - q.shift_factor);
}
inline Fx fx_sqrt(Fx a, SqrtCache* cache) {
  if (fx_zero(a)) return {};
  Quotient q;
  pv_sqrt(a.m, a.e + 30, &q, cache);
  return fx_from(q.quotient, q.shift_factor);
}
inline Fx fx_one() { return {1 << 29, -29}; }
// A Q30 mantissa with an exponent as the envelope decoding gives them: m x 2^(e - 30).
inline Fx fx_q30(int32_t m, int e) { return fx_from(m, std::clamp(e, -200, 200) - 30); }
// x times a (signed x): x x a.m x 2^a.e, saturated to 32 bits.
inline int32_t fx_scale(int64_t x, Fx a, int extra_exp = 0) {
  if (fx_zero(a) || x == 0) return 0;
  const int64_t limit = int64_t{1} << 31;
  const int shift = a.e + extra_exp;
  // |x| < 2^33 and m < 2^30 keep the product within 63 bits.
  x = std::clamp<int64_t>(x, -(int64_t{1} << 33), int64_t{1} << 33);
  const int64_t p = x * a.m;
  int64_t r;
  if (shift >= 0) {
    r = shift >= 31 ? (p > 0 ? limit : -limit) : std::clamp<int64_t>(p, -(limit >> shift), limit >> shift) << shift;
  } else {
    r = -shift >= 63 ? 0 : p >> -shift;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

}  // namespace zorva::aac
