#include "media/codecs/aac/AacLtp.h"

#include <algorithm>
#include <array>
#include <bit>

#include "media/codecs/aac/AacFilterbank.h"
#include "media/codecs/aac/AacFixed.h"
#include "media/codecs/aac/AacTns.h"

namespace zorva::aac {
namespace {

constexpr int kExtraHeadroom = 2;
constexpr std::array<int32_t, 8> kLtpWeights = {18705, 22827, 26641, 29862, 32273, 34993, 39145, 44877};  // Q15

inline int32_t shr_signed(int32_t v, int s) {
  return s >= 0 ? v >> std::min(s, 31) : static_cast<int32_t>(static_cast<uint32_t>(v) << std::min(-s, 31));
}

int fwd_long_complex_rot(const int32_t* z, int32_t* x, uint32_t or_mag) {
  const int shift = std::max(0, bit_length(or_mag) - 15);
  const auto& w = exp_rotation_N_2048();
  auto put = [&](int bin, int at_low) {
    const int32_t re = z[2 * (bin & 1 ? 256 + bin / 2 : bin / 2)] >> shift;
    const int32_t im = z[2 * (bin & 1 ? 256 + bin / 2 : bin / 2) + 1] >> shift;
    const int32_t tw = w[static_cast<size_t>(bin)];
    const int32_t t1 = mac32_by_16(im, tw, mul32_by_16_top(re, tw));
    const int32_t t2 = mac32_by_16(-re, tw, mul32_by_16_top(im, tw));
    x[at_low] = static_cast<int32_t>(0u - static_cast<uint32_t>(t1));
    x[1023 - at_low] = t2;
    x[1024 + at_low] = static_cast<int32_t>(0u - static_cast<uint32_t>(t2));
    x[2047 - at_low] = t1;
  };
  for (int k = 0; k < 256; ++k) {
    put(2 * k, 4 * k);
    put(2 * k + 1, 4 * k + 2);
  }
  return shift + 1;
}

}  // namespace

int long_term_prediction(int weight_index, int lag, const int16_t* time_buffer, int ltp_state, const int32_t* overlap,
                         int32_t* predicted) {
  constexpr int n = 1024;
  const int32_t weight = kLtpWeights[static_cast<size_t>(weight_index & 7)];
  lag = std::clamp(lag, 0, 2047);
  uint32_t mag = 0;
  for (int j = 0; j < 2 * n; ++j) {
    const int src = 2 * n - lag + j;
    int32_t sample;
    if (src < n) {
      sample = time_buffer[ltp_state + src];
    } else if (src < 2 * n) {
      sample = time_buffer[src - ltp_state];
    } else if (src < 3 * n) {
      sample = std::clamp(overlap[src - 2 * n] >> 10, -32768, 32767);
    } else {
      sample = 0;
    }
    predicted[j] = sample * weight;
    mag |= ones_magnitude(predicted[j]);
  }
  return std::max(0, bit_length(mag) - 15);
}

int mdct_fxp(int32_t* x, int32_t* out) {
  constexpr int n = 2048;
  const auto& w = exp_rotation_N_2048();
  uint32_t mag = 0;
  auto rot = [&](int at, int32_t re, int32_t im, int32_t tw) {
    const int64_t c = tw >> 16, s = static_cast<int16_t>(tw & 0xFFFF);
    out[at] = static_cast<int32_t>(static_cast<uint32_t>(re * c + im * s));
    out[at + 1] = static_cast<int32_t>(static_cast<uint32_t>(im * c - re * s));
    mag |= ones_magnitude(out[at]) | ones_magnitude(out[at + 1]);
  };
  for (int k = 0; k < n / 8; ++k) {
    const int32_t re = (x[3 * n / 4 - 1 - 2 * k] + x[3 * n / 4 + 2 * k]) >> 1;
    const int32_t im = (x[n / 4 + 2 * k] - x[n / 4 - 1 - 2 * k]) >> 1;
    rot(2 * k, re, im, w[static_cast<size_t>(k)]);
  }
  for (int k = 0; k < n / 8; ++k) {
    const int32_t re = (x[n / 2 - 1 - 2 * k] - x[2 * k]) >> 1;
    const int32_t im = (x[n / 2 + 2 * k] + x[n - 1 - 2 * k]) >> 1;
    rot(n / 4 + 2 * k, re, im, w[static_cast<size_t>(n / 8 + k)]);
  }
  if (mag == 0) return 12 + 31;
  const int s1 = mix_radix_fft(out, &mag);
  const int s2 = fwd_long_complex_rot(out, x, mag);
  return 12 - (s1 + s2);
}

void trans4m_time_2_freq_fxp(int32_t* x, WINDOW_SEQUENCE wnd, int shape_prev, int shape_this, int* q,
                             int32_t* scratch) {
  // Two bits more headroom than the 16-bit range: a steady tone concentrates the whole frame in
  // one bin, which grows by the FFT's length and would overflow 32 bits from a full 16-bit input.
  const int h = *q + kExtraHeadroom;
  const int s = h - 1;
  const auto& lp = long_window(shape_prev);
  const auto& lc = long_window(shape_this);
  const auto& sp = short_window(shape_prev);
  const auto& sc = short_window(shape_this);
  // Window value 1.0 scales like a windowed product (which halves): shift one more.
  auto plain = [&](int i) { x[i] = shr_signed(x[i], s + 1); };
  auto win = [&](int i, int16_t wv) { x[i] = shr_signed(mul32_by_16(x[i], wv), s); };
  if (wnd == EIGHT_SHORT_SEQUENCE) return;
  if (wnd == LONG_STOP_SEQUENCE) {
    for (int i = 0; i < 448; ++i) x[i] = 0;
    for (int i = 448; i < 576; ++i) win(i, sp[static_cast<size_t>(i - 448)]);
    for (int i = 576; i < 1024; ++i) plain(i);
  } else {
    for (int i = 0; i < 1024; ++i) win(i, lp[static_cast<size_t>(i)]);
  }
  if (wnd == LONG_START_SEQUENCE) {
    for (int i = 1024; i < 1472; ++i) plain(i);
    for (int i = 1472; i < 1600; ++i) win(i, sc[static_cast<size_t>(127 - (i - 1472))]);
    for (int i = 1600; i < 2048; ++i) x[i] = 0;
  } else {
    for (int i = 0; i < 1024; ++i) win(1024 + i, lc[static_cast<size_t>(1023 - i)]);
  }
  *q = 15 - h + mdct_fxp(x, scratch);
}

void apply_tns_analysis(int32_t* coef, const FrameInfo& fi, const TNS_frame_info& tns) {
  for_each_tns_filter(fi, tns, [&](int w, const TNSfilt& flt, const int32_t* a) {
    const int count = flt.stop_coef - flt.start_coef;
    int32_t* lines = coef + w * fi.coef_per_win[static_cast<size_t>(w)] + flt.start_coef;
    // Moving average over the past inputs: y[n] = x[n] + sum_j a_j x[n - j] (or x[n + j]
    // downward), with a_j = a[j - 1] / 2^(Q + 16).
    std::array<int32_t, 20> past{};
    const int shift = std::clamp(flt.q_lpc + 16, 0, 62);
    for (int i = 0; i < count; ++i) {
      const int n = flt.direction > 0 ? i : count - 1 - i;
      int64_t acc = 0;
      for (int j = 0; j < flt.order; ++j) acc += int64_t{a[j]} * past[static_cast<size_t>(j)];
      const int32_t in = lines[n];
      for (int j = flt.order - 1; j > 0; --j) past[static_cast<size_t>(j)] = past[static_cast<size_t>(j - 1)];
      past[0] = in;
      const int64_t y = int64_t{in} + (acc >> shift);
      lines[n] = static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
    }
  });
}

void long_term_synthesis(int max_sfb, const int16_t* band_tops, const int* band_flags, int32_t* coef,
                         int32_t* q_format, const int32_t* predicted, int pred_q) {
  int lo = 0;
  for (int b = 0; b < max_sfb; lo = band_tops[b], ++b) {
    if (!band_flags[b]) continue;
    const int hi = band_tops[b];
    uint32_t mag = 0;
    for (int k = lo; k < hi; ++k) mag |= ones_magnitude(predicted[k]);
    if (mag == 0) continue;
    const int t = std::countl_zero(mag) - 1;
    const int d = pred_q + t;
    const int e = q_format[b] - d;
    if (e < -30) continue;
    for (int k = lo; k < hi; ++k) {
      const int32_t p = predicted[k];
      if (e > 30) {
        coef[k] = shr_signed(p, -t);
      } else if (e >= 0) {
        const int32_t pp = t == 0 ? p >> 1 : shr_signed(p, -(t - 1));
        coef[k] = static_cast<int32_t>(static_cast<uint32_t>(pp) + static_cast<uint32_t>(coef[k] >> std::min(e + 1, 31)));
      } else {
        const int32_t pp = shr_signed(p, -(t + e - 1));
        coef[k] = static_cast<int32_t>(static_cast<uint32_t>(coef[k] >> 1) + static_cast<uint32_t>(pp));
      }
    }
    q_format[b] = e > 30 ? d : e >= 0 ? d - 1 : q_format[b] - 1;
  }
}

}  // namespace zorva::aac
