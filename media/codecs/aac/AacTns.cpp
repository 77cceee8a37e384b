#include "media/codecs/aac/AacTns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "media/codecs/aac/AacFixed.h"

namespace zorva::aac {
namespace {

constexpr std::array<int, 12> kTnsLimitLong = {31, 31, 34, 40, 42, 51, 46, 46, 42, 42, 42, 39};
constexpr std::array<int, 12> kTnsLimitShort = {9, 9, 10, 14, 14, 14, 14, 14, 14, 14, 14, 14};

}  // namespace

int32_t tns_coef_q31(int resolution, int index) {
  const double half = std::ldexp(1.0, resolution + 2);  // 2^(bits - 1)
  const double step = index >= 0 ? (std::numbers::pi / 2) / (half - 0.5) : (std::numbers::pi / 2) / (half + 0.5);
  const double v = std::sin(index * step) * 2147483648.0;
  return static_cast<int32_t>(std::clamp(static_cast<int64_t>(std::llround(v)), int64_t{INT32_MIN}, int64_t{INT32_MAX}));
}

int tns_decode_coef(int order, int resolution, int32_t* coef) {
  std::array<int32_t, 20> a{}, b{};
  int32_t* old_row = a.data();
  int32_t* new_row = b.data();
  int q = 19;
  uint32_t mag = 0;
  for (int m = 0; m < order; ++m) {
    const int32_t k = tns_coef_q31(resolution, coef[m]);
    for (int j = 0; j < m; ++j) {
      new_row[j] = static_cast<int32_t>(static_cast<uint32_t>(old_row[j]) +
                                        2u * static_cast<uint32_t>(mul32_Q32(old_row[m - 1 - j], k)));
    }
    new_row[m] = k >> 12;
    mag = 0;
    for (int j = 0; j <= m; ++j) mag |= ones_magnitude(new_row[j]);
    if (mag > (1u << 30) - 1) {
      for (int j = 0; j <= m; ++j) {
        new_row[j] >>= 1;
        old_row[j] >>= 1;
      }
      mag >>= 1;
      q -= 1;
    }
    std::swap(old_row, new_row);
  }
  const int n = mag == 0 ? 0 : bit_length(mag) - 15;
  for (int j = 0; j < order; ++j) {
    const int shift = 16 - n;
    coef[j] = shift >= 0 ? static_cast<int32_t>(static_cast<uint32_t>(old_row[j]) << shift) : old_row[j] >> -shift;
  }
  int Q = q - n;
  if (Q > 15) {
    for (int j = 0; j < order; ++j) coef[j] >>= std::min(Q - 15, 31);
    Q = 15;
  }
  return Q;
}

int get_tns(int max_sfb, BITS* bits, WINDOW_SEQUENCE wnd, const FrameInfo& fi, int sampling_rate_idx,
            TNS_frame_info* tns) {
  const bool is_short = wnd == EIGHT_SHORT_SEQUENCE;
  const int idx = std::clamp(sampling_rate_idx, 0, 11);
  const int limit = std::min(max_sfb, is_short ? kTnsLimitShort[static_cast<size_t>(idx)]
                                               : kTnsLimitLong[static_cast<size_t>(idx)]);
  const int filt_bits = is_short ? 1 : 2;
  const int len_bits = is_short ? 4 : 6;
  const int order_bits = is_short ? 3 : 5;
  const int max_order = is_short ? 7 : (sampling_rate_idx <= 4 ? 12 : 20);
  tns->tns_data_present = 1;
  int filter = 0;
  int coef_at = 0;
  auto line_of = [&](int w, int band) { return band > 0 ? fi.win_sfb_top[static_cast<size_t>(w)][band - 1] : 0; };
  for (int w = 0; w < fi.num_win; ++w) {
    const int n_filt = static_cast<int>(getbits(filt_bits, bits));
    tns->n_filt[static_cast<size_t>(w)] = n_filt;
    if (n_filt == 0) continue;
    const int resolution = static_cast<int>(get1bits(bits));
    int top = fi.sfb_per_win[static_cast<size_t>(w)];
    for (int f = 0; f < n_filt; ++f, ++filter) {
      TNSfilt& flt = tns->filt[static_cast<size_t>(filter)];
      flt.stop_band = std::max(0, std::min(top, limit));
      flt.stop_coef = line_of(w, flt.stop_band);
      const int length = static_cast<int>(getbits(len_bits, bits));
      flt.start_band = std::max(0, std::min(top - length, limit));
      flt.start_coef = line_of(w, flt.start_band);
      flt.order = std::min(static_cast<int>(getbits(order_bits, bits)), max_order);
      flt.q_lpc = 0;
      if (flt.order > 0) {
        flt.direction = get1bits(bits) ? -1 : 1;
        const int compress = static_cast<int>(get1bits(bits));
        const int coef_bits = resolution + 3 - compress;
        int32_t* coef = &tns->lpc_coef[static_cast<size_t>(coef_at)];
        for (int i = 0; i < flt.order; ++i) {
          const int raw = static_cast<int>(getbits(coef_bits, bits));
          coef[i] = raw >= (1 << (coef_bits - 1)) ? raw - (1 << coef_bits) : raw;
        }
        if (flt.start_coef != flt.stop_coef) flt.q_lpc = tns_decode_coef(flt.order, resolution, coef);
        coef_at += flt.order;
      }
      top -= length;
    }
  }
  return 0;
}

}  // namespace zorva::aac

namespace zorva::aac {

int tns_ar_filter(int32_t* lines, int count, int direction, const int32_t* a, int Q, int order) {
  int u = 0;
  for (int o = order; o < 16 && o > 0; o *= 2) ++u;
  const int s = std::clamp(20 - Q - u, 0, 31);
  const int t = 16 - Q;
  auto term = [&](int32_t y, int32_t coef) {
    const int32_t p = mul32_Q32(y, coef);
    return t >= 0 ? static_cast<int32_t>(static_cast<uint32_t>(p) << std::min(t, 31)) : p >> std::min(-t, 31);
  };
  if (direction > 0) {
    for (int n = 0; n < count; ++n) {
      uint32_t acc = static_cast<uint32_t>(lines[n] >> s);
      for (int j = 1; j <= std::min(n, order); ++j) acc -= static_cast<uint32_t>(term(lines[n - j], a[j - 1]));
      lines[n] = static_cast<int32_t>(acc);
    }
  } else {
    for (int n = count - 1; n >= 0; --n) {
      uint32_t acc = static_cast<uint32_t>(lines[n] >> s);
      for (int j = 1; j <= std::min(count - 1 - n, order); ++j) acc -= static_cast<uint32_t>(term(lines[n + j], a[j - 1]));
      lines[n] = static_cast<int32_t>(acc);
    }
  }
  return s;
}

void apply_tns(int32_t* coef, int32_t* q_format, const FrameInfo& fi, const TNS_frame_info& tns) {
  for_each_tns_filter(fi, tns, [&](int w, const TNSfilt& flt, const int32_t* a) {
    const int nb = fi.sfb_per_win[static_cast<size_t>(w)];
    const int16_t* tops = fi.win_sfb_top[static_cast<size_t>(w)];
    int32_t* window = coef + w * fi.coef_per_win[static_cast<size_t>(w)];
    int h = 1000;
    for (int b = flt.start_band; b < flt.stop_band; ++b) h = std::min(h, q_format[w * nb + b]);
    for (int b = flt.start_band; b < flt.stop_band; ++b) {
      const int shift = std::min(q_format[w * nb + b] - h, 31);
      const int lo = b > 0 ? tops[b - 1] : 0;
      for (int k = lo; k < tops[b]; ++k) window[k] >>= shift;
    }
    const int s = tns_ar_filter(window + flt.start_coef, flt.stop_coef - flt.start_coef, flt.direction, a, flt.q_lpc,
                                flt.order);
    for (int b = flt.start_band; b < flt.stop_band; ++b) q_format[w * nb + b] = h - s;
  });
}

}  // namespace zorva::aac
