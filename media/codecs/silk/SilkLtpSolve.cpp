// Correlations and the LDL solver of the LTP analysis.
#include <algorithm>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkLtp.h"
#include "media/codecs/silk/SilkPitch.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {

void SKP_Silk_corrMatrix_FIX(const int16_t* x, int L, int order, int head_room, int32_t* m, int* shift) {
  int32_t e = 0;
  int s = 0;
  SKP_Silk_sum_sqr_shift(&e, &s, x, L + order - 1);
  const int h = std::max(head_room - clz32(e), 0);
  e >>= h;
  s += h;
  for (int i = 0; i < order - 1; ++i) e = sub_wrap(e, (x[i] * x[i]) >> s);
  if (s < *shift) {
    e >>= *shift - s;
    s = *shift;
  }
  const int16_t* p = x + order - 1;
  m[0] = e;
  for (int j = 1; j < order; ++j) {
    e = add_wrap(sub_wrap(e, (p[L - j] * p[L - j]) >> s), (p[-j] * p[-j]) >> s);
    m[j * order + j] = e;
  }
  for (int l = 1; l < order; ++l) {
    const int16_t* q = x + order - 1 - l;
    e = 0;
    for (int i = 0; i < L; ++i) e = add_wrap(e, (p[i] * q[i]) >> s);
    m[l * order] = m[l] = e;
    for (int j = 1; j < order - l; ++j) {
      e = add_wrap(sub_wrap(e, (p[L - j] * q[L - j]) >> s), (p[-j] * q[-j]) >> s);
      m[(l + j) * order + j] = m[j * order + l + j] = e;
    }
  }
  *shift = s;
}

void SKP_Silk_corrVector_FIX(const int16_t* x, const int16_t* t, int L, int order, int32_t* v, int shift) {
  for (int i = 0; i < order; ++i) {
    const int16_t* xi = x + order - 1 - i;
    int32_t sum = 0;
    if (shift > 0) {
      for (int n = 0; n < L; ++n) sum = add_wrap(sum, (xi[n] * t[n]) >> shift);
    } else {
      sum = SKP_Silk_inner_prod_aligned(xi, t, L);
    }
    v[i] = sum;
  }
}

void SKP_Silk_regularize_correlations_FIX(int32_t* m, int32_t* energy, int32_t noise, int order) {
  for (int i = 0; i < order; ++i) m[i * order + i] = add_wrap(m[i * order + i], noise);
  *energy = add_wrap(*energy, noise);
}

void SKP_Silk_solve_LDL_FIX(int32_t* a, int m, const int32_t* b, int32_t* x) {
  m = std::clamp(m, 1, kMaxLdlOrder);
  int32_t l[kMaxLdlOrder][kMaxLdlOrder] = {};
  int32_t d[kMaxLdlOrder] = {};
  int32_t inv36[kMaxLdlOrder] = {};
  int32_t inv48[kMaxLdlOrder] = {};
  const int32_t floor =
      std::max(mul32x32_hi(add_sat32(a[0], a[(m - 1) * m + m - 1]), 21475), 512);
  for (int attempt = 0; attempt < m; ++attempt) {
    bool restart = false;
    for (int j = 0; j < m && !restart; ++j) {
      int32_t v[kMaxLdlOrder];
      int32_t t = a[j * m + j];
      for (int i = 0; i < j; ++i) {
        v[i] = mul32x32_q16(d[i], l[j][i]);
        t = sub_wrap(t, mul32x32_q16(v[i], l[j][i]));
      }
      if (t < floor) {
        if (attempt + 1 < m) {
          const int32_t add = sub_wrap((attempt + 1) * floor, t);
          for (int i = 0; i < m; ++i) a[i * m + i] = add_wrap(a[i * m + i], add);
          restart = true;
          break;
        }
        t = floor;  // the last attempt keeps a positive pivot instead of dividing by a tiny or negative one
      }
      d[j] = t;
      inv36[j] = inverse32_varq(t, 36);
      const int32_t inv40 = lshift_wrap(inv36[j], 4);
      const int32_t err = sub_wrap(1 << 24, mul32x32_q16(t, inv40));
      inv48[j] = mul32x32_q16(err, inv40);
      l[j][j] = 65536;
      for (int i = j + 1; i < m; ++i) {
        int32_t u = a[j * m + i];
        for (int k = 0; k < j; ++k) u = sub_wrap(u, mul32x32_q16(v[k], l[i][k]));
        l[i][j] = add_wrap(mul32x32_hi(u, inv48[j]), mul32x32_q16(u, inv36[j]) >> 4);
      }
    }
    if (!restart) break;
  }
  int32_t t[kMaxLdlOrder];
  for (int i = 0; i < m; ++i) {
    int32_t v = b[i];
    for (int j = 0; j < i; ++j) v = sub_wrap(v, mul32x32_q16(l[i][j], t[j]));
    t[i] = v;
  }
  for (int i = 0; i < m; ++i) t[i] = add_wrap(mul32x32_hi(t[i], inv48[i]), mul32x32_q16(t[i], inv36[i]) >> 4);
  for (int i = m - 1; i >= 0; --i) {
    int32_t v = t[i];
    for (int j = i + 1; j < m; ++j) v = sub_wrap(v, mul32x32_q16(l[j][i], x[j]));
    x[i] = v;
  }
}

int32_t SKP_Silk_residual_energy16_covar_FIX(const int16_t* c, const int32_t* w, const int32_t* v, int32_t energy,
                                             int d, int c_q) {
  int32_t cmax = 0;
  for (int i = 0; i < d; ++i) cmax = std::max(cmax, abs32(c[i]));
  const int32_t wmax = std::max(w[0], w[(d - 1) * d + d - 1]);
  int qx = std::min({clz32(mul_wrap(d, mul32x16_hi(wmax, cmax) >> 4)) - 5, clz32(cmax) - 17, 16 - c_q});
  qx = std::max(qx, 0);
  int32_t cn[kMaxLdlOrder];
  for (int i = 0; i < d; ++i) cn[i] = lshift_wrap(c[i], qx);
  const int ls = 16 - c_q - qx;
  int32_t nrg = energy >> std::clamp(1 + ls, 0, 31);
  for (int i = 0; i < d; ++i) nrg = sub_wrap(nrg, mul32x16_hi(v[i], cn[i]));
  int32_t q = 0;
  for (int i = 0; i < d; ++i) {
    int32_t row = 0;
    for (int j = i + 1; j < d; ++j) row = add_wrap(row, mul32x16_hi(w[i * d + j], cn[j]));
    row = add_wrap(row, mul32x16_hi(w[i * d + i] >> 1, cn[i]));
    q = mla32x16_hi(q, row, cn[i]);
  }
  const int sh = std::clamp(ls, 0, 31);
  nrg = add_wrap(nrg, lshift_wrap(q, sh));
  if (nrg < 1) return 1;
  if (nrg > (INT32_MAX >> std::min(sh + 2, 31))) return 1073741823;
  return lshift_wrap(nrg, std::min(sh + 1, 31));
}

void SKP_Silk_fit_LTP(const int32_t* taps_q16, int16_t* taps_q14) {
  for (int i = 0; i < kLtpOrder; ++i) taps_q14[i] = static_cast<int16_t>(sat16(rshift_round(taps_q16[i], 2)));
}

void SKP_Silk_scale_vector32_Q26_lshift_18(int32_t* v, int32_t gain_q26, int n) {
  for (int i = 0; i < n; ++i) v[i] = wrap32((static_cast<int64_t>(v[i]) * gain_q26) >> 8);
}

}  // namespace zorva::silk
