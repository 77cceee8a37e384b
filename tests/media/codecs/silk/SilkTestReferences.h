#pragma once
// Double-precision references shared by the SILK encoder tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zorva::silk::testing {

// Levinson-Durbin: predictor coefficients a (x[n] ~ sum a[i] x[n-1-i]) from autocorrelations r[0..order];
// *error gets the prediction error energy.
inline std::vector<double> levinson(const std::vector<double>& r, int order, double* error = nullptr) {
  std::vector<double> a;
  double err = r[0];
  for (int m = 0; m < order; ++m) {
    double acc = r[static_cast<size_t>(m) + 1];
    for (int i = 0; i < m; ++i) acc -= a[static_cast<size_t>(i)] * r[static_cast<size_t>(m - i)];
    const double k = acc / err;
    std::vector<double> next(static_cast<size_t>(m) + 1);
    for (int i = 0; i < m; ++i) next[static_cast<size_t>(i)] = a[static_cast<size_t>(i)] - k * a[static_cast<size_t>(m - 1 - i)];
    next[static_cast<size_t>(m)] = k;
    a = next;
    err *= 1 - k * k;
  }
  if (error != nullptr) *error = err;
  return a;
}

// A voiced-like signal: pulses of height `pulse` every `period` samples plus unit-variance noise
// scaled by `noise`, through the resonator y = e + a1 y[-1] + a2 y[-2], times `scale`.
inline std::vector<int16_t> pulse_train_ar2(int n, int period, double pulse, double noise, double a1, double a2,
                                            double scale, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<int16_t> x(static_cast<size_t>(n));
  double y1 = 0;
  double y2 = 0;
  for (int i = 0; i < n; ++i) {
    const double y = (i % period == 0 ? pulse : 0.0) + noise * g(rng) + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    x[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::clamp(y * scale, -32768.0, 32767.0)));
  }
  return x;
}

// A 64-bit FNV-1a digest of 16-bit samples (or of any integers, taken as their low 16 bits): golden
// outputs are pinned by digest, so one changed sample anywhere changes it.
template <typename T>
uint64_t digest16(const std::vector<T>& v, uint64_t h = 0xcbf29ce484222325ULL) {
  for (const T x : v) {
    const auto u = static_cast<uint16_t>(x);
    for (const int byte : {u & 0xFF, u >> 8}) {
      h ^= static_cast<uint64_t>(byte);
      h *= 0x100000001b3ULL;
    }
  }
  return h;
}

}  // namespace zorva::silk::testing
