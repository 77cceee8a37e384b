// The frame bitstream writer against the tests' symbol-by-symbol packet writer.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/codecs/silk/SilkEncodeParameters.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

silk_frame_control control_of(const testing::TestFrame& fr) {
  silk_frame_control c;
  c.signal_type = fr.signal_type;
  c.quant_offset_type = fr.offset_type;
  std::copy(fr.gain_indices, fr.gain_indices + 4, c.gains_indices);
  std::copy(fr.nlsf_indices, fr.nlsf_indices + 10, c.nlsf_indices);
  c.nlsf_interp_coef_q2 = fr.interp;
  c.lag_index = fr.lag_index;
  c.contour_index = fr.contour;
  c.periodicity_index = fr.periodicity;
  std::copy(fr.ltp_index, fr.ltp_index + 4, c.ltp_index);
  c.ltp_scale_index = fr.ltp_scale_index;
  c.seed = fr.seed;
  return c;
}

TEST(SilkEncodeParameters, PacketsEqualTheReferenceWriter) {
  const auto& t = testing::test_tables();
  for (int fs : {8, 12, 16, 24}) {
    std::mt19937 rng(static_cast<uint32_t>(fs * 17));
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<testing::TestFrame> frames;
      for (int f = 0; f < 3; ++f) {
        frames.push_back(testing::random_frame(rng, t, fs, f == 0));
        frames.back().termination = f == 2 ? frame_term_last : frame_term_more;
      }
      const std::vector<uint8_t> expected = testing::write_packet(t, fs, frames);
      EncodeParamsState s;
      s.fs_khz = fs;
      s.nlsf_codebooks[0] = &testing::codebook_for(t, fs, 0);
      s.nlsf_codebooks[1] = &testing::codebook_for(t, fs, 1);
      silk_range_coder_state rc;
      SKP_Silk_range_enc_init(&rc);
      for (int f = 0; f < 3; ++f) {
        s.frames_in_packet = f;
        s.vad_flag = frames[static_cast<size_t>(f)].vad;
        ASSERT_TRUE(SKP_Silk_encode_parameters(&s, control_of(frames[static_cast<size_t>(f)]), &rc,
                                               frames[static_cast<size_t>(f)].pulses, t));
        SKP_Silk_range_encoder(&rc, frames[static_cast<size_t>(f)].termination, SKP_Silk_FrameTermination_CDF);
      }
      SKP_Silk_range_enc_wrap_up(&rc);
      ASSERT_EQ(std::vector<uint8_t>(rc.buffer, rc.buffer + rc.buffer_index), expected) << fs << " " << trial;
    }
  }
}

TEST(SilkEncodeParameters, RefusesIndicesOutsideTheirTables) {
  const auto& t = testing::test_tables();
  std::mt19937 rng(3);
  testing::TestFrame fr = testing::random_frame(rng, t, 16, true);
  fr.signal_type = 0;
  EncodeParamsState s;
  s.nlsf_codebooks[0] = &t.nlsf_cb0_16;
  s.nlsf_codebooks[1] = &t.nlsf_cb1_16;
  const silk_frame_control good = control_of(fr);
  struct Case {
    const char* what;
    void (*spoil)(silk_frame_control&);
  };
  const Case cases[] = {
      {"gain", [](silk_frame_control& c) { c.gains_indices[2] = 45; }},
      {"nlsf", [](silk_frame_control& c) { c.nlsf_indices[1] = 16; }},
      {"lag", [](silk_frame_control& c) { c.lag_index = 257; }},  // 16 kHz lags index 0..256
      {"contour", [](silk_frame_control& c) { c.contour_index = 34; }},
      {"ltp", [](silk_frame_control& c) { c.ltp_index[3] = -1; }},
      {"seed", [](silk_frame_control& c) { c.seed = 4; }},
      {"interpolation", [](silk_frame_control& c) { c.nlsf_interp_coef_q2 = 5; }},
  };
  for (const Case& c : cases) {
    silk_frame_control bad = good;
    c.spoil(bad);
    silk_range_coder_state rc;
    SKP_Silk_range_enc_init(&rc);
    EXPECT_FALSE(SKP_Silk_encode_parameters(&s, bad, &rc, fr.pulses, t)) << c.what;
    EXPECT_EQ(rc.buffer_index, 0) << c.what;
  }
  silk_range_coder_state rc;
  SKP_Silk_range_enc_init(&rc);
  EXPECT_TRUE(SKP_Silk_encode_parameters(&s, good, &rc, fr.pulses, t));
  silk_frame_control longest = good;
  longest.lag_index = 256;  // 18 ms at 16 kHz
  SKP_Silk_range_enc_init(&rc);
  EXPECT_TRUE(SKP_Silk_encode_parameters(&s, longest, &rc, fr.pulses, t));
}

}  // namespace
}  // namespace zorva::silk
