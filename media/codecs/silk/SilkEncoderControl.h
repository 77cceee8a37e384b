#pragma once
// Pieces of the SILK encoder's control layer: bit rate to SNR target, in-band FEC settings, the
// transition low-pass of bandwidth switching, and the detector of input with energy above 8 kHz.
#include <cstdint>

namespace zorva::silk {

inline constexpr int32_t TargetRate_table_NB[8] = {0, 8000, 9000, 11000, 13000, 16000, 22000, 100000};
inline constexpr int32_t TargetRate_table_MB[8] = {0, 10000, 12000, 14000, 17000, 21000, 28000, 100000};
inline constexpr int32_t TargetRate_table_WB[8] = {0, 11000, 14000, 17000, 21000, 26000, 36000, 100000};
inline constexpr int32_t TargetRate_table_SWB[8] = {0, 13000, 16000, 19000, 25000, 32000, 46000, 100000};
inline constexpr int32_t SNR_table_Q1[8] = {19, 31, 35, 39, 43, 47, 54, 64};
inline constexpr int32_t SKP_Silk_Transition_LP_B_Q28[5][3] = {{250767114, 501534038, 250767114},
                                                               {209867381, 419732057, 209867381},
                                                               {170987846, 341967853, 170987846},
                                                               {131531482, 263046905, 131531482},
                                                               {89306658, 178584282, 89306658}};
inline constexpr int32_t SKP_Silk_Transition_LP_A_Q28[5][2] = {{506393414, 239854379}, {411067935, 169683996},
                                                               {306733530, 116694253}, {185807084, 77959395},
                                                               {35497197, 57401098}};
inline constexpr int16_t SKP_Silk_SWB_detect_B_HP_Q13[3][3] = {{575, -948, 575}, {575, -221, 575}, {575, 104, 575}};
inline constexpr int16_t SKP_Silk_SWB_detect_A_HP_Q13[3][2] = {{14613, 6868}, {12883, 7337}, {11586, 7911}};

// SNR target (Q7 dB) for a target rate (clamped to 5000..100000 by the caller) at internal rate fs_khz.
[[nodiscard]] int32_t silk_snr_db_q7_for_rate(int fs_khz, int32_t rate_bps);

struct FecSettings {
  int lbrr_enabled = 0;
  int lbrr_gain_increases = 0;
  int32_t inband_fec_snr_comp_q8 = 0;
};
// In-band FEC settings for the stored target rate and loss; `use_inband_fec` must already be 0 or 1.
[[nodiscard]] FecSettings silk_fec_settings(int fs_khz, int32_t target_rate_bps, int packet_loss_perc,
                                            int use_inband_fec);
// The frame's redundancy flag.
[[nodiscard]] int SKP_Silk_LBRR_ctrl(int lbrr_enabled, int32_t speech_activity_q8, int packet_loss_perc);

struct silk_lp_state {
  int32_t lp_filter_state[2] = {};
  int transition_frame_count = 0;
  int transition_mode = 0;  // 0 fading towards the lower band, 1 opening towards the higher band
};
void SKP_Silk_LP_variable_cutoff(silk_lp_state* s, int16_t* out, const int16_t* in, int n);

struct silk_swb_detect_state {
  int32_t hp_8khz_state[3][2] = {};
  int consec_smpls_above_thres = 0;
  int active_speech_ms = 0;
  int swb_detected = 0;
  int wb_detected = 0;
};
void SKP_Silk_detect_SWB_input(silk_swb_detect_state* s, const int16_t* in, int n);

}  // namespace zorva::silk
