// The analysis stages chained in the frame encoder's order at complexity 0 (VAD, high-pass, pitch,
// noise shaping, prefilter, prediction, gains, quantiser, bitstream), one frame per packet; each
// packet is decoded with the decoder's own parameter reader and synthesis, which must reproduce the
// quantiser's output exactly, and the quality must rise with the SNR target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkEncodeParameters.h"
#include "media/codecs/silk/SilkNsq.h"
#include "media/codecs/silk/SilkPitch.h"
#include "media/codecs/silk/SilkPredCoefs.h"
#include "media/codecs/silk/SilkVad.h"
#include "tests/media/codecs/silk/SilkTestReferences.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

struct ChainResult {
  double snr_db = 0;
  int voiced_frames = 0;
  size_t bytes = 0;
};

ChainResult run_chain(int fs, int32_t snr_db_q7, const std::vector<int16_t>& input) {
  const SilkTables& t = testing::test_tables();
  const int L = 20 * fs;
  const int order = fs == 8 ? 10 : 16;
  std::vector<int16_t> x_buf(static_cast<size_t>(2 * L + 5 * fs), 0);

  silk_vad_state vad;
  SKP_Silk_VAD_Init(&vad);
  silk_hp_state hp;
  silk_shape_state shape;
  silk_prefilter_state pre;
  silk_nsq_state nsq;
  nsq.last_lag = 100;
  int32_t avg_gain = 0;
  int32_t ltp_corr = 0;
  int prev_signal_type = 1;
  int prev_lag = 100;
  int prev_gain_index = 1;
  int type_offset_prev = 0;
  PredCoefsState pred;
  pred.fs_khz = fs;
  pred.frame_length = L;
  pred.subframe_length = L / 4;
  pred.predict_lpc_order = order;
  pred.nlsf_codebooks[0] = &testing::codebook_for(t, fs, 0);
  pred.nlsf_codebooks[1] = &testing::codebook_for(t, fs, 1);
  pred.mu_ltp_q8 = fs == 8 ? 8 : (fs == 12 ? 6 : (fs == 16 ? 5 : 4));

  silk_decoder_state dec;
  SKP_Silk_init_decoder(&dec, &t);

  ChainResult result;
  double signal = 0;
  double error = 0;
  const int frames = static_cast<int>(input.size()) / L;
  for (int f = 0; f < frames; ++f) {
    const int16_t* in = input.data() + f * L;
    silk_frame_control ctrl;
    ctrl.seed = f & 3;
    VadResult v;
    EXPECT_EQ(SKP_Silk_VAD_GetSA_Q8(&vad, &v, in, L), 0);
    std::copy(v.quality_bands_q15, v.quality_bands_q15 + 4, ctrl.input_quality_bands_q15);
    ctrl.input_tilt_q15 = v.tilt_q15;
    ctrl.hp_cutoff_hz = SKP_Silk_HP_variable_cutoff_FIX(&hp, fs, prev_signal_type, prev_lag, v.speech_activity_q8,
                                                        v.quality_bands_q15[0], &x_buf[static_cast<size_t>(L + 5 * fs)],
                                                        in, L);
    // Pitch analysis on the frame that ends 5 ms before the newest input.
    PitchAnalysisInput pin;
    pin.fs_khz = fs;
    pin.frame_length = L;
    pin.la_pitch = 2 * fs;
    pin.pitch_lpc_win_length = 24 * fs;
    pin.lpc_order = std::min(6, order);
    pin.complexity = 0;
    pin.threshold_q16 = 52429;
    pin.speech_activity_q8 = v.speech_activity_q8;
    pin.prev_signal_type = prev_signal_type;
    pin.prev_lag = prev_lag;
    pin.input_tilt_q15 = v.tilt_q15;
    std::vector<int16_t> residual(kPitchMaxBuffer);
    PitchAnalysisResult pitch;
    EXPECT_TRUE(SKP_Silk_find_pitch_lags_FIX(pin, &pitch, &ltp_corr, residual.data(), kPitchMaxBuffer, x_buf.data(), t));
    ctrl.signal_type = pitch.signal_type;
    std::copy(pitch.lags.pitch_lags, pitch.lags.pitch_lags + 4, ctrl.pitch_lags);
    ctrl.lag_index = pitch.lags.lag_index;
    ctrl.contour_index = pitch.lags.contour_index;
    ctrl.lpc_pred_gain_q16 = pitch.lpc_pred_gain_q16;
    result.voiced_frames += ctrl.signal_type == 0 ? 1 : 0;

    NoiseShapeSettings ns;
    ns.fs_khz = fs;
    ns.subframe_length = L / 4;
    ns.la_shape = 3 * fs;
    ns.shape_win_length = 5 * fs + 6 * fs;
    ns.shaping_lpc_order = 8;
    ns.snr_db_q7 = snr_db_q7;
    ns.speech_activity_q8 = v.speech_activity_q8;
    ns.ltp_corr_q15 = ltp_corr;
    ns.n_states_delayed_decision = 1;
    const int16_t* x_frame = x_buf.data() + L;
    EXPECT_TRUE(SKP_Silk_noise_shape_analysis_FIX(ns, &avg_gain, &shape, &ctrl, residual.data() + L, x_frame));
    std::vector<int16_t> prefiltered(static_cast<size_t>(L));
    SKP_Silk_prefilter_FIX(ns, &pre, ctrl, prefiltered.data(), x_frame);
    pred.speech_activity_q8 = v.speech_activity_q8;
    EXPECT_TRUE(SKP_Silk_find_pred_coefs_FIX(&pred, &ctrl, residual.data(), x_buf.data(), t));
    SKP_Silk_process_gains_FIX(ns, &prev_gain_index, &ctrl);

    NsqSettings qs;
    qs.frame_length = L;
    qs.subframe_length = L / 4;
    qs.predict_lpc_order = order;
    qs.shaping_lpc_order = 8;
    std::vector<int8_t> pulses(static_cast<size_t>(L));
    EXPECT_TRUE(SKP_Silk_NSQ(qs, ctrl, &nsq, prefiltered.data(), pulses.data()));

    EncodeParamsState es;
    es.fs_khz = fs;
    es.type_offset_prev = type_offset_prev;
    es.nlsf_codebooks[0] = pred.nlsf_codebooks[0];
    es.nlsf_codebooks[1] = pred.nlsf_codebooks[1];
    es.vad_flag = v.speech_activity_q8 > 25 ? 1 : 0;
    silk_range_coder_state rc;
    SKP_Silk_range_enc_init(&rc);
    EXPECT_TRUE(SKP_Silk_encode_parameters(&es, ctrl, &rc, pulses.data(), t));
    type_offset_prev = es.type_offset_prev;
    SKP_Silk_range_encoder(&rc, frame_term_last, SKP_Silk_FrameTermination_CDF);
    SKP_Silk_range_enc_wrap_up(&rc);
    EXPECT_EQ(rc.error, 0);
    result.bytes += static_cast<size_t>(rc.buffer_index);

    // Decode with the decoder's own steps.
    SKP_Silk_range_dec_init(&dec.range_decoder, rc.buffer, rc.buffer_index);
    silk_decoder_control c{};
    int dec_pulses[kMaxFrameLength] = {};
    SKP_Silk_decode_parameters(&dec, &c, dec_pulses, 1);
    EXPECT_EQ(dec.range_decoder.error, 0);
    std::vector<int16_t> xq(static_cast<size_t>(L));
    SKP_Silk_decode_core(&dec, &c, xq.data(), dec_pulses);
    std::copy(xq.begin(), xq.end(), dec.out_buf);
    dec.last_pitch_lag = c.pitch_lags[3];
    for (int i = 0; i < L; ++i) {
      EXPECT_EQ(xq[static_cast<size_t>(i)], nsq.out_hist[i]) << "frame " << f << " sample " << i;
      if (xq[static_cast<size_t>(i)] != nsq.out_hist[i]) return result;
    }
    // The reconstruction against the high-passed frame it encoded (the previous input frame
    // delayed by 5 ms).
    if (f >= 2) {
      for (int i = 0; i < L; ++i) {
        signal += std::pow(x_frame[i], 2);
        error += std::pow(x_frame[i] - xq[static_cast<size_t>(i)], 2);
      }
    }

    std::memmove(x_buf.data(), x_buf.data() + L, sizeof(int16_t) * static_cast<size_t>(L + 5 * fs));
    prev_signal_type = ctrl.signal_type;
    prev_lag = ctrl.pitch_lags[3];
    pred.after_reset = false;
  }
  result.snr_db = 10 * std::log10(signal / std::max(error, 1.0));
  return result;
}

TEST(SilkEncoderChain, DecoderFollowsTheEncoderAndQualityRisesWithTheTarget) {
  for (int fs : {8, 16, 24}) {
    SCOPED_TRACE(::testing::Message() << fs << " kHz");
    const int L = 20 * fs;
    // Voiced stretches with a slowly changing pitch, separated by quiet noise.
    std::vector<int16_t> input;
    for (int part = 0; part < 3; ++part) {
      const auto voiced = testing::pulse_train_ar2(8 * L, (5 + 2 * part) * fs, 10.0, 0.3, 1.4, -0.7, 300.0,
                                                   static_cast<uint32_t>(fs + part));
      input.insert(input.end(), voiced.begin(), voiced.end());
      const auto quiet = testing::pulse_train_ar2(3 * L, 1 << 30, 0.0, 1.0, 0.0, 0.0, 30.0, static_cast<uint32_t>(7 * fs + part));
      input.insert(input.end(), quiet.begin(), quiet.end());
    }
    const ChainResult low = run_chain(fs, 10 * 128, input);
    const ChainResult high = run_chain(fs, 25 * 128, input);
    EXPECT_GT(high.voiced_frames, 10);
    EXPECT_GT(high.snr_db, low.snr_db + 3.0);
    EXPECT_GT(high.bytes, low.bytes);
    EXPECT_GT(high.snr_db, 8.0);
    RecordProperty("snr_db_" + std::to_string(fs) + "k_low", std::to_string(low.snr_db));
    RecordProperty("snr_db_" + std::to_string(fs) + "k_high", std::to_string(high.snr_db));
  }
}

TEST(SilkEncoderChain, ExtremeInputsStayInStep) {
  // Full-scale noise, a full-scale tone at the band edge, a full-scale step, clipping square waves
  // and silence: every frame must still decode to the quantiser's reconstruction (and the sanitizers
  // see no overflow or stray index on the way).
  for (int fs : {8, 24}) {
    const int L = 20 * fs;
    std::vector<std::vector<int16_t>> inputs;
    inputs.push_back(testing::pulse_train_ar2(8 * L, 1 << 30, 0.0, 1.0, 0.0, 0.0, 30000.0, 1));
    std::vector<int16_t> nyquist(static_cast<size_t>(8 * L));
    for (size_t i = 0; i < nyquist.size(); ++i) nyquist[i] = static_cast<int16_t>(i % 2 ? -32768 : 32767);
    inputs.push_back(nyquist);
    std::vector<int16_t> step(static_cast<size_t>(8 * L), 0);
    std::fill(step.begin() + 3 * L, step.end(), int16_t{32767});
    inputs.push_back(step);
    std::vector<int16_t> square(static_cast<size_t>(8 * L));
    for (size_t i = 0; i < square.size(); ++i) square[i] = static_cast<int16_t>((i / (4 * static_cast<size_t>(fs))) % 2 ? -32768 : 32767);
    inputs.push_back(square);
    inputs.emplace_back(static_cast<size_t>(8 * L), int16_t{0});
    for (size_t k = 0; k < inputs.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << fs << " kHz, input " << k);
      run_chain(fs, 20 * 128, inputs[k]);
    }
  }
}

}  // namespace
}  // namespace zorva::silk
