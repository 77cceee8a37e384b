#pragma once
// The SILK range coder: symbols coded against 16-bit cumulative distribution tables (CDFs).
// The encoder writes into its own 1024-byte buffer; the decoder reads a copy of one payload.

#include <cstdint>

namespace zorva::silk {

inline constexpr int kMaxPayloadBytes = 1024;

inline constexpr int rc_error_write_beyond = -1;
inline constexpr int rc_error_cdf_out_of_range = -2;
inline constexpr int rc_error_normalisation = -3;
inline constexpr int rc_error_zero_width = -4;
inline constexpr int rc_error_trailing_bits = -5;
inline constexpr int rc_error_read_beyond = -6;
inline constexpr int rc_error_bad_rate_index = -7;
inline constexpr int rc_error_payload_too_long = -8;
// A decoded value the codec cannot use (a table index out of range, too many escapes).
inline constexpr int rc_error_bad_value = -9;

struct silk_range_coder_state {
  int32_t buffer_length = 0;
  int32_t buffer_index = 0;
  uint32_t base_q32 = 0;
  uint32_t range_q16 = 0;
  int32_t error = 0;
  // Four spare bytes after the payload stay zero: the decoder reads up to four bytes past its end.
  uint8_t buffer[kMaxPayloadBytes + 4] = {};
};

void SKP_Silk_range_enc_init(silk_range_coder_state* rc);
void SKP_Silk_range_encoder(silk_range_coder_state* rc, int symbol, const uint16_t* cdf);
void SKP_Silk_range_encoder_multi(silk_range_coder_state* rc, const int* symbols, const uint16_t* const* cdfs,
                                  int count);
void SKP_Silk_range_enc_wrap_up(silk_range_coder_state* rc);

void SKP_Silk_range_dec_init(silk_range_coder_state* rc, const uint8_t* payload, int32_t length);
void SKP_Silk_range_decoder(int* symbol, silk_range_coder_state* rc, const uint16_t* cdf, int start);
void SKP_Silk_range_decoder_multi(int* symbols, silk_range_coder_state* rc, const uint16_t* const* cdfs,
                                  const int* starts, int count);

// Returns the number of bits used; writes the number of bytes.
int SKP_Silk_range_coder_get_length(const silk_range_coder_state* rc, int* bytes);
void SKP_Silk_range_coder_check_after_decoding(silk_range_coder_state* rc);

}  // namespace zorva::silk
