#pragma once
// The SILK encoder's noise-shaping quantiser: turns a prefiltered frame into pulses while running
// the decoder's synthesis in its loop, so the decoder reproduces exactly the signal tracked here.
#include <cstdint>

#include "media/codecs/silk/SilkNoiseShape.h"

namespace zorva::silk {

inline constexpr int kNsqMaxFrame = 480;
inline constexpr int kNsqMaxSubframe = 120;
inline constexpr int kNsqHistory = 32;

struct silk_nsq_state {
  int16_t out_hist[2 * kNsqMaxFrame] = {};
  int32_t shape_hist_q10[2 * kNsqMaxFrame] = {};
  int32_t synth_state_q14[kNsqMaxSubframe + kNsqHistory] = {};
  int32_t shape_ar_state_q14[16] = {};
  int32_t shape_lf_q12 = 0;
  int last_lag = 0;
  int ltp_write_idx = 0;
  int shape_write_idx = 0;
  int32_t dither_seed = 0;
  int32_t last_inv_gain_q16 = 65536;
  int rewhitened = 0;
};

struct NsqSettings {
  int frame_length = 320;
  int subframe_length = 80;
  int predict_lpc_order = 16;
  int shaping_lpc_order = 16;
  int n_states_delayed_decision = 1;
  int32_t warping_q16 = 0;
};

// Quantises one frame x (frame_length samples) into q. Returns false, touching nothing, when the
// settings are outside the encoder's range. After the call out_hist[0, L) holds the reconstruction.
bool SKP_Silk_NSQ(const NsqSettings& s, const silk_frame_control& ctrl, silk_nsq_state* nsq, const int16_t* x,
                  int8_t* q);
// The same with n_states_delayed_decision (1..4) competing paths and the shaping warping; it writes
// the winning path's seed into ctrl->seed, which the bitstream then carries.
bool SKP_Silk_NSQ_del_dec(const NsqSettings& s, silk_frame_control* ctrl, silk_nsq_state* nsq, const int16_t* x,
                          int8_t* q);

}  // namespace zorva::silk
