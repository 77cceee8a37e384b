// The prediction step of a frame: LTP scaling thresholds and the whole step on synthetic frames.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "media/codecs/silk/SilkPitch.h"
#include "media/codecs/silk/SilkPredCoefs.h"
#include "media/codecs/silk/SilkSigProc.h"
#include "tests/media/codecs/silk/SilkTestReferences.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

TEST(SilkLtpScale, ThresholdsFollowLossAndPacketSize) {
  struct Case {
    int loss;
    int packet_ms;
    int32_t coding_gain_q7;
    int expected;
  };
  // g_limit = sigmoid of the (smoothed) coding gain; loss 0 with 20 ms packets uses 31129 and 26214.
  const Case cases[] = {
      {0, 20, 0, 0},       {0, 20, 2000, 2},  {10, 20, 700, 2}, {0, 20, 700, 0},
      {-5, 20, 2000, 2},   {500, 100, 10, 2},  // out-of-range losses stay inside the table
  };
  for (const Case& c : cases) {
    PredCoefsState s;
    s.packet_loss_perc = c.loss;
    s.packet_size_ms = c.packet_ms;
    silk_frame_control ctrl;
    ctrl.ltp_coding_gain_q7 = c.coding_gain_q7;
    SKP_Silk_LTP_scale_ctrl_FIX(&s, &ctrl);
    EXPECT_EQ(ctrl.ltp_scale_index, c.expected) << c.loss << " " << c.coding_gain_q7;
    EXPECT_EQ(ctrl.ltp_scale_q14, SKP_Silk_LTPScales_table_Q14[ctrl.ltp_scale_index]);
    s.first_frame_in_packet = false;
    SKP_Silk_LTP_scale_ctrl_FIX(&s, &ctrl);
    EXPECT_EQ(ctrl.ltp_scale_index, 0);
  }
}

TEST(SilkPredCoefs, VoicedAndUnvoicedFramesGiveCodableParameters) {
  const auto& t = testing::test_tables();
  for (bool voiced : {true, false}) {
    for (bool after_reset : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (voiced ? "voiced" : "unvoiced") << (after_reset ? ", after reset" : ""));
      const int fs = 16;
      PredCoefsState s;
      s.nlsf_codebooks[0] = &t.nlsf_cb0_16;
      s.nlsf_codebooks[1] = &t.nlsf_cb1_16;
      s.use_interpolated_nlsfs = true;
      s.after_reset = after_reset;
      s.nlsf_msvq_survivors = 4;
      s.speech_activity_q8 = 200;
      s.mu_ltp_q8 = 10;
      for (int i = 0; i < 16; ++i) s.prev_nlsf_q15[i] = (i + 1) * 32768 / 17;
      const int buf_len = 2 * 320 + 5 * fs;
      const auto x = testing::pulse_train_ar2(buf_len, 100, 10.0, 0.2, 1.3, -0.6, 500.0, 3);
      // The pitch residual, as the pitch analysis makes it.
      PitchAnalysisInput pin;
      pin.lpc_order = 16;
      std::vector<int16_t> residual(static_cast<size_t>(kPitchMaxBuffer));
      PitchAnalysisResult pout;
      int32_t corr = 0;
      ASSERT_TRUE(SKP_Silk_find_pitch_lags_FIX(pin, &pout, &corr, residual.data(), kPitchMaxBuffer, x.data(), t));
      silk_frame_control ctrl;
      ctrl.signal_type = voiced ? 0 : 1;
      for (int k = 0; k < 4; ++k) {
        ctrl.pitch_lags[k] = voiced ? 100 : 0;
        ctrl.gains_q16[k] = 65536 * (200 + 50 * k);
      }
      ASSERT_TRUE(SKP_Silk_find_pred_coefs_FIX(&s, &ctrl, residual.data(), x.data(), t));
      if (voiced) {
        ASSERT_GE(ctrl.periodicity_index, 0);
        ASSERT_LE(ctrl.periodicity_index, 2);
        for (int k = 0; k < 4; ++k) {
          ASSERT_LT(ctrl.ltp_index[k], SKP_Silk_LTP_vq_sizes[ctrl.periodicity_index]);
          for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ctrl.ltp_coef_q14[5 * k + i], t.ltp_codebook(ctrl.periodicity_index)[ctrl.ltp_index[k]][static_cast<size_t>(i)]);
        }
        EXPECT_GT(ctrl.ltp_coding_gain_q7, 0);
      } else {
        for (int16_t tap : ctrl.ltp_coef_q14) EXPECT_EQ(tap, 0);
        EXPECT_EQ(ctrl.ltp_coding_gain_q7, 0);
      }
      if (after_reset) {
        EXPECT_EQ(ctrl.nlsf_interp_coef_q2, 4);
      }
      const SilkNlsfCodebook& cb = *s.nlsf_codebooks[voiced ? 0 : 1];
      for (int st = 0; st < cb.stages; ++st) {
        ASSERT_GE(ctrl.nlsf_indices[st], 0);
        ASSERT_LT(ctrl.nlsf_indices[st], cb.vectors[static_cast<size_t>(st)]);
      }
      for (int h = 0; h < 2; ++h) {
        int32_t inv_gain = 0;
        EXPECT_EQ(SKP_Silk_LPC_inverse_pred_gain(&inv_gain, ctrl.pred_coef_q12[h], 16), 0);
      }
      for (int i = 1; i < 16; ++i) EXPECT_GT(s.prev_nlsf_q15[i], s.prev_nlsf_q15[i - 1]);
      for (int k = 0; k < 4; ++k) EXPECT_GT(ctrl.res_energy[k], 0);
    }
  }
  PredCoefsState bad;
  silk_frame_control ctrl;
  std::vector<int16_t> x(2000);
  EXPECT_FALSE(SKP_Silk_find_pred_coefs_FIX(&bad, &ctrl, x.data(), x.data(), t));  // no codebooks
}

}  // namespace
}  // namespace zorva::silk
