#pragma once
// AAC for tests above the decoder: the committed test tables installed as the process's published
// set (the decoder refuses a test set), and ADTS frames of one tone written for a stream's set-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/base/AudioBuffer.h"
#include "media/codecs/Codec.h"
#include "media/codecs/TableSetCodecs.h"
#include "tests/media/codecs/aac/AacToneStream.h"
#include "tests/media/codecs/aac/SbrWriter.h"
#include "tests/support/TempDir.h"

namespace zorva::media::testing {

// The frames of a set installed this way decode (to tones written for the test tables).
inline void install_tables_as_published(const zorva::test::TempDir& dir, const std::string& codec, int id) {
  const std::string data = std::getenv("ZORVA_DATA_DIR") ? std::getenv("ZORVA_DATA_DIR") : ZORVA_TEST_DATA_DIR;
  std::string tables = zorva::test::readWholeFile(data + "/codecs/" + codec + "_test_tables.txt");
  const size_t at = tables.find("\nset test\n");
  ASSERT_NE(at, std::string::npos);
  tables.replace(at, 10, "\nset published\n");
  buf_pool_destroy();
  std::filesystem::create_directories(dir.path());
  zorva::test::writeWholeFile(dir / (codec + "_tables.txt"), tables);
  codec_load_table_sets(dir.path().string());
  ASSERT_TRUE(codec_decoder_available(id));
}

inline void install_aac_tables_as_published(const zorva::test::TempDir& dir) {
  install_tables_as_published(dir, "aac", kCodecAac);
}

// `count` ADTS frames of a tone at spectral line 40 (about 436 Hz at 22050 Hz) for a stream of
// that rate, channels and object type, each with a spectral band replication payload when `sbr`.
inline std::vector<std::vector<std::uint8_t>> aac_tone_frames(int rate, int channels, int object_type, bool sbr,
                                                              int count) {
  const bool sbr_stream = object_type == 5 || object_type == 29;
  aac::test::ToneStream tone(channels, rate, object_type, sbr_stream && rate <= 24000 ? 2 : 1);
  const aac::test::SbrWriter writer(aac::test::test_tables(), 2 * rate, {});
  std::vector<std::vector<std::uint8_t>> frames;
  for (int i = 0; i < count; ++i) {
    const auto payload = tone.frame(40, 1000, 124, [&](aac::test::BitWriter& w) {
      if (!sbr) return;
      const std::vector<aac::test::SbrChannelSpec> specs(static_cast<std::size_t>(channels));
      aac::test::SbrWriter::fill_element(w, writer.data(i % 8 == 0, specs), false);
    });
    frames.push_back(aac::test::adts_frame(payload));
  }
  return frames;
}

}  // namespace zorva::media::testing
