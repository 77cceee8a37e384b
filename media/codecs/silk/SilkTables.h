#pragma once
// The SILK codec's long constant tables, which ship as data in a table file (format described in
// SilkTableFile.h), and the short tables written out in code. A `SilkTables` is loaded once, before
// any encoder or decoder runs, and then only read: codec instances keep a pointer to it.

#include <array>
#include <cstdint>

namespace zorva::silk {

inline constexpr int kNlsfMaxStages = 10;
inline constexpr int kNlsfMaxVectors = 216;  // the largest codebook's vectors over all its stages
inline constexpr int kShellTableMaxLength = 207;
inline constexpr int kShellMaxPulses = 18;

// One multi-stage NLSF codebook: `stages` stages of `vectors[s]` vectors of `order` values.
struct SilkNlsfCodebook {
  int order = 0;
  int stages = 0;
  std::array<int, kNlsfMaxStages> vectors{};
  std::array<int, kNlsfMaxStages> cdf_start{};   // where stage s's CDF begins in `cdf`
  std::array<int, kNlsfMaxStages> middle_idx{};  // the decoder's start symbol per stage
  std::array<int, kNlsfMaxStages> vector_start{};  // first vector of stage s in `vectors_q15` (in vectors)
  std::array<uint16_t, kNlsfMaxVectors + kNlsfMaxStages> cdf{};
  std::array<int16_t, kNlsfMaxVectors * 16> vectors_q15{};
  std::array<int16_t, kNlsfMaxVectors> rates_q5{};
  std::array<int, 17> ndelta_min_q15{};
};

// A shell-coding table: concatenated CDFs for parent counts 1..max_pulses.
struct SilkShellTable {
  int max_pulses = 0;
  std::array<uint16_t, kShellTableMaxLength> cdf{};
};

struct SilkTables {
  bool test_set = true;  // a generated stand-in set: never used for payloads from the network or files

  std::array<int32_t, 129> lsf_cos_tab_q12{};
  std::array<std::array<uint16_t, 5>, 4> type_offset_joint_cdf{};
  std::array<std::array<uint16_t, 65>, 2> gain_cdf{};
  std::array<uint16_t, 46> delta_gain_cdf{};
  std::array<uint16_t, 130> pitch_lag_nb_cdf{};
  std::array<uint16_t, 194> pitch_lag_mb_cdf{};
  std::array<uint16_t, 258> pitch_lag_wb_cdf{};
  std::array<uint16_t, 386> pitch_lag_swb_cdf{};
  std::array<uint16_t, 12> pitch_contour_nb_cdf{};
  std::array<uint16_t, 35> pitch_contour_cdf{};
  std::array<uint16_t, 11> ltp_gain_cdf_0{};
  std::array<uint16_t, 21> ltp_gain_cdf_1{};
  std::array<uint16_t, 41> ltp_gain_cdf_2{};
  std::array<int16_t, 10> ltp_gain_bits_q6_0{};
  std::array<int16_t, 20> ltp_gain_bits_q6_1{};
  std::array<int16_t, 40> ltp_gain_bits_q6_2{};
  std::array<std::array<int16_t, 5>, 10> ltp_gain_vq_0_q14{};
  std::array<std::array<int16_t, 5>, 20> ltp_gain_vq_1_q14{};
  std::array<std::array<int16_t, 5>, 40> ltp_gain_vq_2_q14{};
  std::array<std::array<uint16_t, 10>, 2> rate_levels_cdf{};
  std::array<std::array<uint16_t, 21>, 10> pulses_per_block_cdf{};
  std::array<std::array<int16_t, 20>, 9> pulses_per_block_bits_q6{};
  std::array<std::array<int16_t, 9>, 2> rate_levels_bits_q6{};
  std::array<SilkShellTable, 4> shell_code_table{};  // blocks of 2, 4, 8, 16
  std::array<uint16_t, 36> sign_cdf{};
  std::array<std::array<int16_t, 34>, 4> cb_lags_stage3{};
  SilkNlsfCodebook nlsf_cb0_10{};
  SilkNlsfCodebook nlsf_cb1_10{};
  SilkNlsfCodebook nlsf_cb0_16{};
  SilkNlsfCodebook nlsf_cb1_16{};
  std::array<int16_t, 20> resampler_3_4_coefs{};
  std::array<int16_t, 14> resampler_2_3_coefs{};
  std::array<int16_t, 20> resampler_3_8_coefs{};
  std::array<std::array<int16_t, 7>, 5> resampler_arma4_coefs{};  // 320, 240, 160, 120, 80 : 441
  std::array<std::array<int16_t, 6>, 144> resampler_frac_fir_144{};

  [[nodiscard]] const std::array<int16_t, 5>* ltp_codebook(int periodicity) const {
    return periodicity == 0 ? ltp_gain_vq_0_q14.data()
                            : (periodicity == 1 ? ltp_gain_vq_1_q14.data() : ltp_gain_vq_2_q14.data());
  }
  [[nodiscard]] const uint16_t* ltp_gain_cdf(int periodicity) const {
    return periodicity == 0 ? ltp_gain_cdf_0.data()
                            : (periodicity == 1 ? ltp_gain_cdf_1.data() : ltp_gain_cdf_2.data());
  }
};

// Short tables, written out in code.
inline constexpr uint16_t SKP_Silk_SamplingRates_CDF[5] = {0, 16000, 32000, 48000, 65535};
inline constexpr int SKP_Silk_SamplingRates_offset = 2;
inline constexpr int32_t SKP_Silk_SamplingRates_table[4] = {8, 12, 16, 24};
inline constexpr uint16_t SKP_Silk_type_offset_CDF[5] = {0, 37522, 41030, 44212, 65535};
inline constexpr int SKP_Silk_type_offset_CDF_offset = 2;
inline constexpr int SKP_Silk_gain_CDF_offset = 32;
inline constexpr int SKP_Silk_delta_gain_CDF_offset = 5;
inline constexpr uint16_t SKP_Silk_NLSF_interpolation_factor_CDF[6] = {0, 3706, 8703, 19226, 30926, 65535};
inline constexpr int SKP_Silk_NLSF_interpolation_factor_offset = 4;
inline constexpr int SKP_Silk_pitch_lag_NB_CDF_offset = 43;
inline constexpr int SKP_Silk_pitch_lag_MB_CDF_offset = 64;
inline constexpr int SKP_Silk_pitch_lag_WB_CDF_offset = 86;
inline constexpr int SKP_Silk_pitch_lag_SWB_CDF_offset = 128;
inline constexpr int SKP_Silk_pitch_contour_NB_CDF_offset = 5;
inline constexpr int SKP_Silk_pitch_contour_CDF_offset = 17;
inline constexpr uint16_t SKP_Silk_LTP_per_index_CDF[4] = {0, 20992, 40788, 65535};
inline constexpr int SKP_Silk_LTP_per_index_CDF_offset = 1;
inline constexpr int SKP_Silk_LTP_gain_CDF_offsets[3] = {1, 3, 10};
inline constexpr int SKP_Silk_LTP_vq_sizes[3] = {10, 20, 40};
inline constexpr uint16_t SKP_Silk_LTPscale_CDF[4] = {0, 32000, 48000, 65535};
inline constexpr int SKP_Silk_LTPscale_offset = 2;
inline constexpr int16_t SKP_Silk_LTPScales_table_Q14[3] = {15565, 11469, 8192};
inline constexpr uint16_t SKP_Silk_Seed_CDF[5] = {0, 16384, 32768, 49152, 65535};
inline constexpr int SKP_Silk_Seed_offset = 2;
inline constexpr int SKP_Silk_rate_levels_CDF_offset = 4;
inline constexpr int SKP_Silk_pulses_per_block_CDF_offset = 6;
inline constexpr int SKP_Silk_shell_code_table_offsets[19] = {0,  0,  3,  7,  12, 18,  25,  33,  42, 52,
                                                              63, 75, 88, 102, 117, 133, 150, 168, 187};
inline constexpr uint16_t SKP_Silk_lsb_CDF[3] = {0, 40000, 65535};
inline constexpr uint16_t SKP_Silk_vadflag_CDF[3] = {0, 22000, 65535};
inline constexpr int SKP_Silk_vadflag_offset = 1;
inline constexpr uint16_t SKP_Silk_FrameTermination_CDF[5] = {0, 20000, 45000, 56000, 65535};
inline constexpr int SKP_Silk_FrameTermination_offset = 2;
inline constexpr int32_t SKP_Silk_max_pulses_table[4] = {6, 8, 12, 18};
inline constexpr int16_t SKP_Silk_CB_lags_stage2[4][11] = {{0, 2, -1, -1, -1, 0, 0, 1, 1, 0, 1},
                                                          {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0},
                                                          {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0},
                                                          {0, -1, 2, 1, 0, 1, 1, 0, 0, -1, -1}};
// Stage 3 of the pitch search: per complexity and subframe, the lowest and highest lag offset whose
// correlation is computed, and the slice of the 34 contours searched.
inline constexpr int16_t SKP_Silk_Lag_range_stage3[3][4][2] = {{{-2, 6}, {-1, 5}, {-1, 5}, {-2, 7}},
                                                               {{-4, 8}, {-1, 6}, {-1, 6}, {-4, 9}},
                                                               {{-9, 12}, {-3, 7}, {-2, 7}, {-7, 13}}};
inline constexpr int SKP_Silk_cbk_sizes_stage3[3] = {16, 24, 34};

// Pitch lags are used as decoded: 2 x fs + lag index + contour offset can pass 18 ms on any subframe
// (by up to 9 samples with the stage-3 offsets a table file may hold). This bound only keeps the
// five-tap predictor's reads among the past samples of a frame of L samples and history; every lag
// the tables can yield lies well inside it.
inline int ltp_lag_in_reach(int lag, int frame_length) {
  return lag < 3 ? 3 : (lag > frame_length - 2 ? frame_length - 2 : lag);
}
inline constexpr int SKP_Silk_cbk_offsets_stage3[3] = {9, 5, 0};
// Sine window slopes for window lengths 16, 20, .., 120 (Q16).
inline constexpr int16_t sine_window_freq_q16[27] = {12111, 9804, 8235, 7100, 6239, 5565, 5022, 4575, 4202,
                                                     3885,  3612, 3375, 3167, 2984, 2820, 2674, 2542, 2422,
                                                     2313,  2214, 2123, 2038, 1961, 1889, 1822, 1760, 1702};
inline constexpr int16_t SKP_Silk_Quantization_Offsets_Q10[2][2] = {{32, 100}, {100, 256}};

// The stage sizes of the four NLSF codebooks (voiced/unvoiced at orders 10 and 16).
struct NlsfCodebookShape {
  const char* name;
  int order;
  int stages;
  int vectors[kNlsfMaxStages];
};
inline constexpr NlsfCodebookShape kNlsfShapes[4] = {
    {"CB0_10", 10, 6, {64, 16, 8, 8, 8, 16}},
    {"CB1_10", 10, 6, {32, 8, 8, 8, 8, 8}},
    {"CB0_16", 16, 10, {128, 16, 8, 8, 8, 8, 8, 8, 8, 16}},
    {"CB1_16", 16, 10, {32, 8, 8, 8, 8, 8, 8, 8, 8, 8}},
};

}  // namespace zorva::silk
