// The mixer on a machine out of memory: an input whose cycle cannot be held is dropped for that
// cycle with a log line, the other inputs play on, nothing throws on the render thread, and the
// input plays again once memory is back.
#include <gtest/gtest.h>

#include <vector>

#include "media/device/EntryPool.h"
#include "media/processing/GenericMixer.h"
#include "tests/media/allocs/CountingNew.h"
#include "tests/media/support/BufferList.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

// An input that gives a constant level and counts the bytes it gave.
struct Level {
  std::int16_t value;
  long long given = 0;
  static int pull(void* user, audio_buffer* list, audio_buffer*) {
    auto* s = static_cast<Level*>(user);
    std::fill_n(reinterpret_cast<std::int16_t*>(list->data), list->length / 2, s->value);
    s->given += list->length;
    return list->length;
  }
};

// Pulls `bytes` into one buffer: the mixer's result and what it wrote.
int pull(int mixer, int bytes, std::vector<std::int16_t>* out) {
  out->assign(static_cast<std::size_t>(bytes / 2), 0x5555);
  testing::BufferList list;
  list.add(out->data(), static_cast<std::size_t>(bytes));
  return generic_mixer_pull(mixer, list.head());
}

TEST(MixerMemory, AnInputTheMixerCannotHoldIsDroppedForThatPull) {
  Level music{2000}, voice{8000};
  std::vector<std::int16_t> out;
  ASSERT_EQ(entry_init(8), 0);
  const audio_format stereo{2, 44100, 16}, narrow{1, 16000, 16};
  const int mixer = generic_mixer_create(&stereo, 2);
  ASSERT_GE(mixer, 0);
  // The music has played pulls of 2048 frames: its scratch holds them.
  ASSERT_EQ(generic_mixer_config_input(mixer, -1, &stereo, Level::pull, &music), 0);
  ASSERT_EQ(pull(mixer, 8192, &out), 8192);
  ASSERT_EQ(generic_mixer_config_input(mixer, -1, &narrow, Level::pull, &voice), 1);
  ASSERT_EQ(pull(mixer, 1764, &out), 1764);
  {
    // Memory runs short: no block above 4000 bytes. The voice's 1488 bytes of input still find
    // room; their resampled form (8192 bytes) does not.
    testing::RefusingAbove refusing(4000);
    testing::LogCapture log;
    const long long given = voice.given;
    EXPECT_EQ(pull(mixer, 8192, &out), 8192);
    EXPECT_GT(refusing.refused(), 0);
    EXPECT_TRUE(log.contains("no memory, just drop 1488 bytes (unresampled)"));
    EXPECT_EQ(voice.given - given, 1488) << "the voice gave its bytes, which were dropped";
    for (std::int16_t v : out) ASSERT_EQ(v, 2000) << "only the music is heard";
  }
  // Memory is back: the voice is heard again beside the music.
  ASSERT_EQ(pull(mixer, 8192, &out), 8192);
  EXPECT_NEAR(out[4000], (2000 + 8000) / 2, 60);
  generic_mixer_destroy(mixer);
}

}  // namespace
}  // namespace zorva::media
