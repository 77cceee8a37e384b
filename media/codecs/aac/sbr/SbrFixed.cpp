#include "media/codecs/aac/sbr/SbrFixed.h"

#include <bit>
#include <cstdlib>

namespace zorva::aac {
namespace {

int64_t horner(const int64_t* c, int count, int64_t x, int shift) {
  int64_t acc = c[0];
  for (int i = 1; i < count; ++i) acc = ((acc * x) >> shift) + c[i];
  return acc;
}

// Brings v into [2^low_bit, 2^(low_bit + 1)] by halving or doubling, counting in `e`.
void normalise(int64_t& v, int& e, int low_bit) {
  while (v > (int64_t{1} << (low_bit + 1))) {
    v >>= 1;
    ++e;
  }
  while (v < (int64_t{1} << low_bit)) {
    v <<= 1;
    --e;
  }
}

}  // namespace

void pv_div(int32_t x, int32_t y, Quotient* out) {
  if (x == 0 || y == 0) {
    *out = {};
    return;
  }
  const uint32_t ax = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  const uint32_t ay = y < 0 ? 0u - static_cast<uint32_t>(y) : static_cast<uint32_t>(y);
  // Magnitudes of 2^31 (from INT32_MIN) are taken as 2^31 - 1 to keep one bit of headroom.
  const uint32_t mx = ax > 0x7FFFFFFFu ? 0x7FFFFFFFu : ax;
  const uint32_t my = ay > 0x7FFFFFFFu ? 0x7FFFFFFFu : ay;
  const int a = std::countl_zero(mx) - 1;
  const int b = std::countl_zero(my) - 1;
  const int64_t d = int64_t{my} << b;
  const int64_t r = (int64_t{1} << 30) / (d >> 15);
  const int64_t r1 = (r * (2147483647 - ((d * r) >> 15))) >> 14;
  int64_t m = 2 * ((r1 * (int64_t{mx} << a)) >> 32);
  if ((x < 0) != (y < 0)) m = -m;
  out->quotient = static_cast<int32_t>(m);
  out->shift_factor = a - b;
}

int32_t pv_log2(int32_t x) {
  static constexpr int64_t kCoef[8] = {-9226, 126070, -764244, 2704381, -6187031, 9594716, -10387368, 8506352};
  if (x <= 0) x = 1;  // never given by the callers; bounded instead of looping
  int integer = 0;
  int64_t v = x;
  normalise(v, integer, 20);
  if (v == (1 << 20)) return integer * (1 << 20);
  const int64_t poly = ((horner(kCoef, 8, v, 20) * v) >> 20) - 3583650;
  return static_cast<int32_t>(poly + int64_t{integer} * (1 << 20));
}

int32_t pv_pow2(int32_t x) {
  static constexpr int64_t kCoef[6] = {1205334, 4176552, 30805272, 128408880, 372294496, 536851296};
  int integer = 0;
  int64_t frac = x;
  if (x > (1 << 27)) {
    integer = x >> 27;
    frac = x & ((1 << 27) - 1);
  }
  const bool raised = frac < (1 << 26);
  if (raised) frac += 1 << 26;
  int64_t r = horner(kCoef, 6, 4 * frac, 29);
  if (raised) r = (r * 379625056) >> 29;
  return static_cast<int32_t>(r >> (4 - integer));
}

void pv_sqrt(int32_t man, int32_t exp, Quotient* out, SqrtCache* cache) {
  static constexpr int64_t kCoef[9] = {-37123928, 256042864,  -785937664, 1415806976, -1665031168,
                                       1354840576, -814333312, 499769952,  44401260};
  if (cache != nullptr && cache->valid && cache->man == man && cache->exp == exp) {
    *out = cache->result;
    return;
  }
  Quotient r{};
  if (man > 0) {
    int64_t m = man;
    int e = exp;
    normalise(m, e, 27);
    int64_t p = horner(kCoef, 9, m, 28);
    if (e & 1) p = e > 0 ? (p * 379625056) >> 29 : (p * 189812528) >> 28;
    r.quotient = static_cast<int32_t>(p);
    if (e >= 0) {
      r.shift_factor = (e & 1) ? (e >> 1) - 28 : e / 2 - 29;
    } else {
      r.shift_factor = -(std::abs(e) >> 1) - 29;
    }
  }
  *out = r;
  if (cache != nullptr) *cache = {true, man, exp, r};
}

}  // namespace zorva::aac
