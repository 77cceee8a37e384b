// HE-AAC end to end: frames with SBR payloads written by the test writer decode through the SBR
// stage: the core band keeps its level on every path, sinusoids and patched bands appear above
// the core's band at the level of their envelope, and damaged payloads fall back to upsampling.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include "media/codecs/aac/sbr/SbrQmf.h"
#include "tests/media/codecs/aac/AacToneStream.h"
#include "tests/media/codecs/aac/SbrWriter.h"

namespace zorva::aac {
namespace {

using test::amplitude_at;
using test::BitWriter;
using test::SbrChannelSpec;
using test::SbrHeaderSpec;
using test::SbrWriter;
using test::test_tables;
using test::ToneStream;

constexpr int32_t kCoreRate = 22050;

struct SbrRun {
  std::vector<double> left, right;
  int32_t status = 0;
  int frames_per_channel = 0;
};

// Decodes `frames` frames of a core line (q = 0: silence) with an SBR payload built by `spec`
// for each frame index; `down` asks for single-rate SBR.
SbrRun run_sbr(int channels, bool down, int line, int q, int frames,
               const std::function<void(int frame, BitWriter&)>& payload = {},
               SbrHeaderSpec header = {}, SbrChannelSpec spec = {}) {
  ToneStream t(channels, kCoreRate, 5, down ? 1 : 2);
  SbrWriter writer(test_tables(), 2 * kCoreRate, header);
  EXPECT_TRUE(writer.ok());
  SbrRun out;
  for (int i = 0; i < frames; ++i) {
    const auto data = t.frame(line, q, 124, [&](BitWriter& w) {
      if (payload) {
        payload(i, w);
        return;
      }
      const std::vector<SbrChannelSpec> specs(static_cast<size_t>(channels), spec);
      SbrWriter::fill_element(w, writer.data(i % 8 == 0, specs), false);
    });
    t.d.ext.consumedBytes = 0;
    t.d.ext.consumedBits = 0;
    const int32_t status = t.d.decode(data);
    if (status != 0) out.status = status;
    out.frames_per_channel = t.d.ext.frameSamples * t.d.ext.upsamplingFactor;
    if (i < 3) continue;
    for (int n = 0; n < out.frames_per_channel; ++n) {
      out.left.push_back(t.d.pcm[static_cast<size_t>(2 * n)]);
      out.right.push_back(t.d.pcm[static_cast<size_t>(2 * n + 1)]);
    }
  }
  return out;
}

double db(double a, double b) { return 20 * std::log10(a / b); }

std::vector<double> plain_core(int channels, int line, int q, int frames) {
  ToneStream t(channels, kCoreRate, 2, 1);
  std::vector<double> out;
  for (int i = 0; i < frames; ++i) {
    const auto data = t.frame(line, q, 124);
    t.d.ext.consumedBytes = 0;
    EXPECT_EQ(t.d.decode(data), MP4AUDEC_SUCCESS);
    if (i < 3) continue;
    for (int n = 0; n < 1024; ++n) out.push_back(t.d.pcm[static_cast<size_t>(2 * n)]);
  }
  return out;
}

// Largest amplitude within a quarter band around `centre` (cycles per sample); its frequency.
std::pair<double, double> peak_near(const std::vector<double>& x, double centre, double band) {
  double best = 0, at = 0;
  for (int i = -8; i <= 8; ++i) {
    const double f = centre + band * i / 32;
    const double a = amplitude_at(x, f);
    if (a > best) best = a, at = f;
  }
  return {best, at};
}

// Energy of x between two frequencies (cycles per sample), by a Hann-windowed DFT (so that a
// strong core tone does not leak into the band measured).
double band_energy(const std::vector<double>& x, double lo, double hi) {
  const size_t n = std::min<size_t>(x.size(), 4096);
  std::vector<double> y(n);
  for (size_t i = 0; i < n; ++i) y[i] = x[i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n));
  double e = 0;
  for (size_t k = static_cast<size_t>(lo * n); k < static_cast<size_t>(hi * n); ++k) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      re += y[i] * std::cos(2 * std::numbers::pi * static_cast<double>(k * i) / n);
      im += y[i] * std::sin(2 * std::numbers::pi * static_cast<double>(k * i) / n);
    }
    e += re * re + im * im;
  }
  return e;
}

struct PathCase {
  int channels;
  bool down;
};
constexpr PathCase kPaths[] = {{1, false}, {2, false}, {1, true}, {2, true}};

// The core's band comes out of every SBR path (complex mono, real-valued stereo, dual-rate and
// down-sampled) at the level of plain core decoding.
TEST(SbrDecode, CoreBandKeepsItsLevelOnEveryPath) {
  const double f_core = (150 + 0.5) / 2048.0;
  const double reference = amplitude_at(plain_core(1, 150, 1000, 8), f_core);
  ASSERT_GT(reference, 100);
  for (const PathCase& p : kPaths) {
    const SbrRun r = run_sbr(p.channels, p.down, 150, 1000, 8);
    EXPECT_EQ(r.status, MP4AUDEC_SUCCESS);
    EXPECT_EQ(r.frames_per_channel, p.down ? 1024 : 2048);
    const double a = amplitude_at(r.left, p.down ? f_core : f_core / 2);
    EXPECT_NEAR(db(a, reference), 0.0, 0.3) << p.channels << " channels, down " << p.down;
    EXPECT_EQ(r.left, r.right);  // same spectra in both channels (mono: copied)
  }
}

// A sinusoid sent for the top high-resolution band sits at that band's centre, above the core's
// band, and follows its envelope: two 1.5 dB steps are 3 dB, and the level is the envelope's
// subband magnitude sqrt(E) over the analysis gain at a band centre.
TEST(SbrDecode, SinusoidAboveTheCoreBandFollowsItsEnvelope) {
  SbrWriter w(test_tables(), 2 * kCoreRate, {});
  const auto& hi = w.bands().freqBandTableHi;
  SbrChannelSpec s;
  s.harmonic_band = w.bands().nSfbHi - 1;
  const int m = (hi[static_cast<size_t>(s.harmonic_band)] + hi[static_cast<size_t>(s.harmonic_band + 1)]) / 2;
  ASSERT_GE(m, 32);  // above the core's Nyquist frequency
  // Analysis gain: standard-scale subband magnitude of a unit core sinusoid at a band centre.
  std::vector<int16_t> x(640);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(std::lround(10000 * std::cos(std::numbers::pi * 5.5 * static_cast<double>(i) / 32)));
  int32_t re[32], im[32];
  qmf_analysis(test_tables(), x.data() + 639, 32, re, im);
  const double gain = std::hypot(re[5], im[5]) / 512 / 10000;
  for (int channels : {1, 2}) {
    double previous = 0;
    for (int env : {20, 22, 24}) {
      s.env = env;
      const SbrRun r = run_sbr(channels, false, 150, 1000, 8, {}, {}, s);
      const double centre = (m + 0.5) / 128;
      const auto [a, f] = peak_near(r.left, centre, 1.0 / 128);
      EXPECT_NEAR(f, centre, 1.0 / 1024) << channels;
      // One FIXFIX envelope is coded at 1.5 dB: E = 2^(env / 2 + 6); doubled at the output. A
      // core tone's analysis also spreads into the neighbouring bands, which the single-band
      // sinusoid lacks: the synthesis gives it about 2 dB more than sqrt(E) / gain.
      const double expected = 2 * std::sqrt(std::pow(2.0, env / 2.0 + 6)) / gain;
      EXPECT_NEAR(db(a, expected), 2.0, 1.0) << channels << " env " << env;
      if (previous > 0) {
        EXPECT_NEAR(db(a, previous), 3.0, 0.3) << channels << " env " << env;
      }
      previous = a;
    }
  }
}

// Patching copies the core's tone into the SBR range: the energy there follows the envelope,
// also for a grid whose one envelope spans all 38 slots of a frame reaching into the next.
TEST(SbrDecode, PatchedBandFollowsTheEnvelopeOnAnyGrid) {
  SbrWriter w(test_tables(), 2 * kCoreRate, {});
  const double lo = w.bands().lowSubband / 128.0, hi = w.bands().freqBandTableHi[static_cast<size_t>(w.bands().nSfbHi)] / 128.0;
  struct Case {
    int frame_class, env;  // FIXFIX (one envelope) is coded at 1.5 dB, FIXVAR at 3 dB
    double log2_energy;
  };
  const Case cases[] = {{0, 24, 18}, {0, 28, 20}, {1, 12, 18}, {1, 14, 20}};
  for (int channels : {1, 2}) {
    double reference = 0;
    for (const Case& c : cases) {
      SbrChannelSpec s;
      s.frame_class = c.frame_class;
      s.var_bord = 3;  // FIXVAR: one envelope over SBR slots 0..19, 38 QMF slots
      s.env = c.env;
      const SbrRun r = run_sbr(channels, false, 143, 1000, 8, {}, {}, s);
      EXPECT_EQ(r.status, MP4AUDEC_SUCCESS);
      const double e = band_energy(r.left, lo, hi);
      if (reference == 0) reference = e / std::pow(2.0, c.log2_energy);
      EXPECT_NEAR(10 * std::log10(e / std::pow(2.0, c.log2_energy) / reference), 0.0, 1.0)
          << channels << " channels, class " << c.frame_class << " env " << c.env;
    }
  }
}

// A sinusoid below the core's Nyquist frequency in down-sampled mode lands at its band's centre
// at the core rate.
TEST(SbrDecode, DownSampledSinusoidStaysBelowTheCoreNyquist) {
  SbrWriter w(test_tables(), 2 * kCoreRate, {});
  const auto& hi = w.bands().freqBandTableHi;
  SbrChannelSpec s;
  s.env = 24;
  for (int i = 0; i < w.bands().nSfbHi; ++i) {
    if ((hi[static_cast<size_t>(i)] + hi[static_cast<size_t>(i + 1)]) / 2 < 30) s.harmonic_band = i;
  }
  ASSERT_GE(s.harmonic_band, 0);
  const int m = (hi[static_cast<size_t>(s.harmonic_band)] + hi[static_cast<size_t>(s.harmonic_band + 1)]) / 2;
  for (int channels : {1, 2}) {
    const SbrRun r = run_sbr(channels, true, 143, 1000, 8, {}, {}, s);
    EXPECT_EQ(r.frames_per_channel, 1024);
    const double centre = (m + 0.5) / 64;
    const auto [a, f] = peak_near(r.left, centre, 1.0 / 64);
    EXPECT_NEAR(f, centre, 1.0 / 512) << channels;
    EXPECT_GT(a, 4 * amplitude_at(r.left, centre + 2.0 / 64)) << channels;
  }
}

// Damaged SBR data never fails a frame: the frame falls back to upsampling (no energy above the
// core's band) or, for a CRC mismatch, keeps the previous frame's data; the next valid header
// sets SBR up again and the output returns to what an undamaged stream gives.
TEST(SbrDecode, DamagedPayloadsFallBackAndRecover) {
  SbrWriter w(test_tables(), 2 * kCoreRate, {});
  SbrHeaderSpec no_bands;
  no_bands.start = 15;  // start band above the stop band: no SBR range
  no_bands.stop = 0;
  const SbrWriter broken(test_tables(), 2 * kCoreRate, no_bands);
  const double lo = w.bands().lowSubband / 128.0, top = w.bands().freqBandTableHi[static_cast<size_t>(w.bands().nSfbHi)] / 128.0;
  SbrChannelSpec spec;
  spec.env = 26;
  enum Damage { None, Truncated, FlippedBits, RandomBytes, BadCrc, GoodCrc, NoBands };
  struct Case {
    const char* what;
    Damage damage;
    bool hf_during;  // energy above the core's band right after the damage
  };
  const Case cases[] = {{"undamaged", None, true},         {"truncated", Truncated, false},
                        {"flipped bits", FlippedBits, false}, {"random bytes", RandomBytes, false},
                        {"crc mismatch", BadCrc, true},     {"crc match", GoodCrc, true},
                        {"header without bands", NoBands, false}};
  for (int channels : {1, 2}) {
    const std::vector<SbrChannelSpec> specs(static_cast<size_t>(channels), spec);
    double undamaged = 0;
    for (const Case& c : cases) {
      std::vector<double> during;
      ToneStream t(channels, kCoreRate, 5, 2);
      uint32_t seed = 99;
      for (int i = 0; i < 12; ++i) {
        const bool damaged_frame = i == 6 || i == 7;
        const auto data = t.frame(143, 1000, 124, [&](BitWriter& out) {
          BitWriter sbr = w.data(true, specs);
          if (!damaged_frame || c.damage == None) {
            SbrWriter::fill_element(out, sbr, false);
            return;
          }
          std::vector<uint8_t> bytes = sbr.data();
          BitWriter damaged;
          switch (c.damage) {
            case Truncated:
              bytes.resize(bytes.size() / 2);
              damaged.bytes(bytes);
              break;
            case FlippedBits:
              for (size_t k = 2; k < bytes.size(); k += 3) bytes[k] ^= 0x5A;
              damaged.bytes(bytes);
              break;
            case RandomBytes:
              for (auto& v : bytes) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
              damaged.bytes(bytes);
              break;
            case BadCrc:
            case GoodCrc: {
              BitWriter inner;
              SbrWriter::fill_element(inner, sbr, true);
              std::vector<uint8_t> element = inner.data();
              const size_t bits = inner.bit_count();
              // The last bit of the element, which the CRC covers.
              if (c.damage == BadCrc) element[(bits - 1) / 8] ^= static_cast<uint8_t>(0x80 >> ((bits - 1) % 8));
              for (size_t k = 0; k < bits; ++k) out.put((element[k / 8] >> (7 - k % 8)) & 1u, 1);
              return;
            }
            default:
              damaged = broken.data(true, specs);
              break;
          }
          SbrWriter::fill_element(out, damaged, false);
        });
        t.d.ext.consumedBytes = 0;
        t.d.ext.consumedBits = 0;
        ASSERT_EQ(t.d.decode(data), MP4AUDEC_SUCCESS) << c.what << " frame " << i;
        ASSERT_EQ(t.d.ext.frameSamples * t.d.ext.upsamplingFactor, 2048) << c.what;
        std::vector<double> pcm;
        for (int n = 0; n < 2048; ++n) pcm.push_back(t.d.pcm[static_cast<size_t>(2 * n)]);
        if (i == 7) during = pcm;
        if (i == 11) {
          const double after = band_energy(pcm, lo, top);
          if (c.damage == None) undamaged = after;
          EXPECT_NEAR(10 * std::log10(after / undamaged), 0.0, 1.0) << c.what << ", " << channels << " channels";
          const double e = band_energy(during, lo, top);
          if (c.hf_during) {
            EXPECT_GT(e, undamaged / 4) << c.what;
          } else {
            EXPECT_LT(e, undamaged / 100) << c.what;
          }
        }
      }
    }
  }
}

// A coupled pair carries the level in the left channel and the balance in the right: a centred
// balance gives both channels the same energy above the core's band, a balance of d steps of
// 3 dB makes the left channel 3 d dB louder than the right.
TEST(SbrDecode, CoupledPairSplitsTheEnergyByItsBalance) {
  SbrHeaderSpec h;  // 3 dB steps
  SbrWriter w(test_tables(), 2 * kCoreRate, h);
  const double lo = w.bands().lowSubband / 128.0, top = w.bands().freqBandTableHi[static_cast<size_t>(w.bands().nSfbHi)] / 128.0;
  SbrChannelSpec level;
  level.n_env = 2;
  level.env = 14;
  for (int d : {0, 2}) {
    const SbrRun r = run_sbr(2, false, 143, 1000, 8, [&](int i, BitWriter& out) {
      SbrWriter::fill_element(out, w.coupled(i == 0, level, 12 + d), false);
    });
    EXPECT_EQ(r.status, MP4AUDEC_SUCCESS);
    const double left = band_energy(r.left, lo, top), right = band_energy(r.right, lo, top);
    EXPECT_NEAR(10 * std::log10(left / right), 3.0 * d, 1.0) << d;
  }
}

// ADTS streams: element data of one core tone per frame with an optional SBR payload, decoded
// frame by frame; `payload(i)` gives frame i's SBR data bits (empty: no fill element).
struct AdtsRun {
  std::vector<int32_t> status;
  std::vector<int> ltp_state;
  std::vector<std::vector<double>> left;  // per frame
};
AdtsRun run_adts(int sf_index, int channels, int frames, const std::function<std::vector<BitWriter>(int)>& payload) {
  test::Decoder d(/*sbr=*/true);
  ToneStream layout(channels, sf_index == 7 ? 22050 : 44100);  // the core's band layout
  std::vector<uint8_t> stream;
  for (int i = 0; i <= frames; ++i) {
    const auto raw = layout.frame(143, 1000, 124, [&](BitWriter& w) {
      for (const BitWriter& sbr : payload(i)) SbrWriter::fill_element(w, sbr, false);
    });
    const auto frame = test::adts_frame(raw, 1, sf_index, channels);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  AdtsRun out;
  for (int i = 0; i < frames; ++i) {
    out.status.push_back(d.decode(stream));
    out.ltp_state.push_back(d.s().ltp_state);
    std::vector<double> left;
    for (int n = 0; n < d.ext.frameSamples * d.ext.upsamplingFactor; ++n) left.push_back(d.pcm[static_cast<size_t>(2 * n)]);
    out.left.push_back(left);
  }
  return out;
}

// A 22.05 kHz ADTS stream assumed to carry SBR marks its channels running before any SBR header
// has built band tables: such frames are upsampled (nothing above the core's band) instead of
// being run through empty tables; the first header starts SBR.
TEST(SbrDecode, ChannelsMarkedRunningWaitForTheirFirstHeader) {
  for (int channels : {1, 2}) {
    SbrWriter w(test_tables(), 2 * kCoreRate, {});
    SbrChannelSpec spec;
    spec.env = 26;
    const std::vector<SbrChannelSpec> specs(static_cast<size_t>(channels), spec);
    const AdtsRun r = run_adts(7, channels, 10, [&](int i) { return std::vector<BitWriter>{w.data(i >= 5, specs)}; });
    const double lo = w.bands().lowSubband / 128.0, top = w.bands().freqBandTableHi[static_cast<size_t>(w.bands().nSfbHi)] / 128.0;
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(r.status[static_cast<size_t>(i)], MP4AUDEC_SUCCESS) << i;
      ASSERT_EQ(r.left[static_cast<size_t>(i)].size(), 2048u) << i;
    }
    const double before = band_energy(r.left[4], lo, top), after = band_energy(r.left[9], lo, top);
    EXPECT_GT(after, 100 * before) << channels;
  }
}

// A reset after a discontinuity also clears what the SBR stage carries between frames: the next
// frame decodes as it does in a decoder that never decoded anything.
TEST(SbrDecode, AResetForgetsTheSbrHistory) {
  SbrWriter writer(test_tables(), 2 * kCoreRate, {});
  ASSERT_TRUE(writer.ok());
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const std::vector<SbrChannelSpec> specs(static_cast<size_t>(channels), SbrChannelSpec{});
    ToneStream fresh(channels, kCoreRate, 5, 2), used(channels, kCoreRate, 5, 2);
    const auto frame = [&](int q) {
      return fresh.frame(150, q, 124, [&](BitWriter& w) { SbrWriter::fill_element(w, writer.data(true, specs), false); });
    };
    const auto loud = frame(8191);
    for (int i = 0; i < 4; ++i) {
      used.d.ext.consumedBytes = 0;
      used.d.ext.consumedBits = 0;
      ASSERT_EQ(used.d.decode(loud), MP4AUDEC_SUCCESS);
    }
    ASSERT_EQ(used.d.ext.sbrEnabled, 1);
    PVMP4AudioDecoderResetBuffer(used.d.state());
    const auto quiet = frame(1000);
    used.d.ext.consumedBytes = 0;
    used.d.ext.consumedBits = 0;
    ASSERT_EQ(used.d.decode(quiet), MP4AUDEC_SUCCESS);
    ASSERT_EQ(fresh.d.decode(quiet), MP4AUDEC_SUCCESS);
    const size_t samples = static_cast<size_t>(fresh.d.ext.frameSamples * fresh.d.ext.upsamplingFactor) * 2;
    ASSERT_EQ(samples, 4096u);
    for (size_t n = 0; n < samples; ++n) ASSERT_EQ(used.d.pcm[n], fresh.d.pcm[n]) << n;
  }
}

// SBR on a 44.1 kHz core (down-sampled) whose frames carry payloads only every second frame:
// every frame stays on the SBR path, so the time buffers' halves stay at 0 and 1312 and the
// core tone keeps its level from frame to frame.
TEST(SbrDecode, FramesWithoutPayloadKeepTheSbrPath) {
  SbrHeaderSpec h;
  h.start = 9;  // bands 14 to 37: within the 32 allowed at 88.2 kHz
  h.stop = 6;
  SbrWriter w(test_tables(), 88200, h);
  ASSERT_TRUE(w.ok());
  for (int channels : {1, 2}) {
    const std::vector<SbrChannelSpec> specs(static_cast<size_t>(channels), SbrChannelSpec{});
    const AdtsRun r = run_adts(4, channels, 12, [&](int i) {
      return i < 2 || i % 2 == 0 ? std::vector<BitWriter>{w.data(true, specs)} : std::vector<BitWriter>{};
    });
    const double f = (143 + 0.5) / 2048.0;
    const double reference = amplitude_at(r.left[4], f);
    for (int i = 0; i < 12; ++i) {
      ASSERT_EQ(r.status[static_cast<size_t>(i)], MP4AUDEC_SUCCESS) << i;
      EXPECT_TRUE(r.ltp_state[static_cast<size_t>(i)] == 0 || r.ltp_state[static_cast<size_t>(i)] == 1312) << i;
      ASSERT_EQ(r.left[static_cast<size_t>(i)].size(), 1024u);
      if (i >= 4) {
        EXPECT_NEAR(db(amplitude_at(r.left[static_cast<size_t>(i)], f), reference), 0.0, 0.3) << channels << " frame " << i;
      }
    }
  }
}

}  // namespace
}  // namespace zorva::aac
