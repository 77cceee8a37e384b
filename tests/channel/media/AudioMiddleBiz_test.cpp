// The media facade on the real glue and engine (speech from a WAV file through the file device)
// against the media proxy peer on loopback: opening the channel's media, speaking, the voice and
// text switches, parking the channel for a call and a recording and resuming it, the statistics
// string and byte counts of a real run, leaving; and the facade's flags under two threads.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <any>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "channel/controller/RoomController.h"
#include "channel/controller/StandardRoomPort.h"
#include "channel/media/AudioMiddleBiz.h"
#include "channel/media/FacadeGluePorts.h"
#include "media/base/MediaClock.h"
#include "media/client/EngineStreamPort.h"
#include "media/device/EntryPool.h"
#include "media/device/Wav.h"
#include "media/engine/EngineApi.h"
#include "media/net/Sockets.h"
#include "media/protocol/Messages.h"
#include "protocol/messages/common/Common.pb.h"
#include "service/contacts/MUser.h"
#include "tests/channel/controller/FakeRoomPort.h"
#include "tests/channel/model/FakeModelPort.h"
#include "tests/media/SpeechSamples.h"
#include "tests/support/TempDir.h"
#include "tools/mediapeer/PeerServer.h"

namespace zorva::channel {
namespace {

using media::kStubCall;
using media::kStubVoiceChannel;

// Waits for what another thread does (the bound only keeps a broken test from hanging).
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int countOf(const mediapeer::PeerServer::State& s, std::uint32_t number) {
  int n = 0;
  for (const auto& seen : s.seen) n += seen.number == number ? 1 : 0;
  return n;
}

int seenCount(mediapeer::PeerServer& peer, std::uint32_t number) {
  int n = 0;
  peer.inspect([&](const mediapeer::PeerServer::State& s) { n = countOf(s, number); });
  return n;
}

struct FacadeTest : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  zorva::test::TempDir dir;
  mediapeer::PeerServer peer;
  std::unique_ptr<media::FileDevice> device;
  media::AudioSession session;
  std::unique_ptr<media::MediaEngine> engine;
  std::shared_ptr<FacadeGluePorts> ports = std::make_shared<FacadeGluePorts>();
  std::shared_ptr<media::EngineStreamPort> streams;
  std::unique_ptr<media::MediaStubs> stubs;
  std::shared_ptr<test::FakeModelPort> modelPort = std::make_shared<test::FakeModelPort>();
  std::shared_ptr<CurrentChannelInfo> model = std::make_shared<CurrentChannelInfo>(modelPort, clock);
  std::shared_ptr<AudioMiddleBiz> facade;
  bool captureEvents = false;

  void SetUp() override {
    media::media_clock_use(clock);
    clock->advance(std::chrono::seconds(1000));
    ASSERT_EQ(media::entry_init(8), 0);
    media::backend_init();
    const auto wav = (dir / "speech.wav").string();
    const auto speech = media::testing::speech_at(8000, 2.0);
    const auto header = media::wav_header({1, 8000, 16}, static_cast<std::uint32_t>(speech.size() * 2));
    zorva::test::writeWholeFile(wav, std::string(header.begin(), header.end()) +
                                         std::string(reinterpret_cast<const char*>(speech.data()), speech.size() * 2));
    device = std::make_unique<media::FileDevice>(wav, "", clock);
    media::engine_options options;
    options.media_thread = false;  // the test runs the media thread's passes
    options.render_format = {1, 8000, 16};
    if (captureEvents) {  // the capture's voice state reaches the glue, as the client wires it
      options.user = ports.get();
      options.device_events = [](void* user, int kind, int value) {
        media::stub_device_event(*static_cast<FacadeGluePorts*>(user), kind, value);
      };
    }
    engine = std::make_unique<media::MediaEngine>(*device, session, options);
    streams = std::make_shared<media::EngineStreamPort>(*engine);
    stubs = std::make_unique<media::MediaStubs>(ports, streams);

    CurrentChannelInfo::setShared(model);
    // The byte totals are kept process-wide: each test counts from nothing.
    MUser::sharedUser()->removeAttr(AudioMiddleBiz::kChannelBytesAttr);
    MUser::sharedUser()->removeAttr(AudioMiddleBiz::kCallBytesAttr);
    pb::ServerInfo proxy;
    proxy.set_ipv4(media::ip_loopback());
    proxy.mutable_tcpports()->add_port(peer.tcp_port());
    proxy.mutable_udpports()->add_port(peer.udp_port(0));
    model->setMediaServer({proxy});
    model->setTopSid(500);
    model->setCurrentSid(501);

    AudioMiddleBizParts parts;
    parts.stubs = stubs.get();
    parts.session = &session;
    parts.channel = model;
    parts.credentials = [] { return media::StubCredentials{7, "cookie-7"}; };
    facade = std::make_shared<AudioMiddleBiz>(parts);
    ports->setFacade(facade);
  }
  void TearDown() override {
    media::glue_reset_capture_state();
    facade.reset();
    stubs.reset();
    streams.reset();
    engine.reset();
    media::backend_cleanup();
    CurrentChannelInfo::setShared(nullptr);
    media::media_clock_use(nullptr);
  }
  void open() {
    ASSERT_EQ(facade->callOpenCurrentChannelMediaServer(), 0);
    ASSERT_TRUE(eventually([&] { return ports->udp_logged_in(); }));
    EXPECT_EQ(facade->mediaFrontIp().substr(0, 10), "127.0.0.1:");
  }
  // Time passes for the devices, the network thread and the media thread's passes; with a
  // speaker, member 9 (made up by the proxy) speaks in sub-channel 501 meanwhile.
  void run(int ms, bool speaker = false) {
    for (int t = 0; t < ms; t += 20) {
      clock->advance(std::chrono::milliseconds(20));
      device->pump();
      if (t % 80 != 0) continue;
      if (speaker) peer.send_udp(mediapeer::PeerCore().voice_message(9, 501, seq_ += 2, 0, std::string(4 * 38, '\0')));
      engine->pass();
    }
  }
  std::uint32_t seq_ = 0;
  std::string lastLine() const { return modelPort->lines.empty() ? "" : modelPort->lines.back().content; }
  // The public text's lines written from `before` on.
  std::vector<std::string> linesSince(std::size_t before) const {
    std::vector<std::string> lines;
    for (auto i = before; i < modelPort->lines.size(); ++i) lines.push_back(modelPort->lines[i].content);
    return lines;
  }
};

TEST_F(FacadeTest, SwitchingTheRoomsVoiceRedrawsTheChannelBar) {
  open();
  // The room as the channel tab installs it: the facade reaches it through the installed room.
  AudioMiddleBiz::setShared(facade);
  auto nav = std::make_shared<test::FakeNav>();
  auto room = std::make_shared<RoomController>(std::make_shared<test::FakeRoomPort>(clock), model, nav);
  {
    InstalledRoom installed(room);
    facade->switchAudio(false);
    EXPECT_EQ(nav->newSpeakers.size(), 1u) << "the bar redrawn with the voice off";
    facade->switchAudio(true);
    EXPECT_EQ(nav->newSpeakers.size(), 2u);
  }
  AudioMiddleBiz::setShared(nullptr);
}

// The room hears of output volume changes through the facade until it stops listening.
TEST_F(FacadeTest, TheOutputVolumeIsHeardUntilTheListenerIsRemoved) {
  int heard = 0;
  const int id = facade->addOutputVolumeListener([&heard] { ++heard; });
  ASSERT_NE(id, 0);
  session.set_volume(0.25);
  session.set_volume(0.75);
  EXPECT_EQ(heard, 2);
  facade->removeOutputVolumeListener(id);
  session.set_volume(0.5);
  EXPECT_EQ(heard, 2);
  facade->removeOutputVolumeListener(0);  // nothing to remove: no harm
}

// The room's port as the client wires its switches: they reach the facade.
struct FacadeRoomPort : test::FakeRoomPort {
  FacadeRoomPort(std::shared_ptr<ManualClock> clock, std::shared_ptr<AudioMiddleBiz> facade)
      : FakeRoomPort(std::move(clock)), facade(std::move(facade)) {}
  void switchAudio(bool on) override {
    FakeRoomPort::switchAudio(on);
    facade->switchAudio(on);
  }
  void switchText(bool on) override {
    FakeRoomPort::switchText(on);
    facade->switchText(on);
  }
  void guaji() override {
    FakeRoomPort::guaji();
    facade->guaji();
  }
  void cancelGuaji() override {
    FakeRoomPort::cancelGuaji();
    facade->cancelGuaji();
  }
  std::shared_ptr<AudioMiddleBiz> facade;
};

// Idle mode over: the room gives its text and voice settings back to the media, and the public text
// tells of each, the text first, as the room's settings stand.
TEST_F(FacadeTest, IdleModeOverGivesTheSettingsBackWithTheirNoticeLines) {
  open();
  struct Case {
    bool voice, text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {{true, true, {"频道文字已开启", "频道声音已开启"}},
                        {false, true, {"频道文字已开启", "频道声音已关闭"}},
                        {true, false, {"频道文字已关闭", "频道声音已开启"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.voice * 10 + c.text);
    auto room = std::make_shared<RoomController>(std::make_shared<FacadeRoomPort>(clock, facade), model,
                                                 std::make_shared<test::FakeNav>());
    room->clickOnVoice(c.voice);
    room->clickOnText(c.text);
    room->enterGuaji();
    const auto before = modelPort->lines.size();
    room->clickCancelGuaji();
    EXPECT_EQ(linesSince(before), c.lines);
  }
}

TEST_F(FacadeTest, TheRoomsVoiceIsSwitchedIfNeededOnlyWithAChannelAndOutsideIdleMode) {
  const int before = seenCount(peer, media::kMsgSwitch);
  const auto lines = modelPort->lines.size();
  facade->switchAudioIfNeeded(false);
  EXPECT_EQ(modelPort->lines.size(), lines) << "no channel: nothing to switch";

  open();
  facade->switchAudioIfNeeded(false);
  EXPECT_EQ(lastLine(), "频道声音已关闭");
  EXPECT_TRUE(peer.wait([&](const auto& s) { return countOf(s, media::kMsgSwitch) >= before + 1; }));

  AudioMiddleBiz::setShared(facade);
  auto room = std::make_shared<RoomController>(std::make_shared<test::FakeRoomPort>(clock), model,
                                               std::make_shared<test::FakeNav>());
  {
    InstalledRoom installed(room);
    room->enterGuaji();
    const auto idleLines = modelPort->lines.size();
    facade->switchAudioIfNeeded(true);
    EXPECT_EQ(modelPort->lines.size(), idleLines) << "idle mode keeps the room's voice as it is";
  }
  AudioMiddleBiz::setShared(nullptr);
}

TEST_F(FacadeTest, TheAudioSettingIsSavedOnceAndRecoveredOnce) {
  EXPECT_EQ(facade->recoverAudioSetting(), 0) << "nothing saved";
  EXPECT_EQ(facade->saveAudioSetting(), 1) << "the route is released";
  EXPECT_EQ(facade->saveAudioSetting(), 0) << "saved already";
  (void)facade->recoverAudioSetting();
  EXPECT_EQ(facade->recoverAudioSetting(), 0) << "recovered already";
  EXPECT_EQ(facade->saveAudioSetting(), 1) << "a recovered setting can be saved again";

  AudioMiddleBizParts parts;
  parts.stubs = stubs.get();
  parts.channel = model;
  AudioMiddleBiz noEngine(parts);
  EXPECT_EQ(noEngine.saveAudioSetting(), -1) << "the engine is not up";
  EXPECT_EQ(noEngine.recoverAudioSetting(), -1);
  EXPECT_EQ(noEngine.saveAudioSetting(), -1);
}

TEST_F(FacadeTest, TheCallsMicrophoneMarkIsAFlagOfItsOwn) {
  EXPECT_FALSE(facade->isMicOpenedByPhoneCall());
  facade->setMicOpenedByPhoneCall(true);
  EXPECT_TRUE(facade->isMicOpenedByPhoneCall());
  EXPECT_FALSE(facade->getSpeakingState()) << "the mark opens nothing";
  facade->setMicOpenedByPhoneCall(false);
  EXPECT_FALSE(facade->isMicOpenedByPhoneCall());
}

TEST_F(FacadeTest, OpenSpeakSwitchParkForACallResumeAndLeave) {
  open();
  EXPECT_EQ(facade->callOpenCurrentChannelMediaServer(), -1) << "the channel's media is open already";

  EXPECT_TRUE(facade->startSpeak(8));
  EXPECT_FALSE(facade->startSpeak(8)) << "already speaking";
  EXPECT_TRUE(facade->getSpeakingState());
  run(1000);
  EXPECT_TRUE(peer.wait([](const mediapeer::PeerServer::State& s) {
    int n = 0;
    for (const auto& seen : s.seen) n += seen.datagram && seen.number == media::kMsgQualityVoice ? 1 : 0;
    return n >= 12;
  })) << "the user's speech reaches the proxy";

  const int switches = seenCount(peer, media::kMsgSwitch);
  facade->switchAudio(false);
  EXPECT_EQ(lastLine(), "频道声音已关闭");
  facade->switchText(false);
  EXPECT_EQ(lastLine(), "频道文字已关闭");
  EXPECT_TRUE(peer.wait([&](const auto& s) { return countOf(s, media::kMsgSwitch) >= switches + 2; }));
  EXPECT_TRUE(facade->sendText("你好"));
  EXPECT_TRUE(peer.wait([&](const auto& s) { return countOf(s, media::kMsgChatText) >= 1; }));

  // A call takes the device: the channel is parked and speaking stops.
  facade->stopSpeak(kStubCall);
  EXPECT_TRUE(facade->getSpeakingState()) << "the index of the inactive stub does nothing";
  EXPECT_TRUE(facade->turnOffChannelVoiceBy1on1());
  EXPECT_EQ(facade->activeStub(), kStubCall);
  EXPECT_FALSE(facade->getSpeakingState());
  EXPECT_FALSE(facade->turnOffChannelVoiceBy1on1()) << "a call is active already";
  EXPECT_FALSE(facade->startSpeak(8)) << "the call has no media yet";
  EXPECT_FALSE(facade->turnOffChannelVoiceByConversation());
  EXPECT_FALSE(facade->hasTurnOffChannelVoice()) << "no stale flag from a refusal during a call";
  EXPECT_EQ(facade->getPhoneCallStrength(), 4) << "no peer round trips yet";
  EXPECT_EQ(facade->getCallLac(), -1) << "no voice received in the call";
  EXPECT_TRUE(facade->isCallTargetStillOnline()) << "no call media: the answer is yes all the same";

  // The call ends: the channel's voice and text come back on.
  const auto lines = modelPort->lines.size();
  EXPECT_TRUE(facade->turnOnChannelVoiceBy1on1());
  EXPECT_FALSE(facade->turnOnChannelVoiceBy1on1());
  EXPECT_EQ(facade->activeStub(), kStubVoiceChannel);
  ASSERT_EQ(modelPort->lines.size(), lines + 2);
  EXPECT_EQ(modelPort->lines[lines].content, "频道声音已开启");
  EXPECT_EQ(modelPort->lines[lines + 1].content, "频道文字已开启");
  EXPECT_EQ(facade->getPhoneCallStrength(), 3) << "no call";

  // A recording takes the device and gives it back.
  const int beforeRecording = seenCount(peer, media::kMsgSwitch);
  EXPECT_TRUE(facade->turnOffChannelVoiceByConversation());
  EXPECT_TRUE(facade->hasTurnOffChannelVoice());
  EXPECT_TRUE(facade->turnOffChannelVoiceByConversation());
  EXPECT_TRUE(facade->turnOnChannelVoiceByConversation());
  EXPECT_FALSE(facade->hasTurnOffChannelVoice());
  EXPECT_TRUE(peer.wait([&](const auto& s) { return countOf(s, media::kMsgSwitch) >= beforeRecording + 2; }))
      << "the voice is switched off and on again";

  EXPECT_TRUE(facade->resetSubChannelToAudio(502));
  EXPECT_EQ(stubs->ssid(kStubVoiceChannel), 502u);

  EXPECT_TRUE(facade->startSpeak(8));
  facade->leaveChannelInMedia(kStubVoiceChannel);
  EXPECT_FALSE(facade->getSpeakingState());
  EXPECT_EQ(stubs->channel(kStubVoiceChannel), media::kNoChannel);
  EXPECT_FALSE(facade->sendText("after"));
  EXPECT_FALSE(facade->resetSubChannelToAudio(503));
  facade->leaveChannelInMedia(kStubVoiceChannel);  // a second leave only logs
}

// A voice note (a capture of its own) recorded while the user is in a room: the channel's voice is
// paused and given back, and once the note is over the user is not the
// room's speaker, unless he speaks into the channel himself.
struct CaptureStateTest : FacadeTest {
  CaptureStateTest() { captureEvents = true; }
};

TEST_F(CaptureStateTest, AVoiceNoteLeavesTheUserSpeakingOnlyWhenHeSpeaksIntoTheChannel) {
  open();
  for (const bool speakingIntoTheChannel : {false, true}) {
    SCOPED_TRACE(speakingIntoTheChannel ? "speaking into the channel" : "listening");
    if (speakingIntoTheChannel) {
      ASSERT_TRUE(facade->startSpeak(8));
    }
    const auto lines = modelPort->lines.size();
    ASSERT_TRUE(facade->turnOffChannelVoiceByConversation());
    media::EngineVoiceCapture note(*engine);
    ASSERT_TRUE(note.start(8, [](void*, media::audio_buffer* packet, int) { media::buf_release(packet); }, nullptr, nullptr));
    run(400);
    ASSERT_TRUE(facade->isUserSpeaking()) << "the capture heard the speech";
    note.stop();
    ASSERT_TRUE(facade->turnOnChannelVoiceByConversation());
    EXPECT_EQ(facade->isUserSpeaking(), speakingIntoTheChannel);
    ASSERT_EQ(modelPort->lines.size(), lines + 2);
    EXPECT_EQ(modelPort->lines[lines].content, "频道声音已关闭");
    EXPECT_EQ(modelPort->lines[lines + 1].content, "频道声音已开启");
  }
  facade->stopSpeak(kStubVoiceChannel);
  EXPECT_FALSE(facade->isUserSpeaking());
}

// The room as the facade sees it: its flags as the test sets them, and what it was asked.
struct RecordingRoom : MediaRoomPort {
  void removeSpeakingUserStateInMaixu() override { ++speakingCleared; }
  bool guajiFlag() override { return idle; }
  bool flagOfShowVoice() override { return voice; }
  bool flagOfShowText() override { return text; }
  void setNewMikeBaby(int) override {}
  void loginChannelAudioFail(int) override {}
  void loginFail(int) override {}
  void mediaAddressKnown() override {}
  bool idle = false, voice = true, text = true;
  int speakingCleared = 0;
};

// A call while a room is open: the room's idle, voice and text flags are kept as they were when the
// call began (whatever the room shows meanwhile), its speaker marks are cleared at both ends, and
// the voice and text come back as kept only when the room was not idle.
TEST_F(FacadeTest, ACallKeepsTheRoomsFlagsAndGivesThemBackOnlyOutsideIdleMode) {
  open();
  struct Case {
    bool idle, voice, text;
    std::vector<std::string> linesAtTheEnd;
  };
  const Case cases[] = {{false, false, true, {"频道声音已关闭", "频道文字已开启"}},
                        {false, true, false, {"频道声音已开启", "频道文字已关闭"}},
                        {true, true, true, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idle * 100 + c.voice * 10 + c.text);
    auto room = std::make_shared<RecordingRoom>();
    room->idle = c.idle;
    room->voice = c.voice;
    room->text = c.text;
    facade->setRoom(room);
    ASSERT_TRUE(facade->turnOffChannelVoiceBy1on1());
    EXPECT_EQ(room->speakingCleared, 1);
    // The room's own switches move during the call; what was kept is given back.
    room->idle = !c.idle;
    room->voice = !c.voice;
    room->text = !c.text;
    const auto before = modelPort->lines.size();
    ASSERT_TRUE(facade->turnOnChannelVoiceBy1on1());
    EXPECT_EQ(room->speakingCleared, 2);
    EXPECT_EQ(linesSince(before), c.linesAtTheEnd);
  }
  // The last room was idle and is gone: a call without a room gives the voice and text back on,
  // not the idle flag of the room that went.
  facade->setRoom({});
  ASSERT_TRUE(facade->turnOffChannelVoiceBy1on1());
  const auto before = modelPort->lines.size();
  ASSERT_TRUE(facade->turnOnChannelVoiceBy1on1());
  EXPECT_EQ(linesSince(before), (std::vector<std::string>{"频道声音已开启", "频道文字已开启"}));
  facade->leaveChannelInMedia(kStubVoiceChannel);
}

// The call's strength from the peer's round trips since the base: below 500 ms 0, below 1000 ms 1,
// else 2; no new report 4. The base moves up after 8 reports and starts over when the sum falls
// (the counters were restarted).
TEST_F(FacadeTest, TheCallsStrengthFollowsThePeersRoundTripsSinceItsBase) {
  open();
  ASSERT_TRUE(facade->turnOffChannelVoiceBy1on1());
  struct Case {
    const char* name;
    std::int32_t count, sum;  // the peer's round trips so far and their sum in ms
    int strength;
  };
  const Case cases[] = {
      {"two quick trips", 2, 600, 0},
      {"two more at 1000 ms: 650 on average", 4, 2600, 1},
      {"two more at 3000 ms: 1433", 6, 8600, 2},
      {"eight in all at 1000 ms on average: the base moves up", 8, 8000, 2},
      {"no report since the base", 8, 8000, 4},
      {"one trip of 499 ms since the base", 9, 8499, 0},
      {"one more of 999 ms: 749 since the base", 10, 9498, 1},
      {"the counters restarted: the base starts over", 1, 700, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(stubs->stat_edit(kStubCall, [&](media::net_stream_stat& st) {
      st.peer_rtt_count = c.count;
      st.peer_rtt_sum = c.sum;
    }));
    EXPECT_EQ(facade->getPhoneCallStrength(), c.strength);
  }
  ASSERT_TRUE(facade->turnOnChannelVoiceBy1on1());
  EXPECT_EQ(facade->getPhoneCallStrength(), 3) << "no call";
  facade->leaveChannelInMedia(kStubVoiceChannel);
}

// A recording takes the channel's voice and gives it back: the public text says the sound went off,
// then says how it stands again (the room's voice switch as it was when the recording began); in
// idle mode the voice stays off and nothing more is said.
TEST_F(FacadeTest, ARecordingsPauseTellsOfTheSoundGoingOffAndComingBack) {
  open();
  struct Case {
    bool idle, voice;
    std::vector<std::string> lines;
  };
  const Case cases[] = {{false, true, {"频道声音已关闭", "频道声音已开启"}},
                        {false, false, {"频道声音已关闭", "频道声音已关闭"}},
                        {true, true, {"频道声音已关闭"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idle * 10 + c.voice);
    auto room = std::make_shared<RecordingRoom>();
    room->idle = c.idle;
    room->voice = c.voice;
    facade->setRoom(room);
    const auto before = modelPort->lines.size();
    ASSERT_TRUE(facade->turnOffChannelVoiceByConversation());
    room->voice = !c.voice;  // what the room shows meanwhile does not count
    ASSERT_TRUE(facade->turnOnChannelVoiceByConversation());
    EXPECT_EQ(linesSince(before), c.lines);
  }
  facade->setRoom({});
}

TEST_F(FacadeTest, StatisticsStringAndByteCountsOfARealRun) {
  open();
  ASSERT_TRUE(facade->startSpeak(8));
  // Member 9's voice reaches the client's network thread in its own time: the media clock moves on
  // until some of it has arrived, then on past the first 15-second statistics period.
  int ran = 0;
  ASSERT_TRUE(eventually([&] {
    run(80, true);
    ran += 80;
    const auto heard = facade->getStat();
    return heard && heard->frames_in > 0;
  }));
  run(std::max(0, 17000 - ran), true);
  // The clock runs far ahead of the loopback here: a ping whose answer has not come back in time
  // breaks the link, which forgets who spoke until the member's next packets after the reconnect.
  // What counts is who is heard while he speaks.
  EXPECT_TRUE(eventually([&] {
    if (facade->getCurrentMikeUid(501) == 9) return true;
    run(80, true);
    return false;
  })) << "the member heard is the sub-channel's first speaker";
  EXPECT_EQ(facade->getCurrentMikeUid(777), -1) << "nobody speaks in another sub-channel";
  const auto stat = facade->getStat();
  ASSERT_TRUE(stat);
  ASSERT_GT(stat->bytes_out, 0) << "the voice sent is counted";

  const auto bytes = facade->getByteOfAudioTextStream(true);
  EXPECT_EQ(bytes, static_cast<std::int64_t>(stat->bytes_in) + stat->bytes_out);
  EXPECT_EQ(facade->getByteOfAudioTextStream(true), 0) << "nothing new since";
  EXPECT_EQ(facade->getByteOfAudioTextStream(false), 0) << "no call";
  // The total is kept in the process attribute of the channel; the call's stays unset.
  const auto kept = MUser::sharedUser()->attr(AudioMiddleBiz::kChannelBytesAttr);
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::any_cast<std::int64_t>(*kept), bytes);
  EXPECT_FALSE(MUser::sharedUser()->attr(AudioMiddleBiz::kCallBytesAttr));

  ASSERT_GT(stat->frames_in, 0) << "member 9's voice was received";
  const auto text = facade->getChannelStatString();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, fmt::format("501:{}:{}:{}", stat->peer_rtt_count ? stat->peer_rtt_sum / stat->peer_rtt_count : 0,
                               stat->frames_lost, stat->frames_in));
  EXPECT_FALSE(facade->getChannelStatString()) << "the string was taken and the counters restarted";
  const auto restarted = facade->getStat();
  ASSERT_TRUE(restarted);
  EXPECT_EQ(restarted->bytes_out, 0);
  EXPECT_EQ(restarted->frames_in, 0);
  EXPECT_EQ(facade->getByteOfAudioTextStream(true), 0) << "below the stored total after the restart";

  run(16000);
  const auto later = facade->getStat();
  ASSERT_TRUE(later);
  if (later->bytes_in + later->bytes_out > bytes) {
    EXPECT_EQ(facade->getByteOfAudioTextStream(true), later->bytes_in + later->bytes_out - bytes);
  }
  facade->leaveChannelInMedia(kStubVoiceChannel);
}

// A peer who pressed mute sends nothing the call's link would show: no voice, no speaker change,
// no call notice once the call is up. The call screen asks every eleventh second whether the peer
// is still there; minutes of that silence must not hang up a healthy call.
TEST_F(FacadeTest, AMutedCallPeerIsStillOnlineAfterMinutesOfSilence) {
  EXPECT_TRUE(facade->isCallTargetStillOnline()) << "always yes, before any call";
  ASSERT_TRUE(facade->turnOffChannelVoiceBy1on1());
  const std::vector<media::MediaServerRecord> servers = {
      {media::ip_loopback(), {peer.udp_port(0)}, {peer.tcp_port()}}};
  ASSERT_EQ(facade->openCallMedia(servers, 600, 601, 1001), 0);
  facade->acceptPhoneCall();
  for (int second = 11; second <= 5 * 60; second += 11) {
    clock->advance(std::chrono::seconds(11));
    ASSERT_TRUE(facade->isCallTargetStillOnline()) << "hung up after " << second << " s of a muted peer";
  }
  EXPECT_EQ(facade->getCallLac(), -1) << "indeed no voice came from the peer";
  EXPECT_EQ(facade->getCallRtt(), 0);
  EXPECT_EQ(facade->getCallRttc(), 0);
  EXPECT_TRUE(facade->startSpeak(8)) << "the call's media is open now";
  facade->leaveChannelInMedia(kStubCall);
  EXPECT_FALSE(facade->getSpeakingState());
  EXPECT_TRUE(facade->isCallTargetStillOnline()) << "always yes, after the call too";
  EXPECT_TRUE(facade->turnOnChannelVoiceBy1on1());
}

// The main thread speaks, stops and parks the channel for calls while the network thread's
// callbacks read and note the same flags; every pair read is a consistent one.
TEST_F(FacadeTest, FlagsUnderTheMainAndTheNetworkThread) {
  open();
  std::atomic<int> reads{0};
  std::mutex mutex;
  std::condition_variable enough;  // the network thread has read a hundred times
  // Joined however the test ends.
  std::jthread network([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      ports->speaker_changed(9, 501, reads % 2 == 0);
      ports->login_channel_audio_fail(7);
      ports->set_media_front_ip("127.0.0.1:1");
      (void)facade->getSpeakingState();
      (void)facade->activeStub();
      (void)facade->getAllCurrentMikeUid(501);
      if (++reads == 101) {
        std::lock_guard lock(mutex);
        enough.notify_all();
      }
    }
  });
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(facade->startSpeak(8));
    if (i % 2) facade->stopSpeak(kStubVoiceChannel);
    EXPECT_TRUE(facade->turnOffChannelVoiceBy1on1());
    EXPECT_FALSE(facade->getSpeakingState()) << "parking stops the speaking";
    EXPECT_TRUE(facade->turnOnChannelVoiceBy1on1());
    EXPECT_FALSE(facade->turnOffChannelVoiceByConversation() && facade->activeStub() != kStubVoiceChannel);
    facade->turnOnChannelVoiceByConversation();
  }
  {
    std::unique_lock lock(mutex);
    enough.wait(lock, [&] { return reads > 100; });
  }
  network.request_stop();
  network.join();
  EXPECT_EQ(facade->activeStub(), kStubVoiceChannel);
  EXPECT_FALSE(facade->getSpeakingState());
  EXPECT_FALSE(facade->hasTurnOffChannelVoice());
  facade->leaveChannelInMedia(kStubVoiceChannel);
}

}  // namespace
}  // namespace zorva::channel
