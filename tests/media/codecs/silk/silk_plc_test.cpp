// Loss concealment, the fade-in after losses and comfort noise.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "media/codecs/silk/SilkDecoder.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

using testing::random_frame;
using testing::TestFrame;
using testing::test_tables;
using testing::write_packet;

struct Stream {
  Stream() {
    control.api_sample_rate = 16000;
    SKP_Silk_SDK_InitDecoder(&state, &test_tables());
  }
  // Decodes one packet (or a loss) and returns the frame's energy.
  double step(const std::vector<uint8_t>& packet, int lost) {
    int16_t n = 0;
    last_code = SKP_Silk_SDK_Decode(&state, &control, lost, packet.data(), static_cast<int>(packet.size()), out, &n);
    double e = 0;
    for (int i = 0; i < n; ++i) e += static_cast<double>(out[i]) * out[i];
    return e;
  }
  silk_decoder_state state;
  silk_decode_control control;
  int16_t out[960] = {};
  int last_code = 0;
};

TestFrame voiced_frame(std::mt19937& rng, int vad) {
  TestFrame fr = random_frame(rng, test_tables(), 16, true);
  fr.signal_type = signal_voiced;
  fr.gain_indices[0] = 40;
  fr.lag_index = 120;
  fr.contour = 16;  // a flat contour in the test set
  fr.periodicity = 1;
  for (int& i : fr.ltp_index) i = 3;
  fr.vad = vad;
  return fr;
}

// One subframe's worth of tap decay, as the concealment applies it.
int decayed(int tap, int attenuation_q15) {
  for (int k = 0; k < 4; ++k) tap = (attenuation_q15 * tap) >> 15;
  return tap;
}

TEST(SilkConcealment, HarmonicTapsAndEnergyDecayOverALossBurst) {
  std::mt19937 rng(31);
  Stream s;
  for (int i = 0; i < 5; ++i) s.step(write_packet(test_tables(), 16, {voiced_frame(rng, 1)}), 0);
  ASSERT_EQ(s.last_code, 0);
  const int tap = s.state.plc.conceal_ltp_q14[2];
  ASSERT_GE(tap, 11469 - 8);  // the update keeps the tap sum inside 11469..15565
  ASSERT_LE(tap, 15565);
  const double first = s.step({}, 1);
  EXPECT_EQ(s.state.plc.conceal_ltp_q14[2], decayed(tap, 32440));
  s.step({}, 1);
  EXPECT_EQ(s.state.plc.conceal_ltp_q14[2], decayed(decayed(tap, 32440), 31130));
  double last = 0;
  for (int i = 0; i < 12; ++i) last = s.step({}, 1);
  EXPECT_EQ(s.state.loss_count, 14);
  EXPECT_GT(first, 0.0);
  EXPECT_LT(last, first * 0.05);  // a long burst fades out
  // The concealment lag drifts upward but stays within 18 ms.
  EXPECT_LE(s.state.plc.conceal_lag_q8, (18 * 16) << 8);
  EXPECT_EQ(s.state.last_pitch_lag, (s.state.plc.conceal_lag_q8 + 128) >> 8);
}

TEST(SilkConcealment, TapSumIsPulledIntoRange) {
  struct Case {
    int16_t middle_tap;
    int want;
  };
  for (const Case c : {Case{2000, 11469}, Case{20000, 15565}, Case{13000, 13000}}) {
    silk_decoder_state s;
    SKP_Silk_init_decoder(&s, &test_tables());
    SKP_Silk_decoder_set_fs(&s, 16);
    silk_decoder_control control{};
    control.signal_type = signal_voiced;
    for (int& lag : control.pitch_lags) lag = 100;
    control.ltp_coef_q14[3 * kLtpTaps + 2] = c.middle_tap;
    int16_t signal[320] = {};
    SKP_Silk_PLC(&s, &control, signal, 320, 0);
    EXPECT_NEAR(s.plc.conceal_ltp_q14[2], c.want, 4) << c.middle_tap;
    EXPECT_EQ(s.plc.conceal_lag_q8, 100 << 8);
  }
}

TEST(SilkConcealment, FirstGoodFrameFadesInOnlyWhenLouder) {
  silk_decoder_state s;
  SKP_Silk_init_decoder(&s, &test_tables());
  silk_decoder_control control{};
  std::vector<int16_t> quiet(480, 100);
  s.loss_count = 1;
  SKP_Silk_PLC_glue_frames(&s, &control, quiet.data(), 480);  // a concealed frame sets the reference energy
  s.loss_count = 0;
  std::vector<int16_t> loud(480, 10000);
  SKP_Silk_PLC_glue_frames(&s, &control, loud.data(), 480);
  EXPECT_LT(loud[0], 200);  // starts near the concealment's level (gain about 1/100)
  EXPECT_GT(loud[479], 9000);  // the truncated step ends the ramp a little below full gain
  for (int i = 1; i < 480; ++i) ASSERT_GE(loud[i], loud[i - 1]);
  EXPECT_EQ(s.plc.prev_frame_lost, 0);

  s.loss_count = 1;
  std::vector<int16_t> concealed(480, 5000);
  SKP_Silk_PLC_glue_frames(&s, &control, concealed.data(), 480);
  s.loss_count = 0;
  std::vector<int16_t> quieter(480, 1000);
  SKP_Silk_PLC_glue_frames(&s, &control, quieter.data(), 480);
  for (int16_t v : quieter) ASSERT_EQ(v, 1000);
}

TEST(SilkConcealment, ComfortNoiseLearnsOnlyWithoutVoiceAndPlaysOnlyOnLoss) {
  std::mt19937 rng(32);
  Stream voiced;
  Stream silent;
  for (int i = 0; i < 8; ++i) {
    const TestFrame with_voice = voiced_frame(rng, 1);
    TestFrame without_voice = with_voice;
    without_voice.vad = 0;
    voiced.step(write_packet(test_tables(), 16, {with_voice}), 0);
    silent.step(write_packet(test_tables(), 16, {without_voice}), 0);
  }
  EXPECT_EQ(voiced.state.cng.smooth_gain_q16, 0);
  EXPECT_GT(silent.state.cng.smooth_gain_q16, 0);
  // Same decoded frames so far: comfort noise never touched good frames.
  EXPECT_TRUE(std::equal(voiced.out, voiced.out + 320, silent.out));
  // On a loss the learned noise is added.
  voiced.step({}, 1);
  silent.step({}, 1);
  EXPECT_FALSE(std::equal(voiced.out, voiced.out + 320, silent.out));
}

TEST(SilkConcealment, UnvoicedFrameAfterVoicedLossUsesTheLastLag) {
  std::mt19937 rng(33);
  Stream s;
  for (int i = 0; i < 3; ++i) s.step(write_packet(test_tables(), 16, {voiced_frame(rng, 1)}), 0);
  s.step({}, 1);
  const int last_lag = s.state.last_pitch_lag;
  TestFrame unvoiced = random_frame(rng, test_tables(), 16, true);
  unvoiced.signal_type = signal_unvoiced;
  const std::vector<uint8_t> packet = write_packet(test_tables(), 16, {unvoiced});
  silk_decoder_state& st = s.state;
  st.frames_decoded = 0;
  SKP_Silk_range_dec_init(&st.range_decoder, packet.data(), static_cast<int>(packet.size()));
  silk_decoder_control c{};
  int pulses[kMaxFrameLength] = {};
  SKP_Silk_decode_parameters(&st, &c, pulses, 1);
  ASSERT_EQ(st.range_decoder.error, 0);
  int16_t out[kMaxFrameLength];
  SKP_Silk_decode_core(&st, &c, out, pulses);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(c.pitch_lags[k], last_lag);
    EXPECT_EQ(c.ltp_coef_q14[5 * k + 2], 4096);
  }
  EXPECT_EQ(c.pitch_lags[2], 0);
}

}  // namespace
}  // namespace zorva::silk
