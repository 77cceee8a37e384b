#pragma once
// Double-precision references shared by the SILK encoder tests.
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

}  // namespace zorva::silk::testing
