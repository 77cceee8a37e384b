#include "media/codecs/aac/AacFilterbank.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "media/codecs/aac/AacFixed.h"

namespace zorva::aac {
namespace {

// Wrapping 32-bit arithmetic (the transform relies on measured headroom, not on saturation).
inline int32_t wadd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wsub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t shl(int32_t a, int s) { return static_cast<int32_t>(static_cast<uint32_t>(a) << s); }
// Shift right by s, or left by -s.
inline int32_t shift_signed(int32_t a, int s) { return s >= 0 ? a >> std::min(s, 31) : shl(a, std::min(-s, 31)); }

int32_t pack(int32_t hi, int32_t lo) {
  return static_cast<int32_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFF));
}
int32_t q15_floor(double v) { return std::min(32767, static_cast<int32_t>(std::floor(v * 32768.0))); }

double bessel_i0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; term > 1e-15 * sum; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

template <size_t Half>
std::array<int16_t, Half> make_window(int shape, double alpha) {
  std::array<int16_t, Half> w{};
  const double n = 2.0 * Half;
  if (shape == 0) {
    for (size_t i = 0; i < Half; ++i) {
      w[i] = static_cast<int16_t>(std::min(32767L, std::lround(32768.0 * std::sin(std::numbers::pi * (i + 0.5) / n))));
    }
    return w;
  }
  std::vector<double> kaiser(Half + 1);
  for (size_t j = 0; j <= Half; ++j) {
    const double r = (static_cast<double>(j) - n / 4) / (n / 4);
    kaiser[j] = bessel_i0(std::numbers::pi * alpha * std::sqrt(std::max(0.0, 1.0 - r * r)));
  }
  double total = 0;
  for (double k : kaiser) total += k;
  double acc = 0;
  for (size_t i = 0; i < Half; ++i) {
    acc += kaiser[i];
    w[i] = static_cast<int16_t>(std::min(32767L, std::lround(32768.0 * std::sqrt(acc / total))));
  }
  return w;
}

template <size_t Count>
std::array<int32_t, Count> make_rotation(double n) {
  std::array<int32_t, Count> t{};
  const double scale = 32768.0 / std::numbers::sqrt2;
  for (size_t k = 0; k < Count; ++k) {
    const double a = 2 * std::numbers::pi * (static_cast<double>(k) + 0.125) / n;
    t[k] = pack(static_cast<int32_t>(std::lround(scale * std::cos(a))), static_cast<int32_t>(std::lround(scale * std::sin(a))));
  }
  return t;
}

// Twiddle triples (w^k, w^2k, w^3k) for k = 1..n/4-1 of each stage span, w = e^(j 2 pi / n).
std::vector<int32_t> make_rx4_twiddles(std::initializer_list<int> spans) {
  std::vector<int32_t> t;
  for (int n : spans) {
    for (int k = 1; k < n / 4; ++k) {
      for (int m = 1; m <= 3; ++m) {
        const double a = 2 * std::numbers::pi * m * k / n;
        t.push_back(pack(q15_floor(std::cos(a)), q15_floor(std::sin(a))));
      }
    }
  }
  return t;
}

const std::vector<int32_t>& W_256rx4() {
  static const std::vector<int32_t> t = make_rx4_twiddles({256, 64, 16});
  return t;
}
const std::vector<int32_t>& W_64rx4() {
  static const std::vector<int32_t> t = make_rx4_twiddles({64, 16});
  return t;
}
const std::array<int32_t, 127>& w_512rx2() {
  static const std::array<int32_t, 127> t = [] {
    std::array<int32_t, 127> w{};
    for (int i = 0; i < 127; ++i) {
      const double a = 2 * std::numbers::pi * (i + 1) / 512;
      w[static_cast<size_t>(i)] = pack(q15_floor(std::cos(a)), q15_floor(std::sin(a)));
    }
    return w;
  }();
  return t;
}

// Base-4 digit reversal of an index with `digits` digits.
int digit_reverse(int i, int digits) {
  int r = 0;
  for (int d = 0; d < digits; ++d) {
    r = (r << 2) | (i & 3);
    i >>= 2;
  }
  return r;
}

const std::array<int, 64>& digit_reverse_64() {
  static const std::array<int, 64> t = [] {
    std::array<int, 64> r{};
    for (int i = 0; i < 64; ++i) r[static_cast<size_t>(i)] = digit_reverse(i, 3);
    return r;
  }();
  return t;
}

// (re, im) x conj(w) with w = (c, s) packed: (re c + im s, im c - re s).
inline void rotate(int32_t& re, int32_t& im, int32_t w) {
  const int32_t r = wadd(mul32_by_16_top(re, w), mul32_by_16(im, w));
  const int32_t i = wsub(mul32_by_16_top(im, w), mul32_by_16(re, w));
  re = r;
  im = i;
}

// One radix-4 stage of span n over `count` complex values. `in_shift` is applied to every input,
// `out_shift` to every output, `doubled_before`/`doubled_after` place the factor 2 of the Q15 products.
void radix4_stage(int32_t* x, int count, int n, const int32_t* tw, int in_shift, int out_shift, bool doubled_before,
                  bool doubled_after) {
  const int q = n / 4;
  for (int g = 0; g < count; g += n) {
    for (int k = 0; k < q; ++k) {
      int32_t* p[4];
      int32_t re[4], im[4];
      for (int m = 0; m < 4; ++m) {
        p[m] = x + 2 * (g + k + m * q);
        re[m] = p[m][0] >> in_shift;
        im[m] = p[m][1] >> in_shift;
      }
      const int32_t s02r = wadd(re[0], re[2]), s02i = wadd(im[0], im[2]);
      const int32_t d02r = wsub(re[0], re[2]), d02i = wsub(im[0], im[2]);
      const int32_t s13r = wadd(re[1], re[3]), s13i = wadd(im[1], im[3]);
      const int32_t d13r = wsub(re[1], re[3]), d13i = wsub(im[1], im[3]);
      int32_t yr[4] = {wadd(s02r, s13r), wadd(d02r, d13i), wsub(s02r, s13r), wsub(d02r, d13i)};
      int32_t yi[4] = {wadd(s02i, s13i), wsub(d02i, d13r), wsub(s02i, s13i), wadd(d02i, d13r)};
      for (int m = 0; m < 4; ++m) {
        yr[m] >>= out_shift;
        yi[m] >>= out_shift;
      }
      if (k > 0) {
        const int32_t* w = tw + 3 * (k - 1);
        for (int m = 1; m < 4; ++m) {
          if (doubled_before) {
            yr[m] = shl(yr[m], 1);
            yi[m] = shl(yi[m], 1);
          }
          rotate(yr[m], yi[m], w[m - 1]);
          if (doubled_after) {
            yr[m] = shl(yr[m], 1);
            yi[m] = shl(yi[m], 1);
          }
        }
      }
      for (int m = 0; m < 4; ++m) {
        p[m][0] = yr[m];
        p[m][1] = yi[m];
      }
    }
  }
}

// The last stage: 4-point butterflies without twiddles; returns the OR of the outputs' magnitudes.
uint32_t radix4_last(int32_t* x, int count) {
  radix4_stage(x, count, 4, nullptr, 0, 0, false, false);
  uint32_t mag = 0;
  for (int i = 0; i < 2 * count; ++i) mag |= ones_magnitude(x[i]);
  return mag;
}

void fft_rx4_long(int32_t* x, uint32_t* or_mag) {
  const int32_t* tw = W_256rx4().data();
  radix4_stage(x, 256, 256, tw, 0, 0, true, false);
  radix4_stage(x, 256, 64, tw + 3 * 63, 0, 0, true, false);
  radix4_stage(x, 256, 16, tw + 3 * (63 + 15), 0, 0, true, false);
  *or_mag = radix4_last(x, 256);
}

int fft_rx4_short(int32_t* x, uint32_t* or_mag) {
  const int s = std::max(2, bit_length(*or_mag) - 23);
  const int32_t* tw = W_64rx4().data();
  radix4_stage(x, 64, 64, tw, 2, s - 2, false, true);
  radix4_stage(x, 64, 16, tw + 3 * 15, 0, 0, false, true);
  *or_mag = radix4_last(x, 64);
  return s;
}

// Puts a 256-value block from base-4 digit-reversed into natural order.
void digit_reversal_swapping(int32_t* block) {
  for (int i = 0; i < 256; ++i) {
    const int j = digit_reverse(i, 4);
    if (j > i) {
      std::swap(block[2 * i], block[2 * j]);
      std::swap(block[2 * i + 1], block[2 * j + 1]);
    }
  }
}

inline int16_t rot_out(int32_t sum, int shift) { return static_cast<int16_t>(shift_signed(sum, shift)); }

int inv_long_complex_rot(const int32_t* z, int16_t* y, uint32_t or_mag) {
  const int b = bit_length(or_mag);
  const int sh = b - 16;
  const auto& w = exp_rotation_N_2048();
  int16_t a_buf[512], b_buf[512];
  auto re = [&](int j) { return z[2 * j]; };
  auto im = [&](int j) { return z[2 * j + 1]; };
  auto top = [](int32_t x, int32_t t) { return mul32_by_16_top(x, t); };
  auto low = [](int32_t x, int32_t t) { return mul32_by_16(x, t); };
  for (int i = 0; i < 128; ++i) {
    const int32_t r1 = re(128 + i), m1 = im(128 + i), w1 = w[static_cast<size_t>(256 + 2 * i)];
    const int32_t r2 = re(383 - i), m2 = im(383 - i), w2 = w[static_cast<size_t>(255 - 2 * i)];
    const int32_t r3 = re(384 + i), m3 = im(384 + i), w3 = w[static_cast<size_t>(257 + 2 * i)];
    const int32_t r4 = re(127 - i), m4 = im(127 - i), w4 = w[static_cast<size_t>(254 - 2 * i)];
    b_buf[4 * i] = rot_out(wadd(top(r1, w1), low(m1, w1)), sh);
    b_buf[4 * i + 1] = rot_out(wsub(top(m2, w2), low(r2, w2)), sh);
    b_buf[4 * i + 2] = rot_out(wadd(top(r3, w3), low(m3, w3)), sh);
    b_buf[4 * i + 3] = rot_out(wsub(top(m4, w4), low(r4, w4)), sh);
    a_buf[511 - 4 * i] = rot_out(wsub(top(m1, w1), low(r1, w1)), sh);
    a_buf[510 - 4 * i] = rot_out(wadd(top(r2, w2), low(m2, w2)), sh);
    a_buf[509 - 4 * i] = rot_out(wsub(top(m3, w3), low(r3, w3)), sh);
    a_buf[508 - 4 * i] = rot_out(wadd(top(r4, w4), low(m4, w4)), sh);
  }
  for (int n = 0; n < 512; ++n) {
    y[n] = static_cast<int16_t>(-a_buf[511 - n]);
    y[512 + n] = a_buf[n];
    y[1024 + n] = b_buf[n];
    y[1536 + n] = b_buf[511 - n];
  }
  return b - 15;
}

int inv_short_complex_rot(const int32_t* z, int16_t* y, uint32_t or_mag) {
  const int b = bit_length(or_mag);
  const int sh = b - 16;
  const auto& w = exp_rotation_N_256();
  const auto& dr = digit_reverse_64();
  int16_t p[64], q[64];
  for (int k = 0; k < 64; ++k) {
    const int j = dr[static_cast<size_t>(k)];
    const int32_t r = z[2 * j], m = z[2 * j + 1], t = w[static_cast<size_t>(k)];
    p[k] = rot_out(wsub(mul32_by_16_top(m, t), mul32_by_16(r, t)), sh);
    q[k] = rot_out(wadd(mul32_by_16_top(r, t), mul32_by_16(m, t)), sh);
  }
  int16_t a1[64], b1[64];
  for (int j = 0; j < 16; ++j) {
    b1[4 * j] = p[2 * j];
    b1[4 * j + 1] = q[63 - 2 * j];
    b1[4 * j + 2] = p[2 * j + 1];
    b1[4 * j + 3] = q[62 - 2 * j];
    a1[4 * j] = p[32 + 2 * j];
    a1[4 * j + 1] = q[31 - 2 * j];
    a1[4 * j + 2] = p[33 + 2 * j];
    a1[4 * j + 3] = q[30 - 2 * j];
  }
  // A = A' reversed, B = B' reversed; y = [-(A reversed), A, B, B reversed].
  for (int n = 0; n < 64; ++n) {
    const int16_t a_n = a1[63 - n], b_n = b1[63 - n];
    y[64 + n] = a_n;
    y[63 - n] = static_cast<int16_t>(-a_n);
    y[128 + n] = b_n;
    y[255 - n] = b_n;
  }
  return b - 15;
}

inline int16_t sat16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
inline int16_t out_sample(int32_t acc) { return sat16(wadd(acc, 512) >> 10); }
// y x window >> u, in 10 fractional bits.
inline int32_t windowed(int16_t y, int16_t w, int u) {
  if (u >= 0) return mul16_by_16(y, w) >> std::min(u, 31);
  // An output far above full scale: saturate here, the output saturates anyway.
  const int64_t v = int64_t{mul16_by_16(y, w)} << std::min(-u, 32);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
// y shifted to 10 fractional bits from exponent e.
inline int32_t to_q10(int16_t y, int e) { return shift_signed(y, e - 10); }

}  // namespace

const std::array<int16_t, 1024>& long_window(int shape) {
  static const std::array<int16_t, 1024> sine = make_window<1024>(0, 0), kbd = make_window<1024>(1, 4.0);
  return shape ? kbd : sine;
}
const std::array<int16_t, 128>& short_window(int shape) {
  static const std::array<int16_t, 128> sine = make_window<128>(0, 0), kbd = make_window<128>(1, 6.0);
  return shape ? kbd : sine;
}
const std::array<int32_t, 512>& exp_rotation_N_2048() {
  static const std::array<int32_t, 512> t = make_rotation<512>(2048);
  return t;
}
const std::array<int32_t, 64>& exp_rotation_N_256() {
  static const std::array<int32_t, 64> t = make_rotation<64>(256);
  return t;
}

int mix_radix_fft(int32_t* x, uint32_t* or_mag) {
  // Inputs are brought to 22 bits (not 24): a coherent spectrum (a click) concentrates the whole
  // frame in one output, which grows by the 256-point FFT's length and would overflow otherwise.
  const int s = std::max(4, bit_length(*or_mag) - 21);
  const auto& w = w_512rx2();
  for (int k = 0; k < 256; ++k) {
    int32_t* a = x + 2 * k;
    int32_t* b = x + 2 * (k + 256);
    const int32_t ar = a[0], ai = a[1], br = b[0], bi = b[1];
    a[0] = wadd(ar, br) >> s;
    a[1] = wadd(ai, bi) >> s;
    const int32_t dr = wsub(ar, br), di = wsub(ai, bi);
    if (k == 0) {
      b[0] = dr >> s;
      b[1] = di >> s;
    } else if (k == 128) {
      b[0] = di >> s;
      b[1] = -(dr >> s);
    } else {
      const int32_t er = dr >> (s - 4), ei = di >> (s - 4);
      if (k < 128) {
        const int32_t t = w[static_cast<size_t>(k - 1)];
        b[0] = wadd(mul32_by_16_top(er, t), mul32_by_16(ei, t)) >> 3;
        b[1] = wsub(mul32_by_16_top(ei, t), mul32_by_16(er, t)) >> 3;
      } else {
        const int32_t t = w[static_cast<size_t>(k - 129)];
        b[0] = wsub(mul32_by_16_top(ei, t), mul32_by_16(er, t)) >> 3;
        b[1] = -(wadd(mul32_by_16_top(er, t), mul32_by_16(ei, t)) >> 3);
      }
    }
  }
  uint32_t or_a = 0, or_b = 0;
  fft_rx4_long(x, &or_a);
  fft_rx4_long(x + 512, &or_b);
  digit_reversal_swapping(x);
  digit_reversal_swapping(x + 512);
  *or_mag = or_a | or_b;
  return s;
}

int imdct_fxp(int32_t* data, int16_t* out, int n, int exponent, uint32_t magnitude) {
  if (n != 2048 && n != 256) return 10;
  if (magnitude == 0) return 31;
  const int b = bit_length(magnitude);
  exponent -= b - 14;
  const int half = n / 2;
  if (b >= 31) {
    for (int i = 0; i < half; ++i) data[i] >>= 1;
  } else {
    for (int i = 0; i < half; ++i) data[i] = shl(data[i], 30 - b);
  }
  const int32_t* tw = n == 2048 ? exp_rotation_N_2048().data() : exp_rotation_N_256().data();
  uint32_t mag = 0;
  for (int k = 0; k < n / 8; ++k) {
    const int32_t w1 = tw[k], w2 = tw[n / 4 - 1 - k];
    const int32_t a = data[2 * k], bb = data[half - 1 - 2 * k];
    const int32_t a2 = data[2 * k + 1], b2 = data[half - 2 - 2 * k];
    const int32_t v0 = wsub(mul32_by_16_top(bb, w1), mul32_by_16(a, w1));
    const int32_t v1 = -wadd(mul32_by_16_top(a, w1), mul32_by_16(bb, w1));
    const int32_t v2 = wsub(mul32_by_16_top(a2, w2), mul32_by_16(b2, w2));
    const int32_t v3 = -wadd(mul32_by_16_top(b2, w2), mul32_by_16(a2, w2));
    data[2 * k] = v0;
    data[2 * k + 1] = v1;
    data[half - 2 - 2 * k] = v2;
    data[half - 1 - 2 * k] = v3;
    mag |= ones_magnitude(v0) | ones_magnitude(v1) | ones_magnitude(v2) | ones_magnitude(v3);
  }
  int fft_shift, rot_shift, base;
  if (n == 2048) {
    fft_shift = mix_radix_fft(data, &mag);
    rot_shift = inv_long_complex_rot(data, out, mag);
    base = 24;
  } else {
    fft_shift = fft_rx4_short(data, &mag);
    rot_shift = inv_short_complex_rot(data, out, mag);
    base = 21;
  }
  return base - fft_shift - rot_shift + exponent;
}

int q_normalize(int32_t* q_format, const FrameInfo& fi, int32_t* abs_max_per_window, int32_t* coef) {
  int min_q = 1000;
  int band = 0;
  for (int w = 0; w < fi.num_win; ++w) {
    for (int b = 0; b < fi.sfb_per_win[static_cast<size_t>(w)]; ++b) min_q = std::min(min_q, q_format[band++]);
  }
  band = 0;
  for (int w = 0; w < fi.num_win; ++w) {
    uint32_t mag = 0;
    const int16_t* tops = fi.win_sfb_top[static_cast<size_t>(w)];
    int32_t* line = coef + w * fi.coef_per_win[static_cast<size_t>(w)];
    int prev = 0;
    for (int b = 0; b < fi.sfb_per_win[static_cast<size_t>(w)]; ++b, ++band) {
      const int diff = q_format[band] - min_q;
      for (int k = prev; k < tops[b]; ++k) {
        if (diff >= 31) {
          line[k] = 0;
        } else {
          line[k] >>= diff;
          mag |= ones_magnitude(line[k]);
        }
      }
      prev = tops[b];
    }
    abs_max_per_window[w] = static_cast<int32_t>(mag);
  }
  return min_q;
}

void trans4m_freq_2_time(int32_t* coef, int32_t* overlap, int16_t* out, int stride, WINDOW_SEQUENCE wnd,
                         int shape_prev, int shape_this, int exponent, const int32_t* abs_max_per_window,
                         int16_t* y, int32_t* frame) {
  const auto& wp_long = long_window(shape_prev);
  const auto& wc_long = long_window(shape_this);
  const auto& wp_short = short_window(shape_prev);
  const auto& wc_short = short_window(shape_this);
  if (wnd != EIGHT_SHORT_SEQUENCE) {
    const int e = imdct_fxp(coef, y, 2048, exponent, static_cast<uint32_t>(abs_max_per_window[0]));
    if (e >= 16) {
      for (int i = 0; i < 1024; ++i) {
        out[i * stride] = out_sample(overlap[i]);
        overlap[i] = 0;
      }
      return;
    }
    const int u = e + 5;
    if (wnd == LONG_STOP_SEQUENCE) {
      for (int i = 0; i < 448; ++i) out[i * stride] = out_sample(overlap[i]);
      for (int i = 448; i < 576; ++i) out[i * stride] = out_sample(wadd(overlap[i], windowed(y[i], wp_short[static_cast<size_t>(i - 448)], u)));
      for (int i = 576; i < 1024; ++i) out[i * stride] = out_sample(wadd(overlap[i], to_q10(y[i], e)));
    } else {
      for (int i = 0; i < 1024; ++i) out[i * stride] = out_sample(wadd(overlap[i], windowed(y[i], wp_long[static_cast<size_t>(i)], u)));
    }
    if (wnd == LONG_START_SEQUENCE) {
      for (int i = 0; i < 448; ++i) overlap[i] = to_q10(y[1024 + i], e);
      for (int i = 448; i < 576; ++i) overlap[i] = windowed(y[1024 + i], wc_short[static_cast<size_t>(575 - i)], u);
      for (int i = 576; i < 1024; ++i) overlap[i] = 0;
    } else {
      for (int i = 0; i < 1024; ++i) overlap[i] = windowed(y[1024 + i], wc_long[static_cast<size_t>(1023 - i)], u);
    }
    return;
  }
  // Eight short windows, assembled in a 2048-sample frame (samples 448..1599 are reached).
  std::fill(frame, frame + 2048, 0);
  for (int w = 7; w >= 0; --w) {
    const int e = imdct_fxp(coef + 128 * w, y, 256, exponent, static_cast<uint32_t>(abs_max_per_window[w]));
    if (e >= 16) continue;
    const int u = e + 5;
    const auto& rising = w == 0 ? wp_short : wc_short;
    int32_t* at = frame + 448 + 128 * w;
    for (int i = 0; i < 128; ++i) {
      at[i] = wadd(at[i], windowed(y[i], rising[static_cast<size_t>(i)], u));
      at[128 + i] = wadd(at[128 + i], windowed(y[128 + i], wc_short[static_cast<size_t>(127 - i)], u));
    }
  }
  for (int i = 0; i < 448; ++i) out[i * stride] = out_sample(overlap[i]);
  for (int i = 448; i < 1024; ++i) out[i * stride] = out_sample(wadd(overlap[i], frame[i]));
  for (int i = 0; i < 576; ++i) overlap[i] = frame[1024 + i];
  for (int i = 576; i < 1024; ++i) overlap[i] = 0;
}

}  // namespace zorva::aac
