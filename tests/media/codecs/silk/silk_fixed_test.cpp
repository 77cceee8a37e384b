// The fixed-point primitives against direct computations over tables of inputs, corners included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {
namespace {

int64_t floor_div(int64_t p, int64_t d) {
  int64_t q = p / d;
  if ((p % d != 0) && ((p < 0) != (d < 0))) --q;
  return q;
}

TEST(SilkFixed, MultipliesMatchExactProducts) {
  std::mt19937 rng(1);
  std::vector<int32_t> values = {0, 1, -1, 32767, -32768, 65535, 65536, -65536, INT32_MAX, INT32_MIN, 123456789};
  for (int i = 0; i < 200; ++i) values.push_back(static_cast<int32_t>(rng()));
  for (const int32_t a : values) {
    for (const int32_t b : values) {
      const auto b16 = static_cast<int16_t>(b & 0xFFFF);
      EXPECT_EQ(mul32x16_hi(a, b), floor_div(int64_t{a} * b16, 65536)) << a << " " << b;
      EXPECT_EQ(mul32x16t_hi(a, b), floor_div(int64_t{a} * (b >> 16), 65536));
      EXPECT_EQ(mul32x32_hi(a, b), static_cast<int32_t>(floor_div(static_cast<int64_t>(
                                       (static_cast<__int128>(a) * b) >> 16), 65536)));
      EXPECT_EQ(mul16x16(a, b), int32_t{static_cast<int16_t>(a & 0xFFFF)} * b16);
      EXPECT_EQ(mul16x16bt(a, b), int32_t{static_cast<int16_t>(a & 0xFFFF)} * (b >> 16));
      // The accumulating forms wrap modulo 2^32.
      const auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
      EXPECT_EQ(mla16x16bt(a, a, b), wrap(int64_t{a} + int64_t{static_cast<int16_t>(a & 0xFFFF)} * (b >> 16)));
      EXPECT_EQ(mla32x16t_hi(b, a, b), wrap(int64_t{b} + floor_div(int64_t{a} * (b >> 16), 65536)));
      const auto exact = static_cast<int64_t>((static_cast<__int128>(a) * b) >> 16);
      if (exact > INT32_MIN + 2 && exact < INT32_MAX - 2) {
        EXPECT_LE(std::llabs(mul32x32_q16(a, b) - exact), 1) << a << " " << b;
      }
    }
  }
}

TEST(SilkFixed, RoundingShiftsAndSaturation) {
  struct Case {
    int32_t a;
    int s;
  };
  for (const Case c : {Case{3, 1}, Case{-3, 1}, Case{5, 2}, Case{-5, 2}, Case{6, 2}, Case{-6, 2}, Case{INT32_MAX, 16},
                       Case{INT32_MIN, 16}, Case{-1, 10}, Case{1 << 20, 20}}) {
    EXPECT_EQ(rshift_round(c.a, c.s), floor_div(int64_t{c.a} + (int64_t{1} << (c.s - 1)), int64_t{1} << c.s))
        << c.a << " >> " << c.s;
  }
  EXPECT_EQ(sat16(40000), 32767);
  EXPECT_EQ(sat16(-40000), -32768);
  EXPECT_EQ(sat16(-32768), -32768);
  EXPECT_EQ(add_sat32(INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(add_sat32(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(sub_sat32(INT32_MIN, 1), INT32_MIN);
  EXPECT_EQ(sub_sat32(0, INT32_MIN), INT32_MAX);
  EXPECT_EQ(lshift_sat32(1 << 28, 4), INT32_MAX >> 4 << 4);
  EXPECT_EQ(lshift_sat32(-(1 << 28), 4), INT32_MIN);
  EXPECT_EQ(lshift_sat32(-5, 4), -80);
  EXPECT_EQ(clamp(5, 10, 0), 5);
  EXPECT_EQ(clamp(15, 10, 0), 10);
  EXPECT_EQ(clamp(-3, 0, 10), 0);
  EXPECT_EQ(clamp(-3, 10, 0), 0);
  EXPECT_EQ(clz32(0), 32);
  EXPECT_EQ(clz32(1), 31);
  EXPECT_EQ(clz32(-1), 0);
  EXPECT_EQ(rand_lcg(0), 907633515);
  EXPECT_EQ(rand_lcg(1), static_cast<int32_t>(907633515u + 196314165u));
}

TEST(SilkFixed, DivisionsAndSquareRootApproximateTheirValues) {
  std::mt19937 rng(2);
  for (int i = 0; i < 2000; ++i) {
    const int32_t a = static_cast<int32_t>(rng() >> (rng() % 31)) * ((rng() & 1) ? 1 : -1);
    int32_t b = static_cast<int32_t>(rng() >> (rng() % 31)) * ((rng() & 1) ? 1 : -1);
    if (b == 0) b = 7;
    const int q = static_cast<int>(rng() % 24);
    const double want = static_cast<double>(a) / b * std::ldexp(1.0, q);
    if (std::fabs(want) < 1 << 30 && std::fabs(want) > 64) {
      EXPECT_NEAR(div32_varq(a, b, q), want, std::fabs(want) * 2e-3 + 1) << a << "/" << b << " q" << q;
    }

    const double inverse = std::ldexp(1.0, q + 16) / b;
    if (std::fabs(inverse) < 1 << 30 && std::fabs(inverse) > 64) {
      EXPECT_NEAR(inverse32_varq(b, q + 16), inverse, std::fabs(inverse) * 2e-3 + 1) << b << " q" << q + 16;
    }
    const auto x = static_cast<int32_t>(rng() >> 1);
    if (x > 100) {
      EXPECT_NEAR(sqrt_approx(x), std::sqrt(x), std::sqrt(x) * 0.03) << x;
    }
  }
  EXPECT_EQ(sqrt_approx(0), 0);
  EXPECT_EQ(sqrt_approx(-5), 0);
  EXPECT_EQ(div32_varq(1 << 20, -(1 << 10), 0), -(1 << 10));
  EXPECT_GT(div32_varq(INT32_MAX, 1, 16), INT32_MAX - (1 << 17));  // saturates rather than wraps
  EXPECT_LT(div32_varq(INT32_MIN + 1, 1, 16), INT32_MIN + (1 << 17));
}

TEST(SilkFixed, LogExpAndSigmoid) {
  EXPECT_EQ(SKP_Silk_lin2log(1), 0);
  EXPECT_EQ(SKP_Silk_lin2log(65536), 2048);
  EXPECT_EQ(SKP_Silk_log2lin(0), 1);
  EXPECT_EQ(SKP_Silk_log2lin(2048), 65536);
  EXPECT_EQ(SKP_Silk_log2lin(-1), 0);
  for (int32_t x = 3; x < INT32_MAX / 3; x = x * 3 + 1) {
    EXPECT_NEAR(SKP_Silk_lin2log(x), 128 * std::log2(x), 3.0) << x;  // 7-bit fraction
  }
  for (int32_t v = 0; v < 3968; v += 37) {
    const double want = std::exp2(v / 128.0);
    EXPECT_NEAR(SKP_Silk_log2lin(v), want, want * 0.01 + 1) << v;
  }
  EXPECT_EQ(SKP_Silk_sigm_Q15(0), 16384);
  EXPECT_EQ(SKP_Silk_sigm_Q15(192), 32767);
  EXPECT_EQ(SKP_Silk_sigm_Q15(5000), 32767);
  EXPECT_EQ(SKP_Silk_sigm_Q15(-192), 0);
  EXPECT_EQ(SKP_Silk_sigm_Q15(INT32_MIN), 0);
  for (int x = -191; x < 192; ++x) {
    // Exact at the table's nodes (every 32), linear in between.
    EXPECT_NEAR(SKP_Silk_sigm_Q15(x), 32768.0 / (1.0 + std::exp(-x / 32.0)), x % 32 == 0 ? 2 : 400) << x;
  }
}

}  // namespace
}  // namespace zorva::silk
