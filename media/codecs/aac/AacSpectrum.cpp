#include "media/codecs/aac/AacSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "media/codecs/aac/AacFixed.h"

namespace zorva::aac {

const std::array<HcbRecord, 13> hcbbook_binary = {{{0, -1, -1, -1, -1},
                                                    {1, 4, 3, 1, 1},
                                                    {2, 4, 3, 1, 1},
                                                    {3, 4, 3, 0, 0},
                                                    {4, 4, 3, 0, 0},
                                                    {5, 2, 9, 4, 1},
                                                    {6, 2, 9, 4, 1},
                                                    {7, 2, 8, 0, 0},
                                                    {8, 2, 8, 0, 0},
                                                    {9, 2, 13, 0, 0},
                                                    {10, 2, 13, 0, 0},
                                                    {11, 2, 17, 0, 0},
                                                    {12, -1, -1, -1, -1}}};

namespace {

constexpr int kLargestMagnitude = 8192;
constexpr int kMaxEscapeBits = 13;  // 2^13 + 13 bits already exceeds the largest magnitude

// Reciprocals of the moduli in units of 2^-13.
int32_t reciprocal(int mod) {
  switch (mod) {
    case 3: return 2731;
    case 8: return 1025;
    case 9: return 911;
    case 13: return 631;
    default: return 482;  // 17
  }
}

constexpr std::array<int16_t, 4> kQuarterPower = {0, 19485, 23171, 27555};

int decode_with(const HuffLookupShape& shape, const HuffBook& book, BITS* bits, int reader) {
  const int peek = shape.peek_bits;
  const uint32_t b = reader == 2 ? get9_n_lessbits(peek, bits) : reader == 17 ? get17_n_lessbits(peek, bits)
                                                                               : getbits(peek, bits);
  if (shape.short_threshold != 0 && b < shape.short_threshold) {
    bits->usedBits = bits->usedBits - static_cast<uint32_t>(peek - shape.short_length);
    return shape.short_index;
  }
  for (int r = 0; r < shape.range_count; ++r) {
    const HuffRange& range = shape.ranges[static_cast<size_t>(r)];
    if (b < range.threshold || r == shape.range_count - 1) {
      const int32_t entry = book.slots[static_cast<size_t>(static_cast<int32_t>(b >> range.shift) - range.offset)];
      bits->usedBits = bits->usedBits - static_cast<uint32_t>(peek) + static_cast<uint32_t>(entry & 0xFFFF);
      return entry >> 16;
    }
  }
  return 0;
}

// The digits of an index, most significant (first line) first.
void digits_of(int i, const HcbRecord& cb, int* out) {
  if (cb.dim == 4) {
    const int w = (i * 19) >> 9;
    const int x = ((i * 57) - w * 1539) >> 9;
    i -= 27 * w + 9 * x;
    out[0] = w;
    out[1] = x;
    out += 2;
  }
  const int y = (i * reciprocal(cb.mod)) >> 13;
  out[0] = y;
  out[1] = i - cb.mod * y;
}

void update_max(int v, int32_t* max) { *max = std::max(*max, static_cast<int32_t>(std::abs(v))); }

}  // namespace

const std::array<uint32_t, 1025>& inverse_quant_table() {
  static const std::array<uint32_t, 1025> table = [] {
    std::array<uint32_t, 1025> t{};
    for (int k = 0; k < 1025; ++k) t[static_cast<size_t>(k)] = static_cast<uint32_t>(std::llround(std::cbrt(k) * 134217728.0));
    return t;
  }();
  return table;
}

int decode_huff_cw(const AacTables& t, int book, BITS* bits) {
  return decode_with(kSpectralLookup[static_cast<size_t>(book)], t.spectral[static_cast<size_t>(book)], bits,
                     book == 2 ? 2 : 17);
}

int decode_huff_scl(const AacTables& t, BITS* bits) { return decode_with(kScalefactorLookup, t.scalefactor, bits, 25); }

void unpack_idx(int16_t* values, int index, const HcbRecord& cb, BITS* /*bits*/, int32_t* max) {
  int d[4];
  digits_of(index, cb, d);
  for (int k = 0; k < cb.dim; ++k) {
    values[k] = static_cast<int16_t>(d[k] - cb.off);
    update_max(values[k], max);
  }
}

void unpack_idx_sgn(int16_t* values, int index, const HcbRecord& cb, BITS* bits, int32_t* max) {
  int d[4];
  digits_of(index, cb, d);
  for (int k = 0; k < cb.dim; ++k) {
    int v = d[k];
    if (v != 0 && get1bits(bits)) v = -v;
    values[k] = static_cast<int16_t>(v);
    update_max(v, max);
  }
}

bool unpack_idx_esc(int16_t* values, int index, const HcbRecord& cb, BITS* bits, int32_t* max) {
  int d[2] = {index / cb.mod, index % cb.mod};
  int sign[2] = {1, 1};
  for (int k = 0; k < 2; ++k) {
    if (d[k] != 0 && get1bits(bits)) sign[k] = -1;
  }
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 16) {
      int n = 4;
      while (get1bits(bits)) {
        if (++n > kMaxEscapeBits) return false;
        if (overrun(bits)) return false;
      }
      d[k] = (1 << n) + static_cast<int>(getbits(n, bits));
    }
    values[k] = static_cast<int16_t>(sign[k] * d[k]);
    update_max(d[k], max);
  }
  return true;
}

void deinterleave(const int16_t* grouped, int16_t* ordered, const FrameInfo& fi) {
  int first_window = 0;
  const int nb = fi.sfb_per_win[0];
  for (int g = 0; g < fi.num_groups; ++g) {
    const int len = fi.group_len[static_cast<size_t>(g)];
    int band_offset = 0;
    for (int b = 0; b < nb; ++b) {
      const int width = fi.sfb_width_128[b];
      for (int w = 0; w < len; ++w) {
        std::copy_n(grouped, width, ordered + (first_window + w) * kShortWindow + band_offset);
        grouped += width;
      }
      band_offset += width;
    }
    first_window += len;
  }
}

void pulse_nc(int16_t* values, const PulseInfo& pulse, const FrameInfo& long_fi, int32_t* max) {
  int pos = pulse.pulse_start_sfb > 0 ? long_fi.win_sfb_top[0][pulse.pulse_start_sfb - 1] : 0;
  for (int i = 0; i < pulse.number_pulse; ++i) {
    pos += pulse.pulse_offset[static_cast<size_t>(i)];
    if (pos >= kLongWindow) return;  // refused when the pulses were read
    int v = values[pos];
    v = v > 0 ? v + pulse.pulse_amp[static_cast<size_t>(i)] : v - pulse.pulse_amp[static_cast<size_t>(i)];
    values[pos] = static_cast<int16_t>(v);
    update_max(v, max);
  }
}

void esc_iquant_scaling(const int16_t* q, int32_t* coef, int width, int Q, int qp, int32_t max) {
  std::fill(coef, coef + width, 0);
  if (max == 0) return;
  const auto& table = inverse_quant_table();
  const int s = 27 - Q;
  for (int i = width - 1; i >= 0; --i) {
    const int v = q[i];
    if (v == 0) continue;
    const uint32_t a = static_cast<uint32_t>(std::abs(v));
    uint32_t c;
    if (a <= 1023) {
      c = table[a] >> s;
    } else {
      const uint32_t k = a >> 3, r = a & 7;
      c = (2 * table[k]) >> s;
      if (r != 0) c += ((table[k + 1] - table[k]) * r) >> (s + 2);
    }
    const int32_t m = v * static_cast<int32_t>(c);
    coef[i] = qp == 0 ? m >> 1 : static_cast<int32_t>(static_cast<uint32_t>(mul32_by_16(m, qp)) << 1);
  }
}

int huffspec_fxp(const AacTables& t, const FrameInfo& fi, BITS* bits, int nsect, const int32_t* sections,
                 const int32_t* factors, int32_t* coef, int16_t* quant, int16_t* ordered, const FrameInfo& long_fi,
                 const PulseInfo& pulse, int32_t* q_format) {
  int32_t max = 0;
  int pos = 0;
  int k = 0;  // band over the frame
  for (int i = 0; i < nsect; ++i) {
    const int cb = sections[2 * i];
    const int end = sections[2 * i + 1];
    if (cb > 15 || end < 0 || end > fi.sfb_per_frame) return -1;
    if (cb == 12) return -1;
    if (cb >= 1 && cb <= 11) {
      const HcbRecord& rec = hcbbook_binary[static_cast<size_t>(cb)];
      for (; k < end; ++k) {
        const int top = fi.frame_sfb_top[static_cast<size_t>(k)];
        if (top > kLongWindow) return -1;
        while (pos + rec.dim <= top) {
          const int index = decode_huff_cw(t, cb, bits);
          if (cb == 11) {
            if (!unpack_idx_esc(quant + pos, index, rec, bits, &max)) return -1;
          } else if (rec.signed_cb) {
            unpack_idx(quant + pos, index, rec, bits, &max);
          } else {
            unpack_idx_sgn(quant + pos, index, rec, bits, &max);
          }
          pos += rec.dim;
        }
        if (pos != top) return -1;
      }
    } else {
      const int top = end > 0 ? fi.frame_sfb_top[static_cast<size_t>(end - 1)] : 0;
      if (top > kLongWindow) return -1;
      if (top > pos) std::fill(quant + pos, quant + top, 0);
      pos = std::max(pos, top);
      k = std::max(k, end);
    }
  }
  if (pos < kLongWindow) std::fill(quant + pos, quant + kLongWindow, 0);

  const int16_t* values = quant;
  if (!fi.islong) {
    deinterleave(quant, ordered, fi);
    values = ordered;
  } else if (pulse.pulse_data_present) {
    pulse_nc(quant, pulse, long_fi, &max);
  }
  if (max > kLargestMagnitude) return -1;

  const auto& table = inverse_quant_table();
  const int32_t e = static_cast<int32_t>(
      (uint64_t{table[static_cast<size_t>(std::min((max >> 3) + 1, 1024))]} + (1u << 27) - 1) >> 26);
  const int n = bit_length(static_cast<uint32_t>(max * e));
  const int Q = 31 - std::max(n, 4);

  int band = 0;
  for (int w = 0; w < fi.num_win; ++w) {
    const int16_t* tops = fi.win_sfb_top[static_cast<size_t>(w)];
    int prev = 0;
    for (int b = 0; b < fi.sfb_per_win[static_cast<size_t>(w)]; ++b, ++band) {
      const int width = tops[b] - prev;
      if (width % 4 != 0 || width > kLongWindow || width < 0) return -1;
      const int sf = factors[band];
      q_format[band] = Q - (((sf - 100) >> 2) + 1);
      const int line = w * fi.coef_per_win[static_cast<size_t>(w)] + prev;
      esc_iquant_scaling(values + line, coef + line, width, Q, kQuarterPower[static_cast<size_t>(sf & 3)], max);
      prev = tops[b];
    }
  }
  return 0;
}

}  // namespace zorva::aac
