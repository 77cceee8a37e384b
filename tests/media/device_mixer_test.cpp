// The player's default mixer: one for the process, at most eight inputs, a live input never
// reconfigured in place, and a pull that answers with the buffers' length or 0 for silence.
#include <gtest/gtest.h>

#include <vector>

#include "media/device/EntryPool.h"
#include "media/processing/DeviceMixer.h"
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
  // Pulls two buffers of `bytes` each; the mixer's result.
  int pull(int bytes, std::vector<std::int16_t>* first = nullptr) {
    std::vector<std::int16_t> a(static_cast<std::size_t>(bytes / 2), 0x5555), b(a);
    audio_buffer head;
    buf_list_init(&head);
    audio_buffer ba{nullptr, nullptr, bytes, reinterpret_cast<std::uint8_t*>(a.data()), [](audio_buffer*) {}};
    audio_buffer bb{nullptr, nullptr, bytes, reinterpret_cast<std::uint8_t*>(b.data()), [](audio_buffer*) {}};
    buf_link_tail(&head, &ba);
    buf_link_tail(&head, &bb);
    const int result = ios_mixer_pull(mixer, &head);
    if (first) *first = a;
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
  std::vector<std::int16_t> heard;
  EXPECT_EQ(pull(40, &heard), 0) << "no input";
  EXPECT_EQ(heard[0], 0);
  ASSERT_EQ(ios_mixer_config_input(mixer, -1, &mono, silent_pull, nullptr), 0);
  EXPECT_EQ(pull(40), 0) << "an input with nothing to give";
  ASSERT_EQ(ios_mixer_config_input(mixer, -1, &mono, constant_pull, level(7)), 1);
  EXPECT_EQ(pull(40, &heard), 80);
  EXPECT_EQ(heard[19], 7);
  const int gone = mixer;
  ios_mixer_destroy(mixer);
  mixer = -1;
  EXPECT_EQ(pull(40), -1);
  mixer = gone;
}

}  // namespace
}  // namespace zorva::media
