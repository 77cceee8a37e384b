// The noise-shaping quantiser against the decoder's synthesis: for frames of every kind the
// decoder, given the pulses and the same parameters, must reproduce the quantiser's output exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkNsq.h"
#include "media/codecs/silk/SilkPulses.h"
#include "media/codecs/silk/SilkSigProc.h"
#include "tests/media/codecs/silk/SilkTestReferences.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

// Quantised gains, and noise shaping of the kinds the analysis produces, for frame f.
void quantise_gains_and_shape(silk_frame_control& c, int order, int f) {
  int prev = 10;
  SKP_Silk_gains_quant(c.gains_indices, c.gains_q16, &prev, 0);
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < order; ++j) c.ar2_q13[16 * k + j] = static_cast<int16_t>(c.pred_coef_q12[1][j] * 2 * 9 / 10);
    c.harm_shape_gain_q14[k] = c.signal_type == 0 ? 5000 : 800;
    c.tilt_q14[k] = -3000;
    c.lf_shp_q14[k] = lshift_wrap(-12000, 16) | (3000 & 0xFFFF);
  }
  c.lambda_q10 = 900 + 100 * (f % 4);
}

// Frame parameters of the kinds the analysis produces, varied per frame.
silk_frame_control frame_params(int fs, int f, std::mt19937& rng, const SilkTables& t, double level, bool shaped) {
  const int order = fs == 8 ? 10 : 16;
  silk_frame_control c;
  c.signal_type = f % 3 == 2 ? 1 : 0;
  c.quant_offset_type = f % 2;
  c.seed = f & 3;
  c.nlsf_interp_coef_q2 = f % 2 == 0 ? 4 : 1 + f % 3;
  std::uniform_int_distribution<int> jitter(-600, 600);
  for (int set = 0; set < 2; ++set) {
    int nlsf[16];
    for (int i = 0; i < order; ++i) nlsf[i] = (i + 1) * 32768 / (order + 1) + jitter(rng);
    SKP_Silk_NLSF2A_stable(c.pred_coef_q12[set], nlsf, order, t.lsf_cos_tab_q12.data());
  }
  if (c.nlsf_interp_coef_q2 == 4) std::copy(c.pred_coef_q12[1], c.pred_coef_q12[1] + 16, c.pred_coef_q12[0]);
  const int base = 3 * fs + (f * 37) % (14 * fs);
  for (int k = 0; k < 4; ++k) c.pitch_lags[k] = base + (k % 2 == 0 ? 0 : 1);
  std::uniform_int_distribution<int> pick(0, 39);
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 5; ++i) c.ltp_coef_q14[5 * k + i] = t.ltp_gain_vq_2_q14[static_cast<size_t>(pick(rng))][static_cast<size_t>(i)];
  c.ltp_scale_q14 = SKP_Silk_LTPScales_table_Q14[f % 3];
  for (int k = 0; k < 4; ++k) c.gains_q16[k] = static_cast<int32_t>(65536.0 * level / 8.0 * (1.0 + 0.3 * k));
  quantise_gains_and_shape(c, order, f);
  if (!shaped) {
    std::fill(std::begin(c.ar2_q13), std::end(c.ar2_q13), int16_t{0});
    for (int k = 0; k < 4; ++k) c.harm_shape_gain_q14[k] = c.tilt_q14[k] = c.lf_shp_q14[k] = 0;
    c.lambda_q10 = 0;
  }
  return c;
}

// paths 0: the one-decision quantiser; 1..4: the delayed-decision one with that many paths.
struct NsqCase {
  int paths;
  int32_t warping_q16;
};

TEST(SilkNsq, DecoderReproducesTheQuantisersOutputExactly) {
  const auto& t = testing::test_tables();
  for (const NsqCase nc : {NsqCase{0, 0}, NsqCase{1, 0}, NsqCase{2, 983}, NsqCase{4, 1311}}) {
    for (int fs : {8, 12, 16, 24}) {
      for (bool shaped : {true, false}) {
        SCOPED_TRACE(::testing::Message() << fs << " kHz" << (shaped ? ", shaped" : ", unshaped") << ", paths "
                                          << nc.paths);
        const int L = 20 * fs;
        NsqSettings s;
        s.frame_length = L;
        s.subframe_length = 5 * fs;
        s.predict_lpc_order = fs == 8 ? 10 : 16;
        s.shaping_lpc_order = fs == 8 ? 10 : 16;
        s.n_states_delayed_decision = std::max(nc.paths, 1);
        s.warping_q16 = nc.warping_q16;
        silk_nsq_state nsq;
        silk_decoder_state dec;
        SKP_Silk_init_decoder(&dec, &t);
        SKP_Silk_decoder_set_fs(&dec, fs);
        std::mt19937 rng(static_cast<uint32_t>(fs));
        const int frames = 12;
        const double level = 2000.0;
        const auto x = testing::pulse_train_ar2(frames * L, 6 * fs, 8.0, 0.3, 1.5, -0.7, level / 4.0,
                                                      static_cast<uint32_t>(fs * 3));
        double signal = 0;
        double error = 0;
        for (int f = 0; f < frames; ++f) {
          silk_frame_control ctrl = frame_params(fs, f, rng, t, level * (f % 4 == 3 ? 0.3 : 1.0), shaped);
          std::vector<int8_t> q(static_cast<size_t>(L), 99);
          if (nc.paths == 0) {
            ASSERT_TRUE(SKP_Silk_NSQ(s, ctrl, &nsq, x.data() + f * L, q.data()));
          } else {
            ASSERT_TRUE(SKP_Silk_NSQ_del_dec(s, &ctrl, &nsq, x.data() + f * L, q.data()));
            ASSERT_LE(ctrl.seed, 3);
          }

          silk_decoder_control c;
          std::copy(ctrl.pitch_lags, ctrl.pitch_lags + 4, c.pitch_lags);
          std::copy(ctrl.gains_q16, ctrl.gains_q16 + 4, c.gains_q16);
          c.seed = ctrl.seed;
          std::copy(&ctrl.pred_coef_q12[0][0], &ctrl.pred_coef_q12[0][0] + 32, &c.pred_coef_q12[0][0]);
          std::copy(ctrl.ltp_coef_q14, ctrl.ltp_coef_q14 + 20, c.ltp_coef_q14);
          c.ltp_scale_q14 = ctrl.ltp_scale_q14;
          c.quant_offset_type = ctrl.quant_offset_type;
          c.signal_type = ctrl.signal_type;
          c.nlsf_interp_coef_q2 = ctrl.nlsf_interp_coef_q2;
          std::vector<int> pulses(q.begin(), q.end());
          for (int v : pulses) ASSERT_LE(std::abs(v), 64);
          std::vector<int16_t> xq(static_cast<size_t>(L));
          SKP_Silk_decode_core(&dec, &c, xq.data(), pulses.data());
          // What the decoder's frame flow does after each good frame.
          std::copy(xq.begin(), xq.end(), dec.out_buf);
          dec.last_pitch_lag = c.pitch_lags[3];
          for (int i = 0; i < L; ++i) ASSERT_EQ(xq[static_cast<size_t>(i)], nsq.out_hist[i]) << "frame " << f << " sample " << i;
          for (int i = 0; i < L; ++i) {
            signal += std::pow(x[static_cast<size_t>(f * L + i)], 2);
            error += std::pow(x[static_cast<size_t>(f * L + i)] - nsq.out_hist[i], 2);
          }
        }
        // Without noise shaping the reconstruction follows the input closely (the gains give steps of
        // about an eighth of the level); shaping moves noise around and trades it for rate.
        EXPECT_GT(10 * std::log10(signal / error), shaped ? 3.0 : 15.0);
      }
    }
  }
}

TEST(SilkNsq, RefusesFramesOutsideTheEncodersShapes) {
  NsqSettings s;
  s.frame_length = 300;
  s.subframe_length = 75;
  silk_nsq_state nsq;
  silk_frame_control ctrl;
  std::vector<int16_t> x(480);
  std::vector<int8_t> q(480);
  EXPECT_FALSE(SKP_Silk_NSQ(s, ctrl, &nsq, x.data(), q.data()));
  s.frame_length = 320;
  s.subframe_length = 80;
  s.shaping_lpc_order = 17;
  EXPECT_FALSE(SKP_Silk_NSQ(s, ctrl, &nsq, x.data(), q.data()));
  s.shaping_lpc_order = 16;
  s.n_states_delayed_decision = 5;
  EXPECT_FALSE(SKP_Silk_NSQ_del_dec(s, &ctrl, &nsq, x.data(), q.data()));
  s.n_states_delayed_decision = 4;
  EXPECT_TRUE(SKP_Silk_NSQ_del_dec(s, &ctrl, &nsq, x.data(), q.data()));
}

// Frame parameters for the golden runs, drawn with the codec's own generator (the library's
// distributions may differ between standard libraries). Every fourth frame, from the second on,
// carries the lags of the top lag index with a rising contour: past 18 ms on subframes 2 and 3.
silk_frame_control golden_params(int fs, int f, const SilkTables& t, const int16_t* x) {
  const int order = fs == 8 ? 10 : 16;
  int32_t seed = f * 7919 + fs;
  auto next = [&seed](int range) {
    seed = rand_lcg(seed);
    return static_cast<int>((static_cast<uint32_t>(seed) >> 8) % static_cast<uint32_t>(range));
  };
  silk_frame_control c;
  c.signal_type = f % 4 == 3 ? 1 : 0;
  c.quant_offset_type = (f / 2) % 2;
  c.seed = f & 3;
  c.nlsf_interp_coef_q2 = f % 3 == 0 ? 4 : f % 4;
  for (int set = 0; set < 2; ++set) {
    int nlsf[16];
    for (int i = 0; i < order; ++i) nlsf[i] = (i + 1) * 32768 / (order + 1) + next(1201) - 600;
    SKP_Silk_NLSF2A_stable(c.pred_coef_q12[set], nlsf, order, t.lsf_cos_tab_q12.data());
  }
  if (c.nlsf_interp_coef_q2 == 4) std::copy(c.pred_coef_q12[1], c.pred_coef_q12[1] + 16, c.pred_coef_q12[0]);
  const int top[4] = {18 * fs - 5, 18 * fs - 3, 18 * fs + 3, 18 * fs + 9};
  const int base = 3 * fs + next(14 * fs);
  for (int k = 0; k < 4; ++k) c.pitch_lags[k] = f % 4 == 1 ? top[k] : base + (k % 2);
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 5; ++i) c.ltp_coef_q14[5 * k + i] = t.ltp_gain_vq_2_q14[static_cast<size_t>(next(40))][static_cast<size_t>(i)];
  c.ltp_scale_q14 = SKP_Silk_LTPScales_table_Q14[f % 3];
  // Gains follow the speech (a quarter of each subframe's RMS level), so that the residual meets
  // every decision threshold often.
  for (int k = 0; k < 4; ++k) {
    int64_t energy = 0;
    for (int i = 0; i < 5 * fs; ++i) energy += int64_t{x[k * 5 * fs + i]} * x[k * 5 * fs + i];
    const auto rms = static_cast<int32_t>(std::sqrt(static_cast<double>(energy / (5 * fs))));
    c.gains_q16[k] = std::max(rms / (f % 4 == 2 ? 8 : 4), 2) << 16;
  }
  quantise_gains_and_shape(c, order, f);
  return c;
}

// Golden outputs of both quantisers on the committed speech: the pulses, the reconstruction and the
// delayed-decision seed of every frame, pinned by digest. The decoder-mirror test above passes
// whatever a threshold or rounding constant is, as long as both sides agree.
TEST(SilkNsq, GoldenOutputsOnSpeech) {
  const auto& t = testing::test_tables();
  struct Case {
    int fs;
    NsqCase nc;
    uint64_t digest;
  };
  const Case cases[] = {
      // One decision per sample.
      {8, {0, 0}, 0x6bc9622a931b1120},
      {12, {0, 0}, 0xe24fa1b34969a278},
      {16, {0, 0}, 0x7f64ba994cde5de1},
      {24, {0, 0}, 0x483d3210c85a301a},
      // Delayed decision: paths and warping.
      {8, {2, 0}, 0xbd09717a76194abd},
      {12, {2, 983}, 0xbc1b39d9ba56ee9b},
      {16, {4, 1311}, 0x9363b4f16d5e1eca},
      {24, {3, 655}, 0x814ebc21a125979},
      {16, {2, 0}, 0x41f82372b3639e4d},
      {12, {4, 0}, 0xfb3f84768d21f65c},
  };
  for (const Case& cs : cases) {
    const int fs = cs.fs;
    const int L = 20 * fs;
    NsqSettings s;
    s.frame_length = L;
    s.subframe_length = 5 * fs;
    s.predict_lpc_order = fs == 8 ? 10 : 16;
    s.shaping_lpc_order = fs == 8 ? 10 : 16;
    s.n_states_delayed_decision = std::max(cs.nc.paths, 1);
    s.warping_q16 = cs.nc.warping_q16;
    silk_nsq_state nsq;
    const std::vector<int16_t> x = testing::speech_file_at(fs * 1000);
    const int frames = 48;
    ASSERT_GE(x.size(), static_cast<size_t>(frames * L));
    uint64_t h = testing::digest16(std::vector<int>{});
    for (int f = 0; f < frames; ++f) {
      silk_frame_control ctrl = golden_params(fs, f, t, x.data() + f * L);
      std::vector<int8_t> q(static_cast<size_t>(L));
      if (cs.nc.paths == 0) {
        ASSERT_TRUE(SKP_Silk_NSQ(s, ctrl, &nsq, x.data() + f * L, q.data()));
      } else {
        ASSERT_TRUE(SKP_Silk_NSQ_del_dec(s, &ctrl, &nsq, x.data() + f * L, q.data()));
      }
      h = testing::digest16(q, h);
      h = testing::digest16(std::vector<int16_t>(nsq.out_hist, nsq.out_hist + L), h);
      h = testing::digest16(std::vector<int>{ctrl.seed}, h);
    }
    EXPECT_EQ(h, cs.digest) << fs << " kHz, paths " << cs.nc.paths << ": 0x" << std::hex << h;
  }
}

}  // namespace
}  // namespace zorva::silk
