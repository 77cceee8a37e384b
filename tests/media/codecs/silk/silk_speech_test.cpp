// The encoder on real (synthesised) speech: data/codecs/speech_22050.raw, 16-bit mono at 22050 Hz
// made with espeak-ng, resampled here to the codec's rates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkEncoder.h"
#include "media/codecs/silk/SilkPitch.h"
#include "media/codecs/silk/SilkResampler.h"
#include "media/codecs/silk/SilkVad.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

std::vector<int16_t> speech_at(int32_t hz) { return testing::speech_file_at(hz); }

// Segmental SNR (dB, over frames with some energy) of the encoder's own reconstruction against the
// frame it encoded; every payload is decoded and must leave the decoder with the same reconstruction.
double speech_snr(int32_t hz, int32_t rate, int complexity) {
  const SilkTables& t = testing::test_tables();
  const auto pcm = speech_at(hz);
  EXPECT_GT(pcm.size(), static_cast<size_t>(hz * 5));
  auto enc = std::make_unique<silk_encoder_state>();
  silk_enc_control status;
  SKP_Silk_SDK_InitEncoder(enc.get(), &status, &t);
  auto dec = std::make_unique<silk_decoder_state>();
  SKP_Silk_SDK_InitDecoder(dec.get(), &t);
  silk_enc_control c;
  c.api_sample_rate = hz;
  c.max_internal_sample_rate = std::min(hz, 24000);
  c.packet_size = hz / 50;
  c.bit_rate = rate;
  c.complexity = complexity;
  const int n = hz / 50;
  double seg_sum = 0;
  int seg_frames = 0;
  for (size_t at = 0; at + static_cast<size_t>(n) <= pcm.size(); at += static_cast<size_t>(n)) {
    uint8_t payload[1250];
    int16_t n_bytes = 1250;
    EXPECT_EQ(SKP_Silk_SDK_Encode(enc.get(), &c, &pcm[at], n, payload, &n_bytes), 0);
    EXPECT_GT(n_bytes, 0);
    silk_decode_control dc;
    dc.api_sample_rate = hz;
    int16_t out[960];
    int16_t n_out = 0;
    EXPECT_EQ(SKP_Silk_SDK_Decode(dec.get(), &dc, 0, payload, n_bytes, out, &n_out), 0);
    const int L = enc->frame_length;
    double s = 0;
    double e = 0;
    for (int i = 0; i < L; ++i) {
      if (dec->out_buf[i] != enc->nsq_state.out_hist[i]) {
        ADD_FAILURE() << "decoder left the encoder at sample " << at << " + " << i;
        return 0;
      }
      s += std::pow(enc->x_buf[i], 2);  // the frame just encoded (before the buffer moved on)
      e += std::pow(enc->x_buf[i] - enc->nsq_state.out_hist[i], 2);
    }
    if (s > 1000.0 * L) {
      seg_sum += std::clamp(10 * std::log10(s / std::max(e, 1.0)), -10.0, 40.0);
      ++seg_frames;
    }
  }
  return seg_frames > 0 ? seg_sum / seg_frames : 0;
}

TEST(SilkSpeech, SegmentalSnrRisesWithTheBitRate) {
  struct Case {
    int32_t hz;
    int complexity;
  };
  for (const Case c : {Case{8000, 0}, Case{16000, 0}, Case{16000, 2}, Case{24000, 1}}) {
    const double low = speech_snr(c.hz, 8000, c.complexity);
    const double mid = speech_snr(c.hz, 20000, c.complexity);
    const double high = speech_snr(c.hz, 40000, c.complexity);
    RecordProperty("seg_snr_" + std::to_string(c.hz) + "_" + std::to_string(c.complexity),
                   std::to_string(low) + " " + std::to_string(mid) + " " + std::to_string(high));
    EXPECT_GT(mid, low) << c.hz << " " << c.complexity;
    EXPECT_GT(high, mid) << c.hz << " " << c.complexity;
    EXPECT_GT(high, 4.0) << c.hz << " " << c.complexity;  // generated test tables: modest quality
  }
}

TEST(SilkSpeech, VadMarksTheGapsBetweenWords) {
  const auto pcm = speech_at(16000);
  silk_vad_state vad;
  SKP_Silk_VAD_Init(&vad);
  double peak = 0;
  std::vector<double> rms;
  std::vector<int> activity;
  for (size_t at = 0; at + 320 <= pcm.size(); at += 320) {
    double s = 0;
    for (size_t i = 0; i < 320; ++i) s += std::pow(pcm[at + i], 2);
    rms.push_back(std::sqrt(s / 320));
    peak = std::max(peak, rms.back());
    VadResult r;
    SKP_Silk_VAD_GetSA_Q8(&vad, &r, &pcm[at], 320);
    activity.push_back(r.speech_activity_q8);
  }
  int gaps = 0;
  int gaps_marked = 0;
  int loud = 0;
  int loud_marked = 0;
  for (size_t f = 10; f < rms.size(); ++f) {  // after the detector's first adaptation
    if (rms[f] < 0.003 * peak) {
      ++gaps;
      gaps_marked += activity[f] < 64 ? 1 : 0;
    } else if (rms[f] > 0.2 * peak) {
      ++loud;
      loud_marked += activity[f] > 128 ? 1 : 0;
    }
  }
  ASSERT_GT(gaps, 5);
  ASSERT_GT(loud, 20);
  EXPECT_GE(gaps_marked * 10, gaps * 8);
  EXPECT_GE(loud_marked * 10, loud * 9);
}

TEST(SilkSpeech, PitchOfVoicedFramesMatchesTheCorrelationPeak) {
  const SilkTables& t = testing::test_tables();
  const int fs = 16;
  const int L = 20 * fs;
  const auto pcm = speech_at(1000 * fs);
  PitchAnalysisInput in;
  in.fs_khz = fs;
  in.frame_length = L;
  in.la_pitch = 2 * fs;
  in.pitch_lpc_win_length = 24 * fs;
  in.lpc_order = 16;
  in.complexity = 2;
  in.threshold_q16 = 45875;
  in.speech_activity_q8 = 200;
  int32_t corr = 0;
  int voiced = 0;
  int agree = 0;
  std::vector<int16_t> residual(kPitchMaxBuffer);
  for (size_t at = 0; at + static_cast<size_t>(2 * L + 2 * fs) <= pcm.size(); at += static_cast<size_t>(L)) {
    PitchAnalysisResult out;
    ASSERT_TRUE(SKP_Silk_find_pitch_lags_FIX(in, &out, &corr, residual.data(), kPitchMaxBuffer, &pcm[at], t));
    in.prev_signal_type = out.signal_type;
    in.prev_lag = out.signal_type == 0 ? out.lags.pitch_lags[3] : 0;
    if (out.signal_type != 0) continue;
    // Reference: the lag (2..18 ms) of the largest normalised correlation over the current frame.
    const int16_t* x = &pcm[at + static_cast<size_t>(L)];
    int best = 0;
    double best_rho = -1;
    for (int lag = 2 * fs; lag <= 18 * fs; ++lag) {
      double xy = 0;
      double yy = 0;
      double xx = 0;
      for (int i = 0; i < L; ++i) {
        xy += static_cast<double>(x[i]) * x[i - lag];
        yy += static_cast<double>(x[i - lag]) * x[i - lag];
        xx += static_cast<double>(x[i]) * x[i];
      }
      const double rho = xy / std::sqrt(xx * yy + 1.0);
      if (rho > best_rho) {
        best_rho = rho;
        best = lag;
      }
    }
    if (best_rho < 0.8) continue;  // only frames whose period is clear
    ++voiced;
    int lag_sum = 0;
    for (int k = 0; k < 4; ++k) lag_sum += out.lags.pitch_lags[k];
    if (std::abs(lag_sum - 4 * best) <= 4) ++agree;  // the mean lag of the subframes within one
  }
  RecordProperty("pitch_agreement", std::to_string(agree) + "/" + std::to_string(voiced));
  ASSERT_GT(voiced, 30);
  EXPECT_GE(agree * 10, voiced * 8);
}

}  // namespace
}  // namespace zorva::silk
