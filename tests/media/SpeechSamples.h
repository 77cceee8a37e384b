#pragma once
// Test audio: the committed speech file (16-bit mono at 22050 Hz, made with espeak-ng) at any rate
// through the speexdsp resampler, tones, and a short-time energy envelope to compare signals.
#include <speex/speex_resampler.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zorva::media::testing {

inline std::vector<std::int16_t> speech_at(int hz, double seconds) {
  std::string dir = std::getenv("ZORVA_DATA_DIR") ? std::getenv("ZORVA_DATA_DIR") : ZORVA_TEST_DATA_DIR;
  std::vector<std::int16_t> in;
  if (std::FILE* f = std::fopen((dir + "/codecs/speech_22050.raw").c_str(), "rb")) {
    unsigned char b[2];
    while (std::fread(b, 1, 2, f) == 2) in.push_back(static_cast<std::int16_t>(b[0] | (b[1] << 8)));
    std::fclose(f);
  }
  int err = 0;
  SpeexResamplerState* rs = speex_resampler_init(1, 22050, static_cast<spx_uint32_t>(hz), 5, &err);
  std::vector<std::int16_t> out(in.size() * static_cast<std::size_t>(hz) / 22050 + 64);
  spx_uint32_t in_len = static_cast<spx_uint32_t>(in.size()), out_len = static_cast<spx_uint32_t>(out.size());
  speex_resampler_process_int(rs, 0, in.data(), &in_len, out.data(), &out_len);
  speex_resampler_destroy(rs);
  out.resize(std::min<std::size_t>(out_len, static_cast<std::size_t>(seconds * hz)));
  return out;
}

inline std::vector<std::int16_t> tone(int hz, double freq, int samples, double amplitude = 8000) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i)
    v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * freq * i / hz));
  return v;
}

// Energy per window of `window` samples.
inline std::vector<double> envelope(const std::vector<std::int16_t>& s, int window) {
  std::vector<double> e;
  for (std::size_t i = 0; i + static_cast<std::size_t>(window) <= s.size(); i += static_cast<std::size_t>(window)) {
    double sum = 0;
    for (int k = 0; k < window; ++k) sum += double(s[i + static_cast<std::size_t>(k)]) * s[i + static_cast<std::size_t>(k)];
    e.push_back(std::sqrt(sum / window));
  }
  return e;
}

struct EnvelopeMatch {
  double correlation = -1;
  int lag = 0;  // windows by which b follows a
};

// The best Pearson correlation of the two envelopes over lags 0..max_lag windows of `b`.
inline EnvelopeMatch envelope_match(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, int window,
                                    int max_lag) {
  auto ea = envelope(a, window), eb = envelope(b, window);
  EnvelopeMatch best;
  for (int lag = 0; lag <= max_lag; ++lag) {
    std::size_t n = std::min(ea.size(), eb.size() > static_cast<std::size_t>(lag) ? eb.size() - lag : 0);
    if (n < 4) break;
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) ma += ea[i], mb += eb[i + lag];
    ma /= n, mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double x = ea[i] - ma, y = eb[i + lag] - mb;
      sab += x * y, saa += x * x, sbb += y * y;
    }
    if (saa > 0 && sbb > 0 && sab / std::sqrt(saa * sbb) > best.correlation) best = {sab / std::sqrt(saa * sbb), lag};
  }
  return best;
}

inline double envelope_correlation(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b,
                                   int window, int max_lag) {
  return envelope_match(a, b, window, max_lag).correlation;
}

}  // namespace zorva::media::testing
