#include "media/codecs/aac/sbr/SbrQmf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zorva::aac {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kTwiddleBits = 30;
constexpr int kHeadroom = 8;  // bits the transforms carry below the inputs' unit

int64_t q30(double v) { return std::llround(std::ldexp(v, kTwiddleBits)); }

int32_t sat32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// a * t + b * u in Q30, rounded (128-bit products: the transform values use up to 48 bits).
int64_t mac2(int64_t a, int64_t t, int64_t b, int64_t u) {
  const __int128 s = static_cast<__int128>(a) * t + static_cast<__int128>(b) * u;
  return static_cast<int64_t>((s + (__int128{1} << (kTwiddleBits - 1))) >> kTwiddleBits);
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
  void run(const int64_t* x, int64_t* y, bool sine = false) const {
    std::array<int64_t, 32> re{}, im{};
    for (int j = 0; j < m_; ++j) {
      const int64_t a = sine ? x[n_ - 1 - 2 * j] : x[2 * j];
      const int64_t b = sine ? x[2 * j] : x[n_ - 1 - 2 * j];
      re[rev_[j]] = mac2(a, pre_re_[j], b, -pre_im_[j]);
      im[rev_[j]] = mac2(a, pre_im_[j], b, pre_re_[j]);
    }
    for (int len = 2; len <= m_; len <<= 1) {
      const int step = m_ / len;
      for (int i = 0; i < m_; i += len) {
        for (int j = 0; j < len / 2; ++j) {
          const int p = i + j, q = p + len / 2;
          const int64_t wr = root_re_[j * step], wi = root_im_[j * step];
          const int64_t tr = mac2(re[q], wr, im[q], -wi);
          const int64_t ti = mac2(re[q], wi, im[q], wr);
          re[q] = re[p] - tr;
          im[q] = im[p] - ti;
          re[p] += tr;
          im[p] += ti;
        }
      }
    }
    for (int k = 0; k < m_; ++k) {
      const int64_t wr = mac2(re[k], post_re_[k], im[k], -post_im_[k]);
      const int64_t wi = mac2(re[k], post_im_[k], im[k], post_re_[k]);
      y[2 * k] = wr;
      y[n_ - 1 - 2 * k] = -wi;
    }
    if (sine) {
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
void modulate_synthesis(const Dct4& dct, int n, const int64_t* p, const int64_t* q, int64_t* y) {
  std::array<int64_t, 64> c{}, s{};
  dct.run(p, c.data());
  dct.run(q, s.data(), true);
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
  std::array<int64_t, 64> u{};
  for (int n = 0; n < 64; ++n) {
    int64_t acc = 0;
    for (int j = 0; j < 5; ++j) {
      const int i = n + 64 * j;
      acc += int64_t{newest[-i]} * w[static_cast<size_t>(2 * i)];
    }
    u[static_cast<size_t>(n)] = int64_t{sat32(acc >> 10)} << kHeadroom;  // Q14, with headroom
  }
  // sum_n u_n e^(i theta_nk) over 64 inputs from the two halves a, b: theta for n = 32 + m is
  // theta_mk + pi (k + 1/2), so it is (Ca - (-1)^k Sb) + i (Sa + (-1)^k Cb).
  std::array<int64_t, 32> ca{}, sa{}, cb{}, sb{};
  kr.dct32.run(u.data(), ca.data());
  kr.dct32.run(u.data(), sa.data(), true);
  kr.dct32.run(u.data() + 32, cb.data());
  kr.dct32.run(u.data() + 32, sb.data(), true);
  const Rotations& rot = im != nullptr ? kr.ana_complex : kr.ana_real;
  // Outputs: 2^9 (complex) and 2^10 (real) times the standard's scale.
  const int shift = kHeadroom + (im != nullptr ? 4 : 3);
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
  std::array<int64_t, 64> p{}, q{};
  if (im != nullptr) {
    for (int k = 0; k < bands; ++k) {
      p[static_cast<size_t>(k)] = -(int64_t{re[k]} << kHeadroom);
      q[static_cast<size_t>(k)] = -(int64_t{im[k]} << kHeadroom);
    }
  } else {
    const Rotations& rot = down ? kr.down_real : kr.syn_real;
    for (int k = 0; k < bands; ++k) {
      const size_t i = static_cast<size_t>(k);
      p[i] = mac2(int64_t{re[k]} << kHeadroom, rot.cos[i], 0, 0);
      q[i] = mac2(int64_t{re[k]} << kHeadroom, rot.sin[i], 0, 0);
    }
  }
  std::array<int64_t, 128> y{};
  modulate_synthesis(down ? kr.dct32 : kr.dct64, bands, p.data(), q.data(), y.data());
  const int shift = im != nullptr ? kHeadroom + 8 : kHeadroom - 2;
  for (int n = 0; n < 2 * bands; ++n) v[n] = sat32(y[static_cast<size_t>(n)] >> shift);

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
