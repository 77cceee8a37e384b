// The encoder's interface end to end: packets decoded by the decoder reproduce the encoder's own
// reconstruction, rates and DTX behave, and the input checks hold.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkEncoder.h"
#include "tests/media/codecs/silk/SilkTestReferences.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

silk_enc_control settings(int32_t api_hz, int32_t rate, int complexity, int dtx) {
  silk_enc_control c;
  c.api_sample_rate = api_hz;
  c.max_internal_sample_rate = 24000;
  c.packet_size = api_hz / 50;
  c.bit_rate = rate;
  c.packet_loss_percentage = 3;
  c.complexity = complexity;
  c.use_inband_fec = 0;
  c.use_dtx = dtx;
  return c;
}

std::vector<int16_t> talk_then_silence(int api_hz, int talk_frames, int silent_frames) {
  const int n = api_hz / 50;
  auto x = testing::pulse_train_ar2(talk_frames * n, api_hz / 160, 10.0, 0.3, 1.4, -0.7, 300.0, 9);
  x.resize(static_cast<size_t>((talk_frames + silent_frames) * n), 0);
  return x;
}

struct EncodeRun {
  size_t bytes = 0;
  int empty_payloads = 0;
  int frames = 0;
};

// Encodes 20 ms per call and decodes every payload; checks the decoder's reconstruction against the
// encoder's after every frame.
EncodeRun encode_and_check(const silk_enc_control& c, const std::vector<int16_t>& input) {
  const SilkTables& t = testing::test_tables();
  auto enc = std::make_unique<silk_encoder_state>();
  silk_enc_control status;
  EXPECT_EQ(SKP_Silk_SDK_InitEncoder(enc.get(), &status, &t), 0);
  auto dec = std::make_unique<silk_decoder_state>();
  EXPECT_EQ(SKP_Silk_SDK_InitDecoder(dec.get(), &t), 0);
  const int n = c.api_sample_rate / 50;
  EncodeRun run;
  for (size_t at = 0; at + static_cast<size_t>(n) <= input.size(); at += static_cast<size_t>(n)) {
    uint8_t payload[1250];
    int16_t n_bytes = 1250;
    EXPECT_EQ(SKP_Silk_SDK_Encode(enc.get(), &c, &input[at], n, payload, &n_bytes), 0);
    ++run.frames;
    if (n_bytes == 0) {
      ++run.empty_payloads;
      continue;
    }
    run.bytes += static_cast<size_t>(n_bytes);
    // The packet carries one frame: decode it and compare with what the encoder's quantiser tracked
    // (only when no silent frame was withheld in between, which the decoder would conceal).
    silk_decode_control dc;
    dc.api_sample_rate = c.api_sample_rate;
    int16_t pcm[960];
    int16_t n_out = 0;
    EXPECT_EQ(SKP_Silk_SDK_Decode(dec.get(), &dc, 0, payload, n_bytes, pcm, &n_out), 0);
    EXPECT_EQ(n_out, n);
    if (run.empty_payloads == 0) {
      EXPECT_EQ(dec->fs_khz, enc->fs_khz);
      const int L = enc->frame_length;
      for (int i = 0; i < L; ++i) {
        EXPECT_EQ(dec->out_buf[i], enc->nsq_state.out_hist[i]) << "frame " << run.frames << " sample " << i;
        if (dec->out_buf[i] != enc->nsq_state.out_hist[i]) return run;
      }
    }
  }
  return run;
}

TEST(SilkEncoder, DecoderFollowsTheEncoderAtEveryComplexity) {
  for (int32_t api : {8000, 16000, 24000, 48000}) {
    for (int complexity : {0, 1, 2}) {
      SCOPED_TRACE(::testing::Message() << api << " Hz, complexity " << complexity);
      const auto input = talk_then_silence(api, 25, 0);
      const EncodeRun low = encode_and_check(settings(api, 10000, complexity, 0), input);
      const EncodeRun high = encode_and_check(settings(api, 40000, complexity, 0), input);
      EXPECT_EQ(low.empty_payloads, 0);
      EXPECT_GT(high.bytes, low.bytes);
    }
  }
}

TEST(SilkEncoder, MultiFramePacketsDecodeFrameByFrame) {
  const SilkTables& t = testing::test_tables();
  for (int frames_per_packet : {2, 3, 5}) {
    SCOPED_TRACE(frames_per_packet);
    auto enc = std::make_unique<silk_encoder_state>();
    silk_enc_control status;
    ASSERT_EQ(SKP_Silk_SDK_InitEncoder(enc.get(), &status, &t), 0);
    silk_enc_control c = settings(16000, 25000, 1, 0);
    c.packet_size = 320 * frames_per_packet;
    const auto input = talk_then_silence(16000, 30, 0);
    std::vector<std::vector<int16_t>> tracked;  // the encoder's reconstruction of every frame
    std::vector<std::vector<uint8_t>> packets;
    for (size_t at = 0; at + 320 <= input.size(); at += 320) {
      uint8_t payload[1250];
      int16_t n_bytes = 1250;
      ASSERT_EQ(SKP_Silk_SDK_Encode(enc.get(), &c, &input[at], 320, payload, &n_bytes), 0);
      tracked.emplace_back(enc->nsq_state.out_hist, enc->nsq_state.out_hist + enc->frame_length);
      if (n_bytes > 0) packets.emplace_back(payload, payload + n_bytes);
    }
    ASSERT_EQ(packets.size(), tracked.size() / static_cast<size_t>(frames_per_packet));
    auto dec = std::make_unique<silk_decoder_state>();
    SKP_Silk_SDK_InitDecoder(dec.get(), &t);
    size_t frame = 0;
    for (const auto& p : packets) {
      silk_decode_control dc;
      dc.api_sample_rate = 16000;
      do {
        int16_t pcm[960];
        int16_t n = 0;
        ASSERT_EQ(SKP_Silk_SDK_Decode(dec.get(), &dc, 0, p.data(), static_cast<int>(p.size()), pcm, &n), 0);
        ASSERT_LT(frame, tracked.size());
        for (int i = 0; i < enc->frame_length; ++i)
          ASSERT_EQ(dec->out_buf[i], tracked[frame][static_cast<size_t>(i)]) << "frame " << frame << " sample " << i;
        ++frame;
      } while (dc.more_frames);
    }
    EXPECT_EQ(frame, tracked.size());
  }
}

TEST(SilkEncoder, LowRateInSilenceStepsTheBandwidthDown) {
  const SilkTables& t = testing::test_tables();
  auto enc = std::make_unique<silk_encoder_state>();
  silk_enc_control status;
  ASSERT_EQ(SKP_Silk_SDK_InitEncoder(enc.get(), &status, &t), 0);
  auto dec = std::make_unique<silk_decoder_state>();
  SKP_Silk_SDK_InitDecoder(dec.get(), &t);
  silk_enc_control c = settings(48000, 30000, 0, 0);
  // Quiet background noise: the detector sees no speech, so the bandwidth may change.
  const auto noise = testing::pulse_train_ar2(400 * 960, 1 << 30, 0.0, 1.0, 0.0, 0.0, 20.0, 3);
  std::vector<int> rates;
  for (int f = 0; f < 400; ++f) {
    if (f == 1) c.bit_rate = 10000;  // far below the 24 kHz down threshold from now on
    uint8_t payload[1250];
    int16_t n_bytes = 1250;
    ASSERT_EQ(SKP_Silk_SDK_Encode(enc.get(), &c, &noise[static_cast<size_t>(f) * 960], 960, payload, &n_bytes), 0);
    ASSERT_GT(n_bytes, 0);
    rates.push_back(enc->fs_khz);
    silk_decode_control dc;
    dc.api_sample_rate = 48000;
    int16_t pcm[960];
    int16_t n = 0;
    ASSERT_EQ(SKP_Silk_SDK_Decode(dec.get(), &dc, 0, payload, n_bytes, pcm, &n), 0);
    ASSERT_EQ(n, 960);
    ASSERT_EQ(dec->fs_khz, enc->fs_khz) << f;
    for (int i = 0; i < enc->frame_length; ++i)
      ASSERT_EQ(dec->out_buf[i], enc->nsq_state.out_hist[i]) << "frame " << f << " sample " << i;
  }
  EXPECT_EQ(rates.front(), 24);
  EXPECT_LT(rates.back(), 24);  // the deficit built up, the transition ran, the rate stepped down
}

TEST(SilkEncoder, DtxWithholdsMostSilentFrames) {
  const auto input = talk_then_silence(16000, 20, 60);
  const EncodeRun with_dtx = encode_and_check(settings(16000, 20000, 0, 1), input);
  const EncodeRun without = encode_and_check(settings(16000, 20000, 0, 0), input);
  EXPECT_EQ(without.empty_payloads, 0);
  // In long silence six of every 21 frames still send a payload.
  EXPECT_GE(with_dtx.empty_payloads, 35);
  EXPECT_LE(with_dtx.empty_payloads, 50);
}

TEST(SilkEncoder, RedundancyOfALostPacketArrivesWithTheNextOne) {
  const SilkTables& t = testing::test_tables();
  auto enc = std::make_unique<silk_encoder_state>();
  silk_enc_control status;
  ASSERT_EQ(SKP_Silk_SDK_InitEncoder(enc.get(), &status, &t), 0);
  silk_enc_control c = settings(16000, 30000, 1, 0);
  c.use_inband_fec = 1;
  c.packet_loss_percentage = 10;
  const auto input = talk_then_silence(16000, 30, 0);
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 0; at + 320 <= input.size(); at += 320) {
    uint8_t payload[1250];
    int16_t n_bytes = 1250;
    ASSERT_EQ(SKP_Silk_SDK_Encode(enc.get(), &c, &input[at], 320, payload, &n_bytes), 0);
    ASSERT_GT(n_bytes, 0);
    packets.emplace_back(payload, payload + n_bytes);
  }
  // Decode everything; remember which packets announce the previous packet's redundancy.
  auto full = std::make_unique<silk_decoder_state>();
  SKP_Silk_SDK_InitDecoder(full.get(), &t);
  std::vector<std::vector<int16_t>> frames;
  int with_fec = 0;
  for (size_t p = 0; p < packets.size(); ++p) {
    silk_decode_control dc;
    dc.api_sample_rate = 16000;
    int16_t pcm[960];
    int16_t n = 0;
    ASSERT_EQ(SKP_Silk_SDK_Decode(full.get(), &dc, 0, packets[p].data(), static_cast<int>(packets[p].size()), pcm, &n), 0);
    frames.emplace_back(pcm, pcm + n);
    if (full->frame_termination != frame_term_fec_back1 || p < 2) continue;
    ++with_fec;
    // Lose packet p - 1: a decoder that saw packets up to p - 2 decodes the redundancy carried
    // after packet p's own bytes instead.
    const int lbrr_bytes = full->bytes_left;
    ASSERT_GT(lbrr_bytes, 0);
    auto lossy = std::make_unique<silk_decoder_state>();
    SKP_Silk_SDK_InitDecoder(lossy.get(), &t);
    for (size_t q = 0; q + 1 < p; ++q) {
      int16_t n2 = 0;
      SKP_Silk_SDK_Decode(lossy.get(), &dc, 0, packets[q].data(), static_cast<int>(packets[q].size()), pcm, &n2);
    }
    const uint8_t* lbrr = packets[p].data() + packets[p].size() - static_cast<size_t>(lbrr_bytes);
    int16_t n3 = 0;
    ASSERT_EQ(SKP_Silk_SDK_Decode(lossy.get(), &dc, 0, lbrr, lbrr_bytes, pcm, &n3), 0);
    double signal = 0;
    double error = 0;
    for (int i = 0; i < n3; ++i) {
      signal += std::pow(frames[p - 1][static_cast<size_t>(i)], 2);
      error += std::pow(frames[p - 1][static_cast<size_t>(i)] - pcm[i], 2);
    }
    EXPECT_GT(10 * std::log10(signal / std::max(error, 1.0)), 3.0) << "packet " << p;
  }
  EXPECT_GE(with_fec, 5);  // frames with enough speech activity carry redundancy
}

TEST(SilkEncoder, InputChecks) {
  const SilkTables& t = testing::test_tables();
  auto enc = std::make_unique<silk_encoder_state>();
  silk_enc_control status;
  ASSERT_EQ(SKP_Silk_SDK_InitEncoder(enc.get(), &status, &t), 0);
  EXPECT_EQ(status.api_sample_rate, 0);
  EXPECT_EQ(status.bit_rate, 0);
  std::vector<int16_t> x(2000, 0);
  uint8_t out[1250];
  int16_t n_bytes = 1250;
  silk_enc_control c = settings(16000, 20000, 0, 0);
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc.get(), &c, x.data(), 160, out, &n_bytes), 0);
  EXPECT_EQ(n_bytes, 0);  // half a packet: nothing yet
  n_bytes = 1250;
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc.get(), &c, x.data(), 160, out, &n_bytes), 0);
  EXPECT_GT(n_bytes, 0);
  n_bytes = 1250;
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc.get(), &c, x.data(), 480, out, &n_bytes), enc_error_input_length);
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc.get(), &c, x.data(), 150, out, &n_bytes), enc_error_input_length);
  silk_enc_control bad_rate = c;
  bad_rate.api_sample_rate = 11025;
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc.get(), &bad_rate, x.data(), 160, out, &n_bytes), enc_error_sample_rate);

  auto enc44 = std::make_unique<silk_encoder_state>();
  ASSERT_EQ(SKP_Silk_SDK_InitEncoder(enc44.get(), &status, &t), 0);
  silk_enc_control c44 = settings(44100, 20000, 0, 0);
  c44.packet_size = 882;
  n_bytes = 1250;
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc44.get(), &c44, x.data(), 441, out, &n_bytes), 0);
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc44.get(), &c44, x.data(), 440, out, &n_bytes), enc_error_input_length);
  n_bytes = 1250;
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc44.get(), &c44, x.data(), 441, out, &n_bytes), 0);
  EXPECT_GT(n_bytes, 0);

  // Wrong settings: codes add up, the rest still applies.
  auto enc2 = std::make_unique<silk_encoder_state>();
  ASSERT_EQ(SKP_Silk_SDK_InitEncoder(enc2.get(), &status, &t), 0);
  silk_enc_control wrong = settings(16000, 20000, 0, 0);
  wrong.packet_size = 16000 / 40;  // 25 ms
  wrong.complexity = 3;
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc2.get(), &wrong, x.data(), 320, out, &n_bytes), enc_error_packet_size + enc_error_complexity);
  // No packet size was ever valid: the settings stay open and the next good call encodes.
  n_bytes = 1250;
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc2.get(), &c, x.data(), 320, out, &n_bytes), 0);
  EXPECT_GT(n_bytes, 0);
  silk_enc_control dtx_bad = settings(16000, 20000, 0, 2);
  enc2->settings_locked = 0;
  EXPECT_EQ(SKP_Silk_SDK_Encode(enc2.get(), &dtx_bad, x.data(), 320, out, &n_bytes), enc_error_dtx);
}

}  // namespace
}  // namespace zorva::silk
