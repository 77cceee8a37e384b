// Whole frames through PVMP4AudioDecodeFrame: tones written with the test writer decode to the
// expected frequency and level; parameters are published and then guarded.

#include <cmath>
#include <numbers>

#include "tests/media/codecs/aac/AacToneStream.h"

namespace zorva::aac {
namespace {

using test::amplitude_at;
using test::BitWriter;
using test::Decoder;
using test::ElementWriter;
using test::IcsSpec;
using test::test_tables;
using test::ToneStream;

struct Decoded {
  std::vector<double> left, right;
};

Decoded decode_tone(int channels, int line, int q, int sf, int frames) {
  ToneStream t(channels);
  Decoded out;
  for (int i = 0; i < frames; ++i) {
    const auto data = t.frame(line, q, sf);
    t.d.ext.consumedBytes = 0;
    t.d.ext.consumedBits = 0;
    EXPECT_EQ(t.d.decode(data), MP4AUDEC_SUCCESS) << i;
    EXPECT_EQ(t.d.position(), 8 * static_cast<int64_t>(data.size()));
    if (i < 2) continue;  // let the overlap settle
    for (int n = 0; n < 1024; ++n) {
      out.left.push_back(t.d.pcm[static_cast<size_t>(2 * n)]);
      out.right.push_back(t.d.pcm[static_cast<size_t>(2 * n + 1)]);
    }
  }
  EXPECT_EQ(t.d.ext.sampleRate, 44100);
  EXPECT_EQ(t.d.ext.streamChannels, channels);
  EXPECT_EQ(t.d.ext.objectType, 2);
  EXPECT_EQ(t.d.ext.frameSamples, 1024);
  return out;
}

TEST(AacDecode, ToneHasItsFrequencyAndLevel) {
  struct Case {
    int channels, line, q, sf;
  };
  const Case cases[] = {{1, 40, 1000, 124}, {2, 93, 1000, 124}, {1, 40, 1000, 128}, {2, 300, 200, 140}};
  double level_at_100 = 0;
  for (const Case& c : cases) {
    const Decoded out = decode_tone(c.channels, c.line, c.q, c.sf, 6);
    // A line held from frame to frame repeats every frame: its energy sits at the multiples of
    // 1/1024 next to the line's centre frequency (line + 1/2) / 2048.
    const double f = (c.line + 0.5) / 2048.0;
    double best_f = 0, best = 0;
    for (int i = -16; i <= 16; ++i) {
      const double g = std::round(f * 1024 + i) / 1024;
      const double a = amplitude_at(out.left, g);
      if (a > best) {
        best = a;
        best_f = g;
      }
    }
    EXPECT_LT(std::abs(best_f - f), 1.0 / 1024) << c.line;
    double energy = 0;
    for (double v : out.left) energy += v * v;
    const double rms = std::sqrt(energy / static_cast<double>(out.left.size()));
    // Level: the line value q^(4/3) 2^((sf - 100) / 4) through the inverse transform (2/N),
    // the windows' overlap-add of a held line and the output's doubling: (2/N) value / sqrt(2).
    const double value = std::pow(c.q, 4.0 / 3.0) * std::pow(2.0, (c.sf - 100) / 4.0);
    const double expected_rms = value * 2.0 / 1024 / std::sqrt(2.0);
    EXPECT_NEAR(rms / expected_rms, 1.0, 0.01) << c.line;
    if (c.sf == 124 && c.line == 40) level_at_100 = rms;
    if (c.sf == 128) {
      EXPECT_NEAR(rms / level_at_100, 2.0, 0.01);
    }
    // Mono streams give both output channels the same samples; stereo here too (same spectra).
    EXPECT_EQ(out.left, out.right);
  }
}

TEST(AacDecode, PublishedParametersAreGuarded) {
  ToneStream t(2);
  const auto data = t.frame(10, 3, 100);
  ASSERT_EQ(t.d.decode(data), MP4AUDEC_SUCCESS);
  t.d.ext.consumedBytes = 0;
  ASSERT_EQ(t.d.decode(data), MP4AUDEC_SUCCESS);
  t.d.ext.consumedBytes = 0;
  t.d.ext.sampleRate = 48000;
  EXPECT_EQ(t.d.decode(data), MP4AUDEC_INVALID_FRAME);
  t.d.ext.consumedBytes = 0;
  EXPECT_EQ(t.d.decode(data), MP4AUDEC_INVALID_FRAME);
  t.d.ext.sampleRate = 44100;
  t.d.ext.consumedBytes = 0;
  EXPECT_EQ(t.d.decode(data), MP4AUDEC_SUCCESS);
}

TEST(AacDecode, DamagedFramesLeaveTheDecoderUsable) {
  ToneStream t(1);
  const auto good = t.frame(40, 30, 100);
  for (size_t cut = 1; cut < good.size(); cut += 3) {
    std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    t.d.ext.consumedBytes = 0;
    const int32_t status = t.d.decode(bad);
    EXPECT_NE(status, MP4AUDEC_SUCCESS) << cut;
    EXPECT_LE(t.d.position(), 8 * static_cast<int64_t>(cut));
  }
  t.d.ext.consumedBytes = 0;
  EXPECT_EQ(t.d.decode(good), MP4AUDEC_SUCCESS);
}

// A long-window channel whose only coded band is `band`, of book `book` and factor `factor`.
IcsSpec one_band(int max_sfb, int band, int book, int factor, int global_gain) {
  IcsSpec ics;
  ics.max_sfb = max_sfb;
  ics.books.assign(static_cast<size_t>(max_sfb), 0);
  ics.books[static_cast<size_t>(band)] = book;
  ics.factors.assign(static_cast<size_t>(max_sfb), 0);
  ics.factors[static_cast<size_t>(band)] = factor;
  ics.global_gain = global_gain;
  ics.quant.assign(1024, 0);
  return ics;
}

// A pair with a common window: mid/side with an empty side, and intensity in phase, both give
// equal channels; noise bands give noise that changes from frame to frame.
TEST(AacDecode, StereoToolsAndNoiseThroughTheFrame) {
  struct Case {
    const char* what;
    int ms_mask;
    int right_book;  // book of the right channel's tone band: 0 (empty side) or 15 (intensity)
  };
  const Case cases[] = {{"mid/side", 2, 0}, {"intensity", 0, 15}};
  for (const Case& c : cases) {
    ToneStream t(2);
    ElementWriter writer(test_tables(), t.d.s().longFrame, t.d.s().shortFrame);
    IcsSpec left = one_band(12, 10, 11, 124, 124);
    left.quant[static_cast<size_t>(t.d.s().longFrame.win_sfb_top[0][9] + 1)] = 1000;
    IcsSpec right = left;
    right.books[10] = c.right_book;
    right.factors[10] = 0;
    right.quant.assign(1024, 0);
    BitWriter w;
    w.put(1, 3).put(0, 4).put(1, 1);
    writer.ics_info(w, left);
    w.put(static_cast<uint32_t>(c.ms_mask), 2);
    writer.ics(w, left, false);
    writer.ics(w, right, false);
    w.put(7, 3).align();
    const auto data = w.data();
    for (int frame = 0; frame < 3; ++frame) {
      t.d.ext.consumedBytes = 0;
      ASSERT_EQ(t.d.decode(data), MP4AUDEC_SUCCESS) << c.what;
    }
    double energy = 0;
    for (int n = 0; n < 1024; ++n) {
      EXPECT_NEAR(t.d.pcm[static_cast<size_t>(2 * n)], t.d.pcm[static_cast<size_t>(2 * n + 1)], 1) << c.what << " " << n;
      energy += static_cast<double>(t.d.pcm[static_cast<size_t>(2 * n)]) * t.d.pcm[static_cast<size_t>(2 * n)];
    }
    EXPECT_GT(energy, 1e6) << c.what;
  }
  // Noise substitution: one noise band in a mono stream.
  ToneStream t(1);
  ElementWriter writer(test_tables(), t.d.s().longFrame, t.d.s().shortFrame);
  const IcsSpec ics = one_band(20, 19, 13, 150, 100);
  BitWriter w;
  w.put(0, 3).put(0, 4);
  writer.ics(w, ics, true);
  w.put(7, 3).align();
  const auto data = w.data();
  std::vector<int16_t> previous;
  for (int frame = 0; frame < 4; ++frame) {
    t.d.ext.consumedBytes = 0;
    ASSERT_EQ(t.d.decode(data), MP4AUDEC_SUCCESS);
    std::vector<int16_t> now(t.d.pcm.begin(), t.d.pcm.begin() + 2048);
    if (frame >= 2) {
      EXPECT_NE(now, previous);
    }
    previous = now;
  }
  double energy = 0;
  for (int16_t v : previous) energy += static_cast<double>(v) * v;
  EXPECT_GT(energy, 1e4);
}

// Prediction: a held line repeats every frame, so a frame predicted from the frames before (lag
// 2047, weight 0.985, every band flagged) with nothing coded of its own continues the tone.
TEST(AacDecode, LongTermPredictionContinuesAPeriodicSignal) {
  ToneStream t(1, 44100, 4);
  const auto tone = t.frame(40, 1000, 124);
  std::vector<int16_t> last;
  for (int i = 0; i < 4; ++i) {
    t.d.ext.consumedBytes = 0;
    ASSERT_EQ(t.d.decode(tone), MP4AUDEC_SUCCESS);
    last.assign(t.d.pcm.begin(), t.d.pcm.begin() + 2048);
  }
  EXPECT_EQ(t.d.ext.objectType, 4);
  IcsSpec ics = one_band(20, 19, 0, 0, 124);
  ics.ltp_bits = {1, 1, 2047, 11, 4, 3};
  for (int b = 0; b < 20; ++b) ics.ltp_bits.insert(ics.ltp_bits.end(), {1, 1});
  ElementWriter writer(test_tables(), t.d.s().longFrame, t.d.s().shortFrame);
  BitWriter w;
  w.put(0, 3).put(0, 4);
  writer.ics(w, ics, true);
  w.put(7, 3).align();
  const auto predicted = w.data();
  t.d.ext.consumedBytes = 0;
  ASSERT_EQ(t.d.decode(predicted), MP4AUDEC_SUCCESS);
  EXPECT_EQ(t.d.s().side[0].ltp.delay_lag, 2047);
  double err = 0, energy = 0;
  for (int n = 0; n < 1024; ++n) {
    const double want = 0.985 * last[static_cast<size_t>(2 * n)];
    const double d = t.d.pcm[static_cast<size_t>(2 * n)] - want;
    err += d * d;
    energy += want * want;
  }
  EXPECT_GT(energy, 1e6);
  EXPECT_LT(err / energy, 0.1);
}

// Streams configured for SBR: without an SBR payload in the first frame the decoder falls back
// to plain AAC at the core rate; at 32000 Hz and up with factor 1 SBR is off from the start.
TEST(AacDecode, SbrConfigurationsWithoutSbrDecodeAsPlainAac) {
  struct Case {
    int32_t rate;
    int factor;
    int32_t core_rate;
  };
  const Case cases[] = {{22050, 2, 22050}, {32000, 1, 32000}, {48000, 1, 48000}};
  for (const Case& c : cases) {
    ToneStream t(2, c.rate, 5, c.factor);
    const auto data = t.frame(40, 1000, 124);
    for (int i = 0; i < 3; ++i) {
      t.d.ext.consumedBytes = 0;
      ASSERT_EQ(t.d.decode(data), MP4AUDEC_SUCCESS) << c.rate;
    }
    EXPECT_EQ(t.d.ext.sbrEnabled, 0) << c.rate;
    EXPECT_EQ(t.d.ext.upsamplingFactor, 1) << c.rate;
    EXPECT_EQ(t.d.ext.sampleRate, c.core_rate) << c.rate;
    EXPECT_EQ(t.d.ext.objectType, 2) << c.rate;
  }
}

// Mono output: the even samples compacted; a reset clears the overlap so the next frame decodes
// as a fresh decoder's first frame does; the output doubling saturates at -32767 and 32767.
TEST(AacDecode, MonoOutputResetAndOutputGain) {
  ToneStream fresh(1), used(1);
  fresh.d.ext.outputChannels = 1;
  used.d.ext.outputChannels = 1;
  const auto data = fresh.frame(40, 1000, 124);
  const auto loud = fresh.frame(40, 8191, 160);
  for (int i = 0; i < 3; ++i) {
    used.d.ext.consumedBytes = 0;
    ASSERT_EQ(used.d.decode(loud), MP4AUDEC_SUCCESS);
  }
  int16_t lo = 0, hi = 0;
  for (int n = 0; n < 1024; ++n) {
    lo = std::min(lo, used.d.pcm[static_cast<size_t>(n)]);
    hi = std::max(hi, used.d.pcm[static_cast<size_t>(n)]);
  }
  EXPECT_EQ(lo, -32767);
  EXPECT_EQ(hi, 32767);
  PVMP4AudioDecoderResetBuffer(used.d.state());
  used.d.ext.consumedBytes = 0;
  ASSERT_EQ(used.d.decode(data), MP4AUDEC_SUCCESS);
  ASSERT_EQ(fresh.d.decode(data), MP4AUDEC_SUCCESS);
  for (int n = 0; n < 1024; ++n) ASSERT_EQ(used.d.pcm[static_cast<size_t>(n)], fresh.d.pcm[static_cast<size_t>(n)]) << n;
  // Every sample is even (doubled), and mono output fills only the first 1024 samples' worth.
  for (int n = 0; n < 1024; ++n) ASSERT_EQ(fresh.d.pcm[static_cast<size_t>(n)] % 2, 0);
}

}  // namespace
}  // namespace zorva::aac
