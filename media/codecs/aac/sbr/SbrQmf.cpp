#include "media/codecs/aac/sbr/SbrQmf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace zorva::aac {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kTwiddleBits = 30;
constexpr int kHeadroom = 8;     // at most this many bits are carried below the inputs' unit
constexpr int kNarrowBits = 26;  // transform inputs below 2^26 never take a product past 2^63

int64_t q30(double v) { return std::llround(std::ldexp(v, kTwiddleBits)); }

int32_t sat32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// a * t + b * u in Q30, rounded: in 64 bits (Wide false) when the values stay below 2^33, else
// with 128-bit products. Both give the same result wherever the narrow one applies.
template <bool Wide = true>
int64_t mac2(int64_t a, int64_t t, int64_t b, int64_t u) {
  if constexpr (Wide) {
    const __int128 s = static_cast<__int128>(a) * t + static_cast<__int128>(b) * u;
    return static_cast<int64_t>((s + (__int128{1} << (kTwiddleBits - 1))) >> kTwiddleBits);
  } else {
    return (a * t + b * u + (int64_t{1} << (kTwiddleBits - 1))) >> kTwiddleBits;
  }
}

int bit_length(uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }

// The left shift that brings the largest of `n` values just below 2^26, at most kHeadroom; -1 when
// they are too large for that (the transforms then run with 128-bit products, unshifted).
int narrow_shift(const int64_t* v, int n) {
  uint64_t m = 0;
  for (int i = 0; i < n; ++i) m |= static_cast<uint64_t>(v[i] < 0 ? -v[i] : v[i]);
  const int h = kNarrowBits - bit_length(m);
  return h < 0 ? -1 : std::min(h, kHeadroom);
}

// DCT-IV of N = 32 or 64 points, y_k = sum_n x_n cos(pi / N (n + 1/2)(k + 1/2)), through a complex
// FFT of N/2 points between a pre- and a post-rotation; Q30 twiddles, each product rounded.
class Dct4 {
 public:
  explicit Dct4(int n) : n_(n), m_(n / 2) {
    for (int j = 0; j < m_; ++j) {
      pre_re_[j] = q30(std::cos(-kPi * (4 * j + 1) / (4.0 * n)));
      pre_im_[j] = q30(std::sin(-kPi * (4 * j + 1) / (4.0 * n)));
      post_re_[j] = q30(std::cos(-kPi * j / n));
      post_im_[j] = q30(std::sin(-kPi * j / n));
      int r = 0;
      for (int b = 1, v = j; b < m_; b <<= 1, v >>= 1) r = (r << 1) | (v & 1);
      rev_[j] = static_cast<uint8_t>(r);
    }
    for (int j = 0; j < m_ / 2; ++j) {
      root_re_[j] = q30(std::cos(-2 * kPi * j / m_));
      root_im_[j] = q30(std::sin(-2 * kPi * j / m_));
    }
  }

  // y = DCT-IV(x); with `sine`, y = DST-IV(x): y_k = sum_n x_n sin(...) = (-1)^k DCT-IV(x reversed)_k.
  // Narrow (Wide false) needs |x| < 2^26: the values then grow to at most 2^31.5 inside.
  template <bool Wide, bool Sine = false>
  void run(const int64_t* x, int64_t* y) const {
    std::array<int64_t, 32> re, im;
    for (int j = 0; j < m_; ++j) {
      const int64_t a = Sine ? x[n_ - 1 - 2 * j] : x[2 * j];
      const int64_t b = Sine ? x[2 * j] : x[n_ - 1 - 2 * j];
      re[rev_[j]] = mac2<Wide>(a, pre_re_[j], b, -pre_im_[j]);
      im[rev_[j]] = mac2<Wide>(a, pre_im_[j], b, pre_re_[j]);
    }
    for (int len = 2; len <= m_; len <<= 1) {
      const int step = m_ / len;
      for (int i = 0; i < m_; i += len) {
        for (int j = 0; j < len / 2; ++j) {
          const int p = i + j, q = p + len / 2;
          const int64_t wr = root_re_[j * step], wi = root_im_[j * step];
          const int64_t tr = mac2<Wide>(re[q], wr, im[q], -wi);
          const int64_t ti = mac2<Wide>(re[q], wi, im[q], wr);
          re[q] = re[p] - tr;
          im[q] = im[p] - ti;
          re[p] += tr;
          im[p] += ti;
        }
      }
    }
    for (int k = 0; k < m_; ++k) {
      const int64_t wr = mac2<Wide>(re[k], post_re_[k], im[k], -post_im_[k]);
      const int64_t wi = mac2<Wide>(re[k], post_im_[k], im[k], post_re_[k]);
      y[2 * k] = wr;
      y[n_ - 1 - 2 * k] = -wi;
    }
    if constexpr (Sine) {
      for (int k = 1; k < n_; k += 2) y[k] = -y[k];
    }
  }

 private:
  int n_, m_;
  std::array<int64_t, 32> pre_re_{}, pre_im_{}, post_re_{}, post_im_{};
  std::array<int64_t, 16> root_re_{}, root_im_{};
  std::array<uint8_t, 32> rev_{};
};

// Per-band rotations: the modulations of the four banks written as a DCT-IV/DST-IV pair after a
// phase turn of each band, e^(i phi_k) with phi_k = pi / N (k + 1/2)(alpha - 1/2).
struct Rotations {
  std::array<int64_t, 64> cos{}, sin{};
  Rotations(int n, double alpha) {
    for (int k = 0; k < n; ++k) {
      const double phi = kPi / n * (k + 0.5) * (alpha - 0.5);
      cos[static_cast<size_t>(k)] = q30(std::cos(phi));
      sin[static_cast<size_t>(k)] = q30(std::sin(phi));
    }
  }
};

struct Kernels {
  Dct4 dct32{32}, dct64{64};
  Rotations ana_complex{32, -0.25}, ana_real{32, -48}, syn_real{64, -32}, down_real{32, -16};
};

const Kernels& kernels() {
  static const Kernels k;
  return k;
}

// The synthesis modulation y_n = sum_k p_k cos(theta_nk) - q_k sin(theta_nk), theta_nk = pi / N
// (k + 1/2)(n + 1/2), for n = 0 .. 2N - 1: the second half mirrors the first with the two
// transforms' signs turned, since theta for n = N + m is theta_mk + pi (k + 1/2).
template <bool Wide>
void modulate_synthesis(const Dct4& dct, int n, const int64_t* p, const int64_t* q, int64_t* y) {
  std::array<int64_t, 64> c, s;
  dct.run<Wide>(p, c.data());
  dct.run<Wide, true>(q, s.data());
  for (int i = 0; i < n; ++i) {
    y[i] = c[static_cast<size_t>(i)] - s[static_cast<size_t>(i)];
    y[n + i] = -c[static_cast<size_t>(n - 1 - i)] - s[static_cast<size_t>(n - 1 - i)];
  }
}

}  // namespace

void qmf_analysis(const AacTables& t, const int16_t* newest, int bands, int32_t* re, int32_t* im) {
  const Kernels& kr = kernels();
  const auto& w = t.qmf_window_q24;
  bands = std::clamp(bands, 0, 32);
  // Fold: sample x(n) = newest[-n] weighted by the even prototype taps, five taps 64 apart.
  std::array<int64_t, 64> u;
  for (int n = 0; n < 64; ++n) {
    int64_t acc = 0;
    for (int j = 0; j < 5; ++j) {
      const int i = n + 64 * j;
      acc += int64_t{newest[-i]} * w[static_cast<size_t>(2 * i)];
    }
    u[static_cast<size_t>(n)] = sat32(acc >> 10);  // Q14
  }
  const int h = narrow_shift(u.data(), 64);
  if (h > 0) {
    for (int64_t& v : u) v <<= h;
  }
  // sum_n u_n e^(i theta_nk) over 64 inputs from the two halves a, b: theta for n = 32 + m is
  // theta_mk + pi (k + 1/2), so it is (Ca - (-1)^k Sb) + i (Sa + (-1)^k Cb).
  std::array<int64_t, 32> ca, sa, cb, sb;
  auto transforms = [&](auto wide) {
    kr.dct32.run<decltype(wide)::value>(u.data(), ca.data());
    kr.dct32.run<decltype(wide)::value, true>(u.data(), sa.data());
    kr.dct32.run<decltype(wide)::value>(u.data() + 32, cb.data());
    kr.dct32.run<decltype(wide)::value, true>(u.data() + 32, sb.data());
  };
  if (h < 0) {
    transforms(std::true_type{});
  } else {
    transforms(std::false_type{});
  }
  const Rotations& rot = im != nullptr ? kr.ana_complex : kr.ana_real;
  // Outputs: 2^9 (complex) and 2^10 (real) times the standard's scale.
  const int shift = std::max(h, 0) + (im != nullptr ? 4 : 3);
  for (int k = 0; k < 32; ++k) {
    if (k >= bands) {
      re[k] = 0;
      if (im != nullptr) im[k] = 0;
      continue;
    }
    const size_t i = static_cast<size_t>(k);
    const int64_t e_re = (k & 1) ? ca[i] + sb[i] : ca[i] - sb[i];
    const int64_t e_im = (k & 1) ? sa[i] - cb[i] : sa[i] + cb[i];
    re[k] = sat32(mac2(e_re, rot.cos[i], e_im, -rot.sin[i]) >> shift);
    if (im != nullptr) im[k] = sat32(mac2(e_re, rot.sin[i], e_im, rot.cos[i]) >> shift);
  }
}

void qmf_synthesis(const AacTables& t, const int32_t* re, const int32_t* im, bool down, int32_t* v, int16_t* out,
                   int stride) {
  const Kernels& kr = kernels();
  const int bands = down ? 32 : 64;
  // New delay-line values in Q8 of the output scale: the complex banks' phase turn is a plain
  // negation; the real banks turn each band by its own phase.
  std::array<int64_t, 64> p, q;
  for (int k = 0; k < bands; ++k) {
    p[static_cast<size_t>(k)] = re[k];
    q[static_cast<size_t>(k)] = im != nullptr ? im[k] : 0;
  }
  const int h = std::min(narrow_shift(p.data(), bands), narrow_shift(q.data(), bands));
  const int up = std::max(h, 0);
  if (im != nullptr) {
    for (int k = 0; k < bands; ++k) {
      p[static_cast<size_t>(k)] = -(p[static_cast<size_t>(k)] << up);
      q[static_cast<size_t>(k)] = -(q[static_cast<size_t>(k)] << up);
    }
  } else {
    const Rotations& rot = down ? kr.down_real : kr.syn_real;
    for (int k = 0; k < bands; ++k) {
      const size_t i = static_cast<size_t>(k);
      const int64_t x = int64_t{re[k]} << up;
      p[i] = h < 0 ? mac2(x, rot.cos[i], 0, 0) : mac2<false>(x, rot.cos[i], 0, 0);
      q[i] = h < 0 ? mac2(x, rot.sin[i], 0, 0) : mac2<false>(x, rot.sin[i], 0, 0);
    }
  }
  std::array<int64_t, 128> y;
  const Dct4& dct = down ? kr.dct32 : kr.dct64;
  if (h < 0) {
    modulate_synthesis<true>(dct, bands, p.data(), q.data(), y.data());
  } else {
    modulate_synthesis<false>(dct, bands, p.data(), q.data(), y.data());
  }
  const int shift = up + (im != nullptr ? 8 : -2);
  for (int n = 0; n < 2 * bands; ++n) {
    const int64_t value = y[static_cast<size_t>(n)];
    v[n] = sat32(shift >= 0 ? value >> shift : value * (int64_t{1} << -shift));
  }

  // Window: output j sums ten delay-line values under the prototype (every second tap when down).
  const auto& w = t.qmf_window_q24;
  const int step = down ? 2 : 1;
  for (int j = 0; j < bands; ++j) {
    int64_t acc = int64_t{1} << 31;  // rounding
    for (int i = 0; i < 5; ++i) {
      const int g0 = 4 * bands * i + j;              // g(2 M i + j) = v(4 M i + j)
      const int g1 = 4 * bands * i + 3 * bands + j;  // g(2 M i + M + j) = v(4 M i + 3 M + j)
      acc += int64_t{v[g0]} * w[static_cast<size_t>(step * (2 * bands * i + j))];
      acc += int64_t{v[g1]} * w[static_cast<size_t>(step * (2 * bands * i + bands + j))];
    }
    // Saturated to 16 bits on every path (a full-scale signal must clip, never wrap).
    out[j * stride] = static_cast<int16_t>(std::clamp<int64_t>(acc >> 32, -32768, 32767));
  }
}

}  // namespace zorva::aac
