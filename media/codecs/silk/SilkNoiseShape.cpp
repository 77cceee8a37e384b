// Noise-shaping analysis: shaping filters, gains, tilt, harmonic shaping and their smoothing.
#include "media/codecs/silk/SilkNoiseShape.h"

#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkPitch.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {
namespace {

void to_monic(int32_t* c, int order, int32_t w) {
  for (int i = order - 1; i > 0; --i) c[i - 1] = mla32x16_hi(c[i - 1], c[i], -w);
}

void from_monic(int32_t* c, int order, int32_t w) {
  for (int j = 1; j < order; ++j) c[j - 1] = mla32x16_hi(c[j - 1], c[j], w);
}

// Warped (monic) form of both filters, each with its gain, limited to magnitudes below 3.999.
void limit_warped(int32_t* syn, int32_t* ana, int order, int32_t w) {
  const int32_t n = mla32x16_hi(65536, -w, w);
  int32_t gain_s = 0;
  int32_t gain_a = 0;
  auto monic = [&] {
    to_monic(syn, order, w);
    to_monic(ana, order, w);
    const int32_t ds = mla32x16_hi(1 << 24, syn[0], w);
    const int32_t da = mla32x16_hi(1 << 24, ana[0], w);
    gain_s = ds != 0 ? div32_varq(n, ds, 24) : 0;
    gain_a = da != 0 ? div32_varq(n, da, 24) : 0;
    for (int i = 0; i < order; ++i) {
      syn[i] = mul32x32_q16(syn[i], gain_s);
      ana[i] = mul32x32_q16(ana[i], gain_a);
    }
  };
  monic();
  for (int round = 0; round < 10; ++round) {
    int32_t m = -1;
    int at = 0;
    for (int j = 0; j < order; ++j) {
      const int32_t v = std::max(abs32(syn[j]), abs32(ana[j]));
      if (v > m) {
        m = v;
        at = j;
      }
    }
    if (m <= 67092087) return;
    from_monic(syn, order, w);
    from_monic(ana, order, w);
    const int32_t inv_s = gain_s != 0 ? inverse32_varq(gain_s, 32) : 0;
    const int32_t inv_a = gain_a != 0 ? inverse32_varq(gain_a, 32) : 0;
    for (int i = 0; i < order; ++i) {
      syn[i] = mul32x32_q16(syn[i], inv_s);
      ana[i] = mul32x32_q16(ana[i], inv_a);
    }
    const int32_t chirp =
        64881 - div32_varq(mul32x16_hi(m - 67092087, 819 + 102 * round), mul_wrap(m, at + 1), 22);
    SKP_Silk_bwexpander_32(syn, order, chirp);
    SKP_Silk_bwexpander_32(ana, order, chirp);
    monic();
  }
}

}  // namespace

void SKP_Silk_warped_autocorrelation_FIX(int32_t* corr, int* scale, const int16_t* x, int32_t lambda, int n,
                                         int order) {
  order = std::clamp(order & ~1, 2, kMaxShapeLpcOrder);
  int32_t s[kMaxShapeLpcOrder + 1] = {};
  int64_t c[kMaxShapeLpcOrder + 1] = {};
  for (int k = 0; k < n; ++k) {
    int32_t t1 = lshift_wrap(x[k], 14);
    int32_t t2 = 0;
    for (int i = 0; i < order; i += 2) {
      t2 = mla32x16_hi(s[i], sub_wrap(s[i + 1], t1), lambda);
      s[i] = t1;
      c[i] += (static_cast<int64_t>(t1) * s[0]) >> 18;
      t1 = mla32x16_hi(s[i + 1], sub_wrap(s[i + 2], t2), lambda);
      s[i + 1] = t2;
      c[i + 1] += (static_cast<int64_t>(t2) * s[0]) >> 18;
    }
    s[order] = t1;
    c[order] += (static_cast<int64_t>(t1) * s[0]) >> 18;
  }
  const int lsh = std::clamp(clz64(c[0]) - 35, -22, 20);
  *scale = -(10 + lsh);
  for (int i = 0; i <= order; ++i) {
    corr[i] = lsh >= 0 ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(c[i]) << lsh))
                       : static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(c[i] >> -lsh)));
  }
}

int32_t SKP_Silk_schur64(int32_t* rc_q16, const int32_t* r, int order) {
  order = std::clamp(order, 0, kMaxShapeLpcOrder);
  std::fill(rc_q16, rc_q16 + order, 0);
  if (r[0] <= 0) return 0;
  int32_t c[kMaxShapeLpcOrder + 1][2];
  for (int k = 0; k <= order; ++k) c[k][0] = c[k][1] = r[k];
  for (int k = 0; k < order; ++k) {
    if (c[0][1] <= 0) break;  // the energy ran out: the remaining coefficients stay 0
    const int32_t rc31 = div32_varq(sub_wrap(0, c[k + 1][0]), c[0][1], 31);
    rc_q16[k] = rshift_round(rc31, 15);
    for (int n = 0; n < order - k; ++n) {
      const int32_t a = c[n + k + 1][0];
      const int32_t b = c[n][1];
      c[n + k + 1][0] = add_wrap(a, mul32x32_hi(lshift_wrap(b, 1), rc31));
      c[n][1] = add_wrap(b, mul32x32_hi(lshift_wrap(a, 1), rc31));
    }
  }
  return c[0][1];
}

void SKP_Silk_k2a_Q16(int32_t* a_q24, const int32_t* rc_q16, int order) {
  int32_t copy[kMaxShapeLpcOrder];
  order = std::clamp(order, 0, kMaxShapeLpcOrder);
  for (int k = 0; k < order; ++k) {
    std::copy(a_q24, a_q24 + k, copy);
    for (int n = 0; n < k; ++n) a_q24[n] = mla32x32_q16(a_q24[n], copy[k - n - 1], rc_q16[k]);
    a_q24[k] = -lshift_wrap(rc_q16[k], 8);
  }
}

bool SKP_Silk_noise_shape_analysis_FIX(const NoiseShapeSettings& s, int32_t* avg_gain_q16, silk_shape_state* shape,
                                       silk_frame_control* ctrl, const int16_t* pitch_res, const int16_t* x_frame) {
  const int fs = s.fs_khz;
  const int order = s.shaping_lpc_order;
  const int flat = 5 * fs;
  const int slope = (s.shape_win_length - flat) >> 1;
  if ((fs != 8 && fs != 12 && fs != 16 && fs != 24) || s.subframe_length != 5 * fs || order < 2 ||
      order > kMaxShapeLpcOrder || (order & 1) != 0 || s.shape_win_length > kMaxShapeWindow || slope < 16 ||
      slope > 120 || slope % 4 != 0 || s.shape_win_length != flat + 2 * slope)
    return false;
  const int32_t sa = s.speech_activity_q8;
  const bool voiced = ctrl->signal_type == 0;

  ctrl->current_snr_db_q7 = s.snr_db_q7 - mul32x16_hi(lshift_wrap(s.buffered_in_channel_ms, 7), 3277);
  if (sa > 128) ctrl->current_snr_db_q7 -= s.inband_fec_snr_comp_q8 >> 1;
  ctrl->input_quality_q14 = (ctrl->input_quality_bands_q15[0] + ctrl->input_quality_bands_q15[1]) >> 2;
  ctrl->coding_quality_q14 = SKP_Silk_sigm_Q15(rshift_round(ctrl->current_snr_db_q7 - 2304, 4)) >> 1;
  const int32_t iq = ctrl->input_quality_q14;
  const int32_t cq = ctrl->coding_quality_q14;
  int32_t b = 256 - sa;
  b = mul32x16_hi(lshift_wrap(b, 8), b);
  int32_t adj = mla32x16_hi(ctrl->current_snr_db_q7, mul16x16(-16, b), mul32x16_hi(16384 + iq, cq));
  if (voiced) {
    adj = mla32x16_hi(adj, 512, s.ltp_corr_q15);
    ctrl->quant_offset_type = 0;
    ctrl->sparseness_q8 = 0;
  } else {
    adj = mla32x16_hi(adj, mla32x16_hi(3072, -104858, ctrl->current_snr_db_q7), 16384 - iq);
    int32_t v = 0;
    int32_t prev_log = 0;
    for (int k = 0; k < 10; ++k) {
      int32_t e = 0;
      int shift = 0;
      SKP_Silk_sum_sqr_shift(&e, &shift, pitch_res + k * 2 * fs, 2 * fs);
      e += (2 * fs) >> shift;
      const int32_t log = SKP_Silk_lin2log(e);
      if (k > 0) v += abs32(log - prev_log);
      prev_log = log;
    }
    ctrl->sparseness_q8 = SKP_Silk_sigm_Q15(mul32x16_hi(v - 640, 6554)) >> 7;
    ctrl->quant_offset_type = ctrl->sparseness_q8 > 192 ? 0 : 1;
    adj = mla32x16_hi(adj, 65536, ctrl->sparseness_q8 - 128);
  }

  const int32_t strength = mul32x16_hi(ctrl->lpc_pred_gain_q16, 66);
  const int32_t bw = div32_varq(62259, mla32x32_q16(65536, strength, strength), 16);
  const int32_t delta = mul32x16_hi(65536 - 3 * cq, 655);
  const int32_t bw2 = bw + delta;
  const int32_t bw1 = lshift_wrap(bw - delta, 14) / std::max(bw2 >> 2, 1);
  const int32_t w = s.warping_q16 > 0 ? mla32x16_hi(s.warping_q16, cq, 2621) : 0;

  for (int k = 0; k < 4; ++k) {
    const int16_t* src = x_frame - s.la_shape + k * s.subframe_length;
    int16_t win[kMaxShapeWindow];
    SKP_Silk_apply_sine_window_new(win, src, 1, slope);
    std::memcpy(win + slope, src + slope, sizeof(int16_t) * static_cast<size_t>(flat));
    SKP_Silk_apply_sine_window_new(win + slope + flat, src + slope + flat, 2, slope);
    int32_t r[kMaxShapeLpcOrder + 1];
    int scale = 0;
    if (s.warping_q16 > 0) {
      SKP_Silk_warped_autocorrelation_FIX(r, &scale, win, w, s.shape_win_length, order);
    } else {
      SKP_Silk_autocorr(r, &scale, win, s.shape_win_length, order + 1);
    }
    r[0] = add_wrap(r[0], std::max(mul32x16_hi(r[0] >> 4, 10), 1));
    int32_t rc[kMaxShapeLpcOrder];
    int32_t nrg = SKP_Silk_schur64(rc, r, order);
    int32_t ar2[kMaxShapeLpcOrder];
    SKP_Silk_k2a_Q16(ar2, rc, order);
    int q = -scale;
    if (q & 1) {
      q -= 1;
      nrg >>= 1;
    }
    const int up = 16 - q / 2;
    int32_t gain = up >= 0 ? lshift_sat32(sqrt_approx(nrg), up) : (sqrt_approx(nrg) >> std::min(-up, 31));
    if (s.warping_q16 > 0) {
      int32_t y = ar2[order - 1];
      for (int i = order - 2; i >= 0; --i) y = mla32x16_hi(ar2[i], y, -w);
      const int32_t g = mla32x16_hi(1 << 24, y, w);
      const int32_t factor = g != 0 ? inverse32_varq(g, 40) : INT32_MAX;
      gain = mul32x32_q16(gain, factor);
      if (gain < 0) gain = INT32_MAX;
    }
    ctrl->gains_q16[k] = gain;
    SKP_Silk_bwexpander_32(ar2, order, bw2);
    int32_t ar1[kMaxShapeLpcOrder];
    std::copy(ar2, ar2 + order, ar1);
    SKP_Silk_bwexpander_32(ar1, order, bw1);
    int32_t p2 = 0;
    int32_t p1 = 0;
    SKP_Silk_LPC_inverse_pred_gain_Q24(&p2, ar2, order);
    SKP_Silk_LPC_inverse_pred_gain_Q24(&p1, ar1, order);
    ctrl->gains_pre_q14[k] = 4915 + div32_varq(lshift_wrap(mul32x16_hi(p2, 22938), 1), std::max(p1, 1), 14);
    limit_warped(ar2, ar1, order, w);
    for (int j = 0; j < order; ++j) {
      ctrl->ar1_q13[16 * k + j] = static_cast<int16_t>(sat16(rshift_round(ar1[j], 11)));
      ctrl->ar2_q13[16 * k + j] = static_cast<int16_t>(sat16(rshift_round(ar2[j], 11)));
    }
  }

  // Gain tweaking towards the SNR target, with a floor that follows the average gain.
  const int32_t gain_mult = SKP_Silk_log2lin(-mla32x16_hi(-2048, adj, 10486));
  int32_t gain_add = SKP_Silk_log2lin(mla32x16_hi(2048, 512, 10486));
  const int32_t floor = SKP_Silk_log2lin(mla32x16_hi(2048, -6399, 10486));
  gain_add = add_sat32(gain_add, mul32x32_q16(*avg_gain_q16, floor));
  for (int k = 0; k < 4; ++k) {
    int32_t g = mul32x32_q16(ctrl->gains_q16[k], gain_mult);
    if (g < 0) g = INT32_MAX;
    ctrl->gains_q16[k] = g;
  }
  for (int k = 0; k < 4; ++k) {
    ctrl->gains_q16[k] = add_sat32(ctrl->gains_q16[k], gain_add);
    *avg_gain_q16 =
        add_sat32(*avg_gain_q16, mul32x16_hi(sub_wrap(ctrl->gains_q16[k], *avg_gain_q16), rshift_round(sa, 2)));
  }

  // De-essing and the prefilter's gain.
  int32_t mult = 65536 + rshift_round(cq * 410 + 3355443, 10);
  if (ctrl->input_tilt_q15 <= 0 && !voiced && (fs == 24 || fs == 16)) {
    const int32_t e = mul32x32_q16(-ctrl->input_tilt_q15, sa * (256 - ctrl->sparseness_q8));
    const int32_t c = fs == 24 ? mul32x16_hi(256, 20972) : mul32x16_hi(128, 20972);
    mult = mul32x32_q16(mult, SKP_Silk_log2lin(2048 - mul32x16_hi(e, c)));
  }
  for (int k = 0; k < 4; ++k) ctrl->gains_pre_q14[k] = mul32x16_hi(mult, ctrl->gains_pre_q14[k]);

  // Low-frequency shaping and spectral tilt.
  const int32_t lf_strength = 3 * (65536 + (ctrl->input_quality_bands_q15[0] - 32768));
  int32_t tilt = -19661;
  if (voiced) {
    const int32_t inv = 3277 / fs;
    for (int k = 0; k < 4; ++k) {
      const int32_t bk = inv + 49152 / std::max(ctrl->pitch_lags[k], 1);
      ctrl->lf_shp_q14[k] = lshift_wrap(16384 - bk - mul32x16_hi(lf_strength, bk), 16) | ((bk - 16384) & 0xFFFF);
    }
    tilt = -19661 - mul32x16_hi(45875, mul32x16_hi(5872026, sa));
  } else {
    const int32_t bk = 21299 / fs;
    const int32_t v = lshift_wrap(16384 - bk - mul32x16_hi(lf_strength, mul32x16_hi(39322, bk)), 16) | ((bk - 16384) & 0xFFFF);
    for (int k = 0; k < 4; ++k) ctrl->lf_shp_q14[k] = v;
  }

  const int32_t harm_boost =
      mla32x16_hi(mul32x16_hi(mul32x16_hi(131072 - lshift_wrap(cq, 3), s.ltp_corr_q15), 6554), 65536 - lshift_wrap(iq, 2), 6554);
  int32_t harm_shape = 0;
  if (voiced) {
    harm_shape = mla32x16_hi(19661, 65536 - mul32x16_hi(262144 - lshift_wrap(cq, 4), iq), 13107);
    harm_shape = mul32x16_hi(lshift_wrap(harm_shape, 1), sqrt_approx(lshift_wrap(s.ltp_corr_q15, 15)));
  }
  for (int k = 0; k < 4; ++k) {
    shape->harm_boost_smth_q16 = mla32x16_hi(shape->harm_boost_smth_q16, harm_boost - shape->harm_boost_smth_q16, 26214);
    shape->harm_shape_gain_smth_q16 =
        mla32x16_hi(shape->harm_shape_gain_smth_q16, harm_shape - shape->harm_shape_gain_smth_q16, 26214);
    shape->tilt_smth_q16 = mla32x16_hi(shape->tilt_smth_q16, tilt - shape->tilt_smth_q16, 26214);
    ctrl->harm_boost_q14[k] = rshift_round(shape->harm_boost_smth_q16, 2);
    ctrl->harm_shape_gain_q14[k] = rshift_round(shape->harm_shape_gain_smth_q16, 2);
    ctrl->tilt_q14[k] = rshift_round(shape->tilt_smth_q16, 2);
  }
  return true;
}

}  // namespace zorva::silk
