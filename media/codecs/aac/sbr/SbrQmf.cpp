#include "media/codecs/aac/sbr/SbrQmf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zorva::aac {
namespace {

constexpr double kPi = std::numbers::pi;

int32_t q24(double v) { return static_cast<int32_t>(std::lround(std::ldexp(v, 24))); }

int32_t sat32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Modulation tables, Q24: analysis [band][n], synthesis [n][band].
struct Modulation {
  std::array<std::array<int32_t, 64>, 32> ana_cos{}, ana_sin{}, ana_real{};
  std::array<std::array<int32_t, 64>, 128> syn_cos{}, syn_sin{}, syn_real{};
  std::array<std::array<int32_t, 32>, 64> down_cos{}, down_sin{}, down_real{};
};

const Modulation& modulation() {
  static const Modulation m = [] {
    Modulation t;
    for (int k = 0; k < 32; ++k) {
      for (int n = 0; n < 64; ++n) {
        const double a = kPi * (k + 0.5) * (2 * n - 0.5) / 64;
        t.ana_cos[k][n] = q24(std::cos(a));
        t.ana_sin[k][n] = q24(std::sin(a));
        t.ana_real[k][n] = q24(std::cos(kPi * (k + 0.5) * (2 * n - 96) / 64));
      }
    }
    for (int n = 0; n < 128; ++n) {
      for (int k = 0; k < 64; ++k) {
        const double a = kPi * (k + 0.5) * (2 * n - 255) / 128;
        t.syn_cos[n][k] = q24(std::cos(a));
        t.syn_sin[n][k] = q24(std::sin(a));
        t.syn_real[n][k] = q24(std::cos(kPi * (k + 0.5) * (2 * n - 64) / 128));
      }
    }
    for (int n = 0; n < 64; ++n) {
      for (int k = 0; k < 32; ++k) {
        const double a = kPi * (k + 0.5) * (2 * n - 127) / 64;
        t.down_cos[n][k] = q24(std::cos(a));
        t.down_sin[n][k] = q24(std::sin(a));
        t.down_real[n][k] = q24(std::cos(kPi * (k + 0.5) * (2 * n - 32) / 64));
      }
    }
    return t;
  }();
  return m;
}

}  // namespace

void qmf_analysis(const AacTables& t, const int16_t* newest, int bands, int32_t* re, int32_t* im) {
  const Modulation& m = modulation();
  const auto& w = t.qmf_window_q24;
  bands = std::clamp(bands, 0, 32);
  // Fold: sample x(n) = newest[-n] weighted by the even prototype taps, five taps 64 apart.
  std::array<int32_t, 64> u{};
  for (int n = 0; n < 64; ++n) {
    int64_t acc = 0;
    for (int j = 0; j < 5; ++j) {
      const int i = n + 64 * j;
      acc += int64_t{newest[-i]} * w[static_cast<size_t>(2 * i)];
    }
    u[static_cast<size_t>(n)] = sat32(acc >> 10);  // Q14
  }
  for (int k = 0; k < 32; ++k) {
    if (k >= bands) {
      re[k] = 0;
      if (im != nullptr) im[k] = 0;
      continue;
    }
    if (im == nullptr) {
      int64_t acc = 0;
      for (int n = 0; n < 64; ++n) acc += int64_t{u[static_cast<size_t>(n)]} * m.ana_real[k][n];
      re[k] = sat32(acc >> 27);
    } else {
      int64_t ar = 0, ai = 0;
      for (int n = 0; n < 64; ++n) {
        ar += int64_t{u[static_cast<size_t>(n)]} * m.ana_cos[k][n];
        ai += int64_t{u[static_cast<size_t>(n)]} * m.ana_sin[k][n];
      }
      re[k] = sat32(ar >> 28);
      im[k] = sat32(ai >> 28);
    }
  }
}

void qmf_synthesis(const AacTables& t, const int32_t* re, const int32_t* im, bool down, int32_t* v, int16_t* out,
                   int stride) {
  const Modulation& m = modulation();
  const int bands = down ? 32 : 64;
  // New delay-line values in Q8 of the output scale.
  for (int n = 0; n < 2 * bands; ++n) {
    int64_t acc = 0;
    if (down) {
      if (im == nullptr) {
        for (int k = 0; k < 32; ++k) acc += int64_t{re[k]} * m.down_real[n][k];
        v[n] = sat32(acc >> 22);
      } else {
        for (int k = 0; k < 32; ++k) acc += int64_t{re[k]} * m.down_cos[n][k] - int64_t{im[k]} * m.down_sin[n][k];
        v[n] = sat32(acc >> 32);
      }
    } else if (im == nullptr) {
      for (int k = 0; k < 64; ++k) acc += int64_t{re[k]} * m.syn_real[n][k];
      v[n] = sat32(acc >> 22);
    } else {
      for (int k = 0; k < 64; ++k) acc += int64_t{re[k]} * m.syn_cos[n][k] - int64_t{im[k]} * m.syn_sin[n][k];
      v[n] = sat32(acc >> 32);
    }
  }
  // Window: output j sums ten delay-line values under the prototype (every second tap when down).
  const auto& w = t.qmf_window_q24;
  const int step = down ? 2 : 1;
  for (int j = 0; j < bands; ++j) {
    int64_t acc = int64_t{1} << 31;  // rounding
    for (int i = 0; i < 5; ++i) {
      const int g0 = 4 * bands * i + j;              // g(2 M i + j) = v(4 M i + j)
      const int g1 = 4 * bands * i + 3 * bands + j;  // g(2 M i + M + j) = v(4 M i + 3 M + j)
      acc += int64_t{v[g0]} * w[static_cast<size_t>(step * (2 * bands * i + j))];
      acc += int64_t{v[g1]} * w[static_cast<size_t>(step * (2 * bands * i + bands + j))];
    }
    // Saturated to 16 bits on every path (a full-scale signal must clip, never wrap).
    out[j * stride] = static_cast<int16_t>(std::clamp<int64_t>(acc >> 32, -32768, 32767));
  }
}

}  // namespace zorva::aac
