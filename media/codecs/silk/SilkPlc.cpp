// Loss concealment, the fade-in after losses, and comfort noise.
#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {
namespace {

constexpr int16_t kHarmonicAttenuation[2] = {32440, 31130};
constexpr int16_t kNoiseAttenuationVoiced[2] = {31130, 26214};
constexpr int16_t kNoiseAttenuationUnvoiced[2] = {32440, 29491};
constexpr int32_t kBandwidthExpansionQ16 = 64880;
constexpr int kNoiseBufferLength = 128;
constexpr int32_t kMinNoiseScaleVoicedQ14 = 3277;
constexpr int32_t kPitchDriftQ16 = 655;
constexpr int kMaxLagMs = 18;
constexpr int32_t kLtpSumLowQ14 = 11469;
constexpr int32_t kLtpSumHighQ14 = 15565;
constexpr int32_t kCngNlsfSmoothQ16 = 16348;
constexpr int32_t kCngGainSmoothQ16 = 4634;
constexpr int32_t kCngSeedAfterReset = 3176576;

void PLC_update(silk_decoder_state* s, const silk_decoder_control* c) {
  silk_plc_state& plc = s->plc;
  s->prev_signal_type = c->signal_type;
  if (c->signal_type == signal_voiced) {
    int32_t g = 0;
    // At most the frame's four subframes, whatever the lag.
    for (int j = 0; j < kSubframes && j * s->subframe_length < c->pitch_lags[3]; ++j) {
      int32_t t = 0;
      for (int i = 0; i < kLtpTaps; ++i) t += c->ltp_coef_q14[(3 - j) * kLtpTaps + i];
      if (t > g) {
        g = t;
        plc.conceal_lag_q8 = c->pitch_lags[3 - j] << 8;
      }
    }
    std::fill(std::begin(plc.conceal_ltp_q14), std::end(plc.conceal_ltp_q14), int16_t{0});
    plc.conceal_ltp_q14[2] = static_cast<int16_t>(g);
    if (g < kLtpSumLowQ14) {
      const int32_t scale = (kLtpSumLowQ14 << 10) / std::max(g, 1);
      for (auto& tap : plc.conceal_ltp_q14) tap = static_cast<int16_t>(mul16x16(tap, scale) >> 10);
    } else if (g > kLtpSumHighQ14) {
      const int32_t scale = (kLtpSumHighQ14 << 14) / std::max(g, 1);
      for (auto& tap : plc.conceal_ltp_q14) tap = static_cast<int16_t>(mul16x16(tap, scale) >> 14);
    }
  } else {
    plc.conceal_lag_q8 = (kMaxLagMs * s->fs_khz) << 8;
    std::fill(std::begin(plc.conceal_ltp_q14), std::end(plc.conceal_ltp_q14), int16_t{0});
  }
  std::copy(c->pred_coef_q12[1], c->pred_coef_q12[1] + s->lpc_order, plc.last_lpc_q12);
  plc.last_ltp_scale_q14 = static_cast<int16_t>(c->ltp_scale_q14);
  std::copy(c->gains_q16, c->gains_q16 + kSubframes, plc.last_gains_q16);
}

void PLC_conceal(silk_decoder_state* s, silk_decoder_control* c, int16_t* signal) {
  silk_plc_state& plc = s->plc;
  const int L = s->frame_length;
  const int N = s->subframe_length;
  std::memmove(s->ltp_state_q16, s->ltp_state_q16 + L, static_cast<size_t>(L) * sizeof(int32_t));
  SKP_Silk_bwexpander(plc.last_lpc_q12, s->lpc_order, kBandwidthExpansionQ16);

  int16_t scaled[kMaxSubframeLength];
  int32_t energy[2];
  int shift[2];
  for (int k = 2; k < 4; ++k) {
    for (int i = 0; i < N; ++i) {
      scaled[i] = static_cast<int16_t>(mul32x32_q16(s->exc_q10[k * N + i], plc.last_gains_q16[k]) >> 10);
    }
    SKP_Silk_sum_sqr_shift(&energy[k - 2], &shift[k - 2], scaled, N);
  }
  const int32_t* noise = (energy[0] >> shift[1]) < (energy[1] >> shift[0])
                             ? &s->exc_q10[std::max(0, 3 * N - kNoiseBufferLength)]
                             : &s->exc_q10[std::max(0, L - kNoiseBufferLength)];

  int16_t* taps = plc.conceal_ltp_q14;
  int32_t scale = plc.noise_scale_q14;
  const int loss_index = std::min(s->loss_count, 1);
  const int32_t harmonic = kHarmonicAttenuation[loss_index];
  int32_t noise_attenuation = s->prev_signal_type == signal_voiced ? kNoiseAttenuationVoiced[loss_index]
                                                                   : kNoiseAttenuationUnvoiced[loss_index];
  if (s->loss_count == 0) {
    scale = 1 << 14;
    if (s->prev_signal_type == signal_voiced) {
      for (int i = 0; i < kLtpTaps; ++i) scale -= taps[i];
      scale = std::max(scale, kMinNoiseScaleVoicedQ14);
      scale = (scale * plc.last_ltp_scale_q14) >> 14;
    } else {
      int32_t inv_gain = 0;
      SKP_Silk_LPC_inverse_pred_gain(&inv_gain, plc.last_lpc_q12, s->lpc_order);
      inv_gain = std::clamp(inv_gain, int32_t{1} << 22, int32_t{1} << 27);
      inv_gain <<= 3;
      noise_attenuation = mul32x16_hi(inv_gain, noise_attenuation) >> 14;
    }
  }

  int32_t seed = plc.noise_seed;
  int lag = rshift_round(plc.conceal_lag_q8, 8);
  int w = L;
  int32_t residual[kMaxFrameLength];
  const int32_t max_lag_q8 = (kMaxLagMs * s->fs_khz) << 8;
  for (int k = 0; k < kSubframes; ++k) {
    for (int i = 0; i < N; ++i) {
      seed = rand_lcg(seed);
      const int n = static_cast<int>(static_cast<uint32_t>(seed) >> 25);
      int32_t p = 0;
      for (int j = 0; j < kLtpTaps; ++j) p = add_wrap(p, mul32x16_hi(s->ltp_state_q16[w - lag + 2 - j], taps[j]));
      const int32_t x = add_wrap(lshift_wrap(mul32x16_hi(noise[n], scale), 2), rshift_round(p, 4));
      s->ltp_state_q16[w] = lshift_wrap(x, 6);
      ++w;
      residual[k * N + i] = x;
    }
    for (int j = 0; j < kLtpTaps; ++j) taps[j] = static_cast<int16_t>((harmonic * taps[j]) >> 15);
    scale = int16_of((scale * noise_attenuation) >> 15);
    plc.conceal_lag_q8 = std::min(add_wrap(plc.conceal_lag_q8, mul32x16_hi(plc.conceal_lag_q8, kPitchDriftQ16)),
                                  max_lag_q8);
    lag = rshift_round(plc.conceal_lag_q8, 8);
  }

  const int order = s->lpc_order;
  for (int k = 0; k < kSubframes; ++k) {
    int32_t* state = s->lpc_state_q14;
    for (int i = 0; i < N; ++i) {
      int32_t pred = 0;
      for (int j = 0; j < order; ++j) pred = add_wrap(pred, mul32x16_hi(state[16 + i - 1 - j], plc.last_lpc_q12[j]));
      const int32_t v = add_wrap(residual[k * N + i], pred);
      state[16 + i] = lshift_wrap(v, 4);
      signal[k * N + i] = static_cast<int16_t>(sat16(rshift_round(mul32x32_q16(v, plc.last_gains_q16[3]), 10)));
    }
    std::memmove(state, state + N, 16 * sizeof(int32_t));
  }

  plc.noise_seed = seed;
  plc.noise_scale_q14 = static_cast<int16_t>(scale);
  for (int& pitch_lag : c->pitch_lags) pitch_lag = lag;
}

}  // namespace

void SKP_Silk_PLC_Reset(silk_decoder_state* s) { s->plc.conceal_lag_q8 = s->frame_length << 7; }

void SKP_Silk_PLC(silk_decoder_state* s, silk_decoder_control* c, int16_t* signal, int /*length*/, int lost) {
  if (s->fs_khz != s->plc.state_fs_khz) {
    SKP_Silk_PLC_Reset(s);
    s->plc.state_fs_khz = s->fs_khz;
  }
  if (lost) {
    PLC_conceal(s, c, signal);
    s->loss_count += 1;
  } else {
    PLC_update(s, c);
  }
}

void SKP_Silk_PLC_glue_frames(silk_decoder_state* s, silk_decoder_control* /*c*/, int16_t* signal, int length) {
  silk_plc_state& plc = s->plc;
  if (s->loss_count != 0) {
    SKP_Silk_sum_sqr_shift(&plc.conceal_energy, &plc.conceal_energy_shift, signal, length);
    plc.prev_frame_lost = 1;
    return;
  }
  if (!plc.prev_frame_lost) return;
  int32_t energy = 0;
  int shift = 0;
  SKP_Silk_sum_sqr_shift(&energy, &shift, signal, length);
  if (shift > plc.conceal_energy_shift) {
    plc.conceal_energy >>= shift - plc.conceal_energy_shift;
  } else if (shift < plc.conceal_energy_shift) {
    energy >>= plc.conceal_energy_shift - shift;
  }
  if (energy > plc.conceal_energy) {
    const int32_t z = clz32(plc.conceal_energy) - 1;
    const int32_t conceal = lshift_wrap(plc.conceal_energy, z);
    energy >>= std::max(24 - z, 0);
    const int32_t ratio_q24 = conceal / std::max(energy, 1);
    int32_t gain_q12 = sqrt_approx(ratio_q24);
    const int32_t step = (4096 - gain_q12) / length;
    for (int i = 0; i < length; ++i) {
      signal[i] = static_cast<int16_t>((gain_q12 * signal[i]) >> 12);
      gain_q12 = std::min(gain_q12 + step, 4096);
    }
  }
  plc.prev_frame_lost = 0;
}

void SKP_Silk_CNG_Reset(silk_decoder_state* s) {
  const int step = 32767 / (s->lpc_order + 1);
  for (int i = 0; i < s->lpc_order; ++i) s->cng.smooth_nlsf_q15[i] = (i + 1) * step;
  s->cng.smooth_gain_q16 = 0;
  s->cng.noise_seed = kCngSeedAfterReset;
}

void SKP_Silk_CNG(silk_decoder_state* s, silk_decoder_control* c, int16_t* signal, int length) {
  silk_cng_state& cng = s->cng;
  if (s->fs_khz != cng.state_fs_khz) {
    SKP_Silk_CNG_Reset(s);
    cng.state_fs_khz = s->fs_khz;
  }
  const int N = s->subframe_length;
  if (s->loss_count == 0 && s->vad_flag == 0) {
    for (int i = 0; i < s->lpc_order; ++i) {
      cng.smooth_nlsf_q15[i] += mul32x16_hi(s->prev_nlsf_q15[i] - cng.smooth_nlsf_q15[i], kCngNlsfSmoothQ16);
    }
    int loudest = 0;
    for (int k = 1; k < kSubframes; ++k) {
      if (c->gains_q16[k] > c->gains_q16[loudest]) loudest = k;
    }
    std::memmove(&cng.exc_buf_q10[N], cng.exc_buf_q10, static_cast<size_t>(3 * N) * sizeof(int32_t));
    std::copy(&s->exc_q10[loudest * N], &s->exc_q10[loudest * N] + N, cng.exc_buf_q10);
    for (int k = 0; k < kSubframes; ++k) {
      cng.smooth_gain_q16 += mul32x16_hi(sub_wrap(c->gains_q16[k], cng.smooth_gain_q16), kCngGainSmoothQ16);
    }
  }
  if (s->loss_count != 0) {
    int mask = 255;
    while (mask > length) mask >>= 1;
    int32_t seed = cng.noise_seed;
    int16_t noise[kMaxFrameLength];
    for (int i = 0; i < length; ++i) {
      seed = rand_lcg(seed);
      const int n = (seed >> 24) & mask;
      noise[i] = static_cast<int16_t>(sat16(rshift_round(mul32x32_q16(cng.exc_buf_q10[n], cng.smooth_gain_q16), 10)));
    }
    cng.noise_seed = seed;
    int16_t a_q12[16];
    SKP_Silk_NLSF2A_stable(a_q12, cng.smooth_nlsf_q15, s->lpc_order, s->tables->lsf_cos_tab_q12.data());
    if (s->lpc_order == 16) {
      SKP_Silk_LPC_synthesis_order16(noise, a_q12, 1 << 26, cng.synth_state, noise, length);
    } else {
      SKP_Silk_LPC_synthesis_filter(noise, a_q12, 1 << 26, cng.synth_state, noise, length, s->lpc_order);
    }
    for (int i = 0; i < length; ++i) signal[i] = static_cast<int16_t>(sat16(signal[i] + noise[i]));
  } else {
    std::fill(cng.synth_state, cng.synth_state + s->lpc_order, 0);
  }
}

}  // namespace zorva::silk
