#pragma once
// Fixed-point division, logarithm, power of two and square root of the SBR decoder.

#include <cstdint>

namespace zorva::aac {

// A value as mantissa x 2^exponent in the convention of the routine that made it.
struct Quotient {
  int32_t quotient = 0;
  int32_t shift_factor = 0;
};

// Last square root asked for and its result.
struct SqrtCache {
  bool valid = false;
  int32_t man = 0, exp = 0;
  Quotient result{};
};

// x / y = quotient x 2^-(30 + shift_factor); (0, 0) when x or y is 0.
void pv_div(int32_t x, int32_t y, Quotient* out);
// log2 of x (Q20, x > 0) in Q20; x <= 0 gives the log2 of the smallest positive value.
int32_t pv_log2(int32_t x);
// 2^x for x in Q27, 0 <= x < 4, in Q25.
int32_t pv_pow2(int32_t x);
// sqrt(man x 2^(exp - 30)) = quotient x 2^shift_factor; (0, 0) for man <= 0.
void pv_sqrt(int32_t man, int32_t exp, Quotient* out, SqrtCache* cache);

}  // namespace zorva::aac
