// The three-stage pitch search and the per-frame pitch analysis (LPC whitening, thresholds).
#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkPitch.h"
#include "media/codecs/silk/SilkResampler.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {
namespace {

constexpr int kCorrRow = 221;
constexpr int kMinLag8 = 16;
constexpr int kMaxLag8 = 144;
constexpr int kMinLag4 = 8;
constexpr int kMaxLag4 = 72;

int unvoiced(PitchCoreResult* out, int32_t* ltp_corr_q15) {
  *out = PitchCoreResult{};
  *ltp_corr_q15 = 0;
  return kSignalUnvoiced;
}

void shift_right(int16_t* x, int n, int shift) {
  for (int i = 0; i < n; ++i) x[i] = static_cast<int16_t>(x[i] >> shift);
}

// Stage 1 at 4 kHz: normalised correlation of the two 40-sample targets with lags 8..72, combined
// and biased towards short lags into c[0][8..72].
void stage1(int16_t (&c)[4][kCorrRow], const int16_t* x4) {
  for (int k = 0; k < 2; ++k) {
    const int16_t* t = x4 + 80 + 40 * k;
    const int16_t* b = t - kMinLag4;
    int32_t energy = add_sat32(SKP_Silk_inner_prod_aligned(b, b, 40), 160000);
    c[k][kMinLag4] = static_cast<int16_t>(sat16(SKP_Silk_inner_prod_aligned(t, b, 40) / (sqrt_approx(energy) + 1)));
    for (int d = kMinLag4 + 1; d <= kMaxLag4; ++d) {
      b = t - d;
      energy = add_wrap(energy, sub_wrap(b[0] * b[0], b[40] * b[40]));
      c[k][d] = static_cast<int16_t>(sat16(SKP_Silk_inner_prod_aligned(t, b, 40) / (sqrt_approx(energy) + 1)));
    }
  }
  for (int d = kMaxLag4; d >= kMinLag4; --d) {
    const int32_t s = (c[0][d] + c[1][d]) >> 1;
    c[0][d] = static_cast<int16_t>(mla32x16_hi(s, s, -16 * d));
  }
}

// Stage 2 correlations at 8 kHz for the marked lags.
void stage2_correlations(int16_t (&c)[4][kCorrRow], const int16_t* x8, const bool (&correlate)[kCorrRow]) {
  std::memset(c, 0, sizeof(c));
  for (int k = 0; k < 4; ++k) {
    const int16_t* t = x8 + 160 + 40 * k;
    const int32_t et = SKP_Silk_inner_prod_aligned(t, t, 40);
    for (int d = 0; d < kCorrRow; ++d) {
      if (!correlate[d]) continue;
      const int16_t* b = t - d;
      const int32_t x = SKP_Silk_inner_prod_aligned(t, b, 40);
      if (x <= 0) continue;
      const int32_t eb = SKP_Silk_inner_prod_aligned(b, b, 40);
      const int l = std::clamp(clz32(x) - 1, 0, 15);
      const int32_t q = lshift_wrap(x, l) / ((std::max(et, eb) >> (15 - l)) + 1);
      const int32_t half = mul32x16_hi(x, q);
      const int32_t y = add_sat32(half, half);
      const int l2 = std::clamp(clz32(y) - 1, 0, 15);
      c[k][d] = static_cast<int16_t>(int16_of(lshift_wrap(y, l2) / ((std::min(et, eb) >> (15 - l2)) + 1)));
    }
  }
}

// Stage 3 at the internal rate around the 8 kHz lag `d8`; fills the result.
void stage3(PitchCoreResult* out, const int16_t* signal, int d8, int fs, int complexity, const SilkTables& tables) {
  const int frame_length = 40 * fs;
  int16_t scaled[40 * 24];
  const int shift = SKP_FIX_P_Ana_find_scaling(signal, frame_length, frame_length >> 3);
  if (shift > 0) {
    for (int i = 0; i < frame_length; ++i) scaled[i] = static_cast<int16_t>(signal[i] >> shift);
    signal = scaled;
  }
  const int min_lag = 2 * fs;
  const int max_lag = 18 * fs;
  int d = fs == 12 ? (3 * d8) >> 1 : (fs == 16 ? 2 * d8 : 3 * d8);
  d = std::clamp(d, min_lag, max_lag);
  const int start = std::max(d - 2, min_lag);
  const int end = std::min(d + 2, max_lag);
  static_assert(sizeof(PitchStage3Store) == 4 * 34 * 5 * sizeof(int32_t));
  PitchStage3Store cross;
  PitchStage3Store energy;
  SKP_FIX_P_Ana_calc_corr_st3(cross, signal, start, 5 * fs, complexity, tables);
  SKP_FIX_P_Ana_calc_energy_st3(energy, signal, start, 5 * fs, complexity, tables);
  const int32_t bias = 52429 / d;
  const int first = SKP_Silk_cbk_offsets_stage3[complexity];
  const int count = SKP_Silk_cbk_sizes_stage3[complexity];
  int best_lag = start;
  int best_contour = first + count / 2;
  int32_t best = INT32_MIN;
  for (int l = start; l <= end; ++l) {
    for (int j = first; j < first + count; ++j) {
      int32_t x = 0;
      int32_t e = 0;
      for (int k = 0; k < 4; ++k) {
        x = add_wrap(x, cross[k][j][l - start] >> 2);
        e = add_wrap(e, energy[k][j][l - start] >> 2);
      }
      int32_t v = 0;
      if (x > 0) {
        const int s = std::clamp(clz32(x) - 1, 0, 13);
        v = sat16(lshift_wrap(x, s) / ((e >> (13 - s)) + 1));
        v = mul32x16_hi(x, v);
        v = v > 268435455 ? INT32_MAX : lshift_wrap(v, 3);
        v = lshift_wrap(mul32x16_hi(v, 32767 - (((j - 17) * (j - 17) * bias) >> 5)), 1);
      }
      if (v > best && l + tables.cb_lags_stage3[0][static_cast<size_t>(j)] <= max_lag) {
        best = v;
        best_lag = l;
        best_contour = j;
      }
    }
  }
  for (int k = 0; k < 4; ++k)
    out->pitch_lags[k] = best_lag + tables.cb_lags_stage3[static_cast<size_t>(k)][static_cast<size_t>(best_contour)];
  out->lag_index = best_lag - min_lag;
  out->contour_index = best_contour;
}

}  // namespace

int SKP_Silk_pitch_analysis_core(const int16_t* signal, PitchCoreResult* out, int32_t* ltp_corr_q15, int prev_lag,
                                 int32_t threshold1_q16, int32_t threshold2_q15, int fs, int complexity,
                                 bool for_outside_use, const SilkTables& tables) {
  if (fs != 8 && fs != 12 && fs != 16 && fs != 24) return unvoiced(out, ltp_corr_q15);
  complexity = std::clamp(complexity, 0, 2);
  const int frame_length = 40 * fs;

  // Down to 8 kHz and 4 kHz.
  int16_t x8[320];
  int16_t x4[160];
  int32_t state[8] = {};
  if (fs == 16) {
    SKP_Silk_resampler_down2(state, x8, signal, frame_length);
  } else if (fs == 12) {
    SKP_Silk_resampler_down2_3(state, x8, signal, frame_length);
  } else if (fs == 24) {
    SKP_Silk_resampler_down3(state, x8, signal, frame_length);
  } else {
    std::memcpy(x8, signal, sizeof(x8));
  }
  std::fill(std::begin(state), std::end(state), 0);
  SKP_Silk_resampler_down2(state, x4, x8, 320);
  for (int i = 159; i > 0; --i) x4[i] = static_cast<int16_t>(sat16(x4[i] + x4[i - 1]));
  if (const int shift = SKP_FIX_P_Ana_find_scaling(x4, 160, 80); shift > 0) shift_right(x4, 160, shift);

  int16_t c[4][kCorrRow] = {};
  stage1(c, x4);
  const int keep = 2 * complexity + 4;
  int order[65];
  SKP_Silk_insertion_sort_decreasing_int16(&c[0][kMinLag4], order, 65, keep);
  const int32_t cmax = c[0][kMinLag4];
  int32_t e = SKP_Silk_inner_prod_aligned(x4 + 80, x4 + 80, 80);
  e = e < -1000 ? INT32_MAX : add_wrap(e, 1000);
  if (cmax * cmax < (e >> 6)) return unvoiced(out, ltp_corr_q15);

  // Neighbourhoods of the kept lags at 8 kHz.
  const int32_t threshold = mul32x16_hi(threshold1_q16, cmax);
  int16_t marks[kMaxLag8 + 5] = {};
  for (int i = 0; i < keep; ++i) {
    if (c[0][kMinLag4 + i] <= threshold) break;
    marks[2 * (order[i] + kMinLag4)] = 1;
  }
  for (int i = kMaxLag8 + 3; i >= kMinLag8; --i) marks[i] = static_cast<int16_t>(marks[i] + marks[i - 1] + marks[i - 2]);
  int search[kMaxLag8 + 1];
  int n_search = 0;
  for (int i = kMinLag8; i <= kMaxLag8; ++i)
    if (marks[i + 1] > 0) search[n_search++] = i;
  for (int i = kMaxLag8 + 3; i >= kMinLag8; --i)
    marks[i] = static_cast<int16_t>(marks[i] + marks[i - 1] + marks[i - 2] + marks[i - 3]);
  bool correlate[kCorrRow] = {};
  for (int i = kMinLag8; i <= kMaxLag8 + 3; ++i)
    if (marks[i] > 0) correlate[i - 2] = true;

  if (const int shift = SKP_FIX_P_Ana_find_scaling(x8, 320, 40); shift > 0) shift_right(x8, 320, shift);
  stage2_correlations(c, x8, correlate);

  int32_t prev_log = 0;
  if (prev_lag > 0) {
    const int prev8 = fs == 12 ? (2 * prev_lag) / 3 : (fs == 16 ? prev_lag >> 1 : (fs == 24 ? prev_lag / 3 : prev_lag));
    prev_log = SKP_Silk_lin2log(prev8);
  }
  const int32_t corr_thres = mul16x16(threshold2_q15, threshold2_q15) >> 13;
  const int contours = (fs == 8 && complexity > 0) ? 11 : 3;
  int32_t best_b = INT32_MIN;
  int32_t best_cc = 0;
  int best_lag = -1;
  int best_contour = 0;
  for (int s = 0; s < n_search; ++s) {
    const int d = search[s];
    int32_t cc_max = INT32_MIN;
    int contour = 0;
    for (int j = 0; j < contours; ++j) {
      int32_t cc = 0;
      for (int k = 0; k < 4; ++k) cc += c[k][d + SKP_Silk_CB_lags_stage2[k][j]];
      if (cc > cc_max) {
        cc_max = cc;
        contour = j;
      }
    }
    const int32_t lag_log = SKP_Silk_lin2log(d);
    int32_t ccb = cc_max;
    if (!for_outside_use) ccb -= mul16x16(26216, lag_log) >> 7;
    if (prev_lag > 0) {
      const int32_t delta = mul16x16(lag_log - prev_log, lag_log - prev_log) >> 7;
      const int32_t bias = mul16x16(26216, *ltp_corr_q15) >> 15;
      ccb -= delta * bias / (delta + 64);
    }
    if (ccb > best_b && cc_max > corr_thres) {
      best_b = ccb;
      best_cc = cc_max;
      best_lag = d;
      best_contour = contour;
    }
  }
  if (best_lag < 0) return unvoiced(out, ltp_corr_q15);

  if (fs == 8) {
    *ltp_corr_q15 = sqrt_approx(lshift_wrap(std::max(best_cc, 0), 13));
    for (int k = 0; k < 4; ++k) out->pitch_lags[k] = best_lag + SKP_Silk_CB_lags_stage2[k][best_contour];
    out->lag_index = best_lag - kMinLag8;
    out->contour_index = best_contour;
  } else {
    *ltp_corr_q15 = sqrt_approx(lshift_wrap(best_cc, 13));
    stage3(out, signal, best_lag, fs, complexity, tables);
  }
  return kSignalVoiced;
}

bool SKP_Silk_find_pitch_lags_FIX(const PitchAnalysisInput& in, PitchAnalysisResult* out, int32_t* ltp_corr_q15,
                                  int16_t* residual, int residual_capacity, const int16_t* x_buf,
                                  const SilkTables& tables) {
  const int fs = in.fs_khz;
  if ((fs != 8 && fs != 12 && fs != 16 && fs != 24) || in.frame_length != 20 * fs || in.la_pitch != 2 * fs ||
      in.pitch_lpc_win_length < 2 * in.la_pitch || in.pitch_lpc_win_length > 2 * in.frame_length + in.la_pitch ||
      in.lpc_order < 2 || in.lpc_order > kPitchMaxLpcOrder || (in.lpc_order & 1) != 0)
    return false;
  const int buf_len = 2 * in.frame_length + in.la_pitch;
  if (residual_capacity < buf_len) return false;

  // Window the last part of the buffer: sine slopes at both ends, the middle unchanged.
  int16_t window[kPitchMaxBuffer];
  const int win = in.pitch_lpc_win_length;
  const int16_t* src = x_buf + buf_len - win;
  SKP_Silk_apply_sine_window_new(window, src, 1, in.la_pitch);
  std::memcpy(window + in.la_pitch, src + in.la_pitch, sizeof(int16_t) * static_cast<size_t>(win - 2 * in.la_pitch));
  SKP_Silk_apply_sine_window_new(window + win - in.la_pitch, src + win - in.la_pitch, 2, in.la_pitch);

  int32_t r[kPitchMaxLpcOrder + 1];
  int scale = 0;
  SKP_Silk_autocorr(r, &scale, window, win, in.lpc_order + 1);
  r[0] = mla32x16_hi(r[0], r[0], 66);
  int16_t rc[kPitchMaxLpcOrder];
  const int32_t res_nrg = SKP_Silk_schur(rc, r, in.lpc_order);
  out->lpc_pred_gain_q16 = div32_varq(r[0], std::max(res_nrg, 1), 16);

  int32_t a_q24[kPitchMaxLpcOrder];
  SKP_Silk_k2a(a_q24, rc, in.lpc_order);
  int16_t a_q12[kPitchMaxLpcOrder];
  for (int i = 0; i < in.lpc_order; ++i) a_q12[i] = static_cast<int16_t>(sat16(a_q24[i] >> 12));
  SKP_Silk_bwexpander(a_q12, in.lpc_order, 64881);

  int32_t filter_state[kPitchMaxLpcOrder] = {};
  SKP_Silk_MA_Prediction(x_buf, a_q12, filter_state, residual, buf_len, in.lpc_order);
  std::fill(residual, residual + in.lpc_order, 0);

  const int32_t thr2 = 14746 - 130 * in.lpc_order - 12 * in.speech_activity_q8 + 4915 * in.prev_signal_type +
                       mul32x16_hi(-6553, in.input_tilt_q15);
  out->signal_type =
      SKP_Silk_pitch_analysis_core(residual, &out->lags, ltp_corr_q15, in.prev_lag, in.threshold_q16,
                                   std::clamp(thr2, -32768, 32767), fs, in.complexity, false, tables);
  return true;
}

}  // namespace zorva::silk
