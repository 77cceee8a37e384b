// Voice activity detection and the adaptive high-pass of the SILK encoder.
#include "media/codecs/silk/SilkVad.h"

#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {

int SKP_Silk_VAD_Init(silk_vad_state* s) {
  *s = silk_vad_state{};
  for (int b = 0; b < 4; ++b) {
    s->noise_level_bias[b] = std::max(50 / (b + 1), 1);
    s->noise_level[b] = 100 * s->noise_level_bias[b];
    s->inv_noise_level[b] = INT32_MAX / s->noise_level[b];
    s->smoothed_snr_q8[b] = 25600;
  }
  s->frame_count = 15;
  return 0;
}

void SKP_Silk_ana_filt_bank_1(const int16_t* in, int32_t* state, int16_t* low, int16_t* high, int n) {
  const int half = std::clamp(n, 0, 480) / 2;
  int32_t even[240] = {};
  int32_t odd[240] = {};
  for (int k = 0; k < half; ++k) {
    even[k] = lshift_wrap(in[2 * k], 10);
    odd[k] = lshift_wrap(in[2 * k + 1], 10);
  }
  SKP_Silk_allpass_int(odd, &state[1], 5394, odd, half);
  SKP_Silk_allpass_int(even, &state[0], 20623, even, half);
  auto out = [](int64_t v) -> int16_t {
    if (v > 32767LL * 2048) return 32767;
    if (v < -32767LL * 2048) return -32767;
    return static_cast<int16_t>((v + 1024) >> 11);
  };
  for (int k = 0; k < half; ++k) {
    low[k] = out(static_cast<int64_t>(odd[k]) + even[k]);
    high[k] = out(static_cast<int64_t>(odd[k]) - even[k]);
  }
}

void SKP_Silk_VAD_GetNoiseLevels(const int32_t* energies, silk_vad_state* s) {
  const int32_t min_coef = s->frame_count < 1000 ? 32767 / ((s->frame_count >> 4) + 1) : 0;
  for (int b = 0; b < 4; ++b) {
    const int32_t nl = s->noise_level[b];
    const int32_t e = add_sat32(energies[b], s->noise_level_bias[b]);
    const int32_t inv = INT32_MAX / std::max(e, 1);
    int32_t coef = 0;
    if (e > (nl > (INT32_MAX >> 3) ? INT32_MAX : nl << 3)) {
      coef = 128;
    } else if (e < nl) {
      coef = 1024;
    } else {
      coef = mul32x16_hi(mul32x32_q16(inv, nl), 2048);
    }
    coef = std::max(coef, min_coef);
    s->inv_noise_level[b] = mla32x16_hi(s->inv_noise_level[b], sub_wrap(inv, s->inv_noise_level[b]), coef);
    s->noise_level[b] = std::min(INT32_MAX / std::max(s->inv_noise_level[b], 1), 16777215);
  }
  ++s->frame_count;
}

int SKP_Silk_VAD_GetSA_Q8(silk_vad_state* s, VadResult* out, const int16_t* in, int n) {
  if (n <= 0 || n > 480 || n % 8 != 0) return -1;
  int16_t low1[240];
  int16_t low2[120];
  int16_t bands[4][240];
  SKP_Silk_ana_filt_bank_1(in, s->bank_state0, low1, bands[3], n);
  SKP_Silk_ana_filt_bank_1(low1, s->bank_state1, low2, bands[2], n / 2);
  SKP_Silk_ana_filt_bank_1(low2, s->bank_state2, bands[0], bands[1], n / 4);

  // First difference on the lowest band.
  int16_t* x0 = bands[0];
  const int d = n / 8;
  x0[d - 1] = static_cast<int16_t>(x0[d - 1] >> 1);
  const int16_t remembered = x0[d - 1];
  for (int i = d - 1; i > 0; --i) {
    x0[i - 1] = static_cast<int16_t>(x0[i - 1] >> 1);
    x0[i] = static_cast<int16_t>(x0[i] - x0[i - 1]);
  }
  x0[0] = static_cast<int16_t>(x0[0] - s->lowband_hp_state);
  s->lowband_hp_state = remembered;

  int32_t energy[4];
  for (int b = 0; b < 4; ++b) {
    const int len = n >> std::min(4 - b, 3);
    const int sub = len >> 2;
    int32_t e = s->last_subframe_energy[b];
    int32_t last = 0;
    for (int k = 0; k < 4; ++k) {
      int32_t sum = 0;
      for (int i = 0; i < sub; ++i) {
        const int32_t v = bands[b][k * sub + i] >> 3;
        sum = add_wrap(sum, mul16x16(v, v));
      }
      e = add_sat32(e, k < 3 ? sum : sum >> 1);
      last = sum;
    }
    s->last_subframe_energy[b] = last;
    energy[b] = e;
  }
  SKP_Silk_VAD_GetNoiseLevels(energy, s);

  int32_t sum_sq = 0;
  int32_t tilt = 0;
  int32_t ratio_q8[4];
  for (int b = 0; b < 4; ++b) {
    const int32_t speech = energy[b] - s->noise_level[b];
    if (speech > 0) {
      ratio_q8[b] = energy[b] < (1 << 23) ? (energy[b] << 8) / (s->noise_level[b] + 1)
                                          : energy[b] / ((s->noise_level[b] >> 8) + 1);
      int32_t snr_q7 = SKP_Silk_lin2log(ratio_q8[b]) - 1024;
      sum_sq = add_wrap(sum_sq, mul16x16(snr_q7, snr_q7));
      if (speech < (1 << 20)) snr_q7 = mul32x16_hi(lshift_wrap(sqrt_approx(speech), 6), snr_q7);
      tilt = mla32x16_hi(tilt, vad_tilt_weights[b], snr_q7);
    } else {
      ratio_q8[b] = 256;
    }
  }
  const int32_t snr_db_q7 = int16_of(3 * sqrt_approx(sum_sq / 4));
  int32_t sa_q15 = SKP_Silk_sigm_Q15(mul32x16_hi(45000, snr_db_q7) - 128);
  out->snr_db_q7 = snr_db_q7;
  out->tilt_q15 = lshift_wrap(SKP_Silk_sigm_Q15(tilt) - 16384, 1);
  int32_t power = 0;
  for (int b = 0; b < 4; ++b) power = add_wrap(power, (b + 1) * ((energy[b] - s->noise_level[b]) >> 4));
  if (power <= 0) {
    sa_q15 >>= 1;
  } else if (power < 32768) {
    sa_q15 = mul32x16_hi(32768 + sqrt_approx(power << 15), sa_q15);
  }
  out->speech_activity_q8 = std::min(sa_q15 >> 7, 255);
  const int32_t coef = mul32x16_hi(4096, mul32x16_hi(sa_q15, sa_q15));
  for (int b = 0; b < 4; ++b) {
    s->smoothed_snr_q8[b] = mla32x16_hi(s->smoothed_snr_q8[b], ratio_q8[b] - s->smoothed_snr_q8[b], coef);
    out->quality_bands_q15[b] =
        SKP_Silk_sigm_Q15((3 * (SKP_Silk_lin2log(s->smoothed_snr_q8[b]) - 1024) - 2048) >> 4);
  }
  return 0;
}

int32_t SKP_Silk_HP_variable_cutoff_FIX(silk_hp_state* s, int fs_khz, int prev_signal_type, int prev_lag,
                                        int32_t speech_activity_q8, int32_t quality_band0_q15, int16_t* out,
                                        const int16_t* in, int n) {
  if (prev_signal_type == 0 && prev_lag > 0) {
    const int32_t pitch_hz_q16 = static_cast<int32_t>((static_cast<int64_t>(fs_khz) * 1000 * 65536) / prev_lag);
    int32_t log_q7 = SKP_Silk_lin2log(pitch_hz_q16) - 2048;
    const int32_t q = quality_band0_q15;
    log_q7 -= mul32x16_hi(mul32x16_hi(lshift_wrap(q, 2), q), log_q7 - 809);
    log_q7 += (19661 - q) >> 9;
    int32_t delta = log_q7 - (s->variable_hp_smth1_q15 >> 8);
    if (delta < 0) delta *= 3;
    delta = std::clamp(delta, -51, 51);
    s->variable_hp_smth1_q15 = mla32x16_hi(s->variable_hp_smth1_q15, speech_activity_q8 * 2 * delta, 6554);
  }
  s->variable_hp_smth2_q15 =
      mla32x16_hi(s->variable_hp_smth2_q15, s->variable_hp_smth1_q15 - s->variable_hp_smth2_q15, 983);
  const int32_t cutoff = std::clamp(SKP_Silk_log2lin(s->variable_hp_smth2_q15 >> 8), 80, 150);
  const int32_t fc_q19 = 1482 * cutoff / fs_khz;
  const int32_t r_q28 = (1 << 28) - 471 * fc_q19;
  const int32_t b_q28[3] = {r_q28, -2 * r_q28, r_q28};
  const int32_t r_q22 = r_q28 >> 6;
  const int32_t a_q28[2] = {mul32x32_q16(r_q22, mul32x32_q16(fc_q19, fc_q19) - 8388608), mul32x32_q16(r_q22, r_q22)};
  SKP_Silk_biquad_alt(in, b_q28, a_q28, s->filter_state, out, n);
  return cutoff;
}

}  // namespace zorva::silk
