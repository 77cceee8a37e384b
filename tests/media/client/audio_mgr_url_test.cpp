// Playback by URL through the audio manager: the decision between the studio's cached record, a
// downloaded file and the online streamer, with its toasts; ring tones as WAV on the null device.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "media/client/AudioAdapters.h"
#include "media/client/AudioMgr.h"
#include "media/device/Wav.h"
#include "tests/media/client/AudioMgrFakes.h"
#include "tests/media/support/StudioFixture.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::media {
namespace {

using namespace testing;
using namespace std::chrono_literals;

constexpr const char* kUrl = "http://rec.example/a/b/song.mp3";

struct UrlPlayback : ::testing::Test {
  zorva::test::TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ClockSleeper> sleeper = std::make_shared<ClockSleeper>(clock);
  std::shared_ptr<FakeLocalOutput> output = std::make_shared<FakeLocalOutput>();
  std::shared_ptr<FakeClient> client = std::make_shared<FakeClient>();
  std::shared_ptr<FakeStreamer> streamer = std::make_shared<FakeStreamer>();
  std::shared_ptr<FakeSounds> sounds = std::make_shared<FakeSounds>();
  std::unique_ptr<CAudioStudio> studio;
  AudioMgrPorts ports;
  SocDelegate delegate;

  void SetUp() override {
    media_clock_use(clock);
    backend_init();
    sleeper->on_sleep = [this](std::uint32_t) { output->drain(); };
    studio = std::make_unique<CAudioStudio>(output, sleeper);
    client->folder = dir.path().string();
    std::filesystem::create_directories(client->voice_folder());
    streamer->journal = sounds->journal = &client->journal;
    ports.client = client;
    ports.streamer = streamer;
    ports.sounds = sounds;
    ports.studio = studio.get();
    ports.sleeper = std::make_shared<NoSleep>();
  }
  void TearDown() override {
    studio.reset();
    backend_cleanup();
    media_clock_use(nullptr);
  }
};

TEST_F(UrlPlayback, AddressesThatCannotPlay) {
  struct Case {
    const char* url;
    bool online, urls;
    const char* journal;
  } cases[] = {
      {"", true, true, "toast 音频URL为空或少于4个字节"},
      {"a.b", true, true, "toast 音频URL为空或少于4个字节"},
      {"http://rec.example/song.wav", true, true, "toast 无效的音频URL"},
      {kUrl, false, true, ""},
      {kUrl, true, false, "toast 播放URL不存在,请确认是否成功登录"},
  };
  for (const auto& c : cases) {
    client->journal.clear();
    client->is_online = c.online;
    client->has_urls = c.urls;
    AudioMgr mgr(ports);
    EXPECT_FALSE(mgr.startPlayUrl(c.url, &delegate, 0, 77)) << c.url;
    EXPECT_EQ(mgr.getSoundId(), 0);
    EXPECT_EQ(client->journal.joined(), c.journal) << c.url;
  }
}

TEST_F(UrlPlayback, OnlineWithDownloadAddressesStreams) {
  client->is_online = client->has_urls = true;
  AudioMgr mgr(ports);
  ASSERT_TRUE(mgr.startPlayUrl(kUrl, &delegate, 0, 77));
  EXPECT_EQ(mgr.urlPlayType(), AudioMgr::kUrlStream);
  EXPECT_EQ(mgr.getSoundId(), 77);
  EXPECT_EQ(mgr.getPlayUrlTime(), 12.5);
  EXPECT_EQ(client->journal.joined(), std::string("stream ") + kUrl + ", voice off");
  const auto changed = streamer->changed;  // the streamer forgets it when it stops
  changed(1);
  changed(2);
  changed(0);
  EXPECT_EQ(delegate.journal.joined(), "paused, resumed, stopped 0");
  EXPECT_EQ(mgr.getSoundId(), 0);

  // Stopping by URL ends the stream, forgets the sound and gives the channel its voice back.
  ASSERT_TRUE(mgr.startPlayUrl(kUrl, &delegate, 0, 78));
  client->journal.clear();
  EXPECT_TRUE(mgr.stopPlayUrl());
  EXPECT_EQ(mgr.getSoundId(), 0);
  EXPECT_FALSE(streamer->changed) << "the streamer was stopped";
  EXPECT_EQ(client->journal.joined(), "voice on");
  EXPECT_FALSE(mgr.stopPlayUrl());
}

// Recordings whose addresses end alike keep copies of their own, and an address whose last part is
// ".." or empty still names one file inside the voice folder.
TEST(LocalAudioPath, EveryAddressHasAFileOfItsOwnInTheVoiceFolder) {
  const std::filesystem::path folder = "/data/voice";
  const std::vector<std::string> urls = {
      "http://rec.example/12/take.mp3", "http://rec.example/34/take.mp3", "http://other.example/take.mp3",
      "http://rec.example/12/..", "http://rec.example/12/", "http://rec.example/12/.",
  };
  std::set<std::string> seen;
  for (const auto& url : urls) {
    SCOPED_TRACE(url);
    const std::filesystem::path local = local_audio_path_for_url(folder.string(), url);
    EXPECT_EQ(local.parent_path(), folder);
    EXPECT_NE(local.stem(), "");
    EXPECT_NE(local.stem(), "..");
    EXPECT_NE(local.stem(), ".");
    EXPECT_TRUE(seen.insert(local.string()).second) << "shared with another address";
  }
}

// Downloaded files are named by a digest of the whole address inside the voice folder, so neither
// the name to play nor the file deleted after a failure can come from the address.
TEST_F(UrlPlayback, DownloadedFilePlaysThroughTheSoundPlayerOrIsDeleted) {
  const std::string tricky = "http://rec.example/x/../../../keep.mp3";
  const auto local = local_audio_path_for_url(client->voice_folder(), tricky);
  EXPECT_EQ(std::filesystem::path(local).parent_path(), std::filesystem::path(client->voice_folder()));
  EXPECT_EQ(std::filesystem::path(local).filename().string().size(), 32u + 4u);
  EXPECT_EQ(std::filesystem::path(local).extension(), ".mp3");
  EXPECT_NE(local, local_audio_path_for_url(client->voice_folder(), kUrl));
  EXPECT_EQ(std::filesystem::path(local_audio_path_for_url(client->voice_folder(), "http://h/a.m4a")).extension(), ".m4a");

  zorva::test::writeWholeFile(local, "mp3 bytes");
  const auto keep = (dir / "keep.mp3").string();
  zorva::test::writeWholeFile(keep, "not ours");
  AudioMgr mgr(ports);
  ASSERT_TRUE(mgr.startPlayUrl(tricky, &delegate, 0, 5));
  EXPECT_EQ(mgr.urlPlayType(), AudioMgr::kUrlSoundFile);
  EXPECT_EQ(mgr.getPlayUrlTime(), 1.5);
  sounds->finished(true);
  EXPECT_EQ(delegate.journal.joined(), "stopped 0");
  EXPECT_EQ(mgr.getSoundId(), 0);
  EXPECT_FALSE(mgr.stopPlayUrl()) << "the sound ended by itself: nothing left to stop";

  sounds->can_play = false;
  client->journal.clear();
  EXPECT_FALSE(mgr.startPlayUrl(tricky, &delegate, 0, 6));
  EXPECT_EQ(client->journal.joined(), "sound " + local + ", toast 无法播放");
  EXPECT_FALSE(std::filesystem::exists(local));
  EXPECT_TRUE(std::filesystem::exists(keep));
  EXPECT_EQ(mgr.getSoundId(), 0);
}

// A stream started on its own replaces the one under way and its state changes reach the replay
// delegate; an empty address or a streamer that does not start plays nothing. The sound player,
// once reset, is not heard reporting the end of what it played.
// A pause and a resume reach the replay delegate of the moment with 0, and nothing else changes;
// with no delegate, or once a stop forgot it, they reach no one.
TEST_F(UrlPlayback, PauseAndResumeReachTheReplayDelegateOfTheMoment) {
  struct Case {
    const char* name;
    bool withDelegate;
    bool stoppedFirst;
    const char* heard;
  };
  const Case cases[] = {
      {"a delegate", true, false, "paused, resumed, paused"},
      {"no delegate", false, false, ""},
      {"forgotten by a stop", true, true, ""},
  };
  for (const auto& c : cases) {
    SocDelegate seen;
    AudioMgr mgr(ports);
    if (c.withDelegate) mgr.setSocAudioReplayDelegate(&seen);
    if (c.stoppedFirst) {
      ASSERT_TRUE(mgr.startPlayOnlineMp3("http://rec.example/one.m4a")) << c.name;
      mgr.stopPlayOnlineMp3();
    }
    client->journal.clear();
    mgr.doOnPaused();
    mgr.doOnResume();
    mgr.doOnPaused();
    EXPECT_EQ(seen.journal.joined(), c.heard) << c.name;
    EXPECT_EQ(client->journal.joined(), "") << c.name << ": the player and the room are left alone";
  }
}

TEST_F(UrlPlayback, StreamAndSoundPlayerOnTheirOwn) {
  AudioMgr mgr(ports);
  mgr.setSocAudioReplayDelegate(&delegate);
  client->journal.clear();
  EXPECT_FALSE(mgr.startPlayOnlineMp3(""));
  EXPECT_EQ(client->journal.joined(), "");
  ASSERT_TRUE(mgr.startPlayOnlineMp3("http://rec.example/one.m4a"));
  ASSERT_TRUE(mgr.startPlayOnlineMp3("http://rec.example/two.m4a"));
  EXPECT_EQ(client->journal.joined(), "stream http://rec.example/one.m4a, stream http://rec.example/two.m4a");
  streamer->changed(1);
  streamer->changed(2);
  EXPECT_EQ(delegate.journal.joined(), "paused, resumed");
  mgr.stopPlayOnlineMp3();
  EXPECT_FALSE(streamer->changed) << "the streamer was stopped";
  streamer->can_start = false;
  EXPECT_FALSE(mgr.startPlayOnlineMp3(kUrl));

  delegate.journal.clear();
  mgr.setSocAudioReplayDelegate(&delegate);
  ASSERT_TRUE(mgr.playRingTone("ring", "wav", -1));
  ASSERT_TRUE(sounds->is_playing);
  const auto finished = sounds->finished;
  mgr.resetSoundPlayer();
  EXPECT_FALSE(sounds->is_playing);
  finished(true);
  EXPECT_EQ(delegate.journal.joined(), "") << "the end of a sound that was reset is not heard";
  ASSERT_TRUE(mgr.playRingTone("ring", "wav", 0));
  sounds->finished(true);
  EXPECT_EQ(delegate.journal.joined(), "stopped 0") << "a sound that plays out is heard";
}

// Destroying the streamer stops it and forgets the replay delegate: a later stream's pause is not
// reported to the delegate of the one destroyed; with no stream it does nothing.
TEST_F(UrlPlayback, DestroyingTheStreamerStopsItAndForgetsItsDelegate) {
  AudioMgr mgr(ports);
  mgr.destroyStreamer();
  mgr.setSocAudioReplayDelegate(&delegate);
  ASSERT_TRUE(mgr.startPlayOnlineMp3("http://rec.example/one.m4a"));
  mgr.destroyStreamer();
  EXPECT_FALSE(streamer->changed) << "the streamer was stopped";
  ASSERT_TRUE(mgr.startPlayOnlineMp3("http://rec.example/two.m4a"));
  streamer->changed(1);
  EXPECT_EQ(delegate.journal.joined(), "");
  mgr.destroyStreamer();
  EXPECT_FALSE(streamer->changed);
}

// Overlapping takeovers of the device (a call, then a voice note in the middle of it) interrupt the
// stream once; it is given back only when the last of them ends.
TEST_F(UrlPlayback, OverlappingTakeoversInterruptTheStreamOnce) {
  AudioMgr mgr(ports);
  client->journal.clear();
  mgr.beginInterruption();
  mgr.beginInterruption();
  mgr.endInterruption();
  EXPECT_EQ(client->journal.joined(), "stream interrupted");
  mgr.endInterruption();
  mgr.endInterruption();  // one end too many changes nothing
  EXPECT_EQ(client->journal.joined(), "stream interrupted, stream given back");
}

TEST_F(UrlPlayback, CachedRecordReplaysThroughTheStudio) {
  const auto record = (dir / "cached.zrec").string();
  RecordHeader h;
  h.start = 5000;
  h.stop = 65000;
  std::vector<FileRecord> records;
  for (std::uint32_t t = 0, seq = 0; t <= 60000; t += 20, ++seq) records.push_back({5000 + t, packet_bytes(3, 21, seq)});
  write_record_file(record, h, records);
  client->cached[kUrl] = record;
  AudioMgr mgr(ports);
  std::vector<std::pair<int, double>> samples;
  bool uids_while_replaying = false;
  sleeper->on_sleep = [&](std::uint32_t) {
    output->drain();
    samples.emplace_back(mgr.getSocReplayProgress(), mgr.getPlayUrlTime());
    uids_while_replaying |= !mgr.getSocReplayUids(4).empty();
  };
  sleeper->hold();  // the replay's ticks wait until the manager has taken the replay on
  ASSERT_TRUE(mgr.startPlayUrl(kUrl, &delegate, 0, 42));
  EXPECT_EQ(mgr.urlPlayType(), AudioMgr::kUrlStudio);
  sleeper->release();
  delegate.journal.wait_for("stopped 3");
  EXPECT_EQ(mgr.getSoundId(), 0);
  bool half_way = false;
  for (const auto& [percent, seconds] : samples) {
    if (percent < 0) continue;
    EXPECT_DOUBLE_EQ(seconds, 60000.0 * percent / 100000.0);
    half_way |= percent == 50 && seconds == 30.0;
  }
  EXPECT_TRUE(half_way);
  EXPECT_FALSE(uids_while_replaying) << "the file is not read beside the replay";
  EXPECT_EQ(mgr.urlPlayType(), AudioMgr::kUrlNone) << "the replay ended by itself";
  EXPECT_EQ(mgr.getSocReplayUids(4), std::vector<int>{}) << "and its recording was closed";
  EXPECT_EQ(mgr.getPlayUrlTime(), 60.0) << "played to its end: the whole recording";
  EXPECT_FALSE(mgr.stopPlayUrl());
  EXPECT_EQ(mgr.getPlayUrlTime(), 0.0) << "after a stop nothing has played";
}

// However a recording played from its address ends by itself (the cached record replayed to its
// end, the downloaded file played out, the stream gone idle), the room's voice it muted comes back
// before the screen hears the end, and there is nothing left for a later stop to do.
TEST_F(UrlPlayback, TheRoomIsHeardAgainWhenAPlaybackEndsByItself) {
  const auto record = (dir / "cached.zrec").string();
  RecordHeader h;
  h.start = 0;
  h.stop = 400;
  std::vector<FileRecord> records;
  for (std::uint32_t t = 0, seq = 0; t <= 400; t += 20, ++seq) records.push_back({t, packet_bytes(3, 21, seq)});
  write_record_file(record, h, records);
  const std::string downloaded = "http://rec.example/d/down.mp3";
  zorva::test::writeWholeFile(local_audio_path_for_url(client->voice_folder(), downloaded), "mp3 bytes");
  client->cached[kUrl] = record;
  client->is_online = client->has_urls = true;
  struct Case {
    const char* name;
    std::string url;
    int type;
    std::function<void()> end;
    const char* heard;
  } cases[] = {
      {"cached record", kUrl, AudioMgr::kUrlStudio, nullptr, "stopped 3"},
      {"downloaded file", downloaded, AudioMgr::kUrlSoundFile, [&] { sounds->finished(true); }, "stopped 0"},
      {"stream", "http://rec.example/s/live.m4a", AudioMgr::kUrlStream, [&] { streamer->changed(0); }, "stopped 0"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.type == AudioMgr::kUrlStream) client->cached.clear();
    AudioMgr mgr(ports);
    delegate.journal.clear();
    client->journal.clear();
    // The voice's state when the screen hears the end.
    struct Heard : SocAudioPlayProtocol {
      FakeClient* client;
      Journal* journal;
      void onStopped(int reason) override {
        journal->add("stopped " + std::to_string(reason) + " after " + client->journal.joined());
      }
      void onPaused(int) override {}
      void onResume(int) override {}
    } heard;
    heard.client = client.get();
    heard.journal = &delegate.journal;
    sleeper->hold();  // the replay's ticks wait until the manager has taken it on
    ASSERT_TRUE(mgr.startPlayUrl(c.url, &heard, 0, 9));
    ASSERT_EQ(mgr.urlPlayType(), c.type);
    sleeper->release();
    if (c.type == AudioMgr::kUrlStudio)
      delegate.journal.wait_for("stopped 3 after voice off, voice on");
    else
      c.end();
    const std::string voice = client->journal.joined();
    EXPECT_EQ(voice.substr(voice.size() - std::strlen("voice off, voice on")), "voice off, voice on");
    EXPECT_NE(delegate.journal.joined().find(std::string(c.heard) + " after "), std::string::npos);
    EXPECT_EQ(mgr.urlPlayType(), AudioMgr::kUrlNone);
    EXPECT_EQ(mgr.getSoundId(), 0);
    client->journal.clear();
    EXPECT_FALSE(mgr.stopPlayUrl());
    EXPECT_EQ(client->journal.joined(), "");
    if (c.type == AudioMgr::kUrlStudio) {
      // The played-out recording left the studio free: a take prepares and replays.
      std::uint32_t total = 0;
      EXPECT_TRUE(mgr.prepareSocReplay(record, &total));
      EXPECT_TRUE(mgr.replaySocStart(&delegate));
      EXPECT_TRUE(mgr.stopSocReplay());
      EXPECT_TRUE(mgr.closeSocReplay());
    }
  }
}

// The sound player's interruptions reach the replay delegate of a downloaded recording as a pause
// and a resume; once the manager is gone they reach no one.
TEST_F(UrlPlayback, TheSoundPlayersInterruptionsPauseAndResumeItsRecording) {
  const std::string downloaded = "http://rec.example/d/down.mp3";
  zorva::test::writeWholeFile(local_audio_path_for_url(client->voice_folder(), downloaded), "mp3 bytes");
  {
    AudioMgr mgr(ports);
    ASSERT_TRUE(mgr.startPlayUrl(downloaded, &delegate, 0, 4));
    ASSERT_EQ(mgr.urlPlayType(), AudioMgr::kUrlSoundFile);
    client->journal.clear();
    sounds->interruption(true);
    sounds->interruption(false);
    EXPECT_EQ(delegate.journal.joined(), "paused, resumed");
    EXPECT_EQ(client->journal.joined(), "") << "the player and the room are left alone";
    EXPECT_EQ(mgr.urlPlayType(), AudioMgr::kUrlSoundFile);
  }
  delegate.journal.clear();
  sounds->interruption(true);
  EXPECT_EQ(delegate.journal.joined(), "");
}

// The end of a replay reaches the main thread later than it happens: when another replay has
// started in between, the room stays muted for the new one.
TEST_F(UrlPlayback, ALateEndOfAnEarlierReplayLeavesTheNewOneMuted) {
  const auto record = (dir / "short.zrec").string();
  RecordHeader h;
  h.start = 0;
  h.stop = 200;
  std::vector<FileRecord> records;
  for (std::uint32_t t = 0, seq = 0; t <= 200; t += 20, ++seq) records.push_back({t, packet_bytes(3, 21, seq)});
  write_record_file(record, h, records);
  client->cached[kUrl] = record;
  client->queue_posts = true;
  AudioMgr mgr(ports);
  ASSERT_TRUE(mgr.startPlayUrl(kUrl, &delegate, 0, 1));
  client->wait_posted();
  // The first replay's end is queued; the person starts the recording again before it runs.
  sleeper->hold();
  ASSERT_TRUE(mgr.startPlayUrl(kUrl, &delegate, 0, 2));
  client->journal.clear();
  client->run_posts();
  EXPECT_EQ(client->journal.joined().find("voice on"), std::string::npos);
  EXPECT_EQ(delegate.journal.joined(), "") << "the new replay's screen hears no end";
  EXPECT_EQ(mgr.urlPlayType(), AudioMgr::kUrlStudio);
  EXPECT_EQ(mgr.getSoundId(), 2);
  sleeper->release();
  EXPECT_TRUE(mgr.stopPlayUrl());
  std::lock_guard g(client->posts_lock);
  client->posts.clear();
}

// A recording published from here keeps its record file; the address the upload answered ends in
// ".rec", and that copy plays. The same address without the kept copy is no audio address.
TEST_F(UrlPlayback, TheKeptCopyOfAPublishedRecordingPlaysWhateverItsAddressEndsIn) {
  const std::string published = "/recordings/5f3a.rec";
  const auto record = (dir / "kept.zrec").string();
  RecordHeader h;
  h.start = 0;
  h.stop = 2000;
  std::vector<FileRecord> records;
  for (std::uint32_t t = 0, seq = 0; t <= 2000; t += 20, ++seq) records.push_back({t, packet_bytes(3, 21, seq)});
  write_record_file(record, h, records);
  AudioMgr mgr(ports);
  EXPECT_FALSE(mgr.startPlayUrl(published, &delegate, 0, 7));
  EXPECT_EQ(client->journal.joined(), "toast 无效的音频URL");
  client->cached[published] = record;
  sleeper->hold();
  ASSERT_TRUE(mgr.startPlayUrl(published, &delegate, 0, 7));
  EXPECT_EQ(mgr.urlPlayType(), AudioMgr::kUrlStudio);
  EXPECT_EQ(mgr.getSoundId(), 7);
  sleeper->release();
  EXPECT_TRUE(mgr.stopPlayUrl());
}

TEST_F(UrlPlayback, StudioRecordingThroughTheManager) {
  struct RecordStops : SocAudioRecordProtocol {
    std::vector<int> reasons;
    void onRecordStopped(int reason) override { reasons.push_back(reason); }
  } stops;
  AudioMgr mgr(ports);
  const auto path = (dir / "rec.zrec").string();
  ASSERT_TRUE(mgr.switchPrerecordOn(true));
  for (std::uint32_t i = 0; i < 100; ++i) {
    clock->advance(20ms);
    studio->RecordFeed(testing::packet_buffer(4, 21, i), nullptr);
  }
  std::uint32_t pre = 0;
  ASSERT_TRUE(mgr.startSocRecord(path, &stops, &pre));
  EXPECT_EQ(pre, 1980u);
  EXPECT_TRUE(mgr.isSocRecording());
  EXPECT_FALSE(mgr.switchPrerecordOn(false));
  clock->advance(360000ms);
  studio->RecordFeed(testing::packet_buffer(4, 21, 500), nullptr);
  EXPECT_EQ(stops.reasons, std::vector<int>{3});
  EXPECT_FALSE(mgr.stopSocRecord(nullptr));

  std::uint32_t total = 0;
  ASSERT_TRUE(mgr.prepareSocReplay(path, &total));
  EXPECT_EQ(total, 361980u);
  EXPECT_TRUE(mgr.setSocReplayRange(0, 1000));
  EXPECT_FALSE(mgr.setSocReplayRange(1000, 1000));
  EXPECT_EQ(mgr.getSocReplayUids(8), std::vector<int>{4});
  EXPECT_TRUE(mgr.exportSocReplay((dir / "cut.zrec").string()));
  EXPECT_TRUE(mgr.closeSocReplay());
  EXPECT_FALSE(mgr.prepareSocReplay("", nullptr));
}

// The panel that stops a take is done with it and may be gone by the time the main thread runs: a
// report of the studio still on its way (the take reached its limit, or its file failed as it was
// closed) must not reach it.
TEST_F(UrlPlayback, AStoppedTakeReportsNothingMoreToItsPanel) {
  struct RecordStops : SocAudioRecordProtocol {
    std::vector<int> reasons;
    void onRecordStopped(int reason) override { reasons.push_back(reason); }
  };
  client->queue_posts = true;
  AudioMgr mgr(ports);
  const auto path = (dir / "rec.zrec").string();
  {
    auto stops = std::make_unique<RecordStops>();
    ASSERT_TRUE(mgr.startSocRecord(path, stops.get(), nullptr));
    clock->advance(20ms);
    studio->RecordFeed(testing::packet_buffer(4, 21, 0), nullptr);
    clock->advance(360000ms);
    studio->RecordFeed(testing::packet_buffer(4, 21, 1), nullptr);  // the limit: the studio ends the take
    ASSERT_EQ(client->posts.size(), 1u);
    EXPECT_FALSE(mgr.stopSocRecord(nullptr));  // the panel's own stop comes second
    EXPECT_TRUE(stops->reasons.empty());
  }  // the panel goes
  client->run_posts();

  // A panel still recording hears the studio's report.
  RecordStops live;
  ASSERT_TRUE(mgr.startSocRecord(path, &live, nullptr));
  clock->advance(360020ms);
  studio->RecordFeed(testing::packet_buffer(4, 21, 2), nullptr);
  client->run_posts();
  EXPECT_EQ(live.reasons, std::vector<int>{3});
}

// A take opened only to be exported is stopped with nothing replaying, and an editor closes
// before it prepares: the calls answer no, the channel voice is left alone, and each refusal is
// logged as a failure at ERROR like any other failed studio call.
TEST_F(UrlPlayback, StoppingOrClosingAReplayThatIsNotThereAnswersNoAndLogsTheFailure) {
  const auto path = (dir / "take.zrec").string();
  {
    AudioMgr recorder(ports);
    ASSERT_TRUE(recorder.startSocRecord(path, nullptr, nullptr));
    for (std::uint32_t i = 0; i < 10; ++i) {
      clock->advance(20ms);
      studio->RecordFeed(testing::packet_buffer(4, 21, i), nullptr);
    }
    ASSERT_TRUE(recorder.stopSocRecord(nullptr));
  }
  zorva::test::LogTrap trap(dir / "log");
  AudioMgr mgr(ports);
  EXPECT_FALSE(mgr.closeSocReplay());
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened);
    if (opened) {
      ASSERT_TRUE(mgr.prepareSocReplay(path, nullptr));
    }
    EXPECT_FALSE(mgr.stopSocReplay());
    EXPECT_FALSE(mgr.stopSocReplayWithOutRecoverChannel());
  }
  EXPECT_TRUE(mgr.exportSocReplay((dir / "cut.zrec").string()));
  EXPECT_TRUE(mgr.closeSocReplay());
  EXPECT_EQ(client->journal.joined().find("voice on"), std::string::npos);
  const std::string log = trap.everything();
  for (const char* failure : {"[AUDIO:ERROR] closeSocReplay failed!!!", "[AUDIO:ERROR] stopSocReplay failed!!!"})
    EXPECT_NE(log.find(failure), std::string::npos) << failure << "\n" << log;
  EXPECT_EQ(log.find("exportSocReplay failed"), std::string::npos) << log;
}

// The user's own voice recorded into the studio: each captured frame becomes a media packet of
// the user's uid, fed to the process's studio as the media thread feeds it what is heard.
TEST_F(UrlPlayback, ChannelRecordingOfOwnVoiceGoesThroughTheStudio) {
  ports.studio = &CAudioStudio::Static();
  struct FrameCapture : VoiceCapturePort {
    capture_writer_fn writer = nullptr;
    void* context = nullptr;
    bool start(int, capture_writer_fn w, void* c, decoder_format* format) override {
      writer = w;
      context = c;
      *format = {kCodecSpeex, 0, 8000, 1, 16};
      return true;
    }
    void stop() override { writer = nullptr; }
  };
  auto capture = std::make_shared<FrameCapture>();
  ports.capture = capture;
  AudioMgr mgr(ports);
  ASSERT_TRUE(mgr.startRecordToFile(AudioMgr::kRecordChannel));
  EXPECT_TRUE(mgr.isSocRecording());
  for (int i = 0; i < 150; ++i) {
    clock->advance(20ms);
    audio_buffer* frame = buf_alloc2(20);
    std::memset(frame->data, i, 20);
    capture->writer(capture->context, frame, 50);
  }
  EXPECT_EQ(mgr.stopRecordToFile(AudioMgr::kRecordChannel), 3000);
  EXPECT_FALSE(mgr.isSocRecording());
  RecordHeader header;
  const auto records = read_records(mgr.getRecordFileName(), &header);
  ASSERT_EQ(records.size(), 150u);
  EXPECT_EQ(header.counts, (1u << 16) | 1u);
  media_packet_header first;
  std::memcpy(&first, records[0].packet.data(), sizeof first);
  EXPECT_EQ(first.uid, 99u);
  EXPECT_EQ(first.payload_type, 21u);
  EXPECT_EQ(records[0].packet.size(), 48u);
  EXPECT_EQ(client->journal.joined(), "voice off, voice on");
}

TEST_F(UrlPlayback, AManagerThatGoesEndsWhatItRanInTheStudio) {
  {
    AudioMgr mgr(ports);
    ASSERT_TRUE(mgr.startSocRecord((dir / "left.zrec").string(), nullptr, nullptr));
  }
  EXPECT_FALSE(studio->RecordState()) << "no observer of a manager gone may be told of its end";
  clock->advance(400s);
  audio_buffer* b = testing::packet_buffer(4, 21, 1);
  if (studio->RecordFeed(b, nullptr) == 0) buf_release(b);
}

// The studio is the process's and opens one take at a time: a take the manager opened for replay
// (a publish screen's, say) is closed when the manager goes, so the next client's take can be opened.
TEST_F(UrlPlayback, ATakeOpenedForReplayIsClosedWithItsManager) {
  const auto path = (dir / "take.zrec").string();
  {
    AudioMgr mgr(ports);
    ASSERT_TRUE(mgr.startSocRecord(path, nullptr, nullptr));
    clock->advance(20ms);
    studio->RecordFeed(testing::packet_buffer(4, 21, 1), nullptr);
    ASSERT_TRUE(mgr.stopSocRecord(nullptr));
    ASSERT_TRUE(mgr.prepareSocReplay(path, nullptr));
  }
  EXPECT_FALSE(studio->ReplayPrepared()) << "the take stayed open after its manager went";
  AudioMgr next(ports);
  EXPECT_TRUE(next.prepareSocReplay(path, nullptr)) << "the next client's take could not be opened";
  EXPECT_TRUE(next.closeSocReplay());
}

TEST(RingTone, AWavRingTonePlaysThroughTheNullDevice) {
  zorva::test::TempDir dir;
  auto tone_samples = testing::tone(8000, 440, 4000);  // 0.5 s
  auto header = wav_header({1, 8000, 16}, static_cast<std::uint32_t>(tone_samples.size() * 2));
  zorva::test::writeWholeFile(dir / "ring.wav", std::string(header.begin(), header.end()) +
                                             std::string(reinterpret_cast<const char*>(tone_samples.data()),
                                                         tone_samples.size() * 2));
  zorva::test::writeWholeFile(dir / "bad.wav", "RIFF....WAVEjunk");
  auto clock = std::make_shared<ManualClock>();
  NullDevice* device = nullptr;
  auto sounds = std::make_shared<SoundFilePlayer>([&] {
    auto made = std::make_unique<NullDevice>(clock);
    device = made.get();
    return made;
  });
  auto client = std::make_shared<FakeClient>();
  client->folder = dir.path().string();
  client->queue_posts = true;  // the main thread is not the device's
  AudioMgrPorts ports;
  ports.client = client;
  ports.sounds = sounds;
  ports.resource_folder = dir.path().string();
  AudioMgr mgr(ports);

  EXPECT_FALSE(mgr.playRingTone("bad", "wav", 0));
  EXPECT_FALSE(mgr.playRingTone("missing", "wav", 0));
  ASSERT_TRUE(mgr.playRingTone("ring", "wav", 1));  // twice
  ASSERT_NE(device, nullptr);
  clock->advance(600ms);
  device->pump();
  EXPECT_TRUE(sounds->playing());
  clock->advance(600ms);
  device->pump();
  EXPECT_FALSE(sounds->playing());
  EXPECT_DOUBLE_EQ(sounds->current_seconds(), 1.0);
  mgr.stopPlayRingTone();

  ASSERT_TRUE(mgr.playRingTone("ring", "wav", 0));
  clock->advance(200ms);
  device->pump();
  EXPECT_TRUE(sounds->playing());
  mgr.stopPlayRingTone();
  EXPECT_FALSE(sounds->playing());

  // A downloaded MP3 plays too; an M4A (no MP4 reader) does not.
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  const auto mp3 = (dir / "song.mp3").string();
  SNDFILE* f = sf_open(mp3.c_str(), SFM_WRITE, &info);
  if (!f) GTEST_SKIP() << "libsndfile writes no MP3 here";
  sf_writef_short(f, tone_samples.data(), static_cast<sf_count_t>(tone_samples.size()));
  sf_close(f);
  ASSERT_TRUE(mgr.playLocalSoundFile(mp3, 0));
  clock->advance(1000ms);
  device->pump();
  EXPECT_FALSE(sounds->playing());
  EXPECT_NEAR(sounds->current_seconds(), 0.5, 0.2);
  zorva::test::writeWholeFile(dir / "song.m4a", std::string(64, '\0'));
  EXPECT_FALSE(mgr.playLocalSoundFile((dir / "song.m4a").string(), 0));
}

// A sound that has played out (the busy tone at a call's end) stops its device: nothing of the
// sound keeps running. A late end of an earlier sound leaves the one playing now alone.
TEST(RingTone, ASoundThatHasPlayedOutLeavesNoDeviceRunning) {
  zorva::test::TempDir dir;
  auto tone_samples = testing::tone(8000, 440, 1600);  // 0.2 s
  auto header = wav_header({1, 8000, 16}, static_cast<std::uint32_t>(tone_samples.size() * 2));
  zorva::test::writeWholeFile(dir / "busy.wav", std::string(header.begin(), header.end()) +
                                             std::string(reinterpret_cast<const char*>(tone_samples.data()),
                                                         tone_samples.size() * 2));
  auto clock = std::make_shared<ManualClock>();
  NullDevice* device = nullptr;
  int made = 0;
  auto sounds = std::make_shared<SoundFilePlayer>([&] {
    auto d = std::make_unique<NullDevice>(clock);
    device = d.get();
    ++made;
    return d;
  });
  auto client = std::make_shared<FakeClient>();
  client->folder = dir.path().string();
  client->queue_posts = true;
  AudioMgrPorts ports;
  ports.client = client;
  ports.sounds = sounds;
  ports.resource_folder = dir.path().string();
  AudioMgr mgr(ports);
  const int before = PacedDevice::running_devices();

  ASSERT_TRUE(mgr.playRingTone("busy", "wav", 2));  // three rounds, as at a call's end
  EXPECT_EQ(PacedDevice::running_devices(), before + 1);
  clock->advance(700ms);
  device->pump();
  EXPECT_FALSE(sounds->playing());
  client->run_posts();
  EXPECT_EQ(PacedDevice::running_devices(), before) << "the played-out sound's device still runs";

  // The first sound's end reaches the main thread after a second sound began.
  ASSERT_TRUE(mgr.playRingTone("busy", "wav", 0));
  clock->advance(300ms);
  device->pump();
  ASSERT_TRUE(mgr.playRingTone("busy", "wav", 0));
  EXPECT_EQ(made, 3);
  client->run_posts();
  EXPECT_TRUE(sounds->playing()) << "a late end stopped the sound that plays now";
  EXPECT_EQ(PacedDevice::running_devices(), before + 1);
  mgr.stopPlayRingTone();
  EXPECT_EQ(PacedDevice::running_devices(), before);
}

}  // namespace
}  // namespace zorva::media
