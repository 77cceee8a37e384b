// The software stream mixer: conversion to the output format, carried resampler input, the
// anti-clipping average, the limit of eight heard inputs, and handles that have gone.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "media/base/TrackedAlloc.h"
#include "media/device/EntryPool.h"
#include "media/processing/GenericMixer.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/support/BufferList.h"

namespace zorva::media {
namespace {

// An input that plays `samples` (interleaved) in a loop and counts what it was asked for.
struct Source {
  std::vector<std::int16_t> samples;
  std::size_t pos = 0;
  int pulls = 0;
  long long bytes = 0;
  static int pull(void* user, audio_buffer* list, audio_buffer*) {
    auto* s = static_cast<Source*>(user);
    ++s->pulls;
    auto* out = reinterpret_cast<std::int16_t*>(list->data);
    int n = list->length / 2;
    for (int i = 0; i < n; ++i) {
      out[i] = s->samples[s->pos];
      s->pos = (s->pos + 1) % s->samples.size();
    }
    s->bytes += n * 2;
    return n * 2;
  }
};

struct MixerTest : ::testing::Test {
  void SetUp() override { ASSERT_EQ(entry_init(8), 0); }
  // Pulls `bytes` into one output buffer; returns the samples and the mixer's result.
  std::vector<std::int16_t> pull(int mixer, int bytes, int* result = nullptr) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(bytes + 1) / 2 + 1, 0x5555);
    audio_buffer head;
    buf_list_init(&head);
    audio_buffer b{nullptr, nullptr, bytes, reinterpret_cast<std::uint8_t*>(out.data()), [](audio_buffer*) {}};
    buf_list_init(&b);
    buf_link_tail(&head, &b);
    int r = generic_mixer_pull(mixer, &head);
    if (result) *result = r;
    return out;
  }
};

TEST_F(MixerTest, FullScaleInputsOfOneSignAverageWithoutClipping) {
  audio_format mono{1, 8000, 16};
  int mixer = generic_mixer_create(&mono, 4);
  ASSERT_GE(mixer, 0);
  Source a{{32767}}, b{{32767}}, c{{-32768}};
  ASSERT_EQ(generic_mixer_config_input(mixer, -1, &mono, Source::pull, &a), 0);
  ASSERT_EQ(generic_mixer_config_input(mixer, -1, &mono, Source::pull, &b), 1);
  int result = 0;
  auto out = pull(mixer, 320, &result);
  EXPECT_EQ(result, 320);
  for (int i = 0; i < 160; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 32767);
  // A third input of the other sign lowers the average; nothing wraps.
  ASSERT_EQ(generic_mixer_config_input(mixer, -1, &mono, Source::pull, &c), 2);
  out = pull(mixer, 320);
  EXPECT_EQ(out[0], (32767 + 32767 - 32768) / 3);
  generic_mixer_destroy(mixer);
}

TEST_F(MixerTest, AnOddPullIsTruncatedToWholeFrames) {
  audio_format mono{1, 8000, 16};
  int mixer = generic_mixer_create(&mono, 2);
  Source a{{1000}};
  generic_mixer_config_input(mixer, -1, &mono, Source::pull, &a);
  int result = 0;
  auto out = pull(mixer, 1001, &result);
  EXPECT_EQ(result, 1000);
  EXPECT_EQ(a.bytes, 1000);
  EXPECT_EQ(out[499], 1000);
  EXPECT_EQ(out[500] & 0xFF, 0x55);  // the odd byte is left alone
  generic_mixer_destroy(mixer);
}

TEST_F(MixerTest, NarrowbandSinesFillAStereo44100Output) {
  struct Case {
    int rate;
    double freq;
  };
  for (Case c : {Case{8000, 400}, Case{16000, 1000}}) {
    SCOPED_TRACE(c.rate);
    audio_format out_fmt{2, 44100, 16}, in_fmt{1, c.rate, 16};
    int mixer = generic_mixer_create(&out_fmt, 2);
    Source s{testing::tone(c.rate, c.freq, c.rate)};  // one second, a whole number of periods
    ASSERT_EQ(generic_mixer_config_input(mixer, -1, &in_fmt, Source::pull, &s), 0);
    std::vector<std::int16_t> left;
    const int pull_bytes = 441 * 4;  // 10 ms
    const int pulls = 100;
    int short_pulls = 0;
    for (int i = 0; i < pulls; ++i) {
      int result = 0;
      auto out = pull(mixer, pull_bytes, &result);
      if (result != pull_bytes) ++short_pulls;
      for (int k = 0; k < 441; ++k) {
        ASSERT_EQ(out[static_cast<std::size_t>(2 * k)], out[static_cast<std::size_t>(2 * k + 1)]);
        left.push_back(out[static_cast<std::size_t>(2 * k)]);
      }
    }
    EXPECT_LE(short_pulls, 2);  // only while the resampler fills its delay
    // The carried input keeps time: a second of output took a second of input, within a frame or two.
    EXPECT_NEAR(static_cast<double>(s.bytes) / 2, c.rate, 4);
    // The tone survives: count rising zero crossings over the last half second.
    int crossings = 0;
    for (std::size_t i = left.size() / 2 + 1; i < left.size(); ++i)
      if (left[i - 1] < 0 && left[i] >= 0) ++crossings;
    EXPECT_NEAR(crossings, c.freq / 2, 2);
    generic_mixer_destroy(mixer);
  }
}

TEST_F(MixerTest, OnlyEightInputsAreHeardAndSlotsRunOut) {
  audio_format mono{1, 8000, 16};
  int mixer = generic_mixer_create(&mono, 9);
  std::vector<Source> sources(10);
  for (int i = 0; i < 9; ++i) {
    sources[static_cast<std::size_t>(i)].samples = {static_cast<std::int16_t>(i < 8 ? 800 : 30000)};
    ASSERT_EQ(generic_mixer_config_input(mixer, -1, &mono, Source::pull, &sources[static_cast<std::size_t>(i)]), i);
  }
  EXPECT_EQ(generic_mixer_config_input(mixer, -1, &mono, Source::pull, &sources[9]), -1);
  auto out = pull(mixer, 40);
  EXPECT_EQ(out[0], 800);                // the ninth is pulled but not heard
  EXPECT_EQ(sources[8].pulls, 1);
  // Removing one frees its slot for a new input, which takes the same slot.
  EXPECT_EQ(generic_mixer_config_input(mixer, 3, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(generic_mixer_config_input(mixer, -1, &mono, Source::pull, &sources[9]), 3);
  generic_mixer_destroy(mixer);
}

TEST_F(MixerTest, ALiveResampledInputKeepsItsChannels) {
  audio_format out_fmt{2, 44100, 16}, mono16{1, 16000, 16}, stereo16{2, 16000, 16}, mono8{1, 8000, 16};
  int mixer = generic_mixer_create(&out_fmt, 2);
  Source s{testing::tone(16000, 500, 1600)};
  ASSERT_EQ(generic_mixer_config_input(mixer, -1, &mono16, Source::pull, &s), 0);
  pull(mixer, 1764);
  EXPECT_EQ(generic_mixer_config_input(mixer, 0, &stereo16, Source::pull, &s), -1);
  EXPECT_EQ(generic_mixer_config_input(mixer, 0, &mono8, Source::pull, &s), 0);  // a new rate is fine
  int result = 0;
  pull(mixer, 1764, &result);
  EXPECT_GT(result, 0);
  generic_mixer_destroy(mixer);
}

TEST_F(MixerTest, GoneHandlesAreRefused) {
  audio_format mono{1, 8000, 16};
  EXPECT_EQ(generic_mixer_create(nullptr, 2), -1);
  audio_format odd{1, 8000, 12};
  EXPECT_EQ(generic_mixer_create(&odd, 2), -1);
  EXPECT_EQ(generic_mixer_create(&mono, 0), -1);
  int used = entry_used();
  int mixer = generic_mixer_create(&mono, 2);
  ASSERT_GE(mixer, 0);
  EXPECT_EQ(generic_mixer_destroy(mixer), 0);
  EXPECT_EQ(entry_used(), used);
  Source a{{1}};
  int result = 0;
  pull(mixer, 20, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(generic_mixer_config_input(mixer, -1, &mono, Source::pull, &a), -1);
  // The slot's next handle differs from the gone one.
  int again = generic_mixer_create(&mono, 2);
  EXPECT_NE(again, mixer);
  EXPECT_EQ(entry_put(mixer), -1);  // a stale handle never drops another entry's reference
  EXPECT_NE(entry_get(again), nullptr);
  entry_put(again);
  generic_mixer_destroy(again);
}

// A mixer is one block of the tracked allocator, its slots inside it, listed under its tag while
// it lives.
TEST_F(MixerTest, TheRecordAndItsSlotsAreOneTrackedBlock) {
  audio_format mono{1, 8000, 16};
  const std::int64_t blocks = debug_live_blocks(), bytes = debug_live_bytes();
  const std::int64_t tagged = debug_live_blocks_tagged("generic_mixer_create");
  const int small = generic_mixer_create(&mono, 1);
  ASSERT_GE(small, 0);
  EXPECT_EQ(debug_live_blocks(), blocks + 1);
  const std::int64_t one_slot = debug_live_bytes() - bytes;
  const int large = generic_mixer_create(&mono, 9);
  ASSERT_GE(large, 0);
  EXPECT_EQ(debug_live_blocks(), blocks + 2);
  EXPECT_EQ(debug_live_blocks_tagged("generic_mixer_create"), tagged + 2);
  const std::int64_t nine_slots = debug_live_bytes() - bytes - one_slot;
  EXPECT_EQ((nine_slots - one_slot) % 8, 0);
  EXPECT_GT(nine_slots - one_slot, 8 * 64) << "the slots are in the record's block";
  Source a{{1}};
  ASSERT_EQ(generic_mixer_config_input(small, -1, &mono, Source::pull, &a), 0);
  generic_mixer_destroy(small);
  generic_mixer_destroy(large);
  EXPECT_EQ(debug_live_blocks(), blocks);
  EXPECT_EQ(debug_live_bytes(), bytes);
  EXPECT_EQ(debug_live_blocks_tagged("generic_mixer_create"), tagged);
}

// Removing an input while the render thread is inside its pull waits until that pull has returned:
// the input's owner may free what the pull works on as soon as the removal returns.
TEST_F(MixerTest, RemovingAnInputWaitsForItsPullToFinish) {
  audio_format mono{1, 8000, 16};
  const int mixer = generic_mixer_create(&mono, 2);
  ASSERT_GE(mixer, 0);
  testing::HeldPull held;
  ASSERT_EQ(generic_mixer_config_input(mixer, -1, &mono, testing::HeldPull::pull, &held), 0);

  std::vector<std::int16_t> mixed;
  int removal = -1;
  held.remove_during_pull([&] { mixed = pull(mixer, 320); },
                          [&] { removal = generic_mixer_config_input(mixer, 0, nullptr, nullptr, nullptr); });
  EXPECT_FALSE(held.removed_before_return) << "the removal returned while the input was being pulled";
  EXPECT_EQ(removal, 0);
  EXPECT_EQ(mixed[0], 1000) << "the pull that was under way is mixed";
  int result = -1;
  pull(mixer, 320, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(held.calls, 1) << "a removed input is not pulled again";
  generic_mixer_destroy(mixer);
}

TEST(MixWithGain, AnInputThatRanOutStillCountsInTheAverage) {
  std::int16_t a[4] = {32767, 32767, 100, 100};
  const std::int16_t* src[2] = {a, a};
  int avail[2] = {4, 2};  // the second input runs out after two samples and adds 0
  std::int16_t out[4];
  mix_with_gain(src, avail, 2, out, 4, 0);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[2], 50);
}

}  // namespace
}  // namespace zorva::media
