#pragma once
// Reading the SILK table file.
//
// The file is UTF-8 text. Lines starting with '#' are comments. The first other line is
// "zorva-silk-tables 1"; the next is "set test" (a generated stand-in set) or "set published"
// (the codec's real tables). Then every table follows once, in any order:
//     table <name> <count>
//     <count> integers separated by white space (any line breaks)
// A table's name and count (its shape, rows × columns flattened row by row) are fixed:
//   SKP_Silk_LSFCosTab_FIX_Q12 129 (int32, non-increasing, |v| <= 8192)
//   SKP_Silk_type_offset_joint_CDF 4×5, SKP_Silk_gain_CDF 2×65, SKP_Silk_delta_gain_CDF 46,
//   SKP_Silk_pitch_lag_NB_CDF 130, _MB_CDF 194, _WB_CDF 258, _SWB_CDF 386,
//   SKP_Silk_pitch_contour_NB_CDF 12, SKP_Silk_pitch_contour_CDF 35,
//   SKP_Silk_LTP_gain_CDF_0 11, _1 21, _2 41, SKP_Silk_rate_levels_CDF 2×10,
//   SKP_Silk_pulses_per_block_CDF 10×21 (each row a CDF: 0 first, non-decreasing, 65535 last)
//   SKP_Silk_shell_code_table0..3: concatenated CDFs for parent counts 1..n, n+2 entries each,
//     the one for count c starting at SKP_Silk_shell_code_table_offsets[c]; the length must be
//     offsets[n] + n + 2 with n at least the block's largest pulse sum (6, 8, 12, 18) and at most 18
//   SKP_Silk_sign_CDF 36 (middle points, 0..65535)
//   SKP_Silk_LTP_gain_BITS_Q6_0 10, _1 20, _2 40, SKP_Silk_pulses_per_block_BITS_Q6 9×20,
//   SKP_Silk_rate_levels_BITS_Q6 2×9, SKP_Silk_LTP_gain_vq_0_Q14 10×5, _1_Q14 20×5, _2_Q14 40×5,
//   SKP_Silk_CB_lags_stage3 4×34 (every contour searched at complexity c, plus 4, inside the
//     stage-3 lag range of c for its subframe; SKP_Silk_Lag_range_stage3 in SilkTables.h)
//   per NLSF codebook X in CB0_10, CB1_10, CB0_16, CB1_16 (stage sizes in SilkTables.h):
//     SKP_Silk_NLSF_MSVQ_X_CDF (sum of (vectors + 1) over the stages; per-stage CDFs in stage order),
//     SKP_Silk_NLSF_MSVQ_X_CDF_middle_idx (stages; each below its stage's vector count),
//     SKP_Silk_NLSF_MSVQ_X_Q15 (vectors × order, int16), SKP_Silk_NLSF_MSVQ_X_rates_Q5 (vectors, int16),
//     SKP_Silk_NLSF_MSVQ_X_ndelta_min_Q15 (order + 1; each 1..32767, sum at most 32768)
//   SKP_Silk_Resampler_3_4_COEFS 20, SKP_Silk_Resampler_2_3_COEFS 14, SKP_Silk_Resampler_3_8_COEFS 20,
//   SKP_Silk_Resampler_320_441_ARMA4_COEFS 7 (and _240_, _160_, _120_, _80_),
//   SKP_Silk_resampler_frac_FIR_144_alt 144×6 (int16)
// A missing, repeated or unknown table, a wrong count or a value outside its range refuses the file.

#include <memory>
#include <string>
#include <string_view>

#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

struct SilkTableLoad {
  std::unique_ptr<const SilkTables> tables;  // null on failure
  std::string error;                         // why the file was refused
};

[[nodiscard]] SilkTableLoad load_silk_tables_text(std::string_view text);
[[nodiscard]] SilkTableLoad load_silk_tables_file(const std::string& path);

}  // namespace zorva::silk
