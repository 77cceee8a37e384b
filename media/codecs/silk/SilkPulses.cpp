#include "media/codecs/silk/SilkPulses.h"

#include <algorithm>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {
namespace {

constexpr int kMaxBlocks = 480 / kShellBlock;

// A split of `parent` pulses between two halves, coded with the shell table of the parent's size.
void encode_split(silk_range_coder_state* rc, const SilkShellTable& table, int left, int parent) {
  if (parent > 0) SKP_Silk_range_encoder(rc, left, &table.cdf[SKP_Silk_shell_code_table_offsets[parent]]);
}

void decode_split(int* left, int* right, silk_range_coder_state* rc, const SilkShellTable& table, int parent) {
  if (parent <= 0) {
    *left = 0;
    *right = 0;
    return;
  }
  if (parent > table.max_pulses) {
    // Only a corrupt count gets here: the table has no CDF for it.
    if (rc->error == 0) rc->error = rc_error_bad_value;
    *left = 0;
    *right = 0;
    return;
  }
  SKP_Silk_range_decoder(left, rc, &table.cdf[SKP_Silk_shell_code_table_offsets[parent]], parent / 2);
  *right = parent - *left;
}

}  // namespace

void SKP_Silk_shell_encoder(silk_range_coder_state* rc, const SilkTables& t, const int* m) {
  int pairs[8];
  int quads[4];
  int eights[2];
  for (int i = 0; i < 8; ++i) pairs[i] = m[2 * i] + m[2 * i + 1];
  for (int i = 0; i < 4; ++i) quads[i] = pairs[2 * i] + pairs[2 * i + 1];
  for (int i = 0; i < 2; ++i) eights[i] = quads[2 * i] + quads[2 * i + 1];
  const auto& t0 = t.shell_code_table[0];
  const auto& t1 = t.shell_code_table[1];
  const auto& t2 = t.shell_code_table[2];
  const auto& t3 = t.shell_code_table[3];
  encode_split(rc, t3, eights[0], eights[0] + eights[1]);
  for (int e = 0; e < 2; ++e) {
    encode_split(rc, t2, quads[2 * e], eights[e]);
    for (int q = 2 * e; q < 2 * e + 2; ++q) {
      encode_split(rc, t1, pairs[2 * q], quads[q]);
      for (int p = 2 * q; p < 2 * q + 2; ++p) encode_split(rc, t0, m[2 * p], pairs[p]);
    }
  }
}

void SKP_Silk_shell_decoder(int* m, silk_range_coder_state* rc, const SilkTables& t, int pulse_count) {
  int pairs[8];
  int quads[4];
  int eights[2];
  const auto& t0 = t.shell_code_table[0];
  const auto& t1 = t.shell_code_table[1];
  const auto& t2 = t.shell_code_table[2];
  const auto& t3 = t.shell_code_table[3];
  decode_split(&eights[0], &eights[1], rc, t3, pulse_count);
  for (int e = 0; e < 2; ++e) {
    decode_split(&quads[2 * e], &quads[2 * e + 1], rc, t2, eights[e]);
    for (int q = 2 * e; q < 2 * e + 2; ++q) {
      decode_split(&pairs[2 * q], &pairs[2 * q + 1], rc, t1, quads[q]);
      for (int p = 2 * q; p < 2 * q + 2; ++p) decode_split(&m[2 * p], &m[2 * p + 1], rc, t0, pairs[p]);
    }
  }
}

void SKP_Silk_encode_signs(silk_range_coder_state* rc, const SilkTables& t, const int8_t* q, int length,
                           int signal_type, int offset_type, int rate_level) {
  const uint16_t cdf[3] = {0, t.sign_cdf[(2 * signal_type + offset_type) * 9 + rate_level], 65535};
  for (int i = 0; i < length; ++i) {
    if (q[i] != 0) SKP_Silk_range_encoder(rc, q[i] > 0 ? 1 : 0, cdf);
  }
}

void SKP_Silk_decode_signs(silk_range_coder_state* rc, const SilkTables& t, int* q, int length, int signal_type,
                           int offset_type, int rate_level) {
  const uint16_t cdf[3] = {0, t.sign_cdf[(2 * signal_type + offset_type) * 9 + rate_level], 65535};
  for (int i = 0; i < length; ++i) {
    if (q[i] > 0) {
      int positive = 0;
      SKP_Silk_range_decoder(&positive, rc, cdf, 1);
      q[i] *= 2 * positive - 1;
    }
  }
}

void SKP_Silk_encode_pulses(silk_range_coder_state* rc, const SilkTables& t, int signal_type, int offset_type,
                            const int8_t* q, int frame_length) {
  const int blocks = frame_length / kShellBlock;
  int magnitudes[kMaxBlocks * kShellBlock];
  int counts[kMaxBlocks];
  int shifts[kMaxBlocks];
  for (int b = 0; b < blocks; ++b) {
    int* m = &magnitudes[b * kShellBlock];
    for (int i = 0; i < kShellBlock; ++i) m[i] = std::abs(static_cast<int>(q[b * kShellBlock + i]));
    shifts[b] = 0;
    for (;;) {
      bool too_large = false;
      int level[kShellBlock];
      std::copy(m, m + kShellBlock, level);
      for (int width = kShellBlock, stage = 0; width > 1 && !too_large; width /= 2, ++stage) {
        for (int i = 0; i < width / 2; ++i) {
          level[i] = level[2 * i] + level[2 * i + 1];
          if (level[i] > SKP_Silk_max_pulses_table[stage]) too_large = true;
        }
      }
      if (!too_large) {
        counts[b] = level[0];
        break;
      }
      for (int i = 0; i < kShellBlock; ++i) m[i] >>= 1;
      ++shifts[b];
    }
  }
  int best_level = 0;
  int32_t best_cost = INT32_MAX;
  for (int r = 0; r < 9; ++r) {
    int32_t cost = t.rate_levels_bits_q6[signal_type][r];
    for (int b = 0; b < blocks; ++b) cost += t.pulses_per_block_bits_q6[r][shifts[b] > 0 ? 19 : counts[b]];
    if (cost < best_cost) {
      best_cost = cost;
      best_level = r;
    }
  }
  SKP_Silk_range_encoder(rc, best_level, t.rate_levels_cdf[signal_type].data());
  for (int b = 0; b < blocks; ++b) {
    if (shifts[b] == 0) {
      SKP_Silk_range_encoder(rc, counts[b], t.pulses_per_block_cdf[best_level].data());
    } else {
      SKP_Silk_range_encoder(rc, 19, t.pulses_per_block_cdf[best_level].data());
      for (int k = 0; k < shifts[b] - 1; ++k) SKP_Silk_range_encoder(rc, 19, t.pulses_per_block_cdf[9].data());
      SKP_Silk_range_encoder(rc, counts[b], t.pulses_per_block_cdf[9].data());
    }
  }
  for (int b = 0; b < blocks; ++b) {
    if (counts[b] > 0) SKP_Silk_shell_encoder(rc, t, &magnitudes[b * kShellBlock]);
  }
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < kShellBlock && shifts[b] > 0; ++i) {
      const int full = std::abs(static_cast<int>(q[b * kShellBlock + i]));
      for (int bit = shifts[b] - 1; bit >= 0; --bit) SKP_Silk_range_encoder(rc, (full >> bit) & 1, SKP_Silk_lsb_CDF);
    }
  }
  SKP_Silk_encode_signs(rc, t, q, frame_length, signal_type, offset_type, best_level);
}

void SKP_Silk_decode_pulses(silk_range_coder_state* rc, const SilkTables& t, int* q, int frame_length,
                            int signal_type, int offset_type, int* rate_level) {
  const int blocks = frame_length / kShellBlock;
  int counts[kMaxBlocks];
  int shifts[kMaxBlocks];
  int r = 0;
  SKP_Silk_range_decoder(&r, rc, t.rate_levels_cdf[signal_type].data(), SKP_Silk_rate_levels_CDF_offset);
  *rate_level = r;
  for (int b = 0; b < blocks; ++b) {
    shifts[b] = 0;
    SKP_Silk_range_decoder(&counts[b], rc, t.pulses_per_block_cdf[r].data(), SKP_Silk_pulses_per_block_CDF_offset);
    while (counts[b] == 19 && rc->error == 0) {
      if (++shifts[b] > kMaxPulseShifts) {
        rc->error = rc_error_bad_value;
        break;
      }
      SKP_Silk_range_decoder(&counts[b], rc, t.pulses_per_block_cdf[9].data(), SKP_Silk_pulses_per_block_CDF_offset);
    }
    if (counts[b] == 19) counts[b] = 0;  // only after an error, when every value reads 0 anyway
  }
  for (int b = 0; b < blocks; ++b) {
    int* m = &q[b * kShellBlock];
    if (counts[b] > 0) {
      SKP_Silk_shell_decoder(m, rc, t, counts[b]);
    } else {
      std::fill(m, m + kShellBlock, 0);
    }
  }
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < kShellBlock && shifts[b] > 0; ++i) {
      int value = q[b * kShellBlock + i];
      for (int k = 0; k < shifts[b]; ++k) {
        int bit = 0;
        SKP_Silk_range_decoder(&bit, rc, SKP_Silk_lsb_CDF, 1);
        value = (value << 1) + bit;
      }
      q[b * kShellBlock + i] = value;
    }
  }
  SKP_Silk_decode_signs(rc, t, q, frame_length, signal_type, offset_type, r);
}

void SKP_Silk_gains_quant(int* indices, int32_t* gains_q16, int* prev_index, int conditional) {
  for (int k = 0; k < 4; ++k) {
    int i = mul32x16_hi(2420, SKP_Silk_lin2log(gains_q16[k]) - 2176);
    if (i < *prev_index) ++i;
    if (k == 0 && conditional == 0) {
      i = std::clamp(i, 0, 63);
      i = std::max(i, *prev_index - 4);
      *prev_index = i;
    } else {
      const int d = std::clamp(i - *prev_index, -4, 40);
      *prev_index += d;
      i = d + 4;
    }
    indices[k] = i;
    gains_q16[k] = SKP_Silk_log2lin(std::min(mul32x16_hi(1774673, *prev_index) + 2176, 3967));
  }
}

void SKP_Silk_gains_dequant(int32_t* gains_q16, const int* indices, int* prev_index, int conditional) {
  for (int k = 0; k < 4; ++k) {
    if (k == 0 && conditional == 0) {
      *prev_index = indices[k];
    } else {
      *prev_index += indices[k] - 4;
    }
    gains_q16[k] = SKP_Silk_log2lin(std::min(mul32x16_hi(1774673, *prev_index) + 2176, 3967));
  }
}

void SKP_Silk_decode_pitch(int lag_index, int contour_index, int* lags, int fs_khz, const SilkTables& t) {
  const int base = 2 * fs_khz + lag_index;
  for (int k = 0; k < 4; ++k) {
    lags[k] = base + (fs_khz == 8 ? SKP_Silk_CB_lags_stage2[k][contour_index] : t.cb_lags_stage3[k][contour_index]);
  }
}

void SKP_Silk_NLSF_MSVQ_decode(int* nlsf_q15, const SilkNlsfCodebook& cb, const int* stage_indices, int order) {
  const int16_t* first = &cb.vectors_q15[static_cast<size_t>(cb.vector_start[0] + stage_indices[0]) * order];
  for (int i = 0; i < order; ++i) nlsf_q15[i] = first[i];
  for (int s = 1; s < cb.stages; ++s) {
    const int16_t* v = &cb.vectors_q15[static_cast<size_t>(cb.vector_start[s] + stage_indices[s]) * order];
    for (int i = 0; i < order; ++i) nlsf_q15[i] += v[i];
  }
  SKP_Silk_NLSF_stabilize(nlsf_q15, cb.ndelta_min_q15.data(), order);
}

}  // namespace zorva::silk
