// The capture encoder: packets reach the writer with the input level, long silence goes out as
// empty frames marked with level -1, a destroyed encoder refuses pushes, and the encoder's record is
// a tracked block that no way out of its creation or its life leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/base/TrackedAlloc.h"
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

TEST(CaptureEncoder, ItsRecordIsATrackedBlockThatNoEndLeavesBehind) {
  ASSERT_EQ(entry_init(8), 0);
  Written w;
  const std::int64_t before = debug_live_blocks_tagged("enc_create");
  const int h = enc_create(decoder_format{kCodecSpeex, 0, 8000, 1, 16}, 4, false, true, Written::write, &w);
  ASSERT_GE(h, 0);
  EXPECT_EQ(debug_live_blocks_tagged("enc_create"), before + 1) << "a live encoder shows under its tag";
  enc_destroy(h);
  EXPECT_EQ(debug_live_blocks_tagged("enc_create"), before) << "destroyed";

  // Creations that fail after the record was made give it back: the codec cannot start, or the
  // entry pool is full.
  std::vector<int> fillers;
  static int filler;
  struct Case {
    const char* name;
    int codec;
    bool pool_full;
  };
  for (const Case& c : {Case{"no encoder for the codec", kCodecSilk, false}, Case{"pool full", kCodecSpeex, true}}) {
    if (c.pool_full)
      for (int f; (f = entry_alloc(&filler, [](void*) {})) >= 0;) fillers.push_back(f);
    EXPECT_EQ(enc_create(decoder_format{c.codec, 0, c.codec == kCodecSilk ? 16000 : 8000, 1, 16}, 4, false, true,
                         Written::write, &w),
              -1)
        << c.name;
    EXPECT_EQ(debug_live_blocks_tagged("enc_create"), before) << c.name;
  }
  for (int f : fillers) entry_dealloc(f);
  EXPECT_TRUE(w.levels.empty());
}

}  // namespace
}  // namespace zorva::media
