// LPC fit with the interpolation choice, residual energies, and the multi-stage NLSF quantiser.
#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkLpcAnalysis.h"
#include "media/codecs/silk/SilkPulses.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {
namespace {

// Energy of x[0..n) as value and Q (= -shift).
void energy_q(int32_t* e, int* q, const int16_t* x, int n) {
  int shift = 0;
  SKP_Silk_sum_sqr_shift(e, &shift, x, n);
  *q = -shift;
}

// Sum of two energies brought to the larger shift.
void add_energies(int32_t* e, int* q, int32_t e0, int q0, int32_t e1, int q1) {
  if (q0 < q1) {
    e1 >>= q1 - q0;
    q1 = q0;
  } else if (q1 < q0) {
    e0 >>= q0 - q1;
    q0 = q1;
  }
  *e = add_wrap(e0, e1);
  *q = q0;
}

}  // namespace

void SKP_Silk_find_LPC_FIX(int* nlsf, int* interp_coef_q2, const int* prev_nlsf, bool allow_interpolation, int order,
                           const int16_t* x, int subfr_length, const int32_t* cos_tab) {
  const int n = subfr_length + order;
  *interp_coef_q2 = 4;
  if (subfr_length < 1 || subfr_length > 120 || order < 2 || order > kMaxLpcOrder || (order & 1) != 0) {
    for (int i = 0; i < std::clamp(order, 0, kMaxLpcOrder); ++i) nlsf[i] = (i + 1) * (32768 / (order + 1));
    return;
  }
  int32_t a_q16[kMaxLpcOrder];
  int32_t e = 0;
  int e_q = 0;
  SKP_Silk_burg_modified(&e, &e_q, a_q16, x, n, 4, kBurgWhiteNoiseQ32, order);
  SKP_Silk_bwexpander_32(a_q16, order, 65533);

  if (allow_interpolation) {
    int32_t a2[kMaxLpcOrder];
    int32_t e2 = 0;
    int e2_q = 0;
    SKP_Silk_burg_modified(&e2, &e2_q, a2, x + 2 * n, n, 2, kBurgWhiteNoiseQ32, order);
    SKP_Silk_bwexpander_32(a2, order, 65533);
    // The first half's energy: the whole frame's less the second half's.
    if (e2_q >= e_q) {
      if (e2_q - e_q < 32) e = sub_wrap(e, e2 >> (e2_q - e_q));
    } else {
      e = sub_wrap(e >> std::min(e_q - e2_q, 31), e2);
      e_q = e2_q;
    }
    SKP_Silk_A2NLSF(nlsf, a2, order, cos_tab);
    for (int k = 3; k >= 0; --k) {
      int interp[kMaxLpcOrder];
      SKP_Silk_interpolate(interp, prev_nlsf, nlsf, k, order);
      int16_t a_q12[kMaxLpcOrder];
      SKP_Silk_NLSF2A_stable(a_q12, interp, order, cos_tab);
      int16_t state[kMaxLpcOrder] = {};
      int16_t res[2 * (120 + kMaxLpcOrder)];
      SKP_Silk_LPC_analysis_filter(x, a_q12, state, res, 2 * n, order);
      int32_t e0 = 0;
      int32_t e1 = 0;
      int q0 = 0;
      int q1 = 0;
      energy_q(&e0, &q0, res + order, n - order);
      energy_q(&e1, &q1, res + order + n, n - order);
      int32_t en = 0;
      int en_q = 0;
      add_energies(&en, &en_q, e0, q0, e1, q1);
      bool smaller = false;
      if (en_q >= e_q) {
        smaller = (en >> std::min(en_q - e_q, 31)) < e;
      } else if (e_q - en_q <= 31) {
        smaller = en < (e >> (e_q - en_q));
      }
      if (smaller) {
        e = en;
        e_q = en_q;
        *interp_coef_q2 = k;
      }
    }
  }
  if (*interp_coef_q2 == 4) SKP_Silk_A2NLSF(nlsf, a_q16, order, cos_tab);
}

void SKP_Silk_residual_energy_FIX(int32_t* nrgs, int* nrgs_q, const int16_t* x, const int16_t (*a_q12)[16],
                                  const int32_t* gains_q16, int subfr_length, int order) {
  const int n = subfr_length + order;
  if (subfr_length < 1 || subfr_length > 120 || order < 0 || order > kMaxLpcOrder) {
    std::fill(nrgs, nrgs + 4, 0);
    std::fill(nrgs_q, nrgs_q + 4, 0);
    return;
  }
  int16_t res[2 * (120 + kMaxLpcOrder)];
  for (int h = 0; h < 2; ++h) {
    int16_t state[kMaxLpcOrder] = {};
    SKP_Silk_LPC_analysis_filter(x + h * 2 * n, a_q12[h], state, res, 2 * n, order);
    for (int j = 0; j < 2; ++j) energy_q(&nrgs[2 * h + j], &nrgs_q[2 * h + j], res + order + j * n, subfr_length);
  }
  for (int i = 0; i < 4; ++i) {
    const int l1 = std::max(clz32(nrgs[i]) - 1, 0);
    const int l2 = std::max(clz32(gains_q16[i]) - 1, 0);
    const int32_t g = lshift_wrap(gains_q16[i], l2);
    const int32_t g2 = mul32x32_hi(g, g);
    nrgs[i] = mul32x32_hi(g2, lshift_wrap(nrgs[i], l1));
    nrgs_q[i] += l1 + 2 * l2 - 64;
  }
}

void SKP_Silk_NLSF_VQ_weights_laroia(int* w, const int* x, int d) {
  auto t = [](int a, int b) { return (1 << 21) / std::max(b - a, 3); };
  for (int k = 0; k < d; ++k) {
    const int left = k == 0 ? 0 : x[k - 1];
    const int right = k == d - 1 ? 32768 : x[k + 1];
    w[k] = std::min(t(left, x[k]) + t(x[k], right), 32767);
  }
}

void SKP_Silk_NLSF_VQ_sum_error_FIX(int32_t* err, const int* in, const int* w, const int16_t* cb, int n_inputs,
                                    int n_vectors, int d) {
  for (int i = 0; i < n_inputs; ++i) {
    for (int j = 0; j < n_vectors; ++j) {
      int32_t acc = 0;
      for (int m = 0; m < d; ++m) {
        const int32_t diff = int16_of(in[i * d + m] - cb[j * d + m]);
        acc = mla32x16_hi(acc, diff * diff, w[m]);
      }
      err[i * n_vectors + j] = acc;
    }
  }
}

void SKP_Silk_NLSF_MSVQ_encode_FIX(int* indices, int* nlsf, const SilkNlsfCodebook& cb, const int* prev_nlsf,
                                   const int* w, int32_t mu_q15, int32_t penalty_q16, int survivors, int d,
                                   bool penalty_off) {
  constexpr int kMaxVectors = 128;
  survivors = std::clamp(survivors, 1, kMaxNlsfSurvivors);
  if (d != cb.order || d > kMaxLpcOrder) return;
  const int min_survivors = std::max(survivors / 2, 1);
  int res[kMaxNlsfSurvivors * kMaxLpcOrder];
  int res_next[kMaxNlsfSurvivors * kMaxLpcOrder];
  int32_t rates[kMaxNlsfSurvivors] = {};
  int32_t rates_next[kMaxNlsfSurvivors];
  int paths[kMaxNlsfSurvivors][kNlsfMaxStages] = {};
  int paths_next[kMaxNlsfSurvivors][kNlsfMaxStages];
  int32_t rd[kMaxNlsfSurvivors * kMaxVectors];
  int order[kMaxNlsfSurvivors * kMaxVectors];
  std::copy(nlsf, nlsf + d, res);
  int inputs = 1;
  int candidates = 1;
  for (int s = 0; s < cb.stages; ++s) {
    const int v = std::min(cb.vectors[static_cast<size_t>(s)], kMaxVectors);
    const int16_t* vectors = &cb.vectors_q15[static_cast<size_t>(cb.vector_start[static_cast<size_t>(s)]) * d];
    const int16_t* vrates = &cb.rates_q5[static_cast<size_t>(cb.vector_start[static_cast<size_t>(s)])];
    if (v <= 0) return;
    candidates = std::clamp(std::min(survivors, inputs * v), 1, kMaxNlsfSurvivors);
    SKP_Silk_NLSF_VQ_sum_error_FIX(rd, res, w, vectors, inputs, v, d);
    for (int i = 0; i < inputs; ++i)
      for (int j = 0; j < v; ++j) rd[i * v + j] = mla16x16(rd[i * v + j], rates[i] + vrates[j], mu_q15);
    SKP_Silk_insertion_sort_increasing(rd, order, inputs * v, candidates);
    if (rd[0] <= 134217726) {
      const int32_t thr = mla32x16_hi(rd[0], survivors * rd[0], 6554);
      while (candidates > min_survivors && rd[candidates - 1] > thr) --candidates;
    }
    for (int k = 0; k < candidates; ++k) {
      const int i = order[k] / v;
      const int j = order[k] - i * v;
      for (int m = 0; m < d; ++m) res_next[k * d + m] = res[i * d + m] - vectors[j * d + m];
      rates_next[k] = rates[i] + vrates[j];
      std::copy(paths[i], paths[i] + s, paths_next[k]);
      paths_next[k][s] = j;
    }
    const auto kept = static_cast<size_t>(candidates);
    std::copy(res_next, res_next + kept * static_cast<size_t>(d), res);
    std::copy(rates_next, rates_next + kept, rates);
    for (int k = 0; k < candidates; ++k) std::copy(paths_next[k], paths_next[k] + s + 1, paths[k]);
    inputs = candidates;
  }
  int best = 0;
  if (!penalty_off) {
    int32_t best_score = INT32_MAX;
    for (int k = 0; k < candidates; ++k) {
      int decoded[kMaxLpcOrder];
      SKP_Silk_NLSF_MSVQ_decode(decoded, cb, paths[k], d);
      int32_t wsse = 0;
      for (int m = 0; m < d; ++m) wsse = mla32x16_hi(wsse, mul16x16(decoded[m] - prev_nlsf[m], decoded[m] - prev_nlsf[m]), w[m]);
      const int32_t score = add_sat32(rd[k], mul32x16_hi(wsse, penalty_q16));
      if (score < best_score) {
        best_score = score;
        best = k;
      }
    }
  }
  std::copy(paths[best], paths[best] + cb.stages, indices);
  SKP_Silk_NLSF_MSVQ_decode(nlsf, cb, indices, d);
}

void SKP_Silk_process_NLSFs_FIX(const NlsfQuantInput& in, const SilkNlsfCodebook* const codebooks[2],
                                const int* prev_nlsf, int* nlsf, int* indices, int16_t (*pred_coef_q12)[16],
                                const int32_t* cos_tab) {
  const int d = in.order;
  const int32_t sa = in.speech_activity_q8;
  int32_t mu = 0;
  int32_t penalty = 0;
  if (in.signal_type == 0) {
    mu = 66 + mul32x16_hi(-8388, sa);
    penalty = 6554 + mul32x16_hi(-838848, sa);
  } else {
    mu = 164 + mul32x16_hi(-33554, sa);
    penalty = 13107 + mul32x16_hi(-1677696, sa + in.sparseness_q8);
  }
  mu = std::max(mu, 1);
  int w[kMaxLpcOrder];
  SKP_Silk_NLSF_VQ_weights_laroia(w, nlsf, d);
  const bool interpolate = in.use_interpolated_nlsfs && in.interp_coef_q2 < 4;
  if (interpolate) {
    int n0[kMaxLpcOrder];
    int w0[kMaxLpcOrder];
    SKP_Silk_interpolate(n0, prev_nlsf, nlsf, in.interp_coef_q2, d);
    SKP_Silk_NLSF_VQ_weights_laroia(w0, n0, d);
    const int32_t i2 = lshift_wrap(mul16x16(in.interp_coef_q2, in.interp_coef_q2), 11);
    for (int i = 0; i < d; ++i) w[i] = mla32x16_hi(w[i] >> 1, w0[i], i2);
  }
  const SilkNlsfCodebook& cb = *codebooks[in.signal_type == 0 ? 0 : 1];
  SKP_Silk_NLSF_MSVQ_encode_FIX(indices, nlsf, cb, prev_nlsf, w, mu, penalty, in.survivors, d, in.after_reset);
  SKP_Silk_NLSF2A_stable(pred_coef_q12[1], nlsf, d, cos_tab);
  if (interpolate) {
    int n0[kMaxLpcOrder];
    SKP_Silk_interpolate(n0, prev_nlsf, nlsf, in.interp_coef_q2, d);
    SKP_Silk_NLSF2A_stable(pred_coef_q12[0], n0, d, cos_tab);
  } else {
    std::copy(pred_coef_q12[1], pred_coef_q12[1] + d, pred_coef_q12[0]);
  }
}

}  // namespace zorva::silk
