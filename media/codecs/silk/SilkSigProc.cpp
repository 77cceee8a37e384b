#include "media/codecs/silk/SilkSigProc.h"

#include <algorithm>

#include "media/codecs/silk/SilkFixed.h"

namespace zorva::silk {
namespace {

constexpr int16_t kSigmSlope[6] = {237, 153, 73, 30, 12, 7};
constexpr int16_t kSigmPositive[6] = {16384, 23955, 28861, 31213, 32178, 32548};
constexpr int16_t kSigmNegSlope[6] = {-237, -153, -73, -30, -12, -7};
constexpr int16_t kSigmNegative[6] = {16384, 8812, 3906, 1554, 589, 219};

constexpr int32_t kMaxPredCoefQ16 = 65520;

// One step of the stability recursion shared by both input formats.
int inverse_pred_gain_q16(int32_t* inv_gain_q30, int32_t (&rows)[2][kMaxLpcOrder], int order) {
  int row = order & 1;
  int32_t gain = 1 << 30;
  for (int k = order - 1; k > 0; --k) {
    const int32_t* a = rows[row];
    if (a[k] > kMaxPredCoefQ16 || a[k] < -kMaxPredCoefQ16) return 1;
    const int32_t rc = -lshift_wrap(a[k], 15);
    const int32_t m1 = 0x3FFFFFFF - mul32x32_hi(rc, rc);
    int32_t m2 = inverse32_varq(m1, 46);
    gain = lshift_wrap(mul32x32_hi(gain, m1), 2);
    const int32_t h = clz32(m2) - 1;
    m2 = lshift_wrap(m2, h);
    int32_t* b = rows[row ^ 1];
    for (int n = 0; n < k; ++n) {
      const int32_t t = sub_wrap(a[n], lshift_wrap(mul32x32_hi(a[k - n - 1], rc), 1));
      b[n] = lshift_wrap(mul32x32_hi(t, m2), 16 - h);
    }
    row ^= 1;
  }
  const int32_t a0 = rows[row][0];
  if (a0 > kMaxPredCoefQ16 || a0 < -kMaxPredCoefQ16) return 1;
  const int32_t rc = -lshift_wrap(a0, 15);
  const int32_t m1 = 0x3FFFFFFF - mul32x32_hi(rc, rc);
  gain = lshift_wrap(mul32x32_hi(gain, m1), 2);
  *inv_gain_q30 = gain;
  return 0;
}

}  // namespace

int32_t SKP_Silk_lin2log(int32_t x) {
  const int32_t z = clz32(x);
  const int32_t f = (z < 24 ? (x >> (24 - z)) : lshift_wrap(x, z - 24)) & 127;
  return (31 - z) * 128 + f + mul32x16_hi(f * (128 - f), 179);
}

int32_t SKP_Silk_log2lin(int32_t v) {
  if (v < 0) return 0;
  if (v >= 3968) return INT32_MAX;
  const int32_t y = 1 << (v >> 7);
  const int32_t f = v & 127;
  const int32_t t = mla32x16_hi(f, f * (128 - f), -174);
  if (v < 2048) return y + ((y * t) >> 7);
  return add_wrap(y, mul_wrap(y >> 7, t));
}

int32_t SKP_Silk_sigm_Q15(int32_t x) {
  if (x >= 0) {
    if (x >= 192) return 32767;
    const int i = x >> 5;
    return kSigmPositive[i] + kSigmSlope[i] * (x & 31);
  }
  const int32_t m = -static_cast<int64_t>(x) >= 192 ? 192 : -x;
  if (m >= 192) return 0;
  const int i = m >> 5;
  return kSigmNegative[i] + kSigmNegSlope[i] * (m & 31);
}

void SKP_Silk_bwexpander(int16_t* a, int n, int32_t c) {
  const int32_t d = c - 65536;
  for (int i = 0; i < n - 1; ++i) {
    a[i] = static_cast<int16_t>(rshift_round(mul_wrap(c, a[i]), 16));
    c += rshift_round(mul_wrap(c, d), 16);
  }
  a[n - 1] = static_cast<int16_t>(rshift_round(mul_wrap(c, a[n - 1]), 16));
}

void SKP_Silk_bwexpander_32(int32_t* a, int n, int32_t c) {
  int32_t t = c;
  for (int i = 0; i < n - 1; ++i) {
    a[i] = mul32x32_q16(a[i], t);
    t = mul32x32_q16(c, t);
  }
  a[n - 1] = mul32x32_q16(a[n - 1], t);
}

// Samples are paired from the first one, as if the buffer were 4-byte aligned; the codec's own
// buffers always are, and pinning this keeps results independent of where a caller's buffer lies.
void SKP_Silk_sum_sqr_shift(int32_t* energy, int* shift, const int16_t* x, int n) {
  uint32_t e = 0;
  int s = 0;
  int i = 0;
  for (; i + 1 < n; i += 2) {
    const uint32_t p = static_cast<uint32_t>(x[i] * x[i]) + static_cast<uint32_t>(x[i + 1] * x[i + 1]);
    if (s == 0) {
      e += p;
      if (e & 0x80000000u) {
        e >>= 2;
        s = 2;
      }
    } else {
      e += p >> s;
      if (e & 0x80000000u) {
        e >>= 2;
        s += 2;
      }
    }
  }
  if (i < n) e += static_cast<uint32_t>(x[i] * x[i]) >> s;
  if (e & 0xC0000000u) {
    e >>= 2;
    s += 2;
  }
  *energy = static_cast<int32_t>(e);
  *shift = s;
}

void SKP_Silk_insertion_sort_increasing(int32_t* a, int* idx, int L, int K) {
  for (int i = 0; i < K; ++i) idx[i] = i;
  for (int i = 1; i < K; ++i) {
    const int32_t v = a[i];
    int j = i - 1;
    for (; j >= 0 && v < a[j]; --j) {
      a[j + 1] = a[j];
      idx[j + 1] = idx[j];
    }
    a[j + 1] = v;
    idx[j + 1] = i;
  }
  for (int i = K; i < L; ++i) {
    const int32_t v = a[i];
    if (v < a[K - 1]) {
      int j = K - 2;
      for (; j >= 0 && v < a[j]; --j) {
        a[j + 1] = a[j];
        idx[j + 1] = idx[j];
      }
      a[j + 1] = v;
      idx[j + 1] = i;
    }
  }
}

void SKP_Silk_insertion_sort_decreasing_int16(int16_t* a, int* idx, int L, int K) {
  for (int i = 0; i < K; ++i) idx[i] = i;
  for (int i = 1; i < K; ++i) {
    const int16_t v = a[i];
    int j = i - 1;
    for (; j >= 0 && v > a[j]; --j) {
      a[j + 1] = a[j];
      idx[j + 1] = idx[j];
    }
    a[j + 1] = v;
    idx[j + 1] = i;
  }
  for (int i = K; i < L; ++i) {
    const int16_t v = a[i];
    if (v > a[K - 1]) {
      int j = K - 2;
      for (; j >= 0 && v > a[j]; --j) {
        a[j + 1] = a[j];
        idx[j + 1] = idx[j];
      }
      a[j + 1] = v;
      idx[j + 1] = i;
    }
  }
}

void SKP_Silk_insertion_sort_increasing_all_values(int* a, int L) {
  for (int i = 1; i < L; ++i) {
    const int v = a[i];
    int j = i - 1;
    for (; j >= 0 && v < a[j]; --j) a[j + 1] = a[j];
    a[j + 1] = v;
  }
}

int SKP_Silk_LPC_inverse_pred_gain(int32_t* inv_gain_q30, const int16_t* a_q12, int order) {
  int32_t rows[2][kMaxLpcOrder] = {};
  for (int k = 0; k < order; ++k) rows[order & 1][k] = static_cast<int32_t>(a_q12[k]) << 4;
  return inverse_pred_gain_q16(inv_gain_q30, rows, order);
}

int SKP_Silk_LPC_inverse_pred_gain_Q24(int32_t* inv_gain_q30, const int32_t* a_q24, int order) {
  int32_t rows[2][kMaxLpcOrder] = {};
  for (int k = 0; k < order; ++k) rows[order & 1][k] = rshift_round(a_q24[k], 8);
  return inverse_pred_gain_q16(inv_gain_q30, rows, order);
}

namespace {

// One of the two NLSF polynomials (Q20) from every second cosine: c[0], c[2], ...
void nlsf_polynomial(int32_t* out, const int32_t* c, int half) {
  out[0] = 1 << 20;
  out[1] = -c[0];
  for (int k = 1; k < half; ++k) {
    const int64_t t = c[2 * k];
    out[k + 1] = wrap32(static_cast<int64_t>(lshift_wrap(out[k - 1], 1)) - rshift_round64(t * out[k], 20));
    for (int n = k; n > 1; --n) {
      out[n] = wrap32(static_cast<int64_t>(out[n]) + out[n - 2] - rshift_round64(t * out[n - 1], 20));
    }
    out[1] = sub_wrap(out[1], static_cast<int32_t>(t));
  }
}

}  // namespace

void SKP_Silk_NLSF2A(int16_t* a_q12, const int* nlsf_q15, int order, const int32_t* cos_tab) {
  int32_t cos_q20[kMaxLpcOrder];
  for (int k = 0; k < order; ++k) {
    const int v = std::clamp(nlsf_q15[k], 0, 32767);
    const int i = v >> 8;
    const int f = v & 255;
    cos_q20[k] = (cos_tab[i] << 8) + (cos_tab[i + 1] - cos_tab[i]) * f;
  }
  const int half = order / 2;
  int32_t p[kMaxLpcOrder / 2 + 1];
  int32_t q[kMaxLpcOrder / 2 + 1];
  nlsf_polynomial(p, cos_q20, half);      // even-indexed cosines
  nlsf_polynomial(q, cos_q20 + 1, half);  // odd-indexed cosines
  int32_t a32[kMaxLpcOrder];
  for (int k = 0; k < half; ++k) {
    const int32_t ps = add_wrap(p[k + 1], p[k]);
    const int32_t qd = sub_wrap(q[k + 1], q[k]);
    a32[k] = -rshift_round(add_wrap(ps, qd), 9);
    a32[order - k - 1] = rshift_round(sub_wrap(qd, ps), 9);
  }
  int pass = 0;
  for (; pass < 10; ++pass) {
    int32_t largest = 0;
    int index = 0;
    for (int k = 0; k < order; ++k) {
      const int32_t v = abs32(a32[k]);
      if (v > largest) {
        largest = v;
        index = k;
      }
    }
    if (largest <= 32767) break;
    const int32_t m = std::min(largest, 98369);
    const int32_t chirp = 65470 - (16367 * (m - 32767)) / ((m * (index + 1)) >> 2);
    SKP_Silk_bwexpander_32(a32, order, chirp);
  }
  if (pass == 10) {
    for (int k = 0; k < order; ++k) a32[k] = sat16(a32[k]);
  }
  for (int k = 0; k < order; ++k) a_q12[k] = static_cast<int16_t>(int16_of(a32[k]));
}

void SKP_Silk_NLSF2A_stable(int16_t* a_q12, const int* nlsf_q15, int order, const int32_t* cos_tab) {
  SKP_Silk_NLSF2A(a_q12, nlsf_q15, order, cos_tab);
  int pass = 0;
  for (; pass < 20; ++pass) {
    int32_t inv_gain = 0;
    if (SKP_Silk_LPC_inverse_pred_gain(&inv_gain, a_q12, order) == 0) break;
    SKP_Silk_bwexpander(a_q12, order, 65536 - (10 + pass) * pass);
  }
  if (pass == 20) std::fill(a_q12, a_q12 + order, int16_t{0});
}

void SKP_Silk_NLSF_stabilize(int* x, const int* dmin, int L) {
  for (int pass = 0; pass < 20; ++pass) {
    int smallest = x[0] - dmin[0];
    int at = 0;
    for (int i = 1; i < L; ++i) {
      const int d = x[i] - x[i - 1] - dmin[i];
      if (d < smallest) {
        smallest = d;
        at = i;
      }
    }
    const int last = 32768 - x[L - 1] - dmin[L];
    if (last < smallest) {
      smallest = last;
      at = L;
    }
    if (smallest >= 0) return;
    if (at == 0) {
      x[0] = dmin[0];
    } else if (at == L) {
      x[L - 1] = 32768 - dmin[L];
    } else {
      int lo = dmin[at] >> 1;
      for (int k = 0; k < at; ++k) lo += dmin[k];
      int hi = 32768 - (dmin[at] - (dmin[at] >> 1));
      for (int k = at + 1; k <= L; ++k) hi -= dmin[k];
      const int centre = clamp(rshift_round(x[at - 1] + x[at], 1), lo, hi);
      x[at - 1] = centre - (dmin[at] >> 1);
      x[at] = x[at - 1] + dmin[at];
    }
  }
  SKP_Silk_insertion_sort_increasing_all_values(x, L);
  x[0] = std::max(x[0], dmin[0]);
  for (int i = 1; i < L; ++i) x[i] = std::max(x[i], x[i - 1] + dmin[i]);
  x[L - 1] = std::min(x[L - 1], 32768 - dmin[L]);
  for (int i = L - 2; i >= 0; --i) x[i] = std::min(x[i], x[i + 1] - dmin[i + 1]);
}

namespace {
void ma_prediction(const int16_t* in, const int16_t* b, int32_t* state, int16_t* out, int n, int order, int q) {
  for (int k = 0; k < n; ++k) {
    const int32_t v = in[k];
    out[k] = static_cast<int16_t>(sat16(rshift_round(sub_wrap(lshift_wrap(v, q), state[0]), q)));
    for (int j = 0; j < order - 1; ++j) state[j] = mla16x16(state[j + 1], v, b[j]);
    state[order - 1] = mul16x16(v, b[order - 1]);
  }
}
}  // namespace

void SKP_Silk_MA_Prediction(const int16_t* in, const int16_t* b, int32_t* state, int16_t* out, int n, int order) {
  ma_prediction(in, b, state, out, n, order, 12);
}

void SKP_Silk_MA_Prediction_Q13(const int16_t* in, const int16_t* b, int32_t* state, int16_t* out, int n, int order) {
  ma_prediction(in, b, state, out, n, order, 13);
}

void SKP_Silk_scale_copy_vector16(int16_t* out, const int16_t* in, int32_t gain_q16, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<int16_t>(int16_of(mul32x16_hi(gain_q16, in[i])));
}

void SKP_Silk_allpass_int(const int32_t* in, int32_t* state, int32_t a_q15, int32_t* out, int n) {
  int32_t s = state[0];
  for (int k = 0; k < n; ++k) {
    const int32_t y = sub_wrap(in[k], s);
    const auto x = static_cast<int32_t>((static_cast<int64_t>(y) * a_q15) >> 15);
    const int32_t input = in[k];
    out[k] = add_wrap(s, x);
    s = add_wrap(input, x);
  }
  state[0] = s;
}

void SKP_Silk_biquad(const int16_t* in, const int16_t* b, const int16_t* a, int32_t* state, int16_t* out, int n) {
  int32_t s0 = state[0];
  int32_t s1 = state[1];
  const int32_t a0 = int16_of(-a[0]);
  const int32_t a1 = int16_of(-a[1]);
  for (int k = 0; k < n; ++k) {
    const int32_t v = in[k];
    const int32_t o = mla16x16(s0, v, b[0]);
    s0 = add_wrap(mla16x16(s1, v, b[1]), lshift_wrap(mul32x16_hi(o, a0), 3));
    s1 = add_wrap(lshift_wrap(mul32x16_hi(o, a1), 3), v * b[2]);
    out[k] = static_cast<int16_t>(sat16(rshift_round(o, 13) + 1));
  }
  state[0] = s0;
  state[1] = s1;
}

void SKP_Silk_biquad_alt(const int16_t* in, const int32_t* b, const int32_t* a, int32_t* state, int16_t* out, int n) {
  const int32_t low0 = (-a[0]) & 0x3FFF;
  const int32_t up0 = (-a[0]) >> 14;
  const int32_t low1 = (-a[1]) & 0x3FFF;
  const int32_t up1 = (-a[1]) >> 14;
  for (int k = 0; k < n; ++k) {
    const int32_t v = in[k];
    const int32_t o = lshift_wrap(mla32x16_hi(state[0], b[0], v), 2);
    state[0] = mla32x16_hi(add_wrap(state[1], rshift_round(mul32x16_hi(o, low0), 14)), o, up0);
    state[0] = add_wrap(state[0], mul32x16_hi(b[1], v));
    state[1] = add_wrap(mla32x16_hi(rshift_round(mul32x16_hi(o, low1), 14), o, up1), mul32x16_hi(b[2], v));
    out[k] = static_cast<int16_t>(sat16(static_cast<int32_t>((static_cast<int64_t>(o) + 16383) >> 14)));
  }
}

void SKP_Silk_LPC_synthesis_filter(const int16_t* in, const int16_t* a, int32_t gain_q26, int32_t* s, int16_t* out,
                                   int n, int order) {
  for (int k = 0; k < n; ++k) {
    int32_t pred = 0;
    for (int j = 0; j < order / 2; ++j) {
      pred = add_wrap(pred, mul32x16_hi(s[order - 1 - 2 * j], a[2 * j]));
      pred = add_wrap(pred, mul32x16_hi(s[order - 2 - 2 * j], a[2 * j + 1]));
    }
    for (int m = 1; m < order; ++m) s[m - 1] = s[m];
    const int32_t o = add_sat32(pred, mul32x16_hi(gain_q26, in[k]));
    out[k] = static_cast<int16_t>(sat16(rshift_round(o, 10)));
    s[order - 1] = lshift_sat32(o, 4);
  }
}

void SKP_Silk_LPC_synthesis_order16(const int16_t* in, const int16_t* a, int32_t gain_q26, int32_t* s, int16_t* out,
                                    int n) {
  SKP_Silk_LPC_synthesis_filter(in, a, gain_q26, s, out, n, 16);
}

}  // namespace zorva::silk
