// The stub channels on a real media engine: speech captured from a WAV file through the file device
// goes out as voice packets to the media proxy peer once the user speaks; the studio hook the engine
// installs feeds the studio.
#include <gtest/gtest.h>

#include "media/base/MediaClock.h"
#include "media/client/AudioMgr.h"
#include "media/client/EngineStreamPort.h"
#include "media/device/EntryPool.h"
#include "media/engine/EngineApi.h"
#include "media/device/Wav.h"
#include "media/net/Sockets.h"
#include "media/protocol/Messages.h"
#include "tests/media/client/AudioMgrFakes.h"
#include "tests/media/support/StudioFixture.h"
#include "tests/support/TempDir.h"
#include "tools/mediapeer/PeerServer.h"

namespace zorva::media {
namespace {

using testing::Journal;

struct QuietPorts : GluePorts {
  Journal journal;
  void speaker_changed(std::uint32_t, std::uint32_t, bool) override {}
  void set_media_front_ip(const std::string&) override {}
  void login_channel_audio_fail(int code) override { journal.add("event " + std::to_string(code)); }
  void post_notification(const std::string&) override {}
  void media_server_switch(bool, bool) override {}
  void public_text(const PubTextLine&) override {}
  bool text_needs_filter(const std::string&) override { return false; }
  std::string time_text() override { return ""; }
  void device_lost(bool) override {}
};

int voice_datagrams(mediapeer::PeerServer& peer) {
  int n = 0;
  peer.inspect([&](const mediapeer::PeerServer::State& s) {
    for (const auto& seen : s.seen) n += seen.datagram && seen.number == kMsgQualityVoice ? 1 : 0;
  });
  return n;
}

TEST(EngineStreamPort, SpeakingSendsCapturedSpeechToTheProxy) {
  auto clock = std::make_shared<ManualClock>();
  media_clock_use(clock);
  clock->advance(std::chrono::seconds(1000));
  ASSERT_EQ(entry_init(8), 0);
  backend_init();
  zorva::test::TempDir dir;
  const auto wav = (dir / "speech.wav").string();
  const auto speech = testing::speech_at(8000, 2.0);
  const auto header = wav_header({1, 8000, 16}, static_cast<std::uint32_t>(speech.size() * 2));
  zorva::test::writeWholeFile(wav, std::string(header.begin(), header.end()) +
                                std::string(reinterpret_cast<const char*>(speech.data()), speech.size() * 2));
  mediapeer::PeerServer peer;
  {
    FileDevice device(wav, "", clock);
    AudioSession session;
    engine_options options;
    options.media_thread = false;
    options.render_format = {1, 8000, 16};
    MediaEngine engine(device, session, options);
    auto ports = std::make_shared<QuietPorts>();
    auto streams = std::make_shared<EngineStreamPort>(engine);
    MediaStubs stubs(ports, streams);
    const std::vector<MediaServerRecord> servers = {{ip_loopback(), {peer.udp_port(0)}, {peer.tcp_port()}}};
    ASSERT_EQ(stubs.stub_open_media_server(kStubVoiceChannel, servers, {7, "cookie-7"}, 500, 501, false), 0);
    ports->journal.wait_for("event 5");
    EXPECT_EQ(media_engine(), &engine);
    EXPECT_EQ(voice_datagrams(peer), 0) << "nothing is sent before the user speaks";

    ASSERT_EQ(stubs.stub_speak_start(kStubVoiceChannel, 0, 8), 0);
    for (int i = 0; i < 50; ++i) {  // one second of 20 ms periods
      clock->advance(std::chrono::milliseconds(20));
      device.pump();
    }
    // Four frames make a packet, sent twice on UDP: 50 frames give at least 12 packets.
    EXPECT_TRUE(peer.wait([](const mediapeer::PeerServer::State& s) {
      int n = 0;
      for (const auto& seen : s.seen) n += seen.datagram && seen.number == kMsgQualityVoice ? 1 : 0;
      return n >= 2 * 12;
    }));
    stubs.stub_speak_stop(kStubVoiceChannel);
    stubs.stub_channel_leave(kStubVoiceChannel);
  }
  EXPECT_EQ(media_engine(), nullptr);
  backend_cleanup();
  media_clock_use(nullptr);
}

TEST(EngineStreamPort, AudioManagerLifeCycleOnTheEngine) {
  ASSERT_EQ(entry_init(8), 0);  // the player's mixer
  auto clock = std::make_shared<ManualClock>();
  media_clock_use(clock);
  NullDevice device(clock);
  AudioSession session;
  engine_options options;
  options.media_thread = false;
  MediaEngine engine(device, session, options);
  auto port = std::make_shared<EngineAudioPort>(engine, session);
  AudioMgrPorts ports;
  ports.engine = port;
  ports.client = std::make_shared<testing::FakeClient>();
  {
    AudioMgr mgr(ports);
    ASSERT_TRUE(mgr.initAudio());
    ASSERT_TRUE(mgr.hasCachedPlayer());
    ASSERT_NE(port->cached_player(), nullptr);
    EXPECT_EQ(port->cached_player()->format.rate, 16000);
    mgr.keepPlayerUsingHighQuality(true);
    EXPECT_EQ(port->cached_player()->format.rate, 44100);
    EXPECT_FALSE(mgr.isHeadsetPluggedIn());
    session.set_route("HeadsetInOut");
    EXPECT_TRUE(mgr.isHeadsetPluggedIn());
    mgr.enterBackground();
    mgr.keepPlayerUsingHighQuality(false);  // not while in the background
    EXPECT_EQ(port->cached_player()->format.rate, 44100);
    mgr.enterForeground();
  }
  EXPECT_EQ(port->cached_player(), nullptr) << "the manager gave its player back";
  media_clock_use(nullptr);
}

// The hook the media thread feeds (a frame heard, or the list of late frames) is the process
// studio's feed.
TEST(EngineStreamPort, StudioHookFeedsTheStudio) {
  auto clock = std::make_shared<ManualClock>();
  media_clock_use(clock);
  zorva::test::TempDir dir;
  CAudioStudio& studio = CAudioStudio::Static();
  const studio_hook_fn hook = AudioStudioFeed;
  audio_buffer* idle = testing::packet_buffer(3, 21, 1);
  EXPECT_EQ(hook(idle, nullptr), 0) << "an idle studio leaves the frame to the engine";
  buf_release(idle);
  ASSERT_EQ(studio.RecordStart((dir / "hook.zrec").string().c_str(), nullptr, nullptr), 1);
  clock->advance(std::chrono::milliseconds(20));
  EXPECT_EQ(hook(testing::packet_buffer(3, 21, 2), nullptr), 1);
  audio_buffer late;
  buf_list_init(&late);
  buf_link_tail(&late, testing::packet_buffer(3, 21, 3));
  EXPECT_EQ(hook(nullptr, &late), 1);
  EXPECT_TRUE(buf_list_empty(&late)) << "late frames are neither cached nor recorded, only released";
  std::uint32_t packets = 0;
  ASSERT_EQ(studio.RecordStop(nullptr, &packets), 1);
  EXPECT_EQ(packets, 1u);
  media_clock_use(nullptr);
}

}  // namespace
}  // namespace zorva::media
