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

// The left shift that brings the largest of `n` values just below 2^bits, at most kHeadroom; -1
// when they are too large for that (the transforms then run with 128-bit products, unshifted).
int narrow_shift(const int64_t* v, int n, int bits = kNarrowBits) {
  uint64_t m = 0;
  for (int i = 0; i < n; ++i) m |= static_cast<uint64_t>(v[i] < 0 ? -v[i] : v[i]);
  const int h = bits - bit_length(m);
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

// Per-band rotations: a complex modulation written as a DCT-IV/DST-IV pair after a phase turn of
// each band, e^(i phi_k) with phi_k = pi / N (k + 1/2)(alpha - 1/2).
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

// cos(pi / 8 (n + 1/2) r) in Q30, [r][n]: the 8-point DCT-II matrix; its transpose is the DCT-III.
struct Cos8 {
  std::array<std::array<int64_t, 8>, 8> c{};
  Cos8() {
    for (int r = 0; r < 8; ++r)
      for (int n = 0; n < 8; ++n) c[static_cast<size_t>(r)][static_cast<size_t>(n)] = q30(std::cos(kPi / 8 * (n + 0.5) * r));
  }
};

struct Kernels {
  Dct4 dct8{8}, dct16{16}, dct32{32}, dct64{64};
  Cos8 cos8;
  Rotations ana_complex{32, -0.25};
};

const Kernels& kernels() {
  static const Kernels k;
  return k;
}

template <bool Wide>
using Acc = std::conditional_t<Wide, __int128, int64_t>;

template <bool Wide>
int64_t round_q30(Acc<Wide> acc) {
  return static_cast<int64_t>((acc + (Acc<Wide>{1} << (kTwiddleBits - 1))) >> kTwiddleBits);
}

// 8-point DCT-II, X_r = sum_n x_n cos(pi / 8 (n + 1/2) r), or (Transposed) DCT-III, y_k = sum_j
// x_j cos(pi / 8 j (k + 1/2)), as sums rounded once. Narrow: |x| < 2^26.
template <bool Wide, bool Transposed>
void dct8(const Cos8& t, const int64_t* x, int64_t* y) {
  for (int r = 0; r < 8; ++r) {
    Acc<Wide> acc = 0;
    for (int n = 0; n < 8; ++n) {
      const auto& c = Transposed ? t.c[static_cast<size_t>(n)][static_cast<size_t>(r)] : t.c[static_cast<size_t>(r)][static_cast<size_t>(n)];
      acc += static_cast<Acc<Wide>>(x[n]) * c;
    }
    y[r] = round_q30<Wide>(acc);
  }
}

const Dct4& dct4_of(const Kernels& kr, int n) {
  return n == 8 ? kr.dct8 : n == 16 ? kr.dct16 : n == 32 ? kr.dct32 : kr.dct64;
}

// DCT-II of 16, 32 or 64 points by halving: X_2r = DCT-II_(N/2)(x_n + x_(N-1-n)) and X_(2r+1) =
// DCT-IV_(N/2)(x_n - x_(N-1-n)). Narrow: |x| < 2^(26 - levels), the sums doubling at each level.
template <bool Wide>
void dct2(const Kernels& kr, int n, const int64_t* x, int64_t* y) {
  const int half = n / 2;
  std::array<int64_t, 32> sum, diff, even{}, odd{};
  for (int i = 0; i < half; ++i) {
    sum[static_cast<size_t>(i)] = x[i] + x[n - 1 - i];
    diff[static_cast<size_t>(i)] = x[i] - x[n - 1 - i];
  }
  if (half > 8) {
    dct2<Wide>(kr, half, sum.data(), even.data());
  } else {
    dct8<Wide, false>(kr.cos8, sum.data(), even.data());
  }
  dct4_of(kr, half).run<Wide>(diff.data(), odd.data());
  for (int r = 0; r < half; ++r) {
    y[2 * r] = even[static_cast<size_t>(r)];
    y[2 * r + 1] = odd[static_cast<size_t>(r)];
  }
}

// DCT-III of 16 or 32 points from its even inputs (a DCT-III of half the size) and odd ones (a
// DCT-IV of half the size): y_k = E_k + O_k and y_(N-1-k) = E_k - O_k. Narrow: |x| < 2^26.
template <bool Wide>
void dct3(const Kernels& kr, int n, const int64_t* x, int64_t* y) {
  const int half = n / 2;
  std::array<int64_t, 16> ev, od, e, o;
  for (int i = 0; i < half; ++i) {
    ev[static_cast<size_t>(i)] = x[2 * i];
    od[static_cast<size_t>(i)] = x[2 * i + 1];
  }
  if (half > 8) {
    dct3<Wide>(kr, half, ev.data(), e.data());
  } else {
    dct8<Wide, true>(kr.cos8, ev.data(), e.data());
  }
  dct4_of(kr, half).run<Wide>(od.data(), o.data());
  for (int k = 0; k < half; ++k) {
    y[k] = e[static_cast<size_t>(k)] + o[static_cast<size_t>(k)];
    y[n - 1 - k] = e[static_cast<size_t>(k)] - o[static_cast<size_t>(k)];
  }
}

// The real analysis: X_k = sum_n u_n cos(pi / 32 (k + 1/2)(n - 48)) over 64 values is a 32-point
// DCT-III of w_j, folding m = n - 48 onto 0..31 (cos is even in m; m and m + 64 differ in sign;
// m = -32 contributes 0): w_j = u_(48+j) (j < 16) + u_(48-j) (j > 0) - u_(j-16) (j >= 16).
template <bool Wide>
void real_analysis(const Kernels& kr, const int64_t* u, int64_t* x) {
  std::array<int64_t, 32> w;
  for (int j = 0; j < 32; ++j) {
    int64_t v = j < 16 ? u[48 + j] : -u[j - 16];
    if (j > 0) v += u[48 - j];
    w[static_cast<size_t>(j)] = v;
  }
  dct3<Wide>(kr, 32, w.data(), x);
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

// The banks' plain 64-bit sums: the analysis fold and the synthesis window. Exact integer sums, so
// the same code built for AVX2 (taken when the processor has it) gives the same values, faster.
// Fold: sample x(n) = newest[-n] weighted by the even prototype taps, five taps 64 apart; Q14.
[[gnu::always_inline]] inline void fold_sums(const int16_t* newest, const int32_t* w, int64_t* u) {
  for (int n = 0; n < 64; ++n) u[n] = 0;
  for (int j = 0; j < 5; ++j) {
    const int16_t* x = newest - 64 * j;
    const int32_t* c = w + 128 * j;
    for (int n = 0; n < 64; ++n) u[n] += int64_t{x[-n]} * c[2 * n];
  }
  for (int n = 0; n < 64; ++n) u[n] = std::clamp<int64_t>(u[n] >> 10, INT32_MIN, INT32_MAX);
}

// Window: output j of M bands sums ten delay-line values under the prototype (every second tap
// when down-sampled), rounded and saturated to 16 bits on every path (a full-scale signal must
// clip, never wrap).
template <int Bands>
[[gnu::always_inline]] inline void window_sums(const int32_t* v, const int32_t* w, int16_t* out) {
  constexpr int step = 64 / Bands;
  int64_t acc[Bands];
  for (int j = 0; j < Bands; ++j) acc[j] = int64_t{1} << 31;  // rounding
  for (int i = 0; i < 5; ++i) {
    const int32_t* g0 = v + 4 * Bands * i;  // g(2 M i + j) = v(4 M i + j)
    const int32_t* g1 = g0 + 3 * Bands;     // g(2 M i + M + j) = v(4 M i + 3 M + j)
    const int32_t* c0 = w + step * 2 * Bands * i;
    const int32_t* c1 = c0 + step * Bands;
    for (int j = 0; j < Bands; ++j) acc[j] += int64_t{g0[j]} * c0[step * j] + int64_t{g1[j]} * c1[step * j];
  }
  for (int j = 0; j < Bands; ++j) out[j] = static_cast<int16_t>(std::clamp<int64_t>(acc[j] >> 32, -32768, 32767));
}

struct QmfSums {
  void (*fold)(const int16_t*, const int32_t*, int64_t*);
  void (*window)(const int32_t*, const int32_t*, int16_t*);
  void (*window_down)(const int32_t*, const int32_t*, int16_t*);
};

void fold_plain(const int16_t* x, const int32_t* w, int64_t* u) { fold_sums(x, w, u); }
void window_plain(const int32_t* v, const int32_t* w, int16_t* out) { window_sums<64>(v, w, out); }
void window_down_plain(const int32_t* v, const int32_t* w, int16_t* out) { window_sums<32>(v, w, out); }

#if defined(__x86_64__) && defined(__GNUC__)
#define ZORVA_QMF_WIDE_SUMS 1
[[gnu::target("avx2")]] void fold_avx2(const int16_t* x, const int32_t* w, int64_t* u) { fold_sums(x, w, u); }
[[gnu::target("avx2")]] void window_avx2(const int32_t* v, const int32_t* w, int16_t* out) { window_sums<64>(v, w, out); }
[[gnu::target("avx2")]] void window_down_avx2(const int32_t* v, const int32_t* w, int16_t* out) {
  window_sums<32>(v, w, out);
}
#endif

const QmfSums& qmf_sums() {
  static const QmfSums sums = [] {
#ifdef ZORVA_QMF_WIDE_SUMS
    if (__builtin_cpu_supports("avx2")) return QmfSums{fold_avx2, window_avx2, window_down_avx2};
#endif
    return QmfSums{fold_plain, window_plain, window_down_plain};
  }();
  return sums;
}

}  // namespace

void qmf_analysis(const AacTables& t, const int16_t* newest, int bands, int32_t* re, int32_t* im) {
  const Kernels& kr = kernels();
  const auto& w = t.qmf_window_q24;
  bands = std::clamp(bands, 0, 32);
  std::array<int64_t, 64> u;
  qmf_sums().fold(newest, w.data(), u.data());
  const int h = narrow_shift(u.data(), 64, im != nullptr ? kNarrowBits : kNarrowBits - 1);
  if (h > 0) {
    for (int64_t& v : u) v <<= h;
  }
  if (im == nullptr) {
    // Real-valued: 2^10 times the standard's scale.
    std::array<int64_t, 32> x;
    if (h < 0) {
      real_analysis<true>(kr, u.data(), x.data());
    } else {
      real_analysis<false>(kr, u.data(), x.data());
    }
    const int shift = std::max(h, 0) + 3;
    for (int k = 0; k < 32; ++k) re[k] = k < bands ? sat32(x[static_cast<size_t>(k)] >> shift) : 0;
    return;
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
  const Rotations& rot = kr.ana_complex;
  // Outputs: 2^9 times the standard's scale.
  const int shift = std::max(h, 0) + 4;
  for (int k = 0; k < 32; ++k) {
    if (k >= bands) {
      re[k] = im[k] = 0;
      continue;
    }
    const size_t i = static_cast<size_t>(k);
    const int64_t e_re = (k & 1) ? ca[i] + sb[i] : ca[i] - sb[i];
    const int64_t e_im = (k & 1) ? sa[i] - cb[i] : sa[i] + cb[i];
    re[k] = sat32(mac2(e_re, rot.cos[i], e_im, -rot.sin[i]) >> shift);
    im[k] = sat32(mac2(e_re, rot.sin[i], e_im, rot.cos[i]) >> shift);
  }
}

void qmf_synthesis(const AacTables& t, const int32_t* re, const int32_t* im, bool down, int32_t* v, int16_t* out,
                   int stride) {
  const Kernels& kr = kernels();
  const int bands = down ? 32 : 64;
  // New delay-line values in Q8 of the output scale.
  std::array<int64_t, 64> p, q;
  for (int k = 0; k < bands; ++k) {
    p[static_cast<size_t>(k)] = re[k];
    q[static_cast<size_t>(k)] = im != nullptr ? im[k] : 0;
  }
  std::array<int64_t, 128> y;
  int shift = 0;
  if (im != nullptr) {
    // Complex: the phase turn is a plain negation, then the DCT-IV/DST-IV pair.
    const int h = std::min(narrow_shift(p.data(), bands), narrow_shift(q.data(), bands));
    const int up = std::max(h, 0);
    for (int k = 0; k < bands; ++k) {
      p[static_cast<size_t>(k)] = -(p[static_cast<size_t>(k)] << up);
      q[static_cast<size_t>(k)] = -(q[static_cast<size_t>(k)] << up);
    }
    const Dct4& dct = down ? kr.dct32 : kr.dct64;
    if (h < 0) {
      modulate_synthesis<true>(dct, bands, p.data(), q.data(), y.data());
    } else {
      modulate_synthesis<false>(dct, bands, p.data(), q.data(), y.data());
    }
    shift = up + 8;
  } else {
    // Real: v_n = sum_k x_k cos(pi / N (k + 1/2) m) with m = n - N/2 is the DCT-II Y_m of the
    // inputs, read with cos even in m, Y_N = 0 and Y_(2N - m) = -Y_m.
    const int h = narrow_shift(p.data(), bands, kNarrowBits - (down ? 2 : 3));
    const int up = std::max(h, 0);
    for (int k = 0; k < bands; ++k) p[static_cast<size_t>(k)] <<= up;
    std::array<int64_t, 64> dct;
    if (h < 0) {
      dct2<true>(kr, bands, p.data(), dct.data());
    } else {
      dct2<false>(kr, bands, p.data(), dct.data());
    }
    for (int n = 0; n < 2 * bands; ++n) {
      const int m = n - bands / 2;
      int64_t value = 0;
      if (m < 0) {
        value = dct[static_cast<size_t>(-m)];
      } else if (m < bands) {
        value = dct[static_cast<size_t>(m)];
      } else if (m > bands) {
        value = -dct[static_cast<size_t>(2 * bands - m)];
      }
      y[static_cast<size_t>(n)] = value;
    }
    shift = up - 2;
  }
  for (int n = 0; n < 2 * bands; ++n) {
    const int64_t value = y[static_cast<size_t>(n)];
    v[n] = sat32(shift >= 0 ? value >> shift : value * (int64_t{1} << -shift));
  }

  std::array<int16_t, 64> samples;
  if (down) {
    qmf_sums().window_down(v, t.qmf_window_q24.data(), samples.data());
  } else {
    qmf_sums().window(v, t.qmf_window_q24.data(), samples.data());
  }
  for (int j = 0; j < bands; ++j) out[j * stride] = samples[static_cast<size_t>(j)];
}

}  // namespace zorva::aac
