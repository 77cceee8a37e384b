#pragma once
// Excitation pulse coding (rate level, pulse counts per 16-sample block, shell splits, low bits,
// signs), the gain quantiser and its inverse, pitch lags and NLSF vectors from their indices.

#include <cstdint>

#include "media/codecs/silk/SilkRangeCoder.h"
#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {

inline constexpr int kShellBlock = 16;
inline constexpr int kMaxPulseShifts = 10;  // more escapes than this in one block is a corrupt stream

void SKP_Silk_shell_encoder(silk_range_coder_state* rc, const SilkTables& t, const int* magnitudes16);
void SKP_Silk_shell_decoder(int* magnitudes16, silk_range_coder_state* rc, const SilkTables& t, int pulse_count);
void SKP_Silk_encode_signs(silk_range_coder_state* rc, const SilkTables& t, const int8_t* q, int length,
                           int signal_type, int offset_type, int rate_level);
void SKP_Silk_decode_signs(silk_range_coder_state* rc, const SilkTables& t, int* q, int length, int signal_type,
                           int offset_type, int rate_level);
void SKP_Silk_encode_pulses(silk_range_coder_state* rc, const SilkTables& t, int signal_type, int offset_type,
                            const int8_t* q, int frame_length);
// Writes the rate level it read into *rate_level.
void SKP_Silk_decode_pulses(silk_range_coder_state* rc, const SilkTables& t, int* q, int frame_length,
                            int signal_type, int offset_type, int* rate_level);

void SKP_Silk_gains_quant(int* indices, int32_t* gains_q16, int* prev_index, int conditional);
void SKP_Silk_gains_dequant(int32_t* gains_q16, const int* indices, int* prev_index, int conditional);
void SKP_Silk_decode_pitch(int lag_index, int contour_index, int* lags, int fs_khz, const SilkTables& t);
void SKP_Silk_NLSF_MSVQ_decode(int* nlsf_q15, const SilkNlsfCodebook& cb, const int* stage_indices, int order);

}  // namespace zorva::silk
