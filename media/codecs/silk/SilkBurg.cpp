// The modified Burg method and the LPC-to-NLSF root search.
#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkLpcAnalysis.h"
#include "media/codecs/silk/SilkPitch.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {
namespace {

constexpr int kQA = 25;

int32_t hi_mul(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 32); }

}  // namespace

void SKP_Silk_burg_modified(int32_t* res_nrg, int* res_nrg_q, int32_t* a_q16, const int16_t* x, int subfr_length,
                            int nb_subfr, int32_t white_noise_frac_q32, int d) {
  const int L = subfr_length;
  if (d < 1 || d > kMaxLpcOrder || L <= d || nb_subfr < 1 || static_cast<int64_t>(L) * nb_subfr > kMaxBurgInput) {
    std::fill(a_q16, a_q16 + std::clamp(d, 0, kMaxLpcOrder), 0);
    *res_nrg = 0;
    *res_nrg_q = 0;
    return;
  }
  int32_t c0 = 0;
  int s = 0;
  SKP_Silk_sum_sqr_shift(&c0, &s, x, nb_subfr * L);
  if (s > 7) {
    c0 = lshift_sat32(c0, s - 7);
    s = 7;
  } else {
    int extra = 3 - clz32(c0);
    if (extra > 0) {
      extra = std::min(extra, 7 - s);
      c0 >>= extra;
    } else {
      extra = std::max(extra, -16 - s);
      c0 = lshift_wrap(c0, -extra);
    }
    s += extra;
  }

  int32_t first[kMaxLpcOrder] = {};
  int32_t last[kMaxLpcOrder] = {};
  for (int sub = 0; sub < nb_subfr; ++sub) {
    const int16_t* xs = x + sub * L;
    for (int k = 1; k <= d; ++k) {
      const int32_t v = s > 0 ? static_cast<int32_t>(SKP_Silk_inner_prod16_aligned_64(xs, xs + k, L - k) >> s)
                              : lshift_wrap(SKP_Silk_inner_prod_aligned(xs, xs + k, L - k), -s);
      first[k - 1] = add_wrap(first[k - 1], v);
    }
  }
  std::memcpy(last, first, sizeof(first));

  int32_t caf[kMaxLpcOrder + 1] = {};
  int32_t cab[kMaxLpcOrder + 1] = {};
  int32_t af[kMaxLpcOrder] = {};
  const int32_t noise = hi_mul(white_noise_frac_q32, c0);
  caf[0] = cab[0] = add_wrap(add_wrap(c0, noise), 1);

  for (int n = 0; n < d; ++n) {
    for (int sub = 0; sub < nb_subfr; ++sub) {
      const int16_t* xs = x + sub * L;
      if (s > -2) {
        const int32_t x1 = -lshift_wrap(xs[n], 16 - s);
        const int32_t x2 = -lshift_wrap(xs[L - n - 1], 16 - s);
        int32_t t1 = lshift_wrap(xs[n], kQA - 16);
        int32_t t2 = lshift_wrap(xs[L - n - 1], kQA - 16);
        for (int k = 0; k < n; ++k) {
          first[k] = mla32x16_hi(first[k], x1, xs[n - k - 1]);
          last[k] = mla32x16_hi(last[k], x2, xs[L - n + k]);
          t1 = mla32x16_hi(t1, af[k], xs[n - k - 1]);
          t2 = mla32x16_hi(t2, af[k], xs[L - n + k]);
        }
        t1 = lshift_wrap(-t1, 32 - kQA - s);
        t2 = lshift_wrap(-t2, 32 - kQA - s);
        for (int k = 0; k <= n; ++k) {
          caf[k] = mla32x16_hi(caf[k], t1, xs[n - k]);
          cab[k] = mla32x16_hi(cab[k], t2, xs[L - n + k - 1]);
        }
      } else {
        const int32_t x1 = -lshift_wrap(xs[n], -s);
        const int32_t x2 = -lshift_wrap(xs[L - n - 1], -s);
        int32_t t1 = lshift_wrap(xs[n], 17);
        int32_t t2 = lshift_wrap(xs[L - n - 1], 17);
        for (int k = 0; k < n; ++k) {
          first[k] = add_wrap(first[k], mul_wrap(x1, xs[n - k - 1]));
          last[k] = add_wrap(last[k], mul_wrap(x2, xs[L - n + k]));
          const int32_t ak = rshift_round(af[k], kQA - 17);
          t1 = add_wrap(t1, mul_wrap(ak, xs[n - k - 1]));
          t2 = add_wrap(t2, mul_wrap(ak, xs[L - n + k]));
        }
        t1 = -t1;
        t2 = -t2;
        for (int k = 0; k <= n; ++k) {
          caf[k] = mla32x32_q16(caf[k], t1, lshift_wrap(xs[n - k], -s - 1));
          cab[k] = mla32x32_q16(cab[k], t2, lshift_wrap(xs[L - n + k - 1], -s - 1));
        }
      }
    }

    int32_t t1 = first[n];
    int32_t t2 = last[n];
    int32_t num = 0;
    int32_t nrg = add_wrap(cab[0], caf[0]);
    for (int k = 0; k < n; ++k) {
      const int32_t a = af[k];
      const int l = std::min(7, clz32(abs32(a)) - 1);
      const int32_t as = lshift_wrap(a, std::max(l, 0));
      const int back = 7 - std::max(l, 0);
      t1 = add_wrap(t1, lshift_wrap(hi_mul(last[n - k - 1], as), back));
      t2 = add_wrap(t2, lshift_wrap(hi_mul(first[n - k - 1], as), back));
      num = add_wrap(num, lshift_wrap(hi_mul(cab[n - k], as), back));
      nrg = add_wrap(nrg, lshift_wrap(hi_mul(add_wrap(cab[k + 1], caf[k + 1]), as), back));
    }
    caf[n + 1] = t1;
    cab[n + 1] = t2;
    num = lshift_wrap(-add_wrap(num, t2), 1);

    if (abs32(num) >= nrg || nrg <= 0) {
      std::fill(af + n, af + d, 0);
      break;
    }
    const int32_t rc = div32_varq(num, nrg, 31);
    for (int k = 0; k < (n + 1) >> 1; ++k) {
      const int32_t a1 = af[k];
      const int32_t a2 = af[n - k - 1];
      af[k] = add_wrap(a1, lshift_wrap(hi_mul(a2, rc), 1));
      af[n - k - 1] = add_wrap(a2, lshift_wrap(hi_mul(a1, rc), 1));
    }
    af[n] = rc >> (31 - kQA);
    for (int k = 0; k <= n + 1; ++k) {
      const int32_t f = caf[k];
      const int32_t b = cab[n - k + 1];
      caf[k] = add_wrap(f, lshift_wrap(hi_mul(b, rc), 1));
      cab[n - k + 1] = add_wrap(b, lshift_wrap(hi_mul(f, rc), 1));
    }
  }

  int32_t nrg = caf[0];
  int32_t g = 65536;
  for (int k = 0; k < d; ++k) {
    const int32_t a = rshift_round(af[k], kQA - 16);
    a_q16[k] = -a;
    nrg = mla32x32_q16(nrg, caf[k + 1], a);
    g = mla32x32_q16(g, a, a);
  }
  *res_nrg = mla32x32_q16(nrg, noise, -g);
  *res_nrg_q = -s;
}

int32_t SKP_Silk_A2NLSF_eval_poly(const int32_t* p, int32_t x_q12, int dd) {
  int32_t y = p[dd];
  const int64_t x = static_cast<int64_t>(x_q12) << 4;
  for (int n = dd - 1; n >= 0; --n) y = add_wrap(p[n], wrap32((static_cast<int64_t>(y) * x) >> 16));
  return y;
}

namespace {

void transform_poly(int32_t* p, int dd) {
  for (int k = 2; k <= dd; ++k) {
    for (int n = dd; n > k; --n) p[n - 2] = sub_wrap(p[n - 2], p[n]);
    p[k - 2] = sub_wrap(p[k - 2], lshift_wrap(p[k], 1));
  }
}

void build_pq(int32_t* p, int32_t* q, const int32_t* a, int dd) {
  p[dd] = q[dd] = 65536;
  for (int k = 0; k < dd; ++k) {
    p[k] = sub_wrap(-a[dd - 1 - k], a[dd + k]);
    q[k] = sub_wrap(a[dd + k], a[dd - 1 - k]);
  }
  for (int k = dd; k > 0; --k) {
    p[k - 1] = sub_wrap(p[k - 1], p[k]);
    q[k - 1] = add_wrap(q[k - 1], q[k]);
  }
  transform_poly(p, dd);
  transform_poly(q, dd);
}

bool sign_change(int32_t a, int32_t b) { return (a <= 0 && b >= 0) || (a >= 0 && b <= 0); }

}  // namespace

void SKP_Silk_A2NLSF(int* nlsf, int32_t* a_q16, int d, const int32_t* cos) {
  if (d < 2 || d > kMaxLpcOrder || (d & 1) != 0) return;
  const int dd = d / 2;
  int32_t p[kMaxLpcOrder / 2 + 1];
  int32_t q[kMaxLpcOrder / 2 + 1];
  build_pq(p, q, a_q16, dd);
  int retry = 0;
  for (;;) {
    const int32_t* poly = p;
    int32_t xlo = cos[0];
    int32_t ylo = SKP_Silk_A2NLSF_eval_poly(p, xlo, dd);
    int root = 0;
    if (ylo < 0) {
      nlsf[0] = 0;
      poly = q;
      ylo = SKP_Silk_A2NLSF_eval_poly(q, xlo, dd);
      root = 1;
    }
    int k = 1;
    bool restart = false;
    while (root < d) {
      int32_t xhi = cos[k];
      int32_t yhi = SKP_Silk_A2NLSF_eval_poly(poly, xhi, dd);
      if (sign_change(ylo, yhi)) {
        int frac = -256;
        for (int m = 0; m < 3; ++m) {
          const int32_t xmid = rshift_round(add_wrap(xlo, xhi), 1);
          const int32_t ymid = SKP_Silk_A2NLSF_eval_poly(poly, xmid, dd);
          if (sign_change(ylo, ymid)) {
            xhi = xmid;
            yhi = ymid;
          } else {
            xlo = xmid;
            ylo = ymid;
            frac += 128 >> m;
          }
        }
        const int32_t diff = sub_wrap(ylo, yhi);
        if (abs32(ylo) < 65536) {
          if (diff != 0) frac += (lshift_wrap(ylo, 5) + (diff >> 1)) / diff;
        } else if ((diff >> 5) != 0) {
          frac += ylo / (diff >> 5);
        }
        nlsf[root] = std::min((k << 8) + frac, 32767);
        ++root;
        if (root >= d) break;
        poly = (root & 1) ? q : p;
        xlo = cos[k - 1];
        ylo = (root & 2) == 0 ? 4096 : -4096;
      } else {
        ++k;
        xlo = xhi;
        ylo = yhi;
        if (k > 128) {
          restart = true;
          break;
        }
      }
    }
    if (!restart) return;
    ++retry;
    if (retry > 30) {
      for (int i = 0; i < d; ++i) nlsf[i] = (i + 1) * (32768 / (d + 1));
      return;
    }
    SKP_Silk_bwexpander_32(a_q16, d, 65536 - (10 + retry) * retry);
    build_pq(p, q, a_q16, dd);
  }
}

void SKP_Silk_interpolate(int* out, const int* x0, const int* x1, int factor_q2, int d) {
  for (int i = 0; i < d; ++i) out[i] = x0[i] + (((x1[i] - x0[i]) * factor_q2) >> 2);
}

void SKP_Silk_LPC_analysis_filter(const int16_t* in, const int16_t* b_q12, int16_t* state, int16_t* out, int n,
                                  int order) {
  order = std::clamp(order, 0, kMaxLpcOrder);
  for (int i = 0; i < n; ++i) {
    int32_t sum = 0;
    for (int j = 0; j < order; ++j) sum = add_wrap(sum, b_q12[j] * state[j]);
    const int32_t v = sub_sat32(lshift_wrap(in[i], 12), sum);
    out[i] = static_cast<int16_t>(sat16(rshift_round(v, 12)));
    for (int j = order - 1; j > 0; --j) state[j] = state[j - 1];
    if (order > 0) state[0] = in[i];
  }
}

}  // namespace zorva::silk
