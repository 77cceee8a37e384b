#pragma once
// Test streams of single spectral lines through the decoder, and the amplitude of one
// frequency in decoded samples.

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "tests/media/codecs/aac/AacElementWriter.h"
#include "tests/media/codecs/aac/AacTestSupport.h"

namespace zorva::aac::test {

struct ToneStream {
  Decoder d;
  int channels;
  explicit ToneStream(int ch, int32_t rate = 44100, int aot = 2, int factor = 1) : d(aot == 5), channels(ch) {
    EXPECT_EQ(PVMP4SetAudioConfig(&d.ext, d.state(), factor, rate, ch, aot), 0);
  }
  // One frame: a single spectral line `line` of value q at scale factor sf in every channel
  //; `before_end` may add elements after the channel element.
  std::vector<uint8_t> frame(int line, int q, int sf, const std::function<void(BitWriter&)>& before_end = {}) {
    ElementWriter writer(test_tables(), d.s().longFrame, d.s().shortFrame);
    const FrameInfo& fi = d.s().longFrame;
    int band = 0;
    while (fi.win_sfb_top[0][band] <= line) ++band;
    IcsSpec ics;
    ics.max_sfb = band + 1;
    ics.books.assign(static_cast<size_t>(band + 1), 0);
    ics.books[static_cast<size_t>(band)] = 11;
    ics.factors.assign(static_cast<size_t>(band + 1), 0);
    ics.factors[static_cast<size_t>(band)] = sf;
    ics.global_gain = sf;
    ics.quant.assign(1024, 0);
    ics.quant[static_cast<size_t>(line)] = q;
    BitWriter w;
    writer.element(w, channels, ics);
    if (before_end) before_end(w);
    w.put(7, 3).align();
    return w.data();
  }
};

// Amplitude of frequency f (cycles per sample) in x.
inline double amplitude_at(const std::vector<double>& x, double f) {
  double re = 0, im = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    re += x[n] * std::cos(2 * std::numbers::pi * f * static_cast<double>(n));
    im += x[n] * std::sin(2 * std::numbers::pi * f * static_cast<double>(n));
  }
  return 2 * std::hypot(re, im) / static_cast<double>(x.size());
}

}  // namespace zorva::aac::test
