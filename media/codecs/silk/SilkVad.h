#pragma once
// The SILK encoder's voice activity detector (four-band energy against adaptive noise levels) and
// the adaptive high-pass filter whose cutoff follows the pitch of voiced speech.
#include <cstdint>

namespace zorva::silk {

struct silk_vad_state {
  int32_t bank_state0[2] = {};
  int32_t bank_state1[2] = {};
  int32_t bank_state2[2] = {};
  int32_t last_subframe_energy[4] = {};
  int32_t smoothed_snr_q8[4] = {};
  int16_t lowband_hp_state = 0;
  int32_t noise_level[4] = {};
  int32_t inv_noise_level[4] = {};
  int32_t noise_level_bias[4] = {};
  int32_t frame_count = 0;
};

struct VadResult {
  int32_t speech_activity_q8 = 0;
  int32_t snr_db_q7 = 0;
  int32_t quality_bands_q15[4] = {};
  int32_t tilt_q15 = 0;
};

inline constexpr int32_t vad_tilt_weights[4] = {30000, 6000, -12000, -12000};

int SKP_Silk_VAD_Init(silk_vad_state* s);
// Splits n samples into two half-rate bands of n / 2 (n even, at most 480).
void SKP_Silk_ana_filt_bank_1(const int16_t* in, int32_t* state, int16_t* low, int16_t* high, int n);
void SKP_Silk_VAD_GetNoiseLevels(const int32_t* energies, silk_vad_state* s);
// n is a frame of 10 or 20 ms at 8..24 kHz (a multiple of 8, at most 480); returns 0, or -1 (state
// untouched) for another length.
int SKP_Silk_VAD_GetSA_Q8(silk_vad_state* s, VadResult* out, const int16_t* in, int n);

// The adaptive high-pass: state of the smoothers and the filter memory.
struct silk_hp_state {
  int32_t variable_hp_smth1_q15 = 200844;
  int32_t variable_hp_smth2_q15 = 200844;
  int32_t filter_state[2] = {};
};

// prev_signal_type 0 (voiced) with prev_lag > 0 moves the cutoff towards the pitch. Returns the cutoff in Hz.
int32_t SKP_Silk_HP_variable_cutoff_FIX(silk_hp_state* s, int fs_khz, int prev_signal_type, int prev_lag,
                                        int32_t speech_activity_q8, int32_t quality_band0_q15, int16_t* out,
                                        const int16_t* in, int n);

}  // namespace zorva::silk
