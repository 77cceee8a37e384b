#pragma once
// The SILK resampler: 16-bit mono between any two rates of 8 to 192 kHz, with filter state carried
// across calls, and the fixed 2:1, 3:2 and 3:1 decimators of the pitch analysis.

#include <cstdint>

#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

enum class ResamplerMethod : int32_t { none, copy, up2_hq, iir_fir, down_fir };
enum class ResamplerStage : int32_t { none, up2_hq, up2, up4, down2, down4 };

struct silk_resampler_state {
  int32_t iir_state[6] = {};
  int32_t fir_state[16] = {};
  int32_t down2_state[2] = {};
  ResamplerMethod resampler_function = ResamplerMethod::none;
  ResamplerStage up2_function = ResamplerStage::none;
  int32_t batch_size = 0;
  int32_t inv_ratio_q16 = 0;
  int32_t fir_fracs = 0;
  int32_t input2x = 0;
  const int16_t* coefs = nullptr;
  int32_t down_pre_state[2] = {};
  int32_t up_post_state[2] = {};
  ResamplerStage down_pre_function = ResamplerStage::none;
  ResamplerStage up_post_function = ResamplerStage::none;
  int32_t batch_size_pre_post = 0;
  int32_t ratio_q16 = 0;
  int32_t n_pre_down = 0;
  int32_t n_post_up = 0;
  int32_t magic = 0;
  int32_t in_hz = 0;   // the rates asked for, before any stage above 48 kHz
  int32_t out_hz = 0;
  int32_t core_in_hz = 0;  // the rates the core method works between
  int32_t core_out_hz = 0;
  const SilkTables* tables = nullptr;
};

// Returns 0, or -1 when a rate lies outside 8000..192000 (the state is left zeroed).
int SKP_Silk_resampler_init(silk_resampler_state* s, int32_t in_hz, int32_t out_hz, const SilkTables* tables);
// Writes n × out / in samples; returns -1 on a state that was never initialised.
int SKP_Silk_resampler(silk_resampler_state* s, int16_t* out, const int16_t* in, int32_t n);

void SKP_Silk_resampler_down2(int32_t* state, int16_t* out, const int16_t* in, int32_t n);
void SKP_Silk_resampler_down2_3(int32_t* state, int16_t* out, const int16_t* in, int32_t n);
void SKP_Silk_resampler_down3(int32_t* state, int16_t* out, const int16_t* in, int32_t n);
void SKP_Silk_resampler_up2(int32_t* state, int16_t* out, const int16_t* in, int32_t n);
void SKP_Silk_resampler_private_up4(int32_t* state, int16_t* out, const int16_t* in, int32_t n);
void SKP_Silk_resampler_private_down4(int32_t* state, int16_t* out, const int16_t* in, int32_t n);
void SKP_Silk_resampler_private_up2_HQ(int32_t* state, int16_t* out, const int16_t* in, int32_t n);

}  // namespace zorva::silk
