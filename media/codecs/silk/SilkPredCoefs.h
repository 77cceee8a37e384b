#pragma once
// The SILK encoder's prediction step of a frame: long-term predictor (voiced frames), LTP state
// scaling, short-term predictor with NLSF quantisation, and the residual energies.
#include <cstdint>

#include "media/codecs/silk/SilkNoiseShape.h"
#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

inline constexpr int16_t ltp_scale_thresholds_q15[11] = {31129, 26214, 16384, 13107, 9830, 6554,
                                                        4915,  3276,  2621,  2458,  0};

// What the prediction step reads and keeps of the encoder.
struct PredCoefsState {
  int fs_khz = 16;
  int frame_length = 320;
  int subframe_length = 80;
  int predict_lpc_order = 16;
  bool use_interpolated_nlsfs = false;
  bool after_reset = true;
  int nlsf_msvq_survivors = 2;
  bool ltp_quant_low_complexity = true;
  int32_t speech_activity_q8 = 0;
  int32_t mu_ltp_q8 = 0;
  const SilkNlsfCodebook* nlsf_codebooks[2] = {};
  int prev_nlsf_q15[16] = {};  // replaced after every frame
  // LTP state scaling.
  int32_t prev_lt_pred_cod_gain_q7 = 0;
  int32_t hp_lt_pred_cod_gain_q7 = 0;
  int packet_loss_perc = 0;
  int packet_size_ms = 20;
  bool first_frame_in_packet = true;
};

void SKP_Silk_LTP_scale_ctrl_FIX(PredCoefsState* s, silk_frame_control* ctrl);

// x_buf holds the previous frame, the current one and the look-ahead; residual the pitch residual
// (two frames and the pitch look-ahead). Returns false, touching nothing, on settings outside the
// encoder's range.
bool SKP_Silk_find_pred_coefs_FIX(PredCoefsState* s, silk_frame_control* ctrl, const int16_t* residual,
                                  const int16_t* x_buf, const SilkTables& tables);

}  // namespace zorva::silk
