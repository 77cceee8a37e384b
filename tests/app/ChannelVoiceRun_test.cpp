// The program's voice run against the local peers in this process: a guest signs in, joins the
// demonstration channel, logs in at the media proxy the join answer names and speaks (silence from
// the null device, or speech from a WAV file through the file device); a second member hears it
// and says it back, and the engine plays that member as a speaker.
// Every wait is on a condition with a generous bound.
#include "app/voice/ChannelVoiceRun.h"

#include <gtest/gtest.h>

#include "channel/model/CurrentChannelInfo.h"
#include "media/device/Wav.h"
#include "platform/RunLoop.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/support/PrivatePulseServer.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::app {
namespace {

std::string writeSpeechWav(const std::filesystem::path& path) {
  const auto speech = media::testing::speech_at(8000, 4.0);
  const auto header = media::wav_header({1, 8000, 16}, static_cast<std::uint32_t>(speech.size() * 2));
  zorva::test::writeWholeFile(path, std::string(header.begin(), header.end()) +
                                 std::string(reinterpret_cast<const char*>(speech.data()), speech.size() * 2));
  return path.string();
}

class ChannelVoiceRunTest : public ::testing::Test {
 protected:
  ChannelVoiceRunTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
  }
  ~ChannelVoiceRunTest() override { RunLoop::setMain(nullptr); }

  ChannelVoiceOptions options() {
    ChannelVoiceOptions o;
    o.speak_for = std::chrono::milliseconds(0);  // as long as the listener needs
    o.frames_wanted = 20;
    o.bound = std::chrono::seconds(60);
    o.voice.device = "null";
    o.voice_at_proxy = [this](std::uint32_t uid) { return peers->voicePacketsFrom(uid); };
    return o;
  }

  zorva::test::TempDir dir;
  zorva::test::LogTrap log{dir / "log"};
  testing::TestStore store{"guest"};
  RunLoop loop;
  std::unique_ptr<localpeers::LocalPeers> peers = localpeers::LocalPeers::start();
};

TEST_F(ChannelVoiceRunTest, AGuestJoinsSpeaksAndIsHeardWithEitherDevice) {
  ASSERT_TRUE(peers);
  struct Case {
    const char* name;
    bool speech;  // a file device capturing speech, else the null device's silence
    // Speaking goes on at least this long: longer than the speaker's render queue holds (80 frames
    // of 20 ms), so an echo that came back in one burst instead of as it is said overflows it.
    std::chrono::milliseconds speak_for;
  };
  for (const Case& c : {Case{"null device", false, std::chrono::milliseconds(0)},
                        Case{"file device, speaking 2 s", true, std::chrono::milliseconds(2000)}}) {
    SCOPED_TRACE(c.name);
    auto o = options();
    o.speak_for = c.speak_for;
    if (c.speech) o.voice.capture_wav = writeSpeechWav(dir / "speech.wav");
    const auto result = runChannelVoice(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), o);
    EXPECT_TRUE(result.signedIn);
    EXPECT_TRUE(result.joined);
    EXPECT_TRUE(result.mediaLoggedIn);
    EXPECT_GE(result.voiceHeard, 20);
    EXPECT_GT(result.voiceSent, 0) << "the proxy took voice packets from the guest";
    // The guest packs four frames to a packet, sent twice on UDP (the proxy counts both), and each
    // frame is heard on its own: about two frames heard per packet counted, never fewer than one.
    EXPECT_GE(result.voiceHeard, result.voiceSent);
    // ... and no more than that, give or take a few packets: the member hears the guest alone, not
    // the channel's member 87101, who may speak as well.
    EXPECT_LE(result.voiceHeard, 2 * result.voiceSent + 40);
    EXPECT_GE(result.framesPlayed, 20) << "frames of the member's echo decoded and played at the device";
    // The echo plays out whole: every frame said back is decoded and played, none dropped.
    EXPECT_GE(result.framesEchoed, result.voiceHeard);
    EXPECT_GE(result.framesPlayed, result.framesEchoed - 4);
    // Only what the member said back counts as his echo: the channel's own member 87101 may speak too,
    // and is neither said back nor counted.
    EXPECT_LE(result.framesPlayed, result.framesEchoed);
    EXPECT_TRUE(result.ok());
    // The run left the channel, and the process's model says so: a later join of the same channel
    // in this process is a join, not the one under way.
    const auto model = channel::CurrentChannelInfo::sharePtr();
    EXPECT_FALSE(model->inChannel()) << model->topSid();
    EXPECT_TRUE(model->mediaServer().empty());
  }
  const std::string all = log.everything();
  for (const char* line : {"joining channel 87001", "joined channel 87001", "media login: tcp at 127.0.0.1",
                           "media login: udp", "voice: media engine up on the null device",
                           "voice: media engine up on the file device", "voice sent: ", "voice received: ",
                           "started in sub-channel 87001", "decoded and played at this device"})
    EXPECT_NE(all.find(line), std::string::npos) << line;
  // A clean run drops no decoded audio.
  EXPECT_EQ(all.find("drop audio stream"), std::string::npos);
}

TEST_F(ChannelVoiceRunTest, WithASoundServerItsPlaybackLatencyReachesTheSession) {
  ASSERT_TRUE(peers);
  media::testing::PrivatePulseServer server;
  if (!server.ok()) GTEST_SKIP() << server.why();
  auto o = options();
  o.voice.device = "pulse";
  o.voice.pulse_server = server.server();
  // The server's monitor source is mostly silence: the member's echo comes in utterances too short
  // to start playing, so the run waits for nothing of it. The latency is the point here.
  o.frames_wanted = 0;
  const auto result = runChannelVoice(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), o);
  EXPECT_TRUE(result.signedIn && result.joined && result.mediaLoggedIn);
  const std::string all = log.everything();
  EXPECT_NE(all.find("voice: media engine up on the pulse device"), std::string::npos);
  EXPECT_NE(all.find("voice: playback latency "), std::string::npos) << "measured once the member was rendered";
}

TEST_F(ChannelVoiceRunTest, AnUnknownChannelOpensNoMedia) {
  ASSERT_TRUE(peers);
  auto o = options();
  o.channel = 4242;
  const auto result = runChannelVoice(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), o);
  EXPECT_TRUE(result.signedIn);
  EXPECT_FALSE(result.joined);
  EXPECT_FALSE(result.mediaLoggedIn);
  EXPECT_EQ(peers->voicePacketsFrom(servicepeer::kGuestUid), 0);
  const std::string all = log.everything();
  EXPECT_NE(all.find("channel 4242 was not joined (answer 3)"), std::string::npos);
  EXPECT_EQ(all.find("media engine up"), std::string::npos) << "no engine without a channel";
}


// An account may be named "guest": the guest's run keeps to the guest's own store, as the window's
// guest does, and neither sees the account's users nor leaves its own in the account's store. The
// report says what happened, not a count the run never took.
TEST_F(ChannelVoiceRunTest, TheGuestKeepsToItsOwnStoreNotToAnAccountNamedGuest) {
  ASSERT_TRUE(peers);
  ASSERT_TRUE(store.ok);
  ASSERT_EQ(store.store->mDBFileDocName(), "guest") << "the account named guest is open";
  DBTUser buddy;
  buddy.uid = 4711;
  buddy.nickname = "账号的好友";
  ASSERT_TRUE(store.store->AddUser(buddy));
  auto o = options();
  o.channel = 4242;
  const auto result = runChannelVoice(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), o);
  ASSERT_TRUE(result.signedIn);
  EXPECT_EQ(store.store->mDBFileDocName(), DBCenter::kGuestName);
  EXPECT_FALSE(store.store->IsUserInDB(4711)) << "the guest sees none of the account's users";
  EXPECT_TRUE(store.store->IsUserInDB(static_cast<std::int32_t>(servicepeer::kGuestUid)));
  ASSERT_TRUE(store.store->InitAndCopyDBFile(DBCenter::kTemplateName, "guest"));
  EXPECT_TRUE(store.store->IsUserInDB(4711));
  EXPECT_FALSE(store.store->IsUserInDB(static_cast<std::int32_t>(servicepeer::kGuestUid)))
      << "the guest's own row stayed out of the account's store";
  EXPECT_EQ(channelVoiceReport(o.channel, result),
            "guest: did not join channel 4242, no voice packets sent: the service has no channel 4242");
}

TEST(ChannelVoiceReport, SaysWhatTheRunReachedAndNeverACountItDidNotTake) {
  struct Case {
    const char* name;
    ChannelVoiceResult result;
    const char* line;
  };
  const auto with = [](auto change) {
    ChannelVoiceResult r;
    change(r);
    return r;
  };
  const Case cases[] = {
      {"heard and heard back",
       with([](ChannelVoiceResult& r) {
         r.signedIn = r.joined = r.mediaLoggedIn = r.listenerHeardBack = true;
         r.voiceSent = 96, r.voiceHeard = 190, r.framesPlayed = 188;
       }),
       "guest: joined channel 87001, media login done, 96 voice packets sent, 190 frames heard, 188 echo frames played"},
      {"another service's proxy: no count",
       with([](ChannelVoiceResult& r) {
         r.signedIn = r.joined = r.mediaLoggedIn = r.listenerHeardBack = true;
         r.voiceHeard = 190, r.framesPlayed = 188;
       }),
       "guest: joined channel 87001, media login done, voice packets sent (the proxy's count is not known here), 190 "
       "frames heard, 188 echo frames played"},
      {"no sign-in", with([](ChannelVoiceResult& r) { r.failure = "the guest could not sign in"; }),
       "guest: did not join channel 87001, no voice packets sent: the guest could not sign in"},
      {"no media login",
       with([](ChannelVoiceResult& r) {
         r.signedIn = r.joined = true;
         r.failure = "no media login at the channel's proxy";
       }),
       "guest: joined channel 87001, media login failed, no voice packets sent: no media login at the channel's proxy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto line = channelVoiceReport(87001, c.result);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(line.find("-1"), std::string::npos);
  }
}

}  // namespace
}  // namespace zorva::app
