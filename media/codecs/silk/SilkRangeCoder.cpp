#include "media/codecs/silk/SilkRangeCoder.h"

#include <cstring>

#include "media/codecs/silk/SilkFixed.h"

namespace zorva::silk {
namespace {

void propagate_carry(silk_range_coder_state* rc) {
  for (int i = rc->buffer_index - 1; i >= 0; --i) {
    rc->buffer[i] = static_cast<uint8_t>(rc->buffer[i] + 1);
    if (rc->buffer[i] != 0) break;
  }
}

}  // namespace

void SKP_Silk_range_enc_init(silk_range_coder_state* rc) {
  rc->buffer_length = kMaxPayloadBytes;
  rc->buffer_index = 0;
  rc->base_q32 = 0;
  rc->range_q16 = 0xFFFF;
  rc->error = 0;
}

void SKP_Silk_range_encoder(silk_range_coder_state* rc, int symbol, const uint16_t* cdf) {
  if (rc->error != 0) return;
  const uint32_t low = cdf[symbol];
  const uint32_t high = cdf[symbol + 1];
  const uint32_t old_base = rc->base_q32;
  uint32_t base = old_base + rc->range_q16 * low;
  const uint32_t width = rc->range_q16 * (high - low);
  const bool carry = base < old_base;
  int index = rc->buffer_index;
  uint32_t range = 0;
  int emit = 0;
  if (width & 0xFF000000u) {
    range = width >> 16;
  } else if (width & 0x00FF0000u) {
    range = width >> 8;
    emit = 1;
  } else {
    range = width;
    emit = 2;
  }
  if (index + emit > rc->buffer_length) {
    // Nothing of this symbol is stored; a carry into bytes already written stays.
    if (carry) propagate_carry(rc);
    rc->error = rc_error_write_beyond;
    return;
  }
  if (carry) propagate_carry(rc);
  for (int i = 0; i < emit; ++i) {
    rc->buffer[index++] = static_cast<uint8_t>(base >> 24);
    base <<= 8;
  }
  rc->base_q32 = base;
  rc->range_q16 = range;
  rc->buffer_index = index;
}

void SKP_Silk_range_encoder_multi(silk_range_coder_state* rc, const int* symbols, const uint16_t* const* cdfs,
                                  int count) {
  for (int k = 0; k < count; ++k) SKP_Silk_range_encoder(rc, symbols[k], cdfs[k]);
}

int SKP_Silk_range_coder_get_length(const silk_range_coder_state* rc, int* bytes) {
  const int bits = 8 * rc->buffer_index + clz32(static_cast<int32_t>(rc->range_q16 - 1)) - 14;
  *bytes = (bits + 7) >> 3;
  return bits;
}

void SKP_Silk_range_enc_wrap_up(silk_range_coder_state* rc) {
  int bytes = 0;
  uint32_t b = rc->base_q32 >> 8;
  const int bits = SKP_Silk_range_coder_get_length(rc, &bytes);
  const int k = bits - 8 * rc->buffer_index;
  b += 0x800000u >> (k - 1);
  b &= 0xFFFFFFFFu << (24 - k);
  if (b & 0x1000000u) propagate_carry(rc);
  if (rc->buffer_index < rc->buffer_length) {
    rc->buffer[rc->buffer_index++] = static_cast<uint8_t>(b >> 16);
    if (k > 8 && rc->buffer_index < rc->buffer_length) rc->buffer[rc->buffer_index++] = static_cast<uint8_t>(b >> 8);
  }
  if ((bits & 7) != 0 && bytes - 1 < rc->buffer_length) {
    rc->buffer[bytes - 1] = static_cast<uint8_t>(rc->buffer[bytes - 1] | (0xFF >> (bits & 7)));
  }
}

void SKP_Silk_range_dec_init(silk_range_coder_state* rc, const uint8_t* payload, int32_t length) {
  if (length > kMaxPayloadBytes || length < 0) {
    rc->error = rc_error_payload_too_long;
    return;
  }
  std::memset(rc->buffer, 0, sizeof(rc->buffer));
  if (length > 0) std::memcpy(rc->buffer, payload, static_cast<size_t>(length));
  rc->buffer_length = length;
  rc->buffer_index = 0;
  rc->base_q32 = (uint32_t{rc->buffer[0]} << 24) | (uint32_t{rc->buffer[1]} << 16) | (uint32_t{rc->buffer[2]} << 8) |
                 rc->buffer[3];
  rc->range_q16 = 0xFFFF;
  rc->error = 0;
}

void SKP_Silk_range_decoder(int* symbol, silk_range_coder_state* rc, const uint16_t* cdf, int start) {
  *symbol = 0;
  if (rc->error != 0) return;
  const uint32_t range = rc->range_q16;
  uint32_t base = rc->base_q32;
  int i = start;
  if (base < range * cdf[i]) {
    while (base < range * cdf[i]) --i;
  } else {
    while (range * cdf[i + 1] <= base) {
      if (cdf[i + 1] == 65535) {
        rc->error = rc_error_cdf_out_of_range;
        return;
      }
      ++i;
    }
  }
  const uint32_t low = cdf[i];
  const uint32_t high = cdf[i + 1];
  base -= range * low;
  const uint32_t width = range * (high - low);
  uint32_t new_range = 0;
  int index = rc->buffer_index;
  int shift_in = 0;
  if (width & 0xFF000000u) {
    new_range = width >> 16;
  } else if (width & 0x00FF0000u) {
    new_range = width >> 8;
    if ((base >> 24) != 0) {
      rc->error = rc_error_normalisation;
      return;
    }
    shift_in = 1;
  } else {
    new_range = width;
    if ((base >> 16) != 0) {
      rc->error = rc_error_normalisation;
      return;
    }
    shift_in = 2;
  }
  for (int k = 0; k < shift_in; ++k) {
    base <<= 8;
    if (index < rc->buffer_length) {
      base |= rc->buffer[index + 4];
      ++index;
    }
  }
  if (new_range == 0) {
    rc->error = rc_error_zero_width;
    return;
  }
  rc->base_q32 = base;
  rc->range_q16 = new_range;
  rc->buffer_index = index;
  *symbol = i;
}

void SKP_Silk_range_decoder_multi(int* symbols, silk_range_coder_state* rc, const uint16_t* const* cdfs,
                                  const int* starts, int count) {
  for (int k = 0; k < count; ++k) SKP_Silk_range_decoder(&symbols[k], rc, cdfs[k], starts[k]);
}

void SKP_Silk_range_coder_check_after_decoding(silk_range_coder_state* rc) {
  int bytes = 0;
  const int bits = SKP_Silk_range_coder_get_length(rc, &bytes);
  if (bytes - 1 >= rc->buffer_length) {
    rc->error = rc_error_trailing_bits;
    return;
  }
  if ((bits & 7) != 0) {
    const int mask = 0xFF >> (bits & 7);
    if ((rc->buffer[bytes - 1] & mask) != mask) rc->error = rc_error_trailing_bits;
  }
}

}  // namespace zorva::silk
