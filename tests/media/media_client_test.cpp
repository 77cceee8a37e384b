// The client interface: handle rules, address conversion, the reject mask, statistics and a call
// between two clients through the media proxy peer on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "media/net/MediaClient.h"
#include "media/net/ReceiveCache.h"
#include "media/protocol/Messages.h"
#include "tests/media/support/ChannelFixture.h"

namespace zorva::media {
namespace {

using mediapeer::PeerServer;

// The plain callbacks find the test's recorder by handle.
std::mutex recorders_lock;
std::map<mc_handle, testing::Recorder*> recorders;

testing::Recorder* recorder(mc_handle h) {
  std::lock_guard<std::mutex> lock(recorders_lock);
  auto it = recorders.find(h);
  return it == recorders.end() ? nullptr : it->second;
}

int client_event(mc_handle h, int code, const char* text, int value) {
  testing::Recorder* r = recorder(h);
  if (r == nullptr) return 0;
  // Call events carry a value; keep it in the code's record as code * 100 + value.
  return code >= MC_EVENT_PEER_PRESENT ? r->on_event(code * 100 + value, text) : r->on_event(code, text);
}

void client_data(mc_handle h, int kind, audio_buffer* b) {
  testing::Recorder* r = recorder(h);
  if (r) {
    r->on_data(kind, b);
  } else {
    b->release(b);
  }
}

class MediaClient : public testing::ChannelFixture {
 protected:
  void TearDown() override {
    for (mc_handle h : handles_) mc_leave_chan(h);
    {
      std::lock_guard<std::mutex> lock(recorders_lock);
      recorders.clear();
    }
    mc_finalize();
    ChannelFixture::TearDown();
  }

  mc_handle enter(PeerServer& peer, testing::Recorder& rec, std::uint32_t uid, int mode, int udp, bool via_gateway = false) {
    const std::uint16_t tcp[] = {peer.tcp_port()};
    const std::uint16_t ports[] = {peer.udp_port(0)};
    const mc_server_addr proxy{ip_loopback(), 1, ports, 1, tcp};
    const mc_server_addr* list[] = {&proxy};
    const mc_handle h = mc_enter_chan(client_event, client_data, list, 1, uid, 500, 501, "cookie", 6, mode);
    if (h == kNoChannel) return h;
    handles_.push_back(h);
    {
      std::lock_guard<std::mutex> lock(recorders_lock);
      recorders[h] = &rec;
    }
    mc_set_udplink_nr(h, udp);
    mc_adjust_cache(h, -1, 400);
    mc_audio_packts_format(h, 0, 4);
    const int login = via_gateway ? mc_active_network(h, 1, "127.0.0.1", peer.gateway_port(), 5000)
                                  : mc_active_network(h, 0, nullptr, 0, 5000);
    if (login != 0) return kNoChannel;
    const bool in = udp ? rec.wait_count(MC_EVENT_UDP_LOGGED_IN, 1) : rec.wait_count(MC_EVENT_TCP_LOGGED_IN, 1);
    return in ? h : kNoChannel;
  }

  // Members 7 (a, with udp_a UDP links) and 8 (b, one UDP link); b is kNoChannel when either failed.
  std::pair<mc_handle, mc_handle> enter_pair(PeerServer& peer, int mode, int udp_a) {
    const mc_handle a = enter(peer, rec_, 7, mode, udp_a);
    const mc_handle b = a == kNoChannel ? kNoChannel : enter(peer, rec2_, 8, mode, 1);
    return {a, b};
  }

  // Moves the media clock on by 201 ms at a time until the recorder reports what `pred` waits for: a
  // channel's timers are armed by its own thread, which under load may arm them only after the first
  // step of the clock.
  bool advance_until(testing::Recorder& rec, const std::function<bool(const std::vector<int>&)>& pred) {
    for (int step = 0; step < 100; ++step) {
      clock_->advance(std::chrono::milliseconds(201));
      if (rec.wait(pred, 200)) return true;
    }
    return false;
  }

  void speak(mc_handle h, int frames) {
    for (int i = 0; i < frames; ++i) {
      clock_->advance(std::chrono::milliseconds(20));
      audio_buffer* f = buf_alloc2(38);
      std::memset(f->data, 'a' + i, 38);
      ASSERT_EQ(mc_push_audio(h, 0, f, 0, 0), 0);
    }
  }

  void leave(mc_handle h) {
    mc_leave_chan(h);
    handles_.erase(std::remove(handles_.begin(), handles_.end(), h), handles_.end());
    std::lock_guard<std::mutex> lock(recorders_lock);
    recorders.erase(h);
  }

  std::vector<mc_handle> handles_;
};

TEST_F(MediaClient, NoChannelHandleIsRefusedEverywhere) {
  chan_stat st;
  audio_buffer* frame = buf_alloc2(4);
  const std::vector<std::pair<const char*, int>> results = {
      {"address_config", mc_address_config(kNoChannel, nullptr, 0)},
      {"set_udplink_nr", mc_set_udplink_nr(kNoChannel, 1)},
      {"adjust_cache", mc_adjust_cache(kNoChannel, -1, 400)},
      {"packts_format", mc_audio_packts_format(kNoChannel, 0, 4)},
      {"active_network", mc_active_network(kNoChannel, 0, nullptr, 0, 100)},
      {"reject", mc_reject(kNoChannel, 0, 0, 3)},
      {"accept_call", mc_accept_call(kNoChannel)},
      {"push_audio", mc_push_audio(kNoChannel, 0, frame, 0, 0)},  // the frame is released
      {"push_text", mc_push_text(kNoChannel, "x", 0, 0)},
      {"stat", mc_stat(kNoChannel, &st)},
      {"reset_sub_chan", mc_reset_sub_chan(kNoChannel, 3)},
      // a handle of a channel that was never entered
      {"stale", mc_set_udplink_nr(reinterpret_cast<mc_handle>(&st), 1)},
  };
  for (const auto& [name, result] : results) EXPECT_EQ(result, -1) << name;
  mc_leave_chan(kNoChannel);
}

TEST_F(MediaClient, AddressesDropZeroPortsAndTrailingRecordsWithoutPorts) {
  const std::uint16_t some[] = {0, 4000, 0};
  const std::uint16_t zeros[] = {0, 0};
  const mc_server_addr a{1, 3, some, 1, some + 1};
  const mc_server_addr none{2, 2, zeros, 2, zeros};
  const mc_server_addr b{3, 0, nullptr, 3, some};
  const mc_server_addr* list[] = {&a, &none, &b, &none};
  const auto out = mc_convert_addresses(list, 4);
  ASSERT_EQ(out.size(), 3u);  // the middle record stays (never connected), the trailing one goes
  EXPECT_EQ(out[0].udp_ports, (std::vector<std::uint16_t>{4000}));
  EXPECT_EQ(out[0].tcp_ports, (std::vector<std::uint16_t>{4000}));
  EXPECT_TRUE(out[1].tcp_ports.empty() && out[1].udp_ports.empty());
  EXPECT_EQ(out[2].tcp_ports, (std::vector<std::uint16_t>{4000}));
  const mc_server_addr* only_none[] = {&none};
  EXPECT_EQ(mc_enter_chan(client_event, client_data, only_none, 1, 1, 2, 3, "c", 1, 0), kNoChannel);
  EXPECT_EQ(mc_enter_chan(client_event, client_data, nullptr, 0, 1, 2, 3, "c", 1, 0), kNoChannel);
}

TEST_F(MediaClient, RejectMaskSetsTheFlagsItNamesAndAlwaysResendsTheSwitch) {
  PeerServer peer;
  const mc_handle h = enter(peer, rec_, 7, 0, 0);
  ASSERT_NE(h, kNoChannel);
  struct Case {
    int reject_text, reject_voice, mask;
    std::uint32_t voice, text;  // what the proxy confirms
  };
  const Case cases[] = {
      {1, 1, 0, 1, 1},  // neither flag changes, the switch still goes
      {1, 1, 1, 0, 1},  // voice only
      {1, 0, 2, 0, 0},  // text only
      {0, 0, 3, 1, 1},  // both
  };
  for (const Case& k : cases) {
    int switches = 0;
    peer.inspect([&](const PeerServer::State& s) { switches = testing::seen_count(s, kMsgSwitch, false); });
    const std::size_t confirmed = rec_.data().size();
    ASSERT_EQ(mc_reject(h, k.reject_text, k.reject_voice, k.mask), 0);
    ASSERT_TRUE(peer.wait([&](const PeerServer::State& s) { return testing::seen_count(s, kMsgSwitch, false) > switches; }))
        << k.mask;
    ASSERT_TRUE(rec_.wait_data(confirmed + 1)) << k.mask;
    // The latest confirmation names the flags asked for.
    EXPECT_TRUE(rec_.wait_last_data([&](int kind, const std::string& pair) {
      std::uint32_t v[2];
      std::memcpy(v, pair.data(), 8);
      return kind == 0 && v[0] == k.voice && v[1] == k.text;
    })) << k.mask;
  }
  EXPECT_EQ(mc_reject(h, 0, 0, 4), -1);
  EXPECT_EQ(mc_reject(h, 0, 0, -1), -1);
}

TEST_F(MediaClient, StatGivesLinkAndSpeakerEntries) {
  PeerServer peer;
  const auto [a, b] = enter_pair(peer, 0, 0);
  ASSERT_NE(b, kNoChannel);
  ASSERT_EQ(mc_push_audio(a, 0, nullptr, 1, 0), 0);
  speak(a, 4);
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) { return testing::seen_count(s, kMsgQualityVoice, false) >= 1; }));
  // a's voice shares its speaker cache with a's own copy in this one process, so b (the only
  // UDP member) hears a third member that the proxy makes up.
  peer.send_udp(mediapeer::PeerCore().voice_message(9, 501, 2, 0, std::string(4 * 38, 'v')));
  // Wait until b holds that voice.
  chan_stat st{};
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::int64_t bytes_in = 0;  // each call gives the bytes since the one before
  while (st.speaker_count == 0 && std::chrono::steady_clock::now() < bound) {
    ASSERT_EQ(mc_stat(b, &st), 0);
    bytes_in += st.bytes_in;
  }
  ASSERT_EQ(st.link_count, 2);  // TCP first, then the UDP link
  EXPECT_EQ(st.links[0].port, peer.tcp_port());
  EXPECT_EQ(st.links[1].port, peer.udp_port(0));
  EXPECT_EQ(st.links[0].ip, ip_loopback());
  ASSERT_GE(st.speaker_count, 1);
  EXPECT_EQ(st.speakers[0].uid, 9);
  EXPECT_GT(bytes_in, 0);
  // a spoke for the 80 ms of its frames so far
  chan_stat mine{};
  ASSERT_EQ(mc_stat(a, &mine), 0);
  EXPECT_EQ(mine.speak_ms, 80);
}

TEST_F(MediaClient, CallHandshakeBetweenTwoClients) {
  PeerServer peer;
  const auto [a, b] = enter_pair(peer, 1, 1);
  ASSERT_NE(b, kNoChannel);
  // Presence notices every 200 ms until each side has noticed the other.
  const int present = MC_EVENT_PEER_PRESENT * 100;  // link kind 0
  const auto presentSeen = [present](const std::vector<int>& e) { return std::count(e.begin(), e.end(), present) >= 1; };
  ASSERT_TRUE(advance_until(rec_, presentSeen));
  ASSERT_TRUE(advance_until(rec2_, presentSeen));
  EXPECT_EQ(mc_accept_call(b), 0);  // b was waiting: accepted
  EXPECT_EQ(mc_accept_call(b), -1);  // not waiting any more
  // a gets b's accept: 8 then 7 by message.
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_CALL_ACTIVE * 100 + 0, 1));
  const auto ea = rec_.events();
  const auto accepted = std::find(ea.begin(), ea.end(), MC_EVENT_PEER_ACCEPTED * 100);
  ASSERT_NE(accepted, ea.end());
  EXPECT_EQ(*(accepted + 1), MC_EVENT_CALL_ACTIVE * 100 + 0);
  EXPECT_EQ(std::count(ea.begin(), ea.end(), present), 1);
  // b learns of a's side by a's first voice packet: 7 by audio.
  ASSERT_EQ(mc_push_audio(a, 0, nullptr, 1, 0), 0);
  speak(a, 4);
  ASSERT_TRUE(rec2_.wait_count(MC_EVENT_CALL_ACTIVE * 100 + 1, 1));
  const auto eb = rec2_.events();
  EXPECT_EQ(std::count(eb.begin(), eb.end(), MC_EVENT_PEER_ACCEPTED * 100), 0);
}

TEST_F(MediaClient, EachCallsMessagesCarryThatCallsOwnLinkKind) {
  // One call after another in one process: the other party learns how this call's side is linked
  // (0 direct, 1 through a gateway), not how the process's first call was.
  PeerServer peer;
  struct Case {
    const char* name;
    bool via_gateway;
    int link_kind;
  };
  for (const Case c : {Case{"direct", false, 0}, Case{"through the gateway", true, 1}, Case{"direct again", false, 0}}) {
    SCOPED_TRACE(c.name);
    testing::Recorder caller, callee;
    const mc_handle a = enter(peer, caller, 7, 1, c.via_gateway ? 0 : 1, c.via_gateway);
    ASSERT_NE(a, kNoChannel);
    const mc_handle b = enter(peer, callee, 8, 1, 1);
    ASSERT_NE(b, kNoChannel);
    ASSERT_TRUE(advance_until(callee, [](const std::vector<int>& e) {
      return std::any_of(e.begin(), e.end(), [](int code) { return code / 100 == MC_EVENT_PEER_PRESENT; });
    }));
    ASSERT_TRUE(caller.wait_count(MC_EVENT_PEER_PRESENT * 100, 1));
    EXPECT_EQ(mc_accept_call(b), 0);
    ASSERT_TRUE(caller.wait([](const std::vector<int>& e) {
      return std::any_of(e.begin(), e.end(), [](int code) { return code / 100 == MC_EVENT_PEER_ACCEPTED; });
    }));
    const auto heard = callee.events();
    const auto present = std::find_if(heard.begin(), heard.end(), [](int code) { return code / 100 == MC_EVENT_PEER_PRESENT; });
    EXPECT_EQ(*present % 100, c.link_kind) << "the caller's presence";
    const auto said = caller.events();
    const auto accepted = std::find_if(said.begin(), said.end(), [](int code) { return code / 100 == MC_EVENT_PEER_ACCEPTED; });
    EXPECT_EQ(*accepted % 100, 0) << "the callee's answer, always direct";
    leave(a);
    leave(b);
  }
}

}  // namespace
}  // namespace zorva::media
