// The capture encoder: packets reach the writer with the input level, long silence goes out as
// empty frames marked with level -1, and a destroyed encoder refuses pushes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/codecs/Codec.h"
#include "media/device/EntryPool.h"
#include "media/stream/CaptureEncoder.h"
#include "tests/media/SpeechSamples.h"

namespace zorva::media {
namespace {

struct Written {
  std::vector<int> levels;
  std::vector<int> sizes;
  static void write(void* context, audio_buffer* packet, int level) {
    auto* w = static_cast<Written*>(context);
    w->levels.push_back(level);
    w->sizes.push_back(packet->length);
    buf_release(packet);
  }
};

audio_buffer* pcm_buffer(const std::vector<std::int16_t>& samples) {
  audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(samples.size() * 2));
  std::memcpy(b->data, samples.data(), samples.size() * 2);
  return b;
}

TEST(CaptureEncoder, WritesPacketsWithTheLevelAndMarksSilence) {
  ASSERT_EQ(entry_init(8), 0);
  Written w;
  int h = enc_create(decoder_format{kCodecSpeex, 0, 8000, 1, 16}, 4, true, false, Written::write, &w);
  ASSERT_GE(h, 0);
  auto loud = testing::tone(8000, 300, 160, 16384);
  ASSERT_EQ(enc_push(h, pcm_buffer(loud), 160, false), 0);
  ASSERT_EQ(w.levels.size(), 1u);
  EXPECT_NEAR(w.levels[0], 50, 1);
  EXPECT_EQ(w.sizes[0], 20);
  std::vector<std::int16_t> quiet(160, 0);
  for (int i = 0; i < 8; ++i) enc_push(h, pcm_buffer(quiet), 160, true);
  ASSERT_EQ(w.levels.size(), 9u);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(w.levels[static_cast<std::size_t>(i)], 0);
  EXPECT_EQ(w.levels[7], -1);  // the empty frame: no voice
  EXPECT_EQ(w.levels[8], -1);
  enc_destroy(h);
  EXPECT_EQ(enc_push(h, pcm_buffer(loud), 160, false), -1);
  EXPECT_EQ(w.levels.size(), 9u);
  // A codec without a working encoder makes no capture encoder.
  EXPECT_EQ(enc_create(decoder_format{kCodecSilk, 0, 16000, 1, 16}, 4, true, false, Written::write, &w), -1);
}

}  // namespace
}  // namespace zorva::media
