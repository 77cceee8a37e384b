// A record file of recorded speech replayed by the studio, through the software mixer on a device
// of its own and through the media engine's player: what comes out of the file device sounds like
// what was recorded.
#include <gtest/gtest.h>

#include "tests/media/support/DeviceAudioPorts.h"
#include "media/client/EngineStreamPort.h"
#include "media/device/EntryPool.h"
#include "media/device/Wav.h"
#include "tests/media/client/AudioMgrFakes.h"
#include "tests/media/support/StudioFixture.h"
#include "tests/support/TempDir.h"

namespace zorva::media {
namespace {

using namespace testing;

struct Ended : IAudioStudioReplayObserver {
  Journal journal;
  void OnReplayStopped(AudioStudioReason reason, std::uint32_t) override {
    journal.add("ended " + std::to_string(reason));
  }
};

struct StudioPlayback : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  zorva::test::TempDir dir;
  std::vector<std::int16_t> speech = speech_at(8000, 3.0);
  std::string record = (dir / "speech.zrec").string();
  std::string out = (dir / "replayed.wav").string();

  void SetUp() override {
    ASSERT_EQ(entry_init(8), 0);
    media_clock_use(clock);
    backend_init();
    // Three seconds of speech as the media packets of one speaker, every 20 ms.
    static std::vector<std::vector<std::uint8_t>> frames;
    frames.clear();
    CAudioEncoder enc;
    ASSERT_GT(enc.Prepare(kCodecSpeex, 8000, 1, 16, 4), 0);
    DecodeCallback sink;
    sink.fn = [](double, std::int32_t, audio_buffer* b) {
      frames.emplace_back(b->data, b->data + b->length);
      buf_release(b);
    };
    enc.Encode(reinterpret_cast<const std::uint8_t*>(speech.data()), static_cast<unsigned>(speech.size() * 2), sink);
    ASSERT_EQ(frames.size(), 150u);
    std::vector<FileRecord> records;
    for (std::uint32_t i = 0; i < frames.size(); ++i) {
      auto bytes = packet_bytes(5, 21, i, 0);
      bytes.insert(bytes.end(), frames[i].begin(), frames[i].end());
      records.push_back({1000 + 20 * i, bytes});
    }
    RecordHeader header;
    header.start = 1000;
    header.stop = 1000 + 3000;
    write_record_file(record, header, records);
  }
  void TearDown() override {
    backend_cleanup();
    media_clock_use(nullptr);
  }

  // Replays the record through `output`, the device pumped at every tick of the replay.
  void replay(std::shared_ptr<LocalOutput> output, const std::function<void()>& pump) {
    auto sleeper = std::make_shared<ClockSleeper>(clock);
    sleeper->on_sleep = [&](std::uint32_t) { pump(); };
    Ended ended;
    CAudioStudio studio(std::move(output), sleeper);
    ASSERT_EQ(studio.ReplayPrepare(record.c_str(), nullptr), 1);
    ASSERT_EQ(studio.ReplayStart(&ended), 1);
    ended.journal.wait_for("ended 3");
  }

  void expect_speech_came_out() {
    const auto played = wav_read_file(out);
    ASSERT_TRUE(played.wav) << played.error;
    EXPECT_EQ(played.wav->format.rate, 8000);
    EXPECT_EQ(played.wav->format.channels, 1);
    EXPECT_GE(played.wav->samples.size(), speech.size()) << "the whole recording came out";
    EXPECT_GT(envelope_correlation(speech, played.wav->samples, 160, 60), 0.8);
  }
};

TEST_F(StudioPlayback, ThroughTheMixerOnADeviceOfItsOwn) {
  FileDevice* device = nullptr;
  auto output = std::make_shared<DeviceLocalOutput>([&] {
    auto made = std::make_unique<FileDevice>("", out, clock);
    device = made.get();
    return made;
  });
  replay(output, [&] {
    if (device) device->pump();
  });
  output->close();
  expect_speech_came_out();
}

TEST_F(StudioPlayback, ThroughTheEnginesPlayer) {
  {
    FileEngine e(out, clock);
    auto output = std::make_shared<EngineLocalOutput>(e.engine);
    replay(output, [&] { e.device.pump(); });
    EXPECT_EQ(e.engine.audio_switch().users(), 0) << "every input switched playback off again";
  }
  expect_speech_came_out();
}

// Each replayed speaker's input switches playback off once as it goes, also when the mixer refuses
// to let it go (here: a mixer that has gone); a slot removed again, or never added, switches nothing.
TEST_F(StudioPlayback, EachRemovedInputSwitchesPlaybackOffOnce) {
  FileEngine e(out, clock);
  EngineLocalOutput output(e.engine);
  ASSERT_TRUE(output.open(1, 16, 8000));
  const decoder_format speex{kCodecSpeex, 20, 8000, 1, 16};
  const int first = backend_create(-1, speex, nullptr), second = backend_create(-1, speex, nullptr);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  const int first_slot = output.add_stream(first, 1, 16, 8000), second_slot = output.add_stream(second, 1, 16, 8000);
  ASSERT_GE(first_slot, 0);
  ASSERT_GE(second_slot, 0);
  EXPECT_EQ(e.engine.audio_switch().users(), 2);

  EXPECT_TRUE(output.remove_stream(first_slot));
  EXPECT_EQ(e.engine.audio_switch().users(), 1);
  EXPECT_FALSE(output.remove_stream(first_slot));
  EXPECT_FALSE(output.remove_stream(7));
  EXPECT_EQ(e.engine.audio_switch().users(), 1);

  player* shared = e.engine.player_create(nullptr, 1, 16, 8000);
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(generic_mixer_destroy(shared->mixer), 0);
  EXPECT_FALSE(output.remove_stream(second_slot)) << "the mixer refused";
  EXPECT_EQ(e.engine.audio_switch().users(), 0) << "playback is off all the same";
  e.engine.player_destroy(shared);
  output.close();
  backend_destroy(first);
  backend_destroy(second);
}

}  // namespace
}  // namespace zorva::media
