// Channel elements: ics info, grouping, sections, scale factors, pulses, TNS side information and
// the spectral data, written with the test writer and read back.

#include <cmath>
#include <random>

#include "media/codecs/aac/AacChannel.h"
#include "media/codecs/aac/AacTns.h"
#include "tests/media/codecs/aac/AacElementWriter.h"
#include "tests/media/codecs/aac/AacTestSupport.h"

namespace zorva::aac {
namespace {

using test::BitWriter;
using test::Decoder;
using test::ElementWriter;
using test::IcsSpec;
using test::test_tables;

struct ElementFixture : ::testing::Test {
  Decoder d;
  std::vector<uint8_t> data;
  void configure(int channels, int aot = 2, int32_t rate = 44100) {
    ASSERT_EQ(PVMP4SetAudioConfig(&d.ext, d.state(), 1, rate, channels, aot), 0);
  }
  ElementWriter writer() { return ElementWriter(test_tables(), d.s().longFrame, d.s().shortFrame); }
  int parse(int id, const BitWriter& w) {
    data = w.data();
    d.s().inputStream = BITS{data.data(), 0, static_cast<uint32_t>(8 * data.size()), static_cast<uint32_t>(data.size())};
    return huffdecode(id, &d.s());
  }
  // A long-window channel with `bands` bands of one book and the given values.
  IcsSpec long_ics(int bands, int book, const std::vector<int>& quant, int sf = 100) {
    IcsSpec ics;
    ics.max_sfb = bands;
    ics.books.assign(static_cast<size_t>(bands), book);
    ics.factors.assign(static_cast<size_t>(bands), sf);
    ics.global_gain = sf;
    ics.quant = quant;
    ics.quant.resize(1024, 0);
    return ics;
  }
  BitWriter sce(const IcsSpec& ics, int tag = 0) {
    BitWriter w;
    w.put(static_cast<uint32_t>(tag), 4);
    writer().ics(w, ics, true);
    return w;
  }
};

int book_limit(int book) {
  static const int kLimit[12] = {0, 1, 1, 2, 2, 4, 4, 7, 7, 12, 12, 8191};
  return kLimit[book];
}

// Random spectra in every book round-trip through the writer and the reader, long and short.
TEST_F(ElementFixture, RandomSpectraInEveryBookReadBack) {
  configure(1);
  std::mt19937 rng(11);
  const int nb_long = d.s().longFrame.sfb_per_win[0];
  for (int round = 0; round < 40; ++round) {
    const bool is_short = round % 2 == 1;
    IcsSpec ics;
    ics.wnd = is_short ? EIGHT_SHORT_SEQUENCE : ONLY_LONG_SEQUENCE;
    ics.grouping = is_short ? rng() & 0x7F : 0;
    const int nb = is_short ? d.s().shortFrame.sfb_per_win[0] : nb_long;
    ics.max_sfb = 1 + static_cast<int>(rng() % static_cast<uint32_t>(nb));
    const int groups = static_cast<int>(ElementWriter::group_ends(ics).size());
    ics.quant.assign(1024, 0);
    std::vector<int> window_group(8, 0);
    {
      const auto ends = ElementWriter::group_ends(ics);
      int g = 0;
      for (int w = 0; w < 8 && is_short; ++w) {
        if (w >= ends[static_cast<size_t>(g)]) ++g;
        window_group[static_cast<size_t>(w)] = g;
      }
    }
    for (int g = 0; g < groups; ++g) {
      for (int b = 0; b < ics.max_sfb; ++b) {
        ics.books.push_back(static_cast<int>(rng() % 12));  // 0-11
        ics.factors.push_back(90 + static_cast<int>(rng() % 20));
      }
    }
    const FrameInfo& fi = is_short ? d.s().shortFrame : d.s().longFrame;
    const int windows = is_short ? 8 : 1;
    const int per_window = is_short ? 128 : 1024;
    for (int w = 0; w < windows; ++w) {
      for (int b = 0; b < ics.max_sfb; ++b) {
        const int book = ics.books[static_cast<size_t>(window_group[static_cast<size_t>(w)] * ics.max_sfb + b)];
        const int lim = book_limit(book);
        const int lo = b > 0 ? fi.win_sfb_top[0][b - 1] : 0;
        for (int k = lo; k < fi.win_sfb_top[0][b]; ++k) {
          int v = lim == 0 ? 0 : static_cast<int>(rng() % static_cast<uint32_t>(2 * std::min(lim, 40) + 1)) - std::min(lim, 40);
          if (book == 11 && rng() % 50 == 0) v = (rng() % 2 ? 1 : -1) * static_cast<int>(16 + rng() % 8177);
          ics.quant[static_cast<size_t>(w * per_window + k)] = v;
        }
      }
    }
    ics.global_gain = ics.factors.empty() ? 100 : ics.factors[0];
    ASSERT_EQ(parse(0, sce(ics)), 0) << round;
    const int16_t* got = is_short ? d.s().quantSpecOrdered.data() : d.s().quantSpec.data();
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(got[i], ics.quant[static_cast<size_t>(i)]) << round << " line " << i;
    // The reader stops within the last byte the writer filled.
    EXPECT_LE(d.s().inputStream.usedBits, 8 * data.size());
    EXPECT_GT(d.s().inputStream.usedBits + 8, 8 * data.size());
  }
}

TEST_F(ElementFixture, EscapesAndTheLargestMagnitude) {
  configure(1);
  struct Case {
    const char* what;
    std::vector<int> escape_bits;  // (value, bits) after the codeword and sign bits of (16, 0)
    int expected;                  // 0: refused
  };
  const Case cases[] = {
      {"16 with 0 and 0000", {0, 1, 0, 4}, 16},
      {"32 with 10 and 00000", {1, 1, 0, 1, 0, 5}, 32},
      {"8192", {0x1FF, 9, 0, 1, 0, 13}, 8192},
      {"8193", {0x1FF, 9, 0, 1, 1, 13}, 0},
      {"endless escape", {0x3FFF, 14, 0x3FFF, 14}, 0},
  };
  for (const Case& c : cases) {
    // One band of book 11: the first pair is (escape, 0), the rest zero pairs.
    IcsSpec ics = long_ics(1, 11, {});
    BitWriter w;
    w.put(0, 4);
    // Write the element by hand up to the spectral data, then the escape bits.
    ElementWriter ew = writer();
    w.put(static_cast<uint32_t>(ics.global_gain), 8);
    ew.ics_info(w, ics);
    w.put(11, 4).put(1, 5);                                 // one section of book 11, one band
    ew.huff(w, test_tables().scalefactor.codes[60]);         // scale factor unchanged
    w.put(0, 1).put(0, 1).put(0, 1);                         // no pulse, TNS, gain control
    ew.huff(w, test_tables().spectral[11].codes[16 * 17]);   // (16, 0)
    w.put(0, 1);                                             // sign of 16: positive
    for (size_t i = 0; i + 1 < c.escape_bits.size(); i += 2) w.put(static_cast<uint32_t>(c.escape_bits[i]), c.escape_bits[i + 1]);
    const int width = d.s().longFrame.win_sfb_top[0][0];
    for (int k = 2; k < width; k += 2) ew.huff(w, test_tables().spectral[11].codes[0]);
    const int status = parse(0, w);
    if (c.expected == 0) {
      EXPECT_EQ(status, -1) << c.what;
    } else {
      ASSERT_EQ(status, 0) << c.what;
      EXPECT_EQ(d.s().quantSpec[0], c.expected) << c.what;
    }
  }
}

// The decoded mantissas and exponents give q^(4/3) x 2^((sf - 100) / 4).
TEST_F(ElementFixture, InverseQuantisationMatchesTheFormula) {
  configure(1);
  const int qs[] = {1, -1, 2, 7, -100, 1023, 1024, -1025, 4000, 8191, 8192};
  const int sfs[] = {100, 101, 102, 103, 60, 141};
  for (int q : qs) {
    for (int sf : sfs) {
      std::vector<int> quant(4, 0);
      quant[1] = q;
      ASSERT_EQ(parse(0, sce(long_ics(1, 11, quant, sf))), 0);
      const double got = d.s().fxpCoef[0][1] * std::ldexp(1.0, -d.s().side[0].q_format[0]);
      const double want = (q < 0 ? -1 : 1) * std::pow(std::abs(q), 4.0 / 3.0) * std::pow(2.0, (sf - 100) / 4.0);
      EXPECT_NEAR(got / want, 1.0, 2e-4) << "q " << q << " sf " << sf;
      EXPECT_EQ(d.s().fxpCoef[0][0], 0);
    }
  }
  // Scale factor 100 with q = 1: mantissa 2^(Q-1), exponent Q - 1, Q = 27.
  ASSERT_EQ(parse(0, sce(long_ics(1, 1, {1, 0, 0, 0}, 100))), 0);
  EXPECT_EQ(d.s().fxpCoef[0][0], 1 << 26);
  EXPECT_EQ(d.s().side[0].q_format[0], 26);
}

TEST_F(ElementFixture, AllZeroChannel) {
  configure(1);
  ASSERT_EQ(parse(0, sce(long_ics(0, 0, {}))), 0);
  for (int32_t v : d.s().fxpCoef[0]) ASSERT_EQ(v, 0);
  // Bands without sections get exponent Q - ((0 - 100) >> 2) - 1 with Q = 27.
  EXPECT_EQ(d.s().side[0].q_format[0], 27 + 25 - 1);
}

TEST_F(ElementFixture, SectionLengthEscapeAndShortZeroSections) {
  configure(1);
  // Long: 36 bands of book 1 need the length escape (31 then 5).
  IcsSpec ics = long_ics(36, 1, {1, -1, 0, 1});
  ASSERT_EQ(parse(0, sce(ics)), 0);
  EXPECT_EQ(d.s().side[0].cb_map[35], 1);
  EXPECT_EQ(d.s().side[0].cb_map[36], 0);
  EXPECT_EQ(d.s().perChan[0].max_sfb, 36);
  // Short with two groups and max_sfb below the band count: zero sections fill every group.
  IcsSpec s;
  s.wnd = EIGHT_SHORT_SEQUENCE;
  s.grouping = 0x77;  // windows 0-3 and 4-7
  s.max_sfb = 3;
  s.books = {1, 2, 1, 5, 5, 5};
  s.factors = {100, 101, 102, 103, 104, 105};
  s.quant.assign(1024, 0);
  s.quant[0] = 1;
  s.quant[5 * 128 + 2] = -3;
  ASSERT_EQ(parse(0, sce(s)), 0);
  const int nb = d.s().shortFrame.sfb_per_win[0];
  EXPECT_EQ(d.s().side[0].cb_map[2], 1);
  EXPECT_EQ(d.s().side[0].cb_map[3], 0);
  EXPECT_EQ(d.s().side[0].cb_map[nb], 5);
  EXPECT_EQ(d.s().side[0].cb_map[nb + 3], 0);
  EXPECT_EQ(d.s().shortFrame.num_groups, 2);
  EXPECT_EQ(d.s().quantSpecOrdered[5 * 128 + 2], -3);
  // Scale factors of a group repeat in every window of the group.
  EXPECT_EQ(d.s().side[0].factors[3 * nb + 1], 101);
  EXPECT_EQ(d.s().side[0].factors[6 * nb + 2], 105);
}

TEST_F(ElementFixture, ScaleFactorsOfNoiseAndIntensityBands) {
  configure(2);
  IcsSpec ics = long_ics(4, 1, {});
  ics.books = {1, 13, 13, 15};
  ics.factors = {100, 17, 20, -3};
  ics.global_gain = 100;
  BitWriter w;
  w.put(0, 4).put(0, 1);  // pair, no common window
  writer().ics(w, ics, true);
  writer().ics(w, long_ics(0, 0, {}), true);
  ASSERT_EQ(parse(1, w), 0);
  // The first noise band adds its 9-bit value - 256 to global gain - 90.
  EXPECT_EQ(d.s().side[0].factors[1], 17);
  EXPECT_EQ(d.s().side[0].factors[2], 20);
  EXPECT_EQ(d.s().side[0].factors[3], -3);
}

TEST_F(ElementFixture, RefusedSideInformation) {
  configure(1);
  struct Case {
    const char* what;
    IcsSpec ics;
    int status;
  };
  IcsSpec reserved = long_ics(2, 1, {});
  reserved.books = {1, 12};
  IcsSpec overflow = long_ics(2, 1, {});
  overflow.factors = {250, 256};
  overflow.global_gain = 250;
  IcsSpec short_pulse;
  short_pulse.wnd = EIGHT_SHORT_SEQUENCE;
  short_pulse.pulse = true;
  short_pulse.quant.assign(1024, 0);
  IcsSpec far_pulse = long_ics(1, 1, {});
  far_pulse.pulse = true;
  far_pulse.pulse_bits = {3 << 6 | 48, 8, 31 << 4 | 1, 9, 31 << 4 | 1, 9, 31 << 4 | 1, 9, 31 << 4 | 1, 9};
  IcsSpec band_pulse = long_ics(1, 1, {});
  band_pulse.pulse = true;
  band_pulse.pulse_bits = {63, 8, 1 << 4 | 1, 9};
  IcsSpec too_many_bands = long_ics(0, 0, {});
  too_many_bands.max_sfb = 50;
  Case cases[] = {
      {"reserved book", reserved, 1},      {"scale factor above 255", overflow, 1},
      {"pulses on short windows", short_pulse, 1}, {"pulse past line 1023", far_pulse, 1},
      {"pulse start band past the table", band_pulse, 1},
  };
  for (Case& c : cases) EXPECT_EQ(parse(0, sce(c.ics)), c.status) << c.what;
  // max_sfb above the band count (49 at 44100 Hz).
  BitWriter w;
  w.put(0, 4).put(100, 8);
  writer().ics_info(w, too_many_bands);
  EXPECT_EQ(parse(0, w), 1);
  // Prediction bit on a non-LTP stream; gain control.
  BitWriter p;
  p.put(0, 4).put(100, 8).put(0, 1).put(0, 2).put(0, 1).put(0, 6).put(1, 1);
  EXPECT_EQ(parse(0, p), 1);
}

TEST_F(ElementFixture, PulsesAddToTheMagnitude) {
  configure(1);
  IcsSpec ics = long_ics(2, 1, {1, -1, 0, 0});
  ics.pulse = true;
  ics.pulse_bits = {1 << 6 | 0, 8, 0 << 4 | 3, 9, 1 << 4 | 2, 9};  // 2 pulses from band 0
  ASSERT_EQ(parse(0, sce(ics)), 0);
  EXPECT_EQ(d.s().quantSpec[0], 4);
  EXPECT_EQ(d.s().quantSpec[1], -3);
}

TEST_F(ElementFixture, DualMonoTagsAreLearned) {
  configure(1);
  d.s().mcInfo.implicit_channeling = 0;
  ASSERT_EQ(parse(0, sce(long_ics(1, 1, {1}), 3)), 0);
  ASSERT_EQ(parse(0, sce(long_ics(1, 3, {2}), 5)), 0);
  EXPECT_EQ(d.s().mcInfo.nch, 2);
  EXPECT_EQ(d.s().quantSpec[0], 2);
  EXPECT_EQ(d.s().learningStatus, 0);
  EXPECT_EQ(parse(0, sce(long_ics(1, 1, {1}), 7)), 1);
  EXPECT_EQ(parse(0, sce(long_ics(1, 1, {1}), 3)), 0);
}

TEST_F(ElementFixture, CommonWindowMask) {
  configure(2);
  for (int mask : {1, 2}) {
    IcsSpec ics = long_ics(4, 1, {1});
    BitWriter w;
    w.put(0, 4).put(1, 1);
    writer().ics_info(w, ics);
    w.put(static_cast<uint32_t>(mask), 2);
    if (mask == 1) w.put(0b1010, 4);
    writer().ics(w, ics, false);
    writer().ics(w, ics, false);
    ASSERT_EQ(parse(1, w), 0) << mask;
    EXPECT_EQ(d.s().ms_mask_present, mask);
    const int nb = d.s().longFrame.sfb_per_win[0];
    if (mask == 2) {
      for (int b = 0; b < nb; ++b) EXPECT_EQ(d.s().ms_used[static_cast<size_t>(b)], 1);
    } else {
      EXPECT_EQ(d.s().ms_used[0], 1);
      EXPECT_EQ(d.s().ms_used[1], 0);
      EXPECT_EQ(d.s().ms_used[2], 1);
      EXPECT_EQ(d.s().ms_used[4], 0);
    }
    EXPECT_EQ(d.s().perChan[1].max_sfb, 4);
  }
  BitWriter bad;
  bad.put(0, 4).put(1, 1);
  writer().ics_info(bad, long_ics(4, 1, {}));
  bad.put(3, 2);
  EXPECT_EQ(parse(1, bad), 1);
}

TEST(AacTns, CoefficientsFollowTheirFormulas) {
  for (int res = 0; res < 2; ++res) {
    const int half = 1 << (res + 2);
    for (int i = -half; i < half; ++i) {
      const double step = i >= 0 ? (M_PI / 2) / (half - 0.5) : (M_PI / 2) / (half + 0.5);
      EXPECT_NEAR(tns_coef_q31(res, i) / 2147483648.0, std::sin(i * step), 1e-9);
    }
  }
  int32_t zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(tns_decode_coef(4, 1, zero), 15);
  for (int32_t v : zero) EXPECT_EQ(v, 0);
  // One reflection coefficient k gives the direct-form coefficient k.
  int32_t one[1] = {3};
  const int q = tns_decode_coef(1, 1, one);
  EXPECT_NEAR(one[0] * std::ldexp(1.0, -(q + 16)), tns_coef_q31(1, 3) / 2147483648.0, 1e-4);
  // Two coefficients: a1 = k1 + k1 k2, a2 = k2 (step-up recursion).
  int32_t two[2] = {-5, 2};
  const int q2 = tns_decode_coef(2, 1, two);
  const double k1 = tns_coef_q31(1, -5) / 2147483648.0, k2 = tns_coef_q31(1, 2) / 2147483648.0;
  EXPECT_NEAR(two[0] * std::ldexp(1.0, -(q2 + 16)), k1 + k1 * k2, 1e-4);
  EXPECT_NEAR(two[1] * std::ldexp(1.0, -(q2 + 16)), k2, 1e-4);
}

TEST_F(ElementFixture, TnsOrderIsCappedAndLengthsClamped) {
  configure(1);
  IcsSpec ics = long_ics(10, 1, {});
  // One filter: length 63 (reaches below band 0), order 31 capped to 12 at 44100 Hz, 4-bit coefficients.
  ics.tns_bits = {1, 2, 1, 1, 63, 6, 31, 5, 0, 1, 0, 1};
  for (int i = 0; i < 12; ++i) ics.tns_bits.insert(ics.tns_bits.end(), {1, 4});
  ASSERT_EQ(parse(0, sce(ics)), 0);
  const TNS_frame_info& tns = d.s().side[0].tns;
  EXPECT_EQ(tns.n_filt[0], 1);
  EXPECT_EQ(tns.filt[0].order, 12);
  EXPECT_EQ(tns.filt[0].start_band, 0);
  EXPECT_EQ(tns.filt[0].stop_band, 10);
}

}  // namespace
}  // namespace zorva::aac
