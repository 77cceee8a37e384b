#pragma once
// Writes SILK packets from chosen frame parameters, symbol by symbol in the frame order, so the
// tests, the fuzz target and the benchmark have valid streams under the test tables.
// Header-only so that bench/ and fuzz/ can use it without the test library.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkPulses.h"
#include "media/codecs/silk/SilkRangeCoder.h"
#include "media/codecs/silk/SilkTableFile.h"
#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk::testing {

// The generated test table file: from ZORVA_DATA_DIR, the test build's data folder, or the first
// "data" folder found walking up from the working directory (benchmarks and fuzzers).
inline std::string test_table_path() {
  const std::string file = "/codecs/silk_test_tables.txt";
  if (const char* dir = std::getenv("ZORVA_DATA_DIR")) return dir + file;
#ifdef ZORVA_TEST_DATA_DIR
  return ZORVA_TEST_DATA_DIR + file;
#else
  std::string up = "data";
  for (int level = 0; level < 6; ++level, up = "../" + up) {
    if (std::FILE* f = std::fopen((up + file).c_str(), "r")) {
      std::fclose(f);
      return up + file;
    }
  }
  return "data" + file;
#endif
}

// The test tables, loaded once for the whole program.
// Without them nothing can run: the program says which file it missed and why, then stops.
inline const SilkTables& test_tables() {
  static const SilkTableLoad load = load_silk_tables_file(test_table_path());
  if (!load.tables) {
    std::fprintf(stderr,
                 "cannot load the SILK test tables %s: %s\n"
                 "set ZORVA_DATA_DIR to the source tree's data folder\n",
                 test_table_path().c_str(), load.error.c_str());
    std::abort();
  }
  return *load.tables;
}

// The committed speech file (data/codecs/speech_22050.raw: 16-bit little-endian mono at 22050 Hz,
// made with espeak-ng) resampled to `hz`, whole 100 ms blocks.
inline std::vector<int16_t> speech_file_at(int32_t hz) {
  std::string path = test_table_path();
  path = path.substr(0, path.rfind('/')) + "/speech_22050.raw";
  std::vector<int16_t> in;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char b[2];
    while (std::fread(b, 1, 2, f) == 2) in.push_back(static_cast<int16_t>(b[0] | (b[1] << 8)));
    std::fclose(f);
  }
  silk_resampler_state rs;
  if (SKP_Silk_resampler_init(&rs, 22050, hz, &test_tables()) != 0) return {};
  const size_t block = 2205;
  std::vector<int16_t> out;
  for (size_t at = 0; at + block <= in.size(); at += block) {
    std::vector<int16_t> chunk(block * static_cast<size_t>(hz) / 22050);
    SKP_Silk_resampler(&rs, chunk.data(), &in[at], static_cast<int32_t>(block));
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

struct TestFrame {
  int signal_type = signal_unvoiced;
  int offset_type = 0;
  int gain_indices[4] = {30, 4, 4, 4};
  int nlsf_indices[kNlsfMaxStages] = {};
  int interp = 4;
  int lag_index = 0;
  int contour = 0;
  int periodicity = 0;
  int ltp_index[4] = {};
  int ltp_scale_index = 0;
  int seed = 0;
  int8_t pulses[kMaxFrameLength] = {};
  int vad = 1;
  int termination = frame_term_last;
};

inline int rate_index_of(int fs_khz) { return fs_khz == 8 ? 0 : fs_khz == 12 ? 1 : fs_khz == 16 ? 2 : 3; }

inline const SilkNlsfCodebook& codebook_for(const SilkTables& t, int fs_khz, int signal_type) {
  if (fs_khz == 8) return signal_type == signal_voiced ? t.nlsf_cb0_10 : t.nlsf_cb1_10;
  return signal_type == signal_voiced ? t.nlsf_cb0_16 : t.nlsf_cb1_16;
}

inline const uint16_t* lag_cdf_for(const SilkTables& t, int fs_khz) {
  switch (fs_khz) {
    case 8: return t.pitch_lag_nb_cdf.data();
    case 12: return t.pitch_lag_mb_cdf.data();
    case 16: return t.pitch_lag_wb_cdf.data();
    default: return t.pitch_lag_swb_cdf.data();
  }
}

// Encodes the frames of one packet at internal rate fs_khz; returns the packet bytes.
inline std::vector<uint8_t> write_packet(const SilkTables& t, int fs_khz, const std::vector<TestFrame>& frames) {
  silk_range_coder_state rc;
  SKP_Silk_range_enc_init(&rc);
  int prev_type_offset = 0;
  for (size_t f = 0; f < frames.size(); ++f) {
    const TestFrame& fr = frames[f];
    if (f == 0) SKP_Silk_range_encoder(&rc, rate_index_of(fs_khz), SKP_Silk_SamplingRates_CDF);
    const int j = 2 * fr.signal_type + fr.offset_type;
    SKP_Silk_range_encoder(&rc, j, f == 0 ? SKP_Silk_type_offset_CDF : t.type_offset_joint_cdf[prev_type_offset].data());
    prev_type_offset = j;
    SKP_Silk_range_encoder(&rc, fr.gain_indices[0],
                           f == 0 ? t.gain_cdf[fr.signal_type].data() : t.delta_gain_cdf.data());
    for (int k = 1; k < 4; ++k) SKP_Silk_range_encoder(&rc, fr.gain_indices[k], t.delta_gain_cdf.data());
    const SilkNlsfCodebook& cb = codebook_for(t, fs_khz, fr.signal_type);
    for (int s = 0; s < cb.stages; ++s) SKP_Silk_range_encoder(&rc, fr.nlsf_indices[s], &cb.cdf[cb.cdf_start[s]]);
    SKP_Silk_range_encoder(&rc, fr.interp, SKP_Silk_NLSF_interpolation_factor_CDF);
    if (fr.signal_type == signal_voiced) {
      SKP_Silk_range_encoder(&rc, fr.lag_index, lag_cdf_for(t, fs_khz));
      SKP_Silk_range_encoder(&rc, fr.contour, fs_khz == 8 ? t.pitch_contour_nb_cdf.data() : t.pitch_contour_cdf.data());
      SKP_Silk_range_encoder(&rc, fr.periodicity, SKP_Silk_LTP_per_index_CDF);
      for (int k = 0; k < 4; ++k) SKP_Silk_range_encoder(&rc, fr.ltp_index[k], t.ltp_gain_cdf(fr.periodicity));
      SKP_Silk_range_encoder(&rc, fr.ltp_scale_index, SKP_Silk_LTPscale_CDF);
    }
    SKP_Silk_range_encoder(&rc, fr.seed, SKP_Silk_Seed_CDF);
    SKP_Silk_encode_pulses(&rc, t, fr.signal_type, fr.offset_type, fr.pulses, 20 * fs_khz);
    SKP_Silk_range_encoder(&rc, fr.vad, SKP_Silk_vadflag_CDF);
    SKP_Silk_range_encoder(&rc, fr.termination, SKP_Silk_FrameTermination_CDF);
  }
  SKP_Silk_range_enc_wrap_up(&rc);
  return {rc.buffer, rc.buffer + rc.buffer_index};
}

// A random but valid frame: every index within its table, speech-like gains, sparse pulses.
inline TestFrame random_frame(std::mt19937& rng, const SilkTables& t, int fs_khz, bool first_of_packet) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  TestFrame fr;
  fr.signal_type = pick(0, 1);
  fr.offset_type = pick(0, 1);
  fr.gain_indices[0] = first_of_packet ? pick(20, 45) : pick(2, 6);
  for (int k = 1; k < 4; ++k) fr.gain_indices[k] = pick(2, 6);
  const SilkNlsfCodebook& cb = codebook_for(t, fs_khz, fr.signal_type);
  for (int s = 0; s < cb.stages; ++s) fr.nlsf_indices[s] = pick(0, cb.vectors[s] - 1);
  fr.interp = pick(0, 4);
  if (fr.signal_type == signal_voiced) {
    fr.lag_index = pick(0, 16 * fs_khz);
    fr.contour = pick(0, fs_khz == 8 ? 10 : 33);
    fr.periodicity = pick(0, 2);
    for (int& i : fr.ltp_index) i = pick(0, SKP_Silk_LTP_vq_sizes[fr.periodicity] - 1);
    fr.ltp_scale_index = pick(0, 2);
  }
  fr.seed = pick(0, 3);
  for (int i = 0; i < 20 * fs_khz; ++i) {
    const int r = pick(0, 99);
    fr.pulses[i] = static_cast<int8_t>(r < 70 ? 0 : r < 97 ? pick(-2, 2) : pick(-40, 40));
  }
  fr.vad = pick(0, 1);
  fr.termination = frame_term_last;
  return fr;
}

}  // namespace zorva::silk::testing
