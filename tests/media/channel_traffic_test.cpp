// What travels on the channel's links, against the media proxy peer on loopback with real
// sockets and the manual clock: voice packing, TCP voice, resends, the switch, the sub-channel
// notice, statistics, text, and a call between two clients.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/net/Channel.h"
#include "media/net/ReceiveCache.h"
#include "media/protocol/Messages.h"
#include "tests/media/support/ChannelFixture.h"

namespace zorva::media {
namespace {

using mediapeer::PeerServer;
using testing::seen_count;

std::uint32_t word_at(const mediapeer::Bytes& packet, std::size_t offset) {
  std::uint32_t v = 0;
  if (packet.size() >= offset + 4) std::memcpy(&v, packet.data() + offset, 4);
  return v;
}

audio_buffer* speex_frame(char fill) {
  audio_buffer* f = buf_alloc2(38);
  std::memset(f->data, fill, 38);
  return f;
}

class ChannelTraffic : public testing::ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    receive_caches().cache_reset();
  }
  void TearDown() override {
    ChannelFixture::TearDown();
    receive_caches().cache_reset();
  }

  // A logged-in channel with udp UDP links (0 or 1).
  channel* login(PeerServer& peer, testing::Recorder& rec, int udp, std::uint32_t uid = 7, int mode = 0) {
    channel* c = open(rec, addresses(peer), uid, mode);
    c->set_udp_links(udp);
    if (c->user_login(0, nullptr, 0, 5000) != 0) return nullptr;
    const bool in = udp ? rec.wait_count(MC_EVENT_UDP_LOGGED_IN, 1) : rec.wait_count(MC_EVENT_TCP_LOGGED_IN, 1);
    return in ? c : nullptr;
  }

  // Speaks frames 20 ms apart on the manual clock.
  void speak(channel* c, int frames) {
    for (int i = 0; i < frames; ++i) {
      clock_->advance(std::chrono::milliseconds(20));
      ASSERT_EQ(c->push_audio(0, speex_frame(static_cast<char>('a' + i)), 0, 0), 0);
    }
  }

  static std::function<bool(const PeerServer::State&)> seen(std::uint32_t number, bool datagram, int n) {
    return [=](const PeerServer::State& s) { return seen_count(s, number, datagram) >= n; };
  }
  std::string dump(PeerServer& peer) {
    std::string out;
    peer.inspect([&](const PeerServer::State& s) {
      for (const auto& e : s.seen) out += std::to_string(e.number) + (e.datagram ? "u " : "t ");
    });
    return out + ::testing::PrintToString(rec_.events());
  }
  // Voice of a member the peer makes up, sent on TCP ahead of a detection ping: the client's answer
  // to the ping says the voice has been read. False when the answer did not come.
  bool hear_on_tcp(PeerServer& peer, std::uint32_t uid, std::uint32_t seq) {
    mediapeer::PeerCore core;
    peer.send_tcp(core.voice_message(uid, 501, seq, 0, std::string(38, 'v')));
    peer.send_tcp(core.detect_ping({{1, "a"}}));
    return peer.wait(seen(kMsgMediaDetectPing, false, ++detect_answers_));
  }
  int detect_answers_ = 0;

  static int count(PeerServer& peer, std::uint32_t number, bool datagram) {
    int n = 0;
    peer.inspect([&](const PeerServer::State& s) { n = seen_count(s, number, datagram); });
    return n;
  }
};

TEST_F(ChannelTraffic, FourFramesMakeOnePacketAndAPauseDropsTheFramesBeforeIt) {
  PeerServer peer;
  channel* c = login(peer, rec_, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->packts_format(0, 4), 0);
  ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
  speak(c, 4);
  // A voice packet goes out twice on UDP.
  ASSERT_TRUE(peer.wait(seen(kMsgQualityVoice, true, 2)));
  speak(c, 3);
  clock_->advance(std::chrono::milliseconds(400));
  speak(c, 4);
  ASSERT_TRUE(peer.wait(seen(kMsgQualityVoice, true, 4)));
  // Only the second full group went; the three frames before the pause never did.
  EXPECT_EQ(count(peer, kMsgQualityVoice, true), 4);
  EXPECT_EQ(count(peer, kMsgQualityVoice, false), 0);
}

// Stopping sends the stop alone: the frames short of a packet are never sent, and the next start
// releases them, so they do not fill the next utterance's first packet.
TEST_F(ChannelTraffic, WithoutUdpVoiceGoesEncryptedOnTcpAndStoppingSendsOnlyTheStop) {
  PeerServer peer;
  channel* c = login(peer, rec_, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
  speak(c, 6);  // one packet of four, two frames pending
  ASSERT_EQ(c->push_audio(0, nullptr, 0, 0), 0);
  ASSERT_TRUE(peer.wait(seen(kMsgStopVoice, false, 1)));
  EXPECT_EQ(count(peer, kMsgQualityVoice, false), 1);
  peer.inspect([](const PeerServer::State& s) {
    EXPECT_EQ(s.streams_refused, 0);
    EXPECT_EQ(s.seen.back().number, kMsgStopVoice);
  });
  // Not speaking: a frame is refused.
  EXPECT_EQ(c->push_audio(0, speex_frame('z'), 0, 0), -1);
  // Two frames of the next utterance make no packet with the two left from the last one.
  ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
  speak(c, 2);
  ASSERT_EQ(c->push_audio(0, nullptr, 0, 0), 0);
  ASSERT_TRUE(peer.wait(seen(kMsgStopVoice, false, 2)));
  EXPECT_EQ(count(peer, kMsgQualityVoice, false), 1);
}

// The proxy may ask for the newest packet only: a newer packet, a new turn or a pause puts the
// ones before out of date.
TEST_F(ChannelTraffic, ResendServesTheNewestPacketOnly) {
  PeerServer peer;
  channel* c = login(peer, rec_, 1);
  ASSERT_NE(c, nullptr);
  int packets = 0;  // voice packets sent so far, resends included (each goes out twice on UDP)
  auto sent = [&](int n) {
    packets += n;
    ASSERT_TRUE(peer.wait(seen(kMsgQualityVoice, true, 2 * packets))) << dump(peer);
  };
  // A request (count 0: the short one), then a sign that the client has read it.
  auto ask = [&](std::uint32_t first, std::uint32_t count, bool served) {
    SCOPED_TRACE(::testing::Message() << first << "+" << count);
    peer.send_tcp(mediapeer::PeerCore().resend_request(first, count));
    if (served) sent(1);
    ASSERT_TRUE(hear_on_tcp(peer, 9, 2 + 2 * static_cast<std::uint32_t>(detect_answers_)));
  };
  ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
  speak(c, 8);  // packets 0 and 2
  sent(2);
  ask(40, 0, false);  // never sent
  ask(0, 0, false);   // a newer one went since
  ask(2, 0, true);
  ask(0, 3, true);  // numbers 0 to 2: packet 2 only
  // A new turn: what was sent before is out of date.
  ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
  speak(c, 4);  // packet 4
  sent(1);
  ask(2, 0, false);
  ask(4, 0, true);
  // A pause of 400 ms: so is the packet before it.
  clock_->advance(std::chrono::milliseconds(400));
  speak(c, 1);
  ask(4, 0, false);
  // A packet after every request: a resend wrongly served would have gone before it.
  speak(c, 3);  // packet 6
  sent(1);
  std::vector<std::uint32_t> order;
  peer.inspect([&](const PeerServer::State& s) {
    int n = 0;
    for (const auto& e : s.seen)
      if (e.number == kMsgQualityVoice && e.datagram && n++ % 2 == 0) order.push_back(word_at(e.packet, 10));
    EXPECT_EQ(s.streams_refused, 0);
  });
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 2, 2, 2, 4, 4, 6}));
}

TEST_F(ChannelTraffic, SwitchIsConfirmedAndRepeatedAfterReconnection) {
  PeerServer peer;
  channel* c = login(peer, rec_, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->reject(0, 1, 3), 0);  // text yes, voice no
  ASSERT_TRUE(rec_.wait_data(1));
  EXPECT_EQ(rec_.data()[0].first, 0);
  EXPECT_EQ(rec_.data()[0].second, std::string("\0\0\0\0\1\0\0\0", 8));
  peer.close_tcp();
  ASSERT_TRUE(rec_.wait_data(2));
  EXPECT_EQ(rec_.data()[1].second, std::string("\0\0\0\0\1\0\0\0", 8));
  EXPECT_GE(count(peer, kMsgSwitch, false), 2);
  EXPECT_EQ(c->reject(0, 0, 4), -1);
}

TEST_F(ChannelTraffic, SubChannelNoticeGoesEncrypted) {
  PeerServer peer;
  channel* c = login(peer, rec_, 0);
  ASSERT_NE(c, nullptr);
  // The login names only the channel: the first notice tells the proxy the sub-channel (501).
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) { return s.core.member_ssid(7, 500) == 501; }));
  ASSERT_EQ(c->reset_ssid(502), 0);
  ASSERT_TRUE(peer.wait(seen(kMsgSubChannelChanged, false, 2)));
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) { return s.core.member_ssid(7, 500) == 502; }));
  // Something after it still reads: the ciphers stayed in step.
  ASSERT_EQ(c->push_text("ok", 0, static_cast<std::uint32_t>(-16)), 0);
  ASSERT_TRUE(peer.wait(seen(kMsgChatText, false, 1)));
  peer.inspect([](const PeerServer::State& s) { EXPECT_EQ(s.streams_refused, 0); });
}

TEST_F(ChannelTraffic, StatisticsEverySixtySecondsOnEveryUdpLinkAndNoneOnTcp) {
  PeerServer peer;
  channel* c = login(peer, rec_, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(peer.wait(
      [](const PeerServer::State& s) { return seen_count(s, kMsgPing, false) == 1 && seen_count(s, kMsgPing, true) == 1; }));
  settle(c);
  advance(c, 59);
  advance(c, 1);
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) {
    return seen_count(s, kMsgStatistics, true) == 1 && seen_count(s, kMsgPing, false) == 2;
  })) << dump(peer);
  // The TCP ping of that pass went after anything the same pass queued on TCP.
  EXPECT_EQ(count(peer, kMsgStatistics, false), 0);
  settle(c);
  const int pings = count(peer, kMsgPing, true);
  advance(c, 59);
  // The pass that saw those 59 s has sent its ping (after any statistics on the same queue).
  ASSERT_TRUE(peer.wait(seen(kMsgPing, true, pings + 1)));
  EXPECT_EQ(count(peer, kMsgStatistics, true), 1);
  advance(c, 1);
  ASSERT_TRUE(peer.wait(seen(kMsgStatistics, true, 2))) << dump(peer);
  settle(c);
  EXPECT_EQ(count(peer, kMsgStatistics, false), 0);
}

TEST_F(ChannelTraffic, TextIsRefusedBeforeKeyingAndRelayedAfter) {
  PeerServer peer;
  channel* a = open(rec_, addresses(peer));
  EXPECT_EQ(a->push_text("early", 0, 0), -1);  // no network thread
  peer.withhold_key(true);
  ASSERT_EQ(a->user_login(0, nullptr, 0, 5000), 0);
  ASSERT_TRUE(peer.wait(seen(kMsgExchangeKey, false, 1)));
  EXPECT_EQ(a->push_text("early", 0, 0), -1);  // not keyed
  peer.withhold_key(false);
  channel* b = login(peer, rec2_, 0, 8);
  ASSERT_NE(b, nullptr);
  peer.close_tcp();  // a keys on its next connection
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_TCP_LOGGED_IN, 1));
  ASSERT_TRUE(rec2_.wait_count(MC_EVENT_TCP_LOGGED_IN, 2));
  // Each member tells the proxy its sub-channel after its login, and text goes to the members of the
  // sender's sub-channel: both are in theirs, as the proxy knows it, before a writes.
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) {
    std::set<int> moved;
    for (const auto& e : s.seen) {
      if (s.core.client_sid(e.client) != 0 && s.core.client_ssid(e.client) != s.core.client_sid(e.client))
        moved.insert(e.client);
    }
    return moved.size() >= 2;
  })) << dump(peer);
  ASSERT_EQ(a->push_text("hi", 0x0000FF, static_cast<std::uint32_t>(-16)), 0);
  ASSERT_TRUE(rec2_.wait_data(1));
  const auto [kind, text] = rec2_.data()[0];
  EXPECT_EQ(kind, 1);
  ASSERT_EQ(text.size(), 24u);
  std::uint32_t head[5];
  std::memcpy(head, text.data(), 20);
  EXPECT_EQ(head[0], 7u);
  EXPECT_EQ(head[3], 0xFFu);
  EXPECT_EQ(text.substr(20), std::string("h\0i\0", 4));
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

TEST_F(ChannelTraffic, DetectionPingIsAnsweredEncryptedOnTcpWhicheverLinkItCameOn) {
  PeerServer peer;
  channel* c = login(peer, rec_, 1);
  ASSERT_NE(c, nullptr);
  const auto ping = mediapeer::PeerCore().detect_ping({{1, "a"}, {2, "bc"}});
  peer.send_udp(ping);
  peer.send_tcp(ping);
  ASSERT_TRUE(peer.wait(seen(kMsgMediaDetectPing, false, 2)));
  peer.inspect([](const PeerServer::State& s) {
    EXPECT_EQ(seen_count(s, kMsgMediaDetectPing, true), 0);
    EXPECT_EQ(s.streams_refused, 0);
  });
}

TEST_F(ChannelTraffic, TwoUdpLinksNeverShareOneProxyAddress) {
  PeerServer peer;
  channel* c = open(rec_, addresses(peer));
  c->set_udp_links(2);
  ASSERT_EQ(c->user_login(0, nullptr, 0, 5000), 0);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_UDP_LOGGED_IN, 1));
  // The second link finds no other address; logins are retried every 3 s and still find none.
  ASSERT_TRUE(peer.wait(seen(kMsgPing, true, 1)));
  settle(c);
  for (int i = 0; i < 3; ++i) {
    // The peer has answered the last ping and the client has read the answer: the clock may jump.
    const int pings = count(peer, kMsgPing, true);
    advance(c, 3);
    ASSERT_TRUE(peer.wait(seen(kMsgPing, true, pings + 1)));
    settle(c);
  }
  EXPECT_EQ(c->udp_logged_in_count(), 1);
  peer.inspect([](const PeerServer::State& s) { EXPECT_EQ(seen_count(s, kMsgLogin, true), 1); });
  // A second address record (the same host, the other port) gives it one.
  auto two = addresses(peer);
  two[0].udp_ports = {peer.udp_port(0)};
  two.push_back({ip_loopback(), {peer.udp_port(1)}, {}});
  ASSERT_EQ(c->addr_config(two), 0);
  advance(c, 3);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_UDP_LOGGED_IN, 2));
  EXPECT_EQ(c->udp_logged_in_count(), 2);
  EXPECT_EQ(rec_.events(), (std::vector<int>{MC_EVENT_TCP_LOGGED_IN, MC_EVENT_UDP_LOGGED_IN, MC_EVENT_UDP_LOGGED_IN}));
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

TEST_F(ChannelTraffic, FramesWithSendFlagMinusOneOnlyFeedTheLocalCache) {
  PeerServer peer;
  channel* c = login(peer, rec_, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
  EXPECT_EQ(receive_caches().taken(), 0);
  for (int i = 0; i < 4; ++i) {
    clock_->advance(std::chrono::milliseconds(20));
    ASSERT_EQ(c->push_audio(0, speex_frame('q'), 0, -1), 0);
  }
  EXPECT_EQ(receive_caches().taken(), 1);  // the user's own copy
  // Then one frame that is sent completes no packet: the four before were never packed.
  speak(c, 4);
  ASSERT_TRUE(peer.wait(seen(kMsgQualityVoice, true, 2)));
  settle(c);
  EXPECT_EQ(count(peer, kMsgQualityVoice, true), 2);
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

TEST_F(ChannelTraffic, RttMeasureGoesWhileSpeakingOnceAUdpRoundTripIsKnown) {
  PeerServer peer;
  peer.hold_pings(true);
  channel* c = login(peer, rec_, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(peer.wait(seen(kMsgPing, true, 1)));
  // Speaking with no round trip known yet: no measure.
  ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
  settle(c);
  EXPECT_EQ(count(peer, kMsgRttReport, true), 0);
  // The held answer comes 50 ms later: the round trip is known, and a measure is due at once.
  clock_->advance(std::chrono::milliseconds(50));
  peer.hold_pings(false);
  peer.release_pings();
  ASSERT_TRUE(peer.wait(seen(kMsgRttReport, true, 1)));
  // The next one 15 s later (a voice channel), and none after speaking stops. Every answer takes
  // 10 ms: a round trip of 0 ms would read as "not known".
  peer.hold_pings(true);
  settle(c);
  advance(c, 14);
  ASSERT_TRUE(peer.wait(seen(kMsgPing, true, 2)));
  clock_->advance(std::chrono::milliseconds(10));
  peer.hold_pings(false);
  peer.release_pings();
  settle(c);
  EXPECT_EQ(count(peer, kMsgRttReport, true), 1);
  advance(c, 1);
  ASSERT_TRUE(peer.wait(seen(kMsgRttReport, true, 2)));
  ASSERT_EQ(c->push_audio(0, nullptr, 0, 0), 0);
  const int pings = count(peer, kMsgPing, true);
  advance(c, 15);
  ASSERT_TRUE(peer.wait(seen(kMsgPing, true, pings + 1)));
  settle(c);
  EXPECT_EQ(count(peer, kMsgRttReport, true), 2);
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

TEST_F(ChannelTraffic, UdpDatagramsFromAnotherSourceAreDropped) {
  PeerServer peer;
  channel* c = login(peer, rec2_, 1, 8);
  ASSERT_NE(c, nullptr);
  const auto stranger = mediapeer::PeerCore().voice_message(9, 501, 2, 0, std::string(38, 's'));
  peer.send_udp_from_other_port(stranger);
  peer.send_udp_from_other_port(stranger);
  // A switch answer from the proxy itself comes through; what the stranger sent never did.
  ASSERT_EQ(c->reject(0, 0, 3), 0);
  ASSERT_TRUE(rec2_.wait_data(1));
  settle(c);
  EXPECT_EQ(receive_caches().taken(), 0);
  peer.send_udp(stranger);
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (receive_caches().taken() == 0 && std::chrono::steady_clock::now() < bound) settle(c);
  EXPECT_EQ(receive_caches().taken(), 1);
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

TEST_F(ChannelTraffic, StopMessageEndsThatSpeakersCache) {
  PeerServer peer;
  channel* c = login(peer, rec2_, 1, 8);
  ASSERT_NE(c, nullptr);
  auto pull_after = [&](int ms) {
    clock_->advance(std::chrono::milliseconds(ms));
    audio_buffer out, late;
    buf_list_init(&out);
    buf_list_init(&late);
    receive_caches().cache_flush(&out, &late);
    buf_list_release(&out);
    buf_list_release(&late);
  };
  auto hear = [&](std::uint32_t uid) {
    peer.send_udp(mediapeer::PeerCore().voice_message(uid, 501, 2, 0, std::string(38, 'v')));
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (receive_caches().taken() == 0 && std::chrono::steady_clock::now() < bound) settle(c);
  };
  // Without a stop the speaker keeps its cache past the hold.
  hear(9);
  ASSERT_EQ(receive_caches().taken(), 1);
  pull_after(401);
  EXPECT_EQ(receive_caches().taken(), 1);
  receive_caches().cache_reset();
  // A stop for that speaker: the cache is given back once the 400 ms hold is over.
  hear(10);
  ASSERT_EQ(receive_caches().taken(), 1);
  mediapeer::Writer stop;
  stop.u32(10).u32(501);
  // On TCP ahead of a switch answer, so the answer's arrival says the stop has been read.
  peer.send_tcp(stop.message(kMsgStopVoice));
  ASSERT_EQ(c->reject(0, 0, 3), 0);
  ASSERT_TRUE(rec2_.wait_data(1));
  pull_after(401);
  EXPECT_EQ(receive_caches().taken(), 0);
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

TEST_F(ChannelTraffic, SilenceCountsGapsOfMoreThanASecondBetweenVoicePackets) {
  PeerServer peer;
  channel* c = login(peer, rec2_, 0, 8);
  ASSERT_NE(c, nullptr);
  auto hear = [&](std::uint32_t seq) { ASSERT_TRUE(hear_on_tcp(peer, 9, seq)); };
  chan_stat st;
  ASSERT_EQ(c->stat(&st), 0);
  EXPECT_EQ(st.silence_ms, 0);  // nothing heard yet
  hear(2);
  clock_->advance(std::chrono::milliseconds(900));
  hear(4);  // a gap of a second or less is not silence
  clock_->advance(std::chrono::milliseconds(1500));
  hear(6);
  ASSERT_EQ(c->stat(&st), 0);
  EXPECT_EQ(st.silence_ms, 1500);
  clock_->advance(std::chrono::milliseconds(1200));  // the current gap counts once past a second
  ASSERT_EQ(c->stat(&st), 0);
  EXPECT_EQ(st.silence_ms, 2700);
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

TEST_F(ChannelTraffic, StatisticsPacketsCarryTheFramesHeardAndLost) {
  PeerServer peer;
  channel* c = login(peer, rec2_, 1, 8);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(peer.wait(seen(kMsgPing, true, 1)));
  // Packets 2, 4 and 8 of member 9: 6 is missing.
  for (std::uint32_t seq : {2u, 4u, 8u}) ASSERT_TRUE(hear_on_tcp(peer, 9, seq));
  clock_->advance(std::chrono::milliseconds(401));
  audio_buffer out, late;
  buf_list_init(&out);
  buf_list_init(&late);
  receive_caches().cache_flush(&out, &late);
  const int frames = buf_list_count(&out);
  buf_list_release(&out);
  buf_list_release(&late);
  settle(c);
  advance(c, 60);
  ASSERT_TRUE(peer.wait(seen(kMsgStatistics, true, 1)));
  // The UDP link reports the period's values: uid, frames heard, frames lost.
  peer.inspect([&](const PeerServer::State& s) {
    for (const auto& e : s.seen) {
      if (e.number != kMsgStatistics) continue;
      ASSERT_EQ(e.packet.size(), 30u);
      std::uint32_t w[5];
      std::memcpy(w, e.packet.data() + 10, 20);
      EXPECT_EQ(w[1], 8u);
      EXPECT_EQ(w[2], 3u) << frames;
      EXPECT_EQ(w[3], 1u);
    }
  });
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

TEST_F(ChannelTraffic, LongResendRequestServesTheNewestPacketWhenItsRangeHoldsIt) {
  PeerServer peer;
  channel* c = login(peer, rec_, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
  speak(c, 12);  // packets 0, 2 and 4, each sent twice on UDP; 4 alone may be asked for
  ASSERT_TRUE(peer.wait(seen(kMsgQualityVoice, true, 6)));
  struct Case {
    std::uint32_t first, count;
    std::vector<std::uint32_t> served;
  };
  const Case cases[] = {
      {0, 1, {}},                // out of date
      {0, 3, {}},                // numbers 0, 1, 2
      {2, 4, {4}},               // 2 to 5
      {3, 1, {}},                // names no packet
      {6, 2, {}},                // never sent
      {4, 1000, {4}},            // reaches past the window
      {0xFFFFFFFEu, 8, {4}},     // wraps round to 0 and on to 5
      {4, 1, {4}},
  };
  std::vector<std::uint32_t> expected;
  for (const Case& k : cases) {
    expected.insert(expected.end(), k.served.begin(), k.served.end());
    peer.send_tcp(mediapeer::PeerCore().resend_request(k.first, k.count));
    // Each resend goes out twice; the next request waits until they left (a queued packet is not
    // served again).
    ASSERT_TRUE(peer.wait(seen(kMsgQualityVoice, true, 6 + 2 * static_cast<int>(expected.size()))))
        << k.first << "+" << k.count;
    ASSERT_TRUE(hear_on_tcp(peer, 9, 2 + 2 * static_cast<std::uint32_t>(detect_answers_)));
  }
  // A packet after every request: a resend wrongly served would have gone before it.
  speak(c, 4);
  expected.push_back(6);
  ASSERT_TRUE(peer.wait(seen(kMsgQualityVoice, true, 6 + 2 * static_cast<int>(expected.size()))));
  std::vector<std::uint32_t> resent;
  peer.inspect([&](const PeerServer::State& s) {
    int n = 0;
    for (const auto& e : s.seen) {
      if (e.number != kMsgQualityVoice || !e.datagram) continue;
      if (n++ >= 6 && n % 2 == 0) resent.push_back(word_at(e.packet, 10));  // seq; one per pair
    }
  });
  EXPECT_EQ(resent, expected);
}

TEST_F(ChannelTraffic, ARepeatedPingAnswerLeavesTheCountersUntouched) {
  PeerServer peer;
  channel* c = login(peer, rec_, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(peer.wait(seen(kMsgPing, false, 1)));
  settle(c);  // the first answer is read and its period taken
  std::uint32_t first_stamp = 0;
  peer.inspect([&](const PeerServer::State& s) {
    for (const auto& e : s.seen)
      if (e.number == kMsgPing && !e.datagram) first_stamp = word_at(e.packet, 18);
  });
  peer.withhold_pings(true, false);
  advance(c, 20);
  ASSERT_TRUE(peer.wait(seen(kMsgPing, false, 2)));
  // The proxy says the first answer again; the second ping stays unanswered.
  peer.send_tcp(mediapeer::PeerCore().ping_answer(first_stamp));
  // A detection ping behind it says it has been read (and answers no ping itself).
  peer.send_tcp(mediapeer::PeerCore().detect_ping({{1, "a"}}));
  ASSERT_TRUE(peer.wait(seen(kMsgMediaDetectPing, false, 1)));
  chan_stat st{};
  c->stat(&st);
  ASSERT_GE(st.link_count, 1);
  EXPECT_EQ(st.links[0].ping_answers, 0);
  EXPECT_EQ(st.links[0].rtt_sum_ms, 0);
  EXPECT_EQ(st.links[0].pings_lost, 1);
  // So the TCP link breaks when the third ping falls due with the second unanswered.
  advance(c, 20);
  EXPECT_TRUE(rec_.wait_count(MC_EVENT_TCP_BROKEN, 1)) << dump(peer);
}

TEST_F(ChannelTraffic, RoundTripReportsAreNumberedAcrossTheProcess) {
  PeerServer peer;
  std::vector<std::uint32_t> counters;
  testing::Recorder* recorders[] = {&rec_, &rec2_};
  for (std::uint32_t uid : {7u, 8u}) {
    SCOPED_TRACE(uid);
    const int reports = static_cast<int>(counters.size());
    peer.hold_pings(true);
    channel* c = login(peer, *recorders[uid - 7], 1, uid);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
    ASSERT_TRUE(peer.wait(seen(kMsgPing, true, reports + 1)));  // its first UDP ping, answer held
    clock_->advance(std::chrono::milliseconds(50));
    peer.hold_pings(false);
    peer.release_pings();
    ASSERT_TRUE(peer.wait(seen(kMsgRttReport, true, reports + 1)));
    peer.inspect([&](const PeerServer::State& s) {
      counters.clear();
      for (const auto& e : s.seen)
        if (e.number == kMsgRttReport && e.datagram) counters.push_back(word_at(e.packet, 18));
    });
    ASSERT_EQ(c->push_audio(0, nullptr, 0, 0), 0);
  }
  // The second channel's first report follows the first channel's.
  ASSERT_EQ(counters.size(), 2u);
  EXPECT_EQ(counters[1], counters[0] + 1);
}

TEST_F(ChannelTraffic, ARoundTripWithinTheMillisecondIsKnownAndReportedAsOne) {
  // Loopback answers within the clock's millisecond: measured as 0 ms, which must not read as
  // "no round trip known" (the peer would never learn this side's figure).
  PeerServer peer;
  channel* c = login(peer, rec_, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
  ASSERT_TRUE(peer.wait(seen(kMsgRttReport, true, 1), 5000)) << dump(peer);
  std::vector<std::uint32_t> reported;
  peer.inspect([&](const PeerServer::State& s) {
    for (const auto& e : s.seen)
      if (e.number == kMsgRttReport && e.datagram) reported.push_back(word_at(e.packet, e.packet.size() - 4));
  });
  EXPECT_EQ(reported, std::vector<std::uint32_t>{1});
  ASSERT_EQ(c->push_audio(0, nullptr, 0, 0), 0);
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

// The media log's lines while it lives, kept under a lock (the network thread writes them).
class LockedLogCapture {
 public:
  LockedLogCapture() : previous_(get_log_hook()) {
    std::lock_guard guard(lock());
    text().clear();
    media_set_log_hook(&LockedLogCapture::hook);
  }
  ~LockedLogCapture() { media_set_log_hook(previous_); }
  bool contains(std::string_view part) const {
    std::lock_guard guard(lock());
    return text().find(part) != std::string::npos;
  }

 private:
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::string& text() {
    static std::string t;
    return t;
  }
  static int hook(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard guard(lock());
    text() += line;
    return 0;
  }
  media_log_hook previous_;
};

// After a move to another sub-channel the proxy sends the user that sub-channel's voice only: the
// voice of the room left behind no longer arrives (and is never logged as voice of an unknown
// sub-channel).
TEST_F(ChannelTraffic, AfterAMoveOnlyTheNewSubChannelsVoiceArrives) {
  PeerServer peer;
  LockedLogCapture log;
  channel* c = login(peer, rec2_, 1, 8);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) { return s.core.member_ssid(8, 500) == 501; }));
  ASSERT_EQ(c->reset_ssid(502), 0);
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) { return s.core.member_ssid(8, 500) == 502; }));
  const mediapeer::PeerCore core;
  // The room left behind speaks first, then the new sub-channel, on the same socket in that order.
  peer.send_udp_to_sub_channel(501, core.voice_message(9, 501, 2, 0, std::string(38, 'o')));
  peer.send_udp_to_sub_channel(502, core.voice_message(10, 502, 2, 0, std::string(38, 'n')));
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (receive_caches().taken() == 0 && std::chrono::steady_clock::now() < bound) settle(c);
  settle(c);
  EXPECT_EQ(receive_caches().taken(), 1) << "the new sub-channel's speaker only";
  EXPECT_FALSE(log.contains("unkown ssid")) << "the old room's voice reached the user";
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

// The statistics packet tells the proxy how many voice packets went on the link, resends included.
TEST_F(ChannelTraffic, StatisticsPacketsCountResentVoice) {
  PeerServer peer;
  channel* c = login(peer, rec_, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(peer.wait(seen(kMsgPing, true, 1)));
  ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
  speak(c, 4);  // packet 0
  ASSERT_TRUE(peer.wait(seen(kMsgQualityVoice, true, 2)));
  peer.send_tcp(mediapeer::PeerCore().resend_request(0, 0));
  ASSERT_TRUE(peer.wait(seen(kMsgQualityVoice, true, 4)));
  settle(c);
  advance(c, 60);
  ASSERT_TRUE(peer.wait(seen(kMsgStatistics, true, 1))) << dump(peer);
  peer.inspect([](const PeerServer::State& s) {
    for (const auto& e : s.seen) {
      if (e.number != kMsgStatistics) continue;
      ASSERT_EQ(e.packet.size(), 30u);
      EXPECT_EQ(word_at(e.packet, 10 + 4 * 4), 2u) << "the packet and its resend";
    }
  });
}

TEST_F(ChannelTraffic, ACancelledTurnAddsNothingToTheSpeakingTime) {
  PeerServer peer;
  channel* c = login(peer, rec_, 0);
  ASSERT_NE(c, nullptr);
  struct Case {
    int end;  // 0 stop, -1 cancel
    int ms;
    std::int32_t total_after;
  };
  const Case cases[] = {{-1, 500, 0}, {0, 700, 700}, {-1, 300, 700}, {0, 200, 900}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.end);
    ASSERT_EQ(c->push_audio(0, nullptr, 1, 0), 0);
    clock_->advance(std::chrono::milliseconds(k.ms));
    ASSERT_EQ(c->push_audio(0, nullptr, k.end, 0), 0);
    chan_stat st{};
    ASSERT_EQ(c->stat(&st), 0);
    EXPECT_EQ(st.speak_ms, k.total_after);
  }
}

// Voice of an eighth speaker while seven hold every receive cache is refused; the link it came on
// stays up and goes on carrying the others' voice.
TEST_F(ChannelTraffic, VoiceTheCachesRefuseLeavesTheLinksUp) {
  PeerServer peer;
  channel* c = login(peer, rec2_, 0, 8);
  ASSERT_NE(c, nullptr);
  for (std::uint32_t uid = 9; uid < 9 + kSpeakerCaches; ++uid) ASSERT_TRUE(hear_on_tcp(peer, uid, 2));
  ASSERT_EQ(receive_caches().taken(), kSpeakerCaches);
  ASSERT_TRUE(hear_on_tcp(peer, 9 + kSpeakerCaches, 2)) << "the link broke on the refused voice";
  EXPECT_EQ(receive_caches().taken(), kSpeakerCaches);
  ASSERT_TRUE(hear_on_tcp(peer, 9, 4));
  EXPECT_EQ(rec2_.events(), (std::vector<int>{MC_EVENT_TCP_LOGGED_IN}));
  peer.inspect([](const PeerServer::State& s) {
    EXPECT_EQ(s.tcp_accepted, 1);
    EXPECT_EQ(s.streams_refused, 0);
  });
}

}  // namespace
}  // namespace zorva::media
