// Voice notes through the audio manager: recording with the file device, and queued playback.
#include <gtest/gtest.h>

#include <filesystem>

#include "media/base/MediaClock.h"
#include "tests/media/support/DeviceAudioPorts.h"
#include "media/client/AudioMgr.h"
#include "media/client/EngineStreamPort.h"
#include "media/device/Wav.h"
#include "media/device/EntryPool.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/support/AacNotes.h"
#include "tests/media/client/AudioMgrFakes.h"
#include "tests/media/support/Hex.h"
#include "tests/support/TempDir.h"

namespace zorva::media {
namespace {

using namespace testing;

struct RecordCounter : RecordProtocol {
  std::vector<double> durations;
  void recordInfo(int, double ms) override { durations.push_back(ms); }
};

struct VoiceNotes : ::testing::Test {
  zorva::test::TempDir dir;
  std::shared_ptr<FakeClient> client = std::make_shared<FakeClient>();
  std::shared_ptr<FakeNotePlayer> player = std::make_shared<FakeNotePlayer>();
  AudioMgrPorts ports;
  void SetUp() override {
    client->folder = dir.path().string();
    player->journal = &client->journal;
    ports.client = client;
    ports.note_player = player;
    ports.sleeper = std::make_shared<NoSleep>();
  }
  // A Speex quality-4 note of `frames` 20-byte frames.
  std::string note(const std::string& name, int frames) {
    const auto path = (dir / name).string();
    std::string bytes = from_hex("00000000 00000000 aaaa0100 15001400") + std::string(4, '\0');
    bytes += std::string(static_cast<std::size_t>(frames) * 20, '\x5a');
    zorva::test::writeWholeFile(path, bytes);
    return path;
  }
};

void write_wav(const std::string& path, const std::vector<std::int16_t>& samples) {
  auto header = wav_header({1, 8000, 16}, static_cast<std::uint32_t>(samples.size() * 2));
  zorva::test::writeWholeFile(path, std::string(header.begin(), header.end()) +
                                 std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
}

// Records `seconds` of speech from a WAV file through the file device into a voice note.
struct SpeechRecording {
  std::vector<std::int16_t> speech;
  std::string path;
  int ms = 0;
  std::vector<double> durations;
  std::string journal;
  bool refused_bad_type = false, refused_second = false, capture_untouched = false;
};

SpeechRecording record_speech(VoiceNotes& t, AudioMgrPorts ports, double seconds) {
  SpeechRecording r;
  EXPECT_EQ(entry_init(8), 0);
  const auto wav = (t.dir / "speech.wav").string();
  r.speech = speech_at(8000, seconds);
  write_wav(wav, r.speech);
  FileDevice device(wav, "", std::make_shared<ManualClock>());
  AudioSession session;
  DevicePorts device_ports(device);
  AudioControl control(session, device_ports);
  AudioCapture capture(control, nullptr);
  DeviceCallbacks cb;
  cb.capture = AudioCapture::device_capture;
  cb.user = &capture;
  EXPECT_TRUE(device.open({1, 8000, 16}, {1, 8000, 16}, 30, cb));
  ports.capture = std::make_shared<DeviceVoiceCapture>(capture);
  AudioMgr mgr(ports);
  auto counter = std::make_shared<RecordCounter>();
  mgr.setRecordDelegate(counter);

  r.refused_bad_type = !mgr.startRecordToFile(2);
  r.capture_untouched = control.in_stat() == 0;
  EXPECT_TRUE(mgr.startRecordToFile(AudioMgr::kRecordVoiceNote));
  r.refused_second = !mgr.startRecordToFile(AudioMgr::kRecordVoiceNote);
  device.pump_periods(static_cast<int>(seconds * 1000 / 30));  // 30 ms periods
  r.ms = mgr.stopRecordToFile(AudioMgr::kRecordVoiceNote);
  EXPECT_EQ(control.in_stat(), 0) << "capture stopped";
  r.path = mgr.getRecordFileName();
  r.durations = counter->durations;
  r.journal = t.client->journal.joined();
  return r;
}

TEST_F(VoiceNotes, ThreeSecondsFromTheFileDeviceGiveAbout3000Ms) {
  const auto r = record_speech(*this, ports, 3.0);
  EXPECT_TRUE(r.refused_bad_type);
  EXPECT_TRUE(r.capture_untouched) << "a bad type leaves the capture alone";
  EXPECT_TRUE(r.refused_second) << "already recording";
  EXPECT_NEAR(r.ms, 3000, 40);

  const std::string bytes = zorva::test::readWholeFile(r.path);
  ASSERT_GE(bytes.size(), 20u);
  const auto fields = voice_note_fields(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->payload_type, kPayloadSpeexQ4);
  EXPECT_EQ(fields->frame_size, 20);
  EXPECT_EQ(fields->duration_ms, static_cast<std::uint32_t>(r.ms));
  EXPECT_EQ(bytes.size(), 20u + static_cast<std::size_t>(r.ms / 20) * 20u);
  ASSERT_EQ(r.durations.size(), static_cast<std::size_t>(r.ms / 20));
  EXPECT_EQ(r.durations.back(), r.ms);
  EXPECT_EQ(r.journal, "voice off, voice on");
  EXPECT_TRUE(AudioMgr::isValidAudioFile(r.path));
}

// Sleeping runs the given work (moving a device on) instead of waiting.
struct WorkSleeper : StudioSleeper {
  std::function<void(std::uint32_t)> work;
  void sleep_ms(std::uint32_t ms) override { work(ms); }
};

void expect_sounds_like(const std::vector<std::int16_t>& speech, const std::string& out) {
  const auto played = wav_read_file(out);
  ASSERT_TRUE(played.wav) << played.error;
  EXPECT_EQ(played.wav->format.rate, 8000);
  EXPECT_GE(played.wav->samples.size(), speech.size() - 320);
  EXPECT_GT(envelope_correlation(speech, played.wav->samples, 160, 60), 0.8);
}

// The note recorded from speech plays back through a file device and sounds like the speech.
TEST_F(VoiceNotes, RecordedNotePlaysBackThroughTheFileDevice) {
  const auto r = record_speech(*this, ports, 3.0);
  const auto out = (dir / "played.wav").string();
  auto clock = std::make_shared<ManualClock>();
  FileDevice* device = nullptr;
  ports.note_player = std::make_shared<DeviceNotePlayer>([&] {
    auto made = std::make_unique<FileDevice>("", out, clock);
    device = made.get();
    return made;
  });
  auto sleeper = std::make_shared<WorkSleeper>();
  sleeper->work = [&](std::uint32_t ms) {
    if (device) device->pump_periods(static_cast<int>(ms / 20));
  };
  ports.sleeper = sleeper;
  AudioMgr mgr(ports);
  auto d = std::make_shared<PlayDelegate>();
  ASSERT_TRUE(mgr.startPlayFile(r.path, d));
  mgr.waitForPlayback();
  EXPECT_EQ(d->journal.joined(), "started, completed");
  EXPECT_EQ(d->percents.back(), 100);
  expect_sounds_like(r.speech, out);
}

// Plays the note at `path` through the media engine's player and local stream into the WAV file
// `out`, the engine's device moved on by the manager's sleeps; what the manager told the delegate.
std::shared_ptr<PlayDelegate> play_through_engine(AudioMgrPorts ports, const std::string& path, const std::string& out) {
  auto clock = std::make_shared<ManualClock>();
  media_clock_use(clock);
  auto d = std::make_shared<PlayDelegate>();
  {
    FileEngine e(out, clock);
    ports.note_player = std::make_shared<EngineNotePlayer>(e.engine);
    auto sleeper = std::make_shared<WorkSleeper>();
    sleeper->work = [&](std::uint32_t ms) {
      clock->advance(std::chrono::milliseconds(ms));
      e.device.pump();
    };
    ports.sleeper = sleeper;
    AudioMgr mgr(ports);
    EXPECT_TRUE(mgr.startPlayFile(path, d));
    mgr.waitForPlayback();
    ports.note_player.reset();  // goes before the engine it plays on
  }
  media_clock_use(nullptr);
  return d;
}

// The same through the media engine's player and local stream.
TEST_F(VoiceNotes, RecordedNotePlaysBackThroughTheEngine) {
  const auto r = record_speech(*this, ports, 3.0);
  const auto out = (dir / "engine.wav").string();
  const auto d = play_through_engine(ports, r.path, out);
  EXPECT_EQ(d->journal.joined(), "started, completed");
  EXPECT_EQ(d->percents.back(), 100);
  expect_sounds_like(r.speech, out);
}

// An AAC note (payload type 1) of a tone, its frames running across the file's 255-byte chunks:
// every frame plays, at the rate and in the channels the decoder gives them, and the note ends
// once they have.
TEST_F(VoiceNotes, AacNotePlaysEveryFrameThroughTheEngine) {
  ASSERT_EQ(entry_init(8), 0);
  install_aac_tables_as_published(dir);
  constexpr int kFrames = 40;  // 2048 samples at 44100 Hz each: 1.86 s
  VoiceNoteHeader header{};
  ASSERT_EQ(voice_note_make_header(header, kCodecAac, 1, 0), 0);
  std::string bytes(header.begin(), header.end());
  for (const auto& f : aac_tone_frames(22050, 1, 5, true, kFrames)) bytes.append(f.begin(), f.end());
  ASSERT_GT(bytes.size() % 255, 20u) << "the note ends in a short chunk";
  const auto path = (dir / "aac.aud").string();
  zorva::test::writeWholeFile(path, bytes);

  const auto out = (dir / "aac.wav").string();
  const auto d = play_through_engine(ports, path, out);
  codec_install_aac_tables(nullptr);
  EXPECT_EQ(d->journal.joined(), "started, completed");
  ASSERT_FALSE(d->percents.empty());
  EXPECT_EQ(d->percents.back(), 100);

  const auto played = wav_read_file(out);
  ASSERT_TRUE(played.wav) << played.error;
  const auto& pcm = played.wav->samples;
  std::size_t heard = 0;
  for (std::int16_t s : pcm) heard += std::abs(s) > 30 ? 1 : 0;
  const double expected = kFrames * 2048.0 / 44100.0 * 8000.0;
  EXPECT_GT(static_cast<double>(heard), 0.8 * expected) << "every frame is heard";
  EXPECT_LT(static_cast<double>(heard), 1.1 * expected) << "at the decoder's rate, not slower";
  std::vector<double> x(pcm.begin(), pcm.end());
  const double tone = (40 + 0.5) * 22050.0 / 2048.0 / 8000.0;  // cycles per sample at 8000 Hz
  EXPECT_GT(aac::test::amplitude_at(x, tone), 4 * aac::test::amplitude_at(x, tone / 2)) << "the tone at its pitch";
}

// A voice note recorded through the engine's capture, beside the channel's own writers.
TEST_F(VoiceNotes, RecordsThroughTheEnginesCapture) {
  ASSERT_EQ(entry_init(8), 0);
  const auto wav = (dir / "speech.wav").string();
  write_wav(wav, speech_at(8000, 3.0));
  auto clock = std::make_shared<ManualClock>();
  media_clock_use(clock);
  int ms = 0;
  std::string path;
  {
    FileEngine e("", clock, wav);
    ports.capture = std::make_shared<EngineVoiceCapture>(e.engine);
    AudioMgr mgr(ports);
    ASSERT_TRUE(mgr.startRecordToFile(AudioMgr::kRecordVoiceNote));
    EXPECT_EQ(e.engine.writers().writers(), 1);
    for (int i = 0; i < 150; ++i) {
      clock->advance(std::chrono::milliseconds(20));
      e.device.pump();
    }
    ms = mgr.stopRecordToFile(AudioMgr::kRecordVoiceNote);
    EXPECT_EQ(e.engine.writers().writers(), 0);
    path = mgr.getRecordFileName();
    ports.capture.reset();
  }
  media_clock_use(nullptr);
  EXPECT_NEAR(ms, 3000, 40);
  const std::string bytes = zorva::test::readWholeFile(path);
  const auto fields = voice_note_fields(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->payload_type, kPayloadSpeexQ4);
  EXPECT_EQ(fields->duration_ms, static_cast<std::uint32_t>(ms));
  EXPECT_EQ(bytes.size(), 20u + static_cast<std::size_t>(ms / 20) * 20u);
}

// The end of one note reaches the main thread after the next note has already started: the new
// note keeps its name.
TEST_F(VoiceNotes, ALateEndOfTheLastNoteLeavesTheNewOneAlone) {
  client->queue_posts = true;
  AudioMgr mgr(ports);
  auto a = std::make_shared<PlayDelegate>(), b = std::make_shared<PlayDelegate>();
  ASSERT_TRUE(mgr.startPlayFile(note("a.aud", 10), a));
  mgr.waitForPlayback();
  EXPECT_EQ(a->journal.joined(), "started, completed");
  EXPECT_FALSE(mgr.isPlayingAudioFile());
  const auto second = note("b.aud", 10);
  player->held = true;
  ASSERT_TRUE(mgr.startPlayFile(second, b));
  b->journal.wait_for("started");
  client->run_posts();  // the first note's end
  EXPECT_EQ(mgr.playingFileName(), second);
  player->release();
  mgr.waitForPlayback();
  client->run_posts();
  EXPECT_EQ(mgr.playingFileName(), "");
  EXPECT_EQ(b->journal.joined(), "started, completed");
}

TEST_F(VoiceNotes, UnplayableAndEmptyNotes) {
  AudioMgr mgr(ports);
  // A wrong magic ends at once and never mutes the channel.
  const auto bad = (dir / "bad.aud").string();
  zorva::test::writeWholeFile(bad, from_hex("00000000 00000000 aaab0100 15001400 00000000") + std::string(200, 'x'));
  auto d = std::make_shared<PlayDelegate>();
  ASSERT_TRUE(mgr.startPlayFile(bad, d));
  mgr.waitForPlayback();
  EXPECT_EQ(d->journal.joined(), "stopped");
  EXPECT_EQ(client->journal.joined(), "speaker on");

  // A header with no frame: played through at once, without dividing by zero.
  auto e = std::make_shared<PlayDelegate>();
  ASSERT_TRUE(mgr.startPlayFile(note("empty.aud", 0), e));
  mgr.waitForPlayback();
  EXPECT_EQ(e->journal.joined(), "started, completed");
  EXPECT_EQ(e->percents, std::vector<int>{100});

  // A player that cannot be made.
  player->can_open = false;
  auto f = std::make_shared<PlayDelegate>();
  ASSERT_TRUE(mgr.startPlayFile(note("one.aud", 5), f));
  mgr.waitForPlayback();
  EXPECT_EQ(f->journal.joined(), "stopped");
}

TEST_F(VoiceNotes, AttachFollowsTheNotePlaying) {
  AudioMgr mgr(ports);
  const auto path = note("long.aud", 100);
  auto a = std::make_shared<PlayDelegate>(), b = std::make_shared<PlayDelegate>();
  player->held = true;
  ASSERT_TRUE(mgr.startPlayFile(path, a));
  a->journal.wait_for("started");
  EXPECT_TRUE(mgr.attachVoicePlayerUI(b, path));
  player->release();
  mgr.waitForPlayback();
  EXPECT_EQ(a->journal.joined(), "started");
  EXPECT_EQ(b->journal.joined(), "completed");
}

// A chat row that goes away while its note plays: the note plays to its end, and no one hears of it.
TEST_F(VoiceNotes, DetachedNotePlaysOnAndTellsNoOne) {
  AudioMgr mgr(ports);
  const auto path = note("long.aud", 100);
  auto a = std::make_shared<PlayDelegate>();
  player->held = true;
  ASSERT_TRUE(mgr.startPlayFile(path, a));
  a->journal.wait_for("started");
  mgr.detachVoicePlayerUI();
  player->release();
  mgr.waitForPlayback();
  EXPECT_EQ(a->journal.joined(), "started");
  EXPECT_TRUE(a->percents.empty());
  EXPECT_EQ(player->played, player->total) << "played through";
  EXPECT_EQ(mgr.playingFileName(), "");
  EXPECT_FALSE(mgr.attachVoicePlayerUI(a, path)) << "nothing plays any more";
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

struct FakeEngine : AudioEnginePort {
  Journal journal;
  bool up = true, active = true, can_open = true;
  std::string route = "Speaker";
  bool engine_up() override { return up; }
  void app_active(bool a) override { journal.add(a ? "active" : "background"); }
  bool application_active() override { return active; }
  void retry_device() override { journal.add("retry device"); }
  std::string route_name() override { return route; }
  bool open_cached_player(bool high) override {
    journal.add(high ? "open 44100" : "open 16000");
    return can_open;
  }
  void close_cached_player() override { journal.add("close"); }
};

TEST(AudioMgrLifeCycle, SetUpCachedPlayerAndDeviceLostInTheBackground) {
  auto engine = std::make_shared<FakeEngine>();
  AudioMgrPorts ports;
  ports.engine = engine;
  ports.client = std::make_shared<FakeClient>();
  {
    AudioMgr mgr(ports);
    EXPECT_TRUE(mgr.initAudio());
    EXPECT_TRUE(mgr.initAudio());
    EXPECT_TRUE(mgr.hasCachedPlayer());
    EXPECT_FALSE(mgr.cachedPlayerHigh());
    mgr.keepPlayerUsingHighQuality(false);  // already this quality
    mgr.keepPlayerUsingHighQuality(true);
    engine->active = false;
    mgr.keepPlayerUsingHighQuality(false);  // in the background nothing changes
    EXPECT_TRUE(mgr.cachedPlayerHigh());
    engine->active = true;

    mgr.enterBackground();
    mgr.setDeviceLost(true);
    mgr.enterForeground();
    mgr.enterForeground();  // the flag was cleared
    mgr.setDeviceLost(true);
    engine->up = false;
    mgr.enterForeground();  // no engine: nothing to retry
    EXPECT_FALSE(mgr.isHeadsetPluggedIn());
    engine->route = "HeadsetInOut";
    EXPECT_TRUE(mgr.isHeadsetPluggedIn());
    mgr.clearAudio();
    EXPECT_FALSE(mgr.inited());
  }
  EXPECT_EQ(engine->journal.joined(),
            "open 16000, close, open 44100, background, active, retry device, active, active, close");

  engine->journal.clear();
  engine->up = true;
  engine->can_open = false;
  AudioMgr mgr(ports);
  mgr.initAudio();
  EXPECT_FALSE(mgr.hasCachedPlayer());
  mgr.keepPlayerUsingHighQuality(false);  // tried again after a failure
  EXPECT_EQ(engine->journal.joined(), "open 16000, open 16000");
}

// The kept output player: opened with its quality when the engine is up, closed when it goes, and
// not valid (nothing to close) when the engine is down or refuses it.
TEST(AudioMgrLifeCycle, CachedPlayerOpensWithItsQualityAndClosesWhenItGoes) {
  struct Case {
    const char* name;
    bool up, can_open, high;
    bool valid;
    const char* journal;
  };
  const Case cases[] = {
      {"high", true, true, true, true, "open 44100, close"},
      {"low", true, true, false, true, "open 16000, close"},
      {"engine down", false, true, true, false, ""},
      {"refused", true, false, false, false, "open 16000"},
  };
  for (const auto& c : cases) {
    auto engine = std::make_shared<FakeEngine>();
    engine->up = c.up;
    engine->can_open = c.can_open;
    {
      const CachedPlayer player(engine, c.high);
      EXPECT_EQ(player.isMixValid(), c.valid) << c.name;
      EXPECT_EQ(player.highQuality(), c.high) << c.name;
    }
    EXPECT_EQ(engine->journal.joined(), c.journal) << c.name;
  }
}

// Near the face the receiver plays, away from it the loudspeaker.
TEST(AudioMgrLifeCycle, CloseToFaceSwitchesBetweenReceiverAndLoudspeaker) {
  auto client = std::make_shared<FakeClient>();
  AudioMgrPorts ports;
  ports.engine = std::make_shared<FakeEngine>();
  ports.client = client;
  AudioMgr mgr(ports);
  mgr.closeToFace(true);
  mgr.closeToFace(false);
  EXPECT_EQ(client->journal.joined(), "speaker off, speaker on");
}

}  // namespace
}  // namespace zorva::media
