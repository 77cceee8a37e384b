// A one-to-one call end to end against the local peers in this process: a guest calls a user of
// the embedded world through the call service; the world answers the request with the call's media
// channel, its user says it is there, takes the call and speaks the speech fixture through the media
// peer. Speech captured from a WAV file reaches the proxy, the callee's speech is decoded and played
// here, and the call's figures come from that traffic.
#include "app/voice/CallRun.h"

#include <gtest/gtest.h>

#include <cmath>

#include "media/device/Wav.h"
#include "platform/RunLoop.h"
#include "tests/media/SpeechSamples.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::app {
namespace {

TEST(CallRunTest, VoiceGoesBothWaysThroughTheMediaPeer) {
  zorva::test::TempDir dir;
  zorva::test::LogTrap log{dir / "log"};
  testing::TestStore store{"guest"};
  RunLoop loop;
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  localpeers::LocalPeers::Options local;
  local.callWorld.emplace();
  auto peers = localpeers::LocalPeers::start(local);
  ASSERT_TRUE(peers);

  const auto speech = media::testing::speech_at(8000, 3.0);
  const auto header = media::wav_header({1, 8000, 16}, static_cast<std::uint32_t>(speech.size() * 2));
  zorva::test::writeWholeFile(dir / "speech.wav", std::string(header.begin(), header.end()) +
                                               std::string(reinterpret_cast<const char*>(speech.data()), speech.size() * 2));
  CallRunOptions options;
  options.callee = 1001;
  options.voice.capture_wav = (dir / "speech.wav").string();
  options.voice.render_wav = (dir / "heard.wav").string();
  options.voice_at_proxy = [&peers](std::uint32_t uid) { return peers->voicePacketsFrom(uid); };
  options.stay = std::chrono::milliseconds(1000);
  options.bound = std::chrono::seconds(60);
  std::vector<std::string> lines;
  options.report = [&](const std::string& line) { lines.push_back(line); };
  const auto result = runCall(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), options);

  EXPECT_TRUE(result.signedIn);
  // The guest's own store, as the window's guest has it, not the one of an account named "guest".
  EXPECT_EQ(store.store->mDBFileDocName(), DBCenter::kGuestName);
  EXPECT_EQ(result.states, (std::vector<std::string>{"connecting", "dialling", "connected", "ended"}));
  EXPECT_TRUE(result.mediaJoined);
  EXPECT_GT(result.voiceAtProxy, 0) << "the user's speech reached the proxy";
  EXPECT_GT(result.framesPlayed, 0) << "the callee's voice was played here";
  // What was played is the world's speech, decoded: loud stretches, not silence.
  const auto heard = media::wav_read_file((dir / "heard.wav").string());
  ASSERT_TRUE(heard.wav) << heard.error;
  int loud = 0;
  const auto& samples = heard.wav->samples;
  const auto window = static_cast<std::size_t>(heard.wav->format.rate / 50 * heard.wav->format.channels);
  for (std::size_t at = 0; window > 0 && at + window <= samples.size(); at += window) {
    double energy = 0;
    for (std::size_t i = at; i < at + window; ++i) energy += double(samples[i]) * samples[i];
    loud += std::sqrt(energy / double(window)) > 300 ? 1 : 0;
  }
  EXPECT_GT(loud, 10) << "20 ms stretches of speech played";
  EXPECT_GT(result.bytes, 0);
  EXPECT_EQ(result.strength, 0) << "the call's channel was the active one and the callee's round trips arrived";
  // The service saw the call placed and, at the end, cancelled by the user.
  bool cancelled = false;
  for (const auto& e : peers->service().received())
    cancelled |= e.uri() == pb::ZProto_TypeSession1On1CancelReq && e.session1on1cancelreq().calleeuid() == 1001u &&
                 e.session1on1cancelreq().reason() == 0;
  EXPECT_TRUE(cancelled);
  peers.reset();
  RunLoop::setMain(nullptr);
}

}  // namespace
}  // namespace zorva::app
