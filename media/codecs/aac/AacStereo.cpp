#include "media/codecs/aac/AacStereo.h"

#include <algorithm>
#include <array>

#include "media/codecs/aac/AacFixed.h"

namespace zorva::aac {
namespace {

constexpr std::array<int32_t, 4> kIntensityFraction = {32767, 27554, 23170, 19484};  // 2^(-k/4), Q15
constexpr std::array<int32_t, 4> kCorrelatedFraction = {32768, 38968, 46341, 55109};  // 2^(k/4), Q15
constexpr std::array<int32_t, 4> kNoiseFraction = {16384, 19484, 23170, 27554};       // 2^(k/4), Q14

int group_count(const int32_t* group, const FrameInfo& fi) {
  if (fi.islong) return 1;
  int n = 0;
  while (n < 8 && group[n] != 8) ++n;
  return n + 1;
}

// Calls f(window, band, first line, width) for every window of every group; `g` is the group.
template <typename F>
void for_each_band(const FrameInfo& fi, const int32_t* group, F&& f) {
  const int groups = group_count(group, fi);
  int window = 0;
  for (int g = 0; g < groups; ++g) {
    const int end = fi.islong ? 1 : group[g];
    const int nb = fi.sfb_per_win[static_cast<size_t>(window)];
    const int16_t* tops = fi.win_sfb_top[static_cast<size_t>(window)];
    for (int b = 0; b < nb; ++b) {
      const int lo = b > 0 ? tops[b - 1] : 0;
      f(g, window, end, b, nb, lo, tops[b] - lo);
    }
    window = end;
  }
}

int32_t shr(int32_t v, int s) { return v >> std::min(s, 31); }

void ms_synt(int32_t* left, int32_t* right, int width, int32_t* q_left, int32_t* q_right) {
  if (width > 1024) return;
  const int ql = *q_left, qr = *q_right;
  if (qr > 30) {
    *q_right = ql;
    std::copy_n(left, width, right);
    return;
  }
  const bool left_finer = ql > qr;
  const int q = (left_finer ? qr : ql) - 1;
  for (int i = 0; i < width; ++i) {
    const int32_t m = left_finer ? shr(left[i], ql - qr + 1) : left[i] >> 1;
    const int32_t s = left_finer ? right[i] >> 1 : shr(right[i], qr - ql + 1);
    left[i] = static_cast<int32_t>(static_cast<uint32_t>(m) + static_cast<uint32_t>(s));
    right[i] = static_cast<int32_t>(static_cast<uint32_t>(m) - static_cast<uint32_t>(s));
  }
  *q_left = q;
  *q_right = q;
}

}  // namespace

int gen_rand_vector(int32_t* lines, int width, uint32_t* seed, int noise_energy) {
  if (width > 1024) return 30;
  uint32_t state = *seed;
  // 64-bit energy: 1024 lines of full-scale noise exceed 32 bits.
  uint64_t energy = 0;
  for (int i = 0; i + 1 < width; i += 2) {
    state = state * 1664525u + 1013904223u;
    const int32_t first = static_cast<int32_t>(state) >> 16;
    state = state * 1664525u + 1013904223u;
    const int32_t second = static_cast<int32_t>(state) >> 16;
    lines[i] = first;
    lines[i + 1] = second;
    energy += static_cast<uint64_t>((second * second) >> 6) + static_cast<uint64_t>((first * first) >> 6);
  }
  *seed = state;
  if (energy == 0) return 30 - (noise_energy >> 2);
  int n = 0;
  while (energy >= 32768) {
    energy >>= 1;
    ++n;
  }
  const int f = n - 13;
  int32_t fraction = kNoiseFraction[static_cast<size_t>(noise_energy & 3)];
  int exponent = 30;
  if (f < 0) {
    if (f & 1) fraction = (fraction * 23170) >> 14;
    exponent = 30 - ((-f) >> 1);
  } else if (f > 0) {
    if (f & 1) fraction = (fraction * 11585) >> 14;
    exponent = 30 + (f >> 1);
  }
  const int32_t x = static_cast<int32_t>(energy);
  int32_t p = (x * 4680) >> 15;
  p = ((x * (p - 17935)) >> 15) + 27697;
  p = ((x * p) >> 15) - 22326;
  p = ((x * p) >> 15) + 11980;
  const uint32_t scale = (static_cast<uint32_t>(p) * static_cast<uint32_t>(fraction)) >> 13;
  for (int i = 0; i < width; ++i) lines[i] = static_cast<int32_t>(static_cast<uint32_t>(lines[i]) * scale);
  return exponent - (noise_energy >> 2);
}

void pns_left(const FrameInfo& fi, SideInfo* side, int32_t* coef, uint32_t* seed) {
  // Group by group, window by window, band by band: the order in which the seed advances.
  const bool ltp = side->ltp.ltp_data_present != 0;
  const int32_t* group = side->group.data();
  const int groups = group_count(group, fi);
  int window = 0;
  for (int g = 0; g < groups; ++g) {
    const int end = fi.islong ? 1 : group[g];
    for (int w = window; w < end; ++w) {
      const int nb = fi.sfb_per_win[static_cast<size_t>(w)];
      const int16_t* tops = fi.win_sfb_top[static_cast<size_t>(w)];
      for (int b = 0; b < nb; ++b) {
        const int band = w * nb + b;
        if (side->cb_map[static_cast<size_t>(g * nb + b)] != 13) continue;
        if (ltp && side->ltp.sfb_prediction_used[static_cast<size_t>(std::min(band, 127))]) continue;
        const int lo = b > 0 ? tops[b - 1] : 0;
        side->q_format[static_cast<size_t>(band)] = gen_rand_vector(
            coef + w * fi.coef_per_win[static_cast<size_t>(w)] + lo, tops[b] - lo, seed, side->factors[static_cast<size_t>(band)]);
      }
    }
    window = end;
  }
}

void apply_ms_synt(const FrameInfo& fi, const int32_t* group, const int32_t* ms_used, const int32_t* cb_map_left,
                   int32_t* coef_left, int32_t* coef_right, int32_t* q_left, int32_t* q_right) {
  for_each_band(fi, group, [&](int g, int window, int end, int b, int nb, int lo, int width) {
    if (cb_map_left[g * nb + b] > 12 || !ms_used[g * nb + b]) return;
    for (int w = window; w < end; ++w) {
      const int at = w * fi.coef_per_win[static_cast<size_t>(w)] + lo;
      ms_synt(coef_left + at, coef_right + at, width, q_left + w * nb + b, q_right + w * nb + b);
    }
  });
}

void pns_intensity_right(int ms_mask_present, const FrameInfo& fi, const int32_t* ms_used, const SideInfo& left,
                         SideInfo* right, const int32_t* coef_left, int32_t* coef_right, const int32_t* q_left,
                         uint32_t* seed) {
  for_each_band(fi, right->group.data(), [&](int g, int window, int end, int b, int nb, int lo, int width) {
    const int cb = right->cb_map[static_cast<size_t>(g * nb + b)];
    const bool ms = ms_mask_present != 0 && ms_used[g * nb + b] != 0;
    if (cb == 13) {
      const int first = window * nb + b;
      int& used = right->ltp.sfb_prediction_used[static_cast<size_t>(std::min(first, 127))];
      used = used && right->ltp.ltp_data_present;
      if (used) return;
      for (int w = window; w < end; ++w) {
        const int band = w * nb + b;
        const int at = w * fi.coef_per_win[static_cast<size_t>(w)] + lo;
        if (ms) {
          const int diff = right->factors[static_cast<size_t>(band)] - left.factors[static_cast<size_t>(band)];
          right->q_format[static_cast<size_t>(band)] = q_left[band] - (diff >> 2) - 1;
          for (int i = 0; i < width; ++i) {
            coef_right[at + i] = (coef_left[at + i] >> 16) * kCorrelatedFraction[static_cast<size_t>(diff & 3)];
          }
        } else {
          right->q_format[static_cast<size_t>(band)] =
              gen_rand_vector(coef_right + at, width, seed, right->factors[static_cast<size_t>(band)]);
        }
      }
    } else if (cb == 14 || cb == 15) {
      for (int w = window; w < end; ++w) {
        const int band = w * nb + b;
        const int at = w * fi.coef_per_win[static_cast<size_t>(w)] + lo;
        const int pos = right->factors[static_cast<size_t>(band)];
        right->q_format[static_cast<size_t>(band)] = q_left[band] + (pos >> 2);
        int32_t gain = kIntensityFraction[static_cast<size_t>(pos & 3)];
        if (((ms ? 1 : 0) ^ (cb & 1)) == 0) gain = -gain;
        for (int i = 0; i < width; ++i) {
          coef_right[at + i] = gain == 32767 ? coef_left[at + i]
                                             : static_cast<int32_t>(static_cast<uint32_t>(mul32_by_16(coef_left[at + i], gain)) << 1);
        }
      }
    }
  });
}

}  // namespace zorva::aac
