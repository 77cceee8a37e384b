// The frame bitstream writer.
#include "media/codecs/silk/SilkEncodeParameters.h"

#include <cstddef>

#include "media/codecs/silk/SilkPulses.h"

namespace zorva::silk {
namespace {

const uint16_t* lag_cdf(const SilkTables& t, int fs_khz) {
  switch (fs_khz) {
    case 8: return t.pitch_lag_nb_cdf.data();
    case 12: return t.pitch_lag_mb_cdf.data();
    case 16: return t.pitch_lag_wb_cdf.data();
    default: return t.pitch_lag_swb_cdf.data();
  }
}

bool indices_valid(const EncodeParamsState& s, const silk_frame_control& c, const SilkNlsfCodebook& cb) {
  const int fs = s.fs_khz;
  if ((fs != 8 && fs != 12 && fs != 16 && fs != 24) || (c.signal_type != 0 && c.signal_type != 1) ||
      (c.quant_offset_type != 0 && c.quant_offset_type != 1) || c.nlsf_interp_coef_q2 < 0 ||
      c.nlsf_interp_coef_q2 > 4 || c.seed < 0 || c.seed > 3 || s.type_offset_prev < 0 || s.type_offset_prev > 3 ||
      cb.stages > 10)
    return false;
  const int first_gain_max = s.frames_in_packet == 0 ? 63 : 44;
  if (c.gains_indices[0] < 0 || c.gains_indices[0] > first_gain_max) return false;
  for (int k = 1; k < 4; ++k)
    if (c.gains_indices[k] < 0 || c.gains_indices[k] > 44) return false;
  for (int st = 0; st < cb.stages; ++st)
    if (c.nlsf_indices[st] < 0 || c.nlsf_indices[st] >= cb.vectors[static_cast<std::size_t>(st)]) return false;
  if (c.signal_type == 0) {
    if (c.lag_index < 0 || c.lag_index > 16 * fs || c.contour_index < 0 || c.contour_index >= (fs == 8 ? 11 : 34) ||
        c.periodicity_index < 0 || c.periodicity_index > 2 || c.ltp_scale_index < 0 || c.ltp_scale_index > 2)
      return false;
    for (int k = 0; k < 4; ++k)
      if (c.ltp_index[k] < 0 || c.ltp_index[k] >= SKP_Silk_LTP_vq_sizes[c.periodicity_index]) return false;
  }
  return true;
}

}  // namespace

bool SKP_Silk_encode_parameters(EncodeParamsState* s, const silk_frame_control& c, silk_range_coder_state* rc,
                                const int8_t* pulses, const SilkTables& t) {
  const SilkNlsfCodebook* cb = s->nlsf_codebooks[c.signal_type == 0 ? 0 : 1];
  if (cb == nullptr || !indices_valid(*s, c, *cb)) return false;
  const bool first = s->frames_in_packet == 0;
  if (first) {
    const int rate = s->fs_khz == 8 ? 0 : (s->fs_khz == 12 ? 1 : (s->fs_khz == 16 ? 2 : 3));
    SKP_Silk_range_encoder(rc, rate, SKP_Silk_SamplingRates_CDF);
  }
  const int j = 2 * c.signal_type + c.quant_offset_type;
  SKP_Silk_range_encoder(rc, j, first ? SKP_Silk_type_offset_CDF : t.type_offset_joint_cdf[static_cast<std::size_t>(s->type_offset_prev)].data());
  s->type_offset_prev = j;
  SKP_Silk_range_encoder(rc, c.gains_indices[0], first ? t.gain_cdf[static_cast<std::size_t>(c.signal_type)].data() : t.delta_gain_cdf.data());
  for (int k = 1; k < 4; ++k) SKP_Silk_range_encoder(rc, c.gains_indices[k], t.delta_gain_cdf.data());
  const uint16_t* cdfs[10];
  for (int st = 0; st < cb->stages; ++st) cdfs[st] = &cb->cdf[static_cast<std::size_t>(cb->cdf_start[static_cast<std::size_t>(st)])];
  SKP_Silk_range_encoder_multi(rc, c.nlsf_indices, cdfs, cb->stages);
  SKP_Silk_range_encoder(rc, c.nlsf_interp_coef_q2, SKP_Silk_NLSF_interpolation_factor_CDF);
  if (c.signal_type == 0) {
    SKP_Silk_range_encoder(rc, c.lag_index, lag_cdf(t, s->fs_khz));
    SKP_Silk_range_encoder(rc, c.contour_index, s->fs_khz == 8 ? t.pitch_contour_nb_cdf.data() : t.pitch_contour_cdf.data());
    SKP_Silk_range_encoder(rc, c.periodicity_index, SKP_Silk_LTP_per_index_CDF);
    for (int k = 0; k < 4; ++k) SKP_Silk_range_encoder(rc, c.ltp_index[k], t.ltp_gain_cdf(c.periodicity_index));
    SKP_Silk_range_encoder(rc, c.ltp_scale_index, SKP_Silk_LTPscale_CDF);
  }
  SKP_Silk_range_encoder(rc, c.seed, SKP_Silk_Seed_CDF);
  SKP_Silk_encode_pulses(rc, t, c.signal_type, c.quant_offset_type, pulses, 20 * s->fs_khz);
  SKP_Silk_range_encoder(rc, s->vad_flag, SKP_Silk_vadflag_CDF);
  return true;
}

}  // namespace zorva::silk
