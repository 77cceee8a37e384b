// SBR envelope and noise-floor delta decoding and dequantisation.

#include <gtest/gtest.h>

#include <cmath>

#include "media/codecs/aac/sbr/SbrFrameData.h"

namespace zorva::aac {
namespace {

// Two envelopes: the first at high resolution (4 bands), the second at low (2 bands); 3 high
// and 2 low bands would give offset 1, here 4 high and 2 low give offset 0.
SBR_FRAME_DATA two_envelopes(int second_resolution, int n_hi, int n_lo) {
  SBR_FRAME_DATA f;
  f.frameInfo[0] = 2;
  f.frameInfo[4] = 1;  // envelope 0: high resolution
  f.frameInfo[5] = second_resolution;
  f.nSfb = {n_lo, n_hi};
  f.lowResOffset = 2 * n_lo - n_hi;
  return f;
}

TEST(SbrEnvelope, DeltaDecodingInFrequencyAndTime) {
  SBR_FRAME_DATA f = two_envelopes(0, 4, 2);
  const int32_t coded[6] = {10, 1, -2, 3, /* second envelope, in time */ 1, -1};
  std::copy_n(coded, 6, f.envelope.begin());
  f.envDeltaTime = {0, 1};
  sbr_decode_envelope(&f);
  EXPECT_EQ(f.envelope[0], 10);
  EXPECT_EQ(f.envelope[1], 11);
  EXPECT_EQ(f.envelope[2], 9);
  EXPECT_EQ(f.envelope[3], 12);
  // Low band j (offset 0) adds the previous high band 2j and then covers high bands 2j, 2j + 1.
  EXPECT_EQ(f.envelope[4], 10 + 1);
  EXPECT_EQ(f.envelope[5], 9 - 1);
  EXPECT_EQ(f.prevEnvelope[0], 11);
  EXPECT_EQ(f.prevEnvelope[1], 11);
  EXPECT_EQ(f.prevEnvelope[2], 8);
  EXPECT_EQ(f.prevEnvelope[3], 8);

  // Offset 1 (3 high, 2 low bands): low band 0 maps to high band 0 only, low band 1 to 1 and 2.
  SBR_FRAME_DATA g = two_envelopes(0, 3, 2);
  const int32_t coded_g[5] = {5, 1, 1, 2, 3};
  std::copy_n(coded_g, 5, g.envelope.begin());
  g.envDeltaTime = {0, 0};
  sbr_decode_envelope(&g);
  EXPECT_EQ(g.envelope[3], 2);
  EXPECT_EQ(g.envelope[4], 5);
  EXPECT_EQ(g.prevEnvelope[0], 2);
  EXPECT_EQ(g.prevEnvelope[1], 5);
  EXPECT_EQ(g.prevEnvelope[2], 5);
}

TEST(SbrEnvelope, NoiseFloorDeltaDecoding) {
  SBR_FRAME_DATA f;
  f.nNoiseBands = 3;
  f.nNoiseEnvelopes = 2;
  const int32_t coded[6] = {4, 1, -1, /* in time */ 2, 0, -4};
  std::copy_n(coded, 6, f.noiseLevel.begin());
  f.noiseDeltaTime = {0, 1};
  decode_noise_floorlevels(&f);
  const int32_t want[6] = {4, 5, 4, 6, 5, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(f.noiseLevel[static_cast<size_t>(k)], want[k]) << k;
  EXPECT_EQ(f.prevNoiseLevel[2], 0);
}

TEST(SbrEnvelope, DequantisationOfOneChannel) {
  struct Case {
    int resolution;
    int32_t value;
    int32_t mantissa;
    int32_t exponent;
  };
  const Case cases[] = {{1, 10, 1 << 30, 16}, {0, 10, 1 << 30, 11}, {0, 11, 1518500224, 11}, {0, -3, 1518500224, 4}};
  for (const Case& c : cases) {
    SBR_FRAME_DATA f;
    f.frameAmpResolution = c.resolution;
    f.nEnvelopeValues = 1;
    f.envelope[0] = c.value;
    f.nNoiseValues = 1;
    f.noiseLevel[0] = 4;
    sbr_requantize_envelope_data(&f);
    EXPECT_EQ(f.envelope[0], c.mantissa) << c.value;
    EXPECT_EQ(f.envelopeExp[0], c.exponent) << c.value;
    EXPECT_EQ(f.noiseLevel[0], 1 << 30);
    EXPECT_EQ(f.noiseLevelExp[0], 2);
  }
}

// A coupled pair: the energies of the two channels are level x balance and level x (1 - balance).
TEST(SbrEnvelope, CoupledPairSplitsTheLevel) {
  for (int balance : {0, 3, 12, 20, 24, 30}) {
    SBR_FRAME_DATA left, right;
    left.nEnvelopeValues = 1;
    left.envelope[0] = 8;
    right.frameAmpResolution = 1;
    right.envelope[0] = 2 * balance;  // stored doubled
    left.nNoiseValues = 1;
    left.noiseLevel[0] = 3;
    right.noiseLevel[0] = 24;  // centred noise balance, stored doubled
    sbr_envelope_unmapping(&left, &right);
    const double l = left.envelope[0] * std::ldexp(1.0, left.envelopeExp[0] - 30);
    const double r = right.envelope[0] * std::ldexp(1.0, right.envelopeExp[0] - 30);
    const double level = std::ldexp(1.0, 8 + 7);  // 2^(L + 7) at 3 dB
    const int d = balance - 12;                     // 3 dB steps from the centre
    EXPECT_NEAR((l + r) / level, 1.0, 1e-4) << balance;  // small mantissas at the extremes
    if (d > -11) {
      EXPECT_NEAR(l / r, std::ldexp(1.0, d), 1e-4 * std::ldexp(1.0, d)) << balance;
    }
    if (balance == 12) {
      EXPECT_EQ(left.envelope[0], 1 << 29);
      EXPECT_EQ(left.envelopeExp[0], right.envelopeExp[0]);
      EXPECT_EQ(left.noiseLevel[0], 1 << 29);
    }
  }
}

}  // namespace
}  // namespace zorva::aac
