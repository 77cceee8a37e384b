// The SBR fixed-point helpers against double precision over their input ranges.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "media/codecs/aac/sbr/SbrFixed.h"

namespace zorva::aac {
namespace {

TEST(SbrFixed, DivisionMatchesDoubles) {
  std::mt19937 rng(4);
  for (int i = 0; i < 20000; ++i) {
    const int32_t x = static_cast<int32_t>(rng()) >> (rng() % 31);
    const int32_t y = static_cast<int32_t>(rng()) >> (rng() % 31);
    if (x == 0 || y == 0) continue;
    Quotient q;
    pv_div(x, y, &q);
    const double got = std::ldexp(q.quotient, -(30 + q.shift_factor));
    const double want = static_cast<double>(x) / y;
    ASSERT_NEAR(got / want, 1.0, 1e-6) << x << " / " << y;
    ASSERT_GE(std::abs(q.quotient), 1 << 29);
  }
  Quotient zero{5, 5};
  pv_div(0, 7, &zero);
  EXPECT_EQ(zero.quotient, 0);
  pv_div(7, 0, &zero);
  EXPECT_EQ(zero.quotient, 0);
  EXPECT_EQ(zero.shift_factor, 0);
  Quotient extreme;
  pv_div(INT32_MIN, 1, &extreme);
  EXPECT_LT(extreme.quotient, 0);
}

TEST(SbrFixed, LogarithmMatchesDoubles) {
  for (double v = 1e-5; v < 2000; v *= 1.013) {
    const int32_t x = static_cast<int32_t>(v * (1 << 20));
    if (x <= 0) continue;
    const double got = pv_log2(x) / double(1 << 20);
    ASSERT_NEAR(got, std::log2(x / double(1 << 20)), 3e-4) << v;  // the polynomial is good to 2e-4
  }
  EXPECT_EQ(pv_log2(2 << 20), 1048494);
  EXPECT_EQ(pv_log2((2 << 20) + 1), 1 << 20);
  EXPECT_EQ(pv_log2(1 << 20), 0);
  EXPECT_EQ(pv_log2(0), pv_log2(1));  // bounded instead of looping
}

TEST(SbrFixed, PowerOfTwoMatchesDoubles) {
  for (int64_t x = 0; x < (int64_t{4} << 27); x += 99991) {
    const double got = pv_pow2(static_cast<int32_t>(x)) / double(1 << 25);
    ASSERT_NEAR(got / std::exp2(x / double(1 << 27)), 1.0, 1e-4) << x;
  }
}

TEST(SbrFixed, SquareRootMatchesDoublesAndCaches) {
  std::mt19937 rng(6);
  SqrtCache cache;
  for (int i = 0; i < 20000; ++i) {
    const int32_t m = static_cast<int32_t>(rng() >> 1) >> (rng() % 30);
    const int32_t e = static_cast<int32_t>(rng() % 61) - 30;
    if (m <= 0) continue;
    Quotient q;
    pv_sqrt(m, e, &q, &cache);
    const double got = std::ldexp(q.quotient, q.shift_factor);
    const double want = std::sqrt(std::ldexp(m, e - 30));
    ASSERT_NEAR(got / want, 1.0, 1e-4) << m << " " << e;
  }
  Quotient zero{3, 3};
  pv_sqrt(0, 4, &zero, nullptr);
  EXPECT_EQ(zero.quotient, 0);
  EXPECT_EQ(zero.shift_factor, 0);
  // The cache answers a repeated request with the stored result.
  Quotient first, again;
  pv_sqrt(1 << 28, 2, &first, &cache);
  cache.result.quotient += 1;
  pv_sqrt(1 << 28, 2, &again, &cache);
  EXPECT_EQ(again.quotient, first.quotient + 1);
}

}  // namespace
}  // namespace zorva::aac
