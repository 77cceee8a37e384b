// The player's default mixer: one for the process, at most eight inputs, a live input never
// reconfigured in place, a pull that answers with the buffers' length or 0 for silence, the
// converters' render calls under the slots' ids and mutexes, and what the mixer frees.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "media/base/MutexPool.h"
#include "media/base/TrackedAlloc.h"
#include "media/device/EntryPool.h"
#include "media/processing/DeviceMixer.h"
#include "tests/media/support/BufferList.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

int constant_pull(void* user, audio_buffer* list, audio_buffer*) {
  const auto value = static_cast<std::int16_t>(reinterpret_cast<std::intptr_t>(user));
  auto* out = reinterpret_cast<std::int16_t*>(list->data);
  for (int i = 0; i < list->length / 2; ++i) out[i] = value;
  return list->length;
}

int silent_pull(void*, audio_buffer*, audio_buffer*) { return 0; }

void* level(int value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }

struct DeviceMixerTest : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(entry_init(8), 0);
    mixer = ios_mixer_create(&mono, 8);
    ASSERT_GE(mixer, 0);
  }
  void TearDown() override { ios_mixer_destroy(mixer); }
  // Pulls two buffers of `bytes` each after the render call's parameters; the mixer's result.
  int pull(int bytes, std::vector<std::int16_t>* first = nullptr, std::uint32_t* flags = nullptr,
           std::vector<std::int16_t>* second = nullptr) {
    std::vector<std::int16_t> a(static_cast<std::size_t>(bytes / 2), 0x5555), b(a);
    std::uint32_t action_flags = 0;
    mixer_render_params params{&action_flags, nullptr, 0, static_cast<std::uint32_t>(bytes / 2)};
    testing::BufferList list;
    list.add(&params, sizeof params).add(a.data(), static_cast<std::size_t>(bytes)).add(b.data(), static_cast<std::size_t>(bytes));
    const int result = ios_mixer_pull(mixer, list.head());
    if (first) *first = a;
    if (second) *second = b;
    if (flags) *flags = action_flags;
    return result;
  }
  audio_format mono{1, 8000, 16};
  int mixer = -1;
};

TEST_F(DeviceMixerTest, TheProcessHasOneMixerOfAtMostEightInputs) {
  EXPECT_EQ(ios_mixer_create(&mono, 8), -1) << "the process's mixer exists";
  ios_mixer_destroy(mixer);
  EXPECT_EQ(ios_mixer_create(&mono, 9), -1);
  mixer = ios_mixer_create(&mono, 8);
  EXPECT_GE(mixer, 0) << "made again once the first is gone";
}

// Each refusal of an input, with the line it logs.
TEST_F(DeviceMixerTest, InputsAreRefusedByTheMixersRules) {
  audio_format odd{1, 8000, 12};
  ASSERT_EQ(ios_mixer_config_input(mixer, 2, &mono, constant_pull, level(100)), 2);
  struct Case {
    const char* what;
    int handle, slot;
    const audio_format* format;
    mixer_pull_fn pull;
    const char* logged;
  } cases[] = {
      {"a slot above 7", mixer, 8, &mono, constant_pull, nullptr},
      {"a removal of no slot", mixer, -1, nullptr, nullptr, nullptr},
      {"a bad handle", mixer + 1, -1, &mono, constant_pull, nullptr},
      {"no pull function", mixer, -1, &mono, nullptr, "mixer_config_input: invalid argments"},
      {"no whole bytes per sample", mixer, -1, &odd, constant_pull, "mixer_config_input: invalid argments"},
      {"a live slot given", mixer, 2, &mono, constant_pull, "mixer_config_input: reconfig an existing input channel"},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    EXPECT_EQ(ios_mixer_config_input(c.handle, c.slot, c.format, c.pull, level(1)), -1) << c.what;
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << c.what;
    }
  }
  // The live input kept its source; a new one takes the first free slot.
  std::vector<std::int16_t> heard;
  EXPECT_EQ(pull(40, &heard), 80);
  EXPECT_EQ(heard[0], 100);
  EXPECT_EQ(ios_mixer_config_input(mixer, -1, &mono, constant_pull, level(300)), 0);
  EXPECT_EQ(ios_mixer_config_input(mixer, 2, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ios_mixer_config_input(mixer, 2, &mono, constant_pull, level(500)), 2) << "a freed slot is taken";
}

TEST_F(DeviceMixerTest, NinthInputFindsNoSlot) {
  for (int i = 0; i < 8; ++i) ASSERT_EQ(ios_mixer_config_input(mixer, -1, &mono, constant_pull, level(i)), i);
  testing::LogCapture log;
  EXPECT_EQ(ios_mixer_config_input(mixer, -1, &mono, constant_pull, level(9)), -1);
  EXPECT_TRUE(log.contains("too many streams for mixer"));
}

// The pull answers with the length of every buffer it rendered, or 0 when nothing was heard (the
// buffers then hold silence); a gone handle gives -1.
TEST_F(DeviceMixerTest, APullAnswersTheBuffersLengthOrSilence) {
  std::vector<std::int16_t> heard, second;
  std::uint32_t flags = 0;
  EXPECT_EQ(pull(40, &heard, &flags), 0) << "no input";
  EXPECT_EQ(heard[0], 0);
  EXPECT_EQ(flags, kRenderOutputIsSilence);
  ASSERT_EQ(ios_mixer_config_input(mixer, -1, &mono, silent_pull, nullptr), 0);
  EXPECT_EQ(pull(40, nullptr, &flags), 0) << "an input with nothing to give";
  EXPECT_EQ(flags, kRenderOutputIsSilence);
  ASSERT_EQ(ios_mixer_config_input(mixer, -1, &mono, constant_pull, level(7)), 1);
  EXPECT_EQ(pull(40, &heard, &flags, &second), 80);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(heard[19], 7);
  EXPECT_EQ(second[0], 7) << "every buffer after the parameters is rendered";
  const int gone = mixer;
  ios_mixer_destroy(mixer);
  mixer = -1;
  EXPECT_EQ(pull(40), -1);
  mixer = gone;
}

// A source with a level per pull that it writes into the destination, and into the copy when one
// is given; `give` bytes at most (all when 0).
struct CountedSource {
  std::int16_t value = 0;
  int give = 0;
  int calls = 0;
  static int pull(void* user, audio_buffer* list, audio_buffer* copy) {
    auto* s = static_cast<CountedSource*>(user);
    ++s->calls;
    const int bytes = s->give > 0 ? std::min(s->give, list->length) : list->length;
    for (audio_buffer* b : {list, copy})
      if (b)
        for (int i = 0; i < bytes / 2; ++i) reinterpret_cast<std::int16_t*>(b->data)[i] = s->value;
    return bytes;
  }
};

// A render call carries the id its input had when the call was made: once the input is removed,
// that id renders silence without asking its pull, and the slot's next input has a new id.
TEST_F(DeviceMixerTest, ARenderCallOfARemovedInputIsSilent) {
  CountedSource source{900, 12};
  ASSERT_EQ(ios_mixer_config_input(mixer, 3, &mono, CountedSource::pull, &source), 3);
  const int id = ios_mixer_input_id(mixer, 3);
  ASSERT_GE(id, 0);
  EXPECT_EQ(id % 8, 3);
  // The platform's two buffers: the pull fills the first, copies into the second, and the rest of
  // each after the bytes written is zeroed.
  std::vector<std::int16_t> left(10, 0x5555), right(10, 0x5555);
  testing::BufferList first, second;
  audio_buffer& a = *first.add(left.data(), 20).head()->next;
  audio_buffer& b = *second.add(right.data(), 20).head()->next;
  auto context = [](int v) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(v)); };
  std::uint32_t flags = 0;
  EXPECT_EQ(converter_input_render(context(id), &flags, &a, &b), 12);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(left, (std::vector<std::int16_t>{900, 900, 900, 900, 900, 900, 0, 0, 0, 0}));
  EXPECT_EQ(right, left);

  ASSERT_EQ(ios_mixer_config_input(mixer, 3, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ios_mixer_input_id(mixer, 3), -1);
  const int calls = source.calls;
  EXPECT_EQ(converter_input_render(context(id), &flags, &a, nullptr), 0);
  EXPECT_EQ(flags, kRenderOutputIsSilence);
  EXPECT_EQ(source.calls, calls) << "a removed input is not asked";

  CountedSource next{-5};
  ASSERT_EQ(ios_mixer_config_input(mixer, 3, &mono, CountedSource::pull, &next), 3);
  const int next_id = ios_mixer_input_id(mixer, 3);
  EXPECT_GT(next_id, id);
  EXPECT_EQ(next_id % 8, 3);
  flags = 0;
  EXPECT_EQ(converter_input_render(context(id), &flags, &a, nullptr), 0) << "the old id stays silent";
  EXPECT_EQ(flags, kRenderOutputIsSilence);
  flags = 0;
  EXPECT_EQ(converter_input_render(context(next_id), &flags, &a, nullptr), 20);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(left[9], -5);
}

// Each input plays through a converter into the mixer's format: a mono 8000 Hz source and a stereo
// 44100 Hz one play together into a stereo 44100 Hz mixer.
TEST(DeviceMixerFormats, SourcesOfAnyRateAndChannelsPlayTogether) {
  ASSERT_EQ(entry_init(8), 0);
  const audio_format stereo{2, 44100, 16}, narrow{1, 8000, 16};
  const int mixer = ios_mixer_create(&stereo, 8);
  ASSERT_GE(mixer, 0);
  CountedSource low{8000}, high{2000};
  ASSERT_EQ(ios_mixer_config_input(mixer, -1, &narrow, CountedSource::pull, &low), 0);
  ASSERT_EQ(ios_mixer_config_input(mixer, -1, &stereo, CountedSource::pull, &high), 1);
  std::vector<std::int16_t> out(882 * 2);
  std::uint32_t flags = 0;
  mixer_render_params params{&flags, nullptr, 0, 882};
  testing::BufferList list;
  list.add(&params, sizeof params).add(out.data(), 882 * 4);
  for (int cycle = 0; cycle < 5; ++cycle) ASSERT_EQ(ios_mixer_pull(mixer, list.head()), 882 * 4);
  EXPECT_EQ(flags, 0u);
  EXPECT_GT(low.calls, 0);
  EXPECT_GT(high.calls, 0);
  // Past the resampler's start both are heard in both channels: the average of the two levels.
  for (std::size_t i = 400; i < out.size(); ++i) ASSERT_NEAR(out[i], (8000 + 2000) / 2, 60) << i;
  ios_mixer_destroy(mixer);
}

// The mixer's record, each slot's converter (kept across the slot's inputs) and each slot's pool
// mutex are given back when the mixer goes.
TEST(DeviceMixerFree, TheMixerGivesBackItsConvertersAndMutexes) {
  ASSERT_EQ(entry_init(8), 0);
  const int mutexes = mutex_pool_bound();
  const audio_format mono{1, 8000, 16};
  const int mixer = ios_mixer_create(&mono, 8);
  ASSERT_GE(mixer, 0);
  EXPECT_EQ(mutex_pool_bound(), mutexes + 8);
  EXPECT_EQ(debug_live_blocks_tagged("ios_mixer_create"), 1);
  CountedSource a{1}, b{2};
  ASSERT_EQ(ios_mixer_config_input(mixer, 0, &mono, CountedSource::pull, &a), 0);
  ASSERT_EQ(ios_mixer_config_input(mixer, 1, &mono, CountedSource::pull, &b), 1);
  ASSERT_EQ(ios_mixer_config_input(mixer, 0, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ios_mixer_config_input(mixer, 0, &mono, CountedSource::pull, &b), 0);
  EXPECT_EQ(debug_live_blocks_tagged("create_convert_unit"), 2) << "a slot's converter serves its next input";
  ios_mixer_destroy(mixer);
  EXPECT_EQ(debug_live_blocks_tagged("create_convert_unit"), 0);
  EXPECT_EQ(debug_live_blocks_tagged("ios_mixer_create"), 0);
  EXPECT_EQ(mutex_pool_bound(), mutexes);
}

// An input is removed while the render thread is inside its pull: the removal waits for that pull
// (the slot is never reset under it), and the next render of the slot is silent.
TEST(DeviceMixerRace, RemovingAnInputWaitsForItsRunningPull) {
  ASSERT_EQ(entry_init(8), 0);
  const audio_format mono{1, 8000, 16};
  const int mixer = ios_mixer_create(&mono, 8);
  ASSERT_GE(mixer, 0);
  testing::HeldPull held;
  held.level = 300;
  ASSERT_EQ(ios_mixer_config_input(mixer, -1, &mono, testing::HeldPull::pull, &held), 0);
  std::vector<std::int16_t> out(160);
  std::uint32_t flags = 0;
  mixer_render_params params{&flags, nullptr, 0, 160};
  testing::BufferList list;
  list.add(&params, sizeof params).add(out.data(), 320);
  int first = -1;
  held.remove_during_pull([&] { first = ios_mixer_pull(mixer, list.head()); },
                          [&] { ios_mixer_config_input(mixer, 0, nullptr, nullptr, nullptr); });
  EXPECT_FALSE(held.removed_before_return) << "the input was reset while its pull ran";
  EXPECT_EQ(first, 320);
  EXPECT_EQ(out[0], 300);
  EXPECT_EQ(ios_mixer_input_id(mixer, 0), -1);
  EXPECT_EQ(ios_mixer_pull(mixer, list.head()), 0) << "the removed input is silent";
  EXPECT_EQ(held.calls, 1) << "a removed input is not pulled again";
  ios_mixer_destroy(mixer);
}

}  // namespace
}  // namespace zorva::media
