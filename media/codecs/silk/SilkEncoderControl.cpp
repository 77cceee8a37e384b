// Control-layer pieces of the SILK encoder.
#include "media/codecs/silk/SilkEncoderControl.h"

#include <algorithm>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {

int32_t silk_snr_db_q7_for_rate(int fs_khz, int32_t rate) {
  const int32_t* table = fs_khz == 8 ? TargetRate_table_NB
                                     : (fs_khz == 12 ? TargetRate_table_MB : (fs_khz == 16 ? TargetRate_table_WB : TargetRate_table_SWB));
  rate = std::clamp(rate, 5000, 100000);
  for (int k = 1; k < 8; ++k) {
    if (rate <= table[k]) {
      const int32_t frac_q6 = ((rate - table[k - 1]) << 6) / (table[k] - table[k - 1]);
      return (SNR_table_Q1[k - 1] << 6) + frac_q6 * (SNR_table_Q1[k] - SNR_table_Q1[k - 1]);
    }
  }
  return SNR_table_Q1[7] << 6;
}

FecSettings silk_fec_settings(int fs_khz, int32_t target_rate_bps, int packet_loss_perc, int use_inband_fec) {
  FecSettings f;
  f.lbrr_enabled = use_inband_fec;
  const int32_t threshold = fs_khz == 8 ? 9000 : (fs_khz == 12 ? 12000 : (fs_khz == 16 ? 15000 : 18000));
  if (target_rate_bps >= threshold) {
    f.lbrr_gain_increases = std::max(8 - (packet_loss_perc >> 1), 0);
    if (f.lbrr_enabled && packet_loss_perc > 1) {
      f.inband_fec_snr_comp_q8 = 1536 - 128 * f.lbrr_gain_increases;
      return f;
    }
  }
  f.inband_fec_snr_comp_q8 = 0;
  f.lbrr_enabled = 0;
  return f;
}

int SKP_Silk_LBRR_ctrl(int lbrr_enabled, int32_t speech_activity_q8, int packet_loss_perc) {
  return lbrr_enabled && speech_activity_q8 > 128 && packet_loss_perc > 1 ? 1 : 0;
}

namespace {

int32_t interpolate_tap(const int32_t* rows, int stride, int tap, int index, int32_t fraction) {
  if (index > 3) return rows[4 * stride + tap];
  const int32_t a = rows[index * stride + tap];
  if (fraction == 0) return a;
  const int32_t b = rows[(index + 1) * stride + tap];
  if (fraction < 32768) return mla32x16_hi(a, b - a, fraction);
  if (fraction == 32768) return (a + b) >> 1;
  return mla32x16_hi(b, a - b, 65536 - fraction);
}

}  // namespace

void SKP_Silk_LP_variable_cutoff(silk_lp_state* s, int16_t* out, const int16_t* in, int n) {
  int& count = s->transition_frame_count;
  if (count <= 0) {
    std::copy(in, in + n, out);
    return;
  }
  int index = 0;
  int32_t fraction = 0;
  if (s->transition_mode == 0) {
    if (count < 128) {
      const int32_t fac_q16 = count << 11;
      index = fac_q16 >> 16;
      fraction = fac_q16 & 0xF800;
      ++count;
    } else {
      index = 4;
    }
  } else if (count < 256) {
    const int32_t fac_q16 = (256 - count) << 10;
    index = fac_q16 >> 16;
    fraction = fac_q16 & 0xFC00;
    ++count;
  }
  int32_t b[3];
  int32_t a[2];
  for (int i = 0; i < 3; ++i) b[i] = interpolate_tap(&SKP_Silk_Transition_LP_B_Q28[0][0], 3, i, index, fraction);
  for (int i = 0; i < 2; ++i) a[i] = interpolate_tap(&SKP_Silk_Transition_LP_A_Q28[0][0], 2, i, index, fraction);
  SKP_Silk_biquad_alt(in, b, a, s->lp_filter_state, out, n);
}

void SKP_Silk_detect_SWB_input(silk_swb_detect_state* s, const int16_t* in, int n) {
  const int len = std::clamp(n, 0, 480);
  int16_t x[480];
  std::copy(in, in + len, x);
  for (int j = 0; j < 3; ++j)
    SKP_Silk_biquad(x, SKP_Silk_SWB_detect_B_HP_Q13[j], SKP_Silk_SWB_detect_A_HP_Q13[j], s->hp_8khz_state[j], x, len);
  int32_t energy = 0;
  int shift = 0;
  SKP_Silk_sum_sqr_shift(&energy, &shift, x, len);
  if (energy > ((10 * len) >> shift)) {
    s->consec_smpls_above_thres += n;
    if (s->consec_smpls_above_thres > 7200) s->swb_detected = 1;
  } else {
    s->consec_smpls_above_thres = std::max(0, s->consec_smpls_above_thres - n);
  }
  if (s->active_speech_ms > 15000 && s->swb_detected == 0) s->wb_detected = 1;
}

}  // namespace zorva::silk
