// Decoding streams: stale handles, the start level, concealment of lost frames at most once per
// ten seconds, underrun accounting, and a stream heard through the mixer.
#include <gtest/gtest.h>

#include <vector>

#include "media/base/MediaClock.h"
#include "media/codecs/Codec.h"
#include "media/device/EntryPool.h"
#include "media/processing/GenericMixer.h"
#include "media/stream/DecodingStream.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/support/AacNotes.h"
#include "tests/media/support/EngineSupport.h"
#include "tests/support/TempDir.h"

namespace zorva::media {
namespace {

// Speex packets (8 kHz, quality 4: 20 bytes, 320 PCM bytes each) of a tone.
std::vector<std::vector<std::uint8_t>> speex_packets(int count) { return testing::speex_tone_frames(count, 4, 300); }

const decoder_format kSpeex8k{kCodecSpeex, 20, 8000, 1, 16};

media_packet_header header(std::uint32_t seq, std::uint32_t frame_seq) {
  media_packet_header h{};
  h.seq = seq;
  h.frame_seq = frame_seq;
  return h;
}

int pull_bytes(int handle, int bytes) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
  audio_buffer head, b{nullptr, nullptr, bytes, data.data(), [](audio_buffer*) {}};
  buf_list_init(&head);
  buf_list_init(&b);
  buf_link_tail(&head, &b);
  return backend_pull(handle, &head, nullptr);
}

struct StreamTest : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  void SetUp() override {
    media_clock_use(clock);
    backend_init();
  }
  void TearDown() override {
    backend_cleanup();
    media_clock_use(nullptr);
  }
};

TEST_F(StreamTest, AHandleOfADestroyedStreamIsRefused) {
  int first = backend_create(0, kSpeex8k, nullptr);
  ASSERT_GE(first, 0);
  backend_destroy(first);
  int second = backend_create(0, kSpeex8k, nullptr);
  ASSERT_GE(second, 0);
  EXPECT_EQ(second % kStreamSlots, first % kStreamSlots);  // the same slot, reused
  auto packets = speex_packets(1);
  EXPECT_EQ(backend_input(nullptr, first, packets[0].data(), 20), -1);
  EXPECT_EQ(backend_input(nullptr, second, packets[0].data(), 20), 20);
  EXPECT_EQ(backend_stat(first, nullptr, nullptr, nullptr, nullptr), -1);
  // Codecs without a decoder make no stream.
  EXPECT_EQ(backend_create(0, decoder_format{kCodecSilk, 0, 16000, 1, 16}, nullptr), -1);
}

TEST_F(StreamTest, PlaybackStartsAtTheStartLevel) {
  struct Case {
    int limit, level;
  };
  auto packets = speex_packets(40);
  for (Case c : {Case{80, 20}, Case{40, 16}, Case{0, 16}, Case{-1, 1}}) {
    SCOPED_TRACE(c.limit);
    int h = backend_create(c.limit, kSpeex8k, nullptr);
    EXPECT_EQ(pull_bytes(h, 320), 0);  // nothing queued: starved
    for (int i = 0; i < c.level - 1; ++i) backend_input(nullptr, h, packets[static_cast<std::size_t>(i)].data(), 20);
    EXPECT_FALSE(backend_playing(h));
    backend_input(nullptr, h, packets[static_cast<std::size_t>(c.level)].data(), 20);
    EXPECT_TRUE(backend_playing(h));
    backend_destroy(h);
  }
}

TEST_F(StreamTest, LostFramesAreConcealedAtMostOnceEveryTenSeconds) {
  auto packets = speex_packets(1);
  // Frames fed with their numbers, the seconds passed before each, and the buffers queued after
  // each, counted from the stream's first frame: every frame decodes to one buffer, every concealed
  // frame adds one.
  struct Feed {
    std::uint32_t frame_seq;
    int seconds;
    int queued;
  };
  struct Case {
    const char* name;
    std::vector<Feed> feeds;
  };
  const Case cases[] = {
      {"a speaker numbering by 1",
       {{10, 0, 1},
        {11, 0, 2},
        {13, 0, 4},    // frame 12 concealed
        {16, 5, 5},    // within ten seconds: nothing concealed
        {19, 11, 8},   // frames 17 and 18 concealed
        {20, 0, 9}}},
      {"a speaker numbering by 2",
       {{100, 0, 1},
        {102, 0, 2},   // the step is learnt before anything is concealed
        {104, 0, 3},
        {106, 0, 4},
        {110, 0, 6},   // frame 108 concealed: no hold was started by the clean frames
        {112, 0, 7},
        {116, 5, 8}}}, // within ten seconds of the last: nothing concealed
      {"a first gap of 2 before the step is known",
       {{10, 0, 1},
        {12, 0, 2},    // not concealed, and no hold started
        {13, 0, 3},
        {15, 0, 5}}},  // frame 14 concealed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int h = backend_create(-1, kSpeex8k, nullptr);
    ASSERT_GE(h, 0);
    for (const Feed& f : c.feeds) {
      SCOPED_TRACE(f.frame_seq);
      clock->advance(std::chrono::seconds(f.seconds));
      media_packet_header hd = header(0, f.frame_seq);
      backend_input(&hd, h, packets[0].data(), 20);
      int count = 0;
      backend_stat(h, nullptr, &count, nullptr, nullptr);
      EXPECT_EQ(count, f.queued);
    }
    backend_destroy(h);
  }
  // Without frame numbers, a sequence jump of 4 is one lost packet of four frames.
  const int h = backend_create(-1, kSpeex8k, nullptr);
  for (std::uint32_t seq : {100u, 104u}) {
    media_packet_header hd = header(seq, 0xFFFFFFFFu);
    backend_input(&hd, h, packets[0].data(), 20);
  }
  int count = 0;
  backend_stat(h, nullptr, &count, nullptr, nullptr);
  EXPECT_EQ(count, 6);
  backend_destroy(h);
}

// Without frame numbers an AAC packet holds two frames: a sequence jump of 4 conceals two.
TEST_F(StreamTest, AnAacStreamConcealsTwoFramesForAJumpOfFour) {
  zorva::test::TempDir dir;
  testing::install_aac_tables_as_published(dir);
  const auto frames = testing::aac_tone_frames(22050, 1, 2, false, 2);
  const int profile = 2;
  const int h = backend_create(-1, decoder_format{kCodecAac, 20, 22050, 1, 16}, &profile);
  ASSERT_GE(h, 0);
  int counts[2] = {};
  for (int i = 0; i < 2; ++i) {
    media_packet_header hd = header(100 + 4 * static_cast<std::uint32_t>(i), 0xFFFFFFFFu);
    backend_input(&hd, h, frames[static_cast<std::size_t>(i)].data(), static_cast<int>(frames[static_cast<std::size_t>(i)].size()));
    backend_stat(h, nullptr, &counts[i], nullptr, nullptr);
  }
  EXPECT_EQ(counts[1] - counts[0], counts[0] + 2) << "the second packet's frames and two concealed before them";
  backend_destroy(h);
  codec_install_aac_tables(nullptr);
}

TEST_F(StreamTest, RunningDryCountsOneUnderrun) {
  auto packets = speex_packets(20);
  int h = backend_create(64, kSpeex8k, nullptr);
  for (auto& p : packets) backend_input(nullptr, h, p.data(), 20);
  ASSERT_TRUE(backend_playing(h));
  EXPECT_EQ(pull_bytes(h, 320 * 19 + 100), 320 * 19 + 100);
  EXPECT_EQ(pull_bytes(h, 320), 220);  // runs dry inside this buffer
  int limit = 0, count = 0, min_count = 0, underruns = 0;
  ASSERT_EQ(backend_stat(h, &limit, &count, &min_count, &underruns), 0);
  EXPECT_EQ(limit, 64);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(underruns, 1);
  EXPECT_EQ(min_count, -1);
  ASSERT_EQ(backend_stat(h, nullptr, nullptr, nullptr, &underruns), 0);
  EXPECT_EQ(underruns, 0);  // the reading restarts the count
  EXPECT_EQ(*backend_pullpos(h), 320u * 20);
  backend_destroy(h);
}

TEST_F(StreamTest, AStreamIsHeardThroughTheMixer) {
  ASSERT_EQ(entry_init(8), 0);
  auto packets = speex_packets(30);
  int h = backend_create(0, kSpeex8k, nullptr);
  for (auto& p : packets) backend_input(nullptr, h, p.data(), 20);
  audio_format out{2, 44100, 16}, in{1, 8000, 16};
  int mixer = generic_mixer_create(&out, 2);
  ASSERT_EQ(generic_mixer_config_input(mixer, -1, &in, backend_mixer_pull, reinterpret_cast<void*>(static_cast<std::intptr_t>(h))), 0);
  std::vector<std::int16_t> pcm(441 * 2 * 4);
  audio_buffer head, b{nullptr, nullptr, static_cast<int>(pcm.size() * 2), reinterpret_cast<std::uint8_t*>(pcm.data()), [](audio_buffer*) {}};
  buf_list_init(&head);
  buf_list_init(&b);
  buf_link_tail(&head, &b);
  EXPECT_GT(generic_mixer_pull(mixer, &head), 0);
  int loud = 0;
  for (auto s : pcm) loud += s > 1000 || s < -1000;
  EXPECT_GT(loud, 100);
  generic_mixer_destroy(mixer);
  backend_destroy(h);
}

}  // namespace
}  // namespace zorva::media
