#pragma once
// Spectral decoding: codeword decoding, unpacking, escapes, pulses, window order and inverse
// quantisation into int32 mantissas with one exponent per window and band.

#include <array>
#include <cstdint>

#include "media/codecs/aac/AacState.h"

namespace zorva::aac {

struct HcbRecord {
  int n;       // codebook number
  int dim;     // values per codeword
  int mod;     // modulus of one value
  int off;     // offset of a signed value
  int signed_cb;
};
extern const std::array<HcbRecord, 13> hcbbook_binary;

// inverseQuantTable[k] = 2^27 x k^(1/3), k = 0..1024.
const std::array<uint32_t, 1025>& inverse_quant_table();

// Codeword index of spectral book `book` (1-11) at the reader's position.
int decode_huff_cw(const AacTables& t, int book, BITS* bits);
// Scale-factor codeword index (0-120, 60 meaning no change).
int decode_huff_scl(const AacTables& t, BITS* bits);

void unpack_idx(int16_t* values, int index, const HcbRecord& cb, BITS* bits, int32_t* max);
void unpack_idx_sgn(int16_t* values, int index, const HcbRecord& cb, BITS* bits, int32_t* max);
// Escape book; returns false when an escape is longer than any valid magnitude allows.
bool unpack_idx_esc(int16_t* values, int index, const HcbRecord& cb, BITS* bits, int32_t* max);

void deinterleave(const int16_t* grouped, int16_t* ordered, const FrameInfo& fi);
void pulse_nc(int16_t* values, const PulseInfo& pulse, const FrameInfo& long_fi, int32_t* max);
void esc_iquant_scaling(const int16_t* q, int32_t* coef, int width, int Q, int qp, int32_t max);

// Decodes the spectral data of one channel: 0, or -1 for bad spectral data.
int huffspec_fxp(const AacTables& t, const FrameInfo& fi, BITS* bits, int nsect, const int32_t* sections,
                 const int32_t* factors, int32_t* coef, int16_t* quant, int16_t* ordered, const FrameInfo& long_fi,
                 const PulseInfo& pulse, int32_t* q_format);

}  // namespace zorva::aac
