// The channel's links against the media proxy peer on loopback, with real sockets and the manual
// clock: logins on TCP and UDP, the gateway, pings, drops, reconnection, address lists, logout.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "media/net/Channel.h"
#include "media/protocol/Messages.h"
#include "tests/media/support/ChannelFixture.h"

namespace zorva::media {
namespace {

using mediapeer::PeerServer;
using testing::seen_count;

class ChannelLinks : public testing::ChannelFixture {
 protected:
  // A channel logged in on TCP and one UDP link; nullptr when it did not get there.
  channel* login_tcp_and_udp(PeerServer& peer) {
    channel* c = open(rec_, addresses(peer));
    c->set_udp_links(1);
    if (c->user_login(0, nullptr, 0, 5000) != 0 || !rec_.wait_count(MC_EVENT_UDP_LOGGED_IN, 1)) return nullptr;
    return c;
  }

  // Runs user_logout on a thread of its own and waits for it to return; false when give_up passed
  // first (the bound only keeps a logout that never returns from hanging the run). The thread is
  // joined in every case.
  static bool logout_returns(channel* c, std::chrono::seconds give_up) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread t([&] {
      c->user_logout();
      std::lock_guard<std::mutex> lock(m);
      done = true;
      cv.notify_all();
    });
    bool returned;
    {
      std::unique_lock<std::mutex> lock(m);
      returned = cv.wait_for(lock, give_up, [&] { return done; });
    }
    t.join();
    return returned;
  }
};

TEST_F(ChannelLinks, KeysThenLogsInOnTcpAndUdp) {
  PeerServer peer;
  channel* c = open(rec_, addresses(peer));
  c->set_udp_links(1);
  EXPECT_FALSE(c->running());
  ASSERT_EQ(c->user_login(0, nullptr, 0, 5000), 0);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_UDP_LOGGED_IN, 1));
  EXPECT_EQ(rec_.events(), (std::vector<int>{MC_EVENT_TCP_LOGGED_IN, MC_EVENT_UDP_LOGGED_IN}));
  EXPECT_TRUE(c->keyed());
  EXPECT_TRUE(c->tcp_logged_in());
  EXPECT_EQ(c->udp_logged_in_count(), 1);
  // A second login call while the thread runs changes nothing.
  EXPECT_EQ(c->user_login(0, nullptr, 0, 5000), 0);
  peer.inspect([](const PeerServer::State& s) {
    ASSERT_GE(s.seen.size(), 3u);
    EXPECT_EQ(s.seen[0].number, kMsgExchangeKey);
    EXPECT_EQ(s.seen[1].number, kMsgLogin);
    EXPECT_FALSE(s.seen[1].datagram);
    EXPECT_EQ(seen_count(s, kMsgLogin, true), 1);
    EXPECT_EQ(s.tcp_accepted, 1);
    EXPECT_EQ(s.streams_refused, 0);
  });
}

TEST_F(ChannelLinks, LogsInThroughTheGateway) {
  struct Case {
    PeerServer::GatewayAnswer answer;
    int result;
  };
  for (const Case& k : {Case{PeerServer::GatewayAnswer::ok, 0}, Case{PeerServer::GatewayAnswer::split, 0},
                        Case{PeerServer::GatewayAnswer::forbidden, -1}}) {
    PeerServer peer;
    peer.set_gateway_answer(k.answer);
    testing::Recorder rec;
    channel* c = open(rec, addresses(peer, false));
    ASSERT_EQ(c->user_login(1, "127.0.0.1", peer.gateway_port(), 3000), k.result);
    if (k.result == 0) {
      EXPECT_TRUE(rec.wait_count(MC_EVENT_TCP_LOGGED_IN, 1));
    } else {
      EXPECT_FALSE(c->running());
    }
    channels_.pop_back();
    channel::delete_obj(c);
  }
}

TEST_F(ChannelLinks, UdpLinkDroppedAfterTwoUnansweredPingsLogsInAgain) {
  PeerServer peer;
  peer.withhold_pings(false, true);
  channel* c = login_tcp_and_udp(peer);
  ASSERT_NE(c, nullptr);
  // Pings every 3 s, none answered: the link is dropped when the third falls due with two
  // unanswered (a message that came after the first ping, such as the parameters, counts as an
  // answer, so the drop may come one ping later) and logs in again at once.
  auto udp_logins = [](const PeerServer::State& s) { return seen_count(s, kMsgLogin, true); };
  int pings = 0;
  for (int step = 0; step < 4; ++step) {
    peer.inspect([&](const PeerServer::State& s) { pings = seen_count(s, kMsgPing, true); });
    advance(c, 3);
    ASSERT_TRUE(peer.wait([&](const PeerServer::State& s) {
      return seen_count(s, kMsgPing, true) > pings || udp_logins(s) >= 2;
    }));
    bool again = false;
    peer.inspect([&](const PeerServer::State& s) { again = udp_logins(s) >= 2; });
    if (again) break;
  }
  EXPECT_GE(pings, 2);
  EXPECT_LE(pings, 3);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_UDP_LOGGED_IN, 2)) << ::testing::PrintToString(rec_.events());
  EXPECT_EQ(rec_.events(), (std::vector<int>{MC_EVENT_TCP_LOGGED_IN, MC_EVENT_UDP_LOGGED_IN, MC_EVENT_UDP_BROKEN,
                                             MC_EVENT_UDP_LOGGED_IN}));
  peer.inspect([](const PeerServer::State& s) { EXPECT_EQ(s.tcp_accepted, 1); });
}

TEST_F(ChannelLinks, TcpWithoutPingAnswersBreaksAllLinksAndReconnects) {
  PeerServer peer;
  peer.withhold_pings(true, false);
  channel* c = login_tcp_and_udp(peer);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) { return seen_count(s, kMsgPing, false) >= 1; }));
  // Still answered within the 20 s: nothing happens before the next ping falls due.
  advance(c, 19);
  EXPECT_EQ(rec_.events().size(), 2u);
  peer.withhold_pings(false, false);
  advance(c, 1);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_UDP_LOGGED_IN, 2));
  const auto events = rec_.events();
  ASSERT_GE(events.size(), 6u);
  EXPECT_EQ(std::vector<int>(events.begin() + 2, events.begin() + 4),
            (std::vector<int>{MC_EVENT_TCP_BROKEN, MC_EVENT_UDP_BROKEN}));
  EXPECT_EQ(events[4], MC_EVENT_TCP_LOGGED_IN);
  peer.inspect([](const PeerServer::State& s) {
    EXPECT_EQ(s.tcp_accepted, 2);
    EXPECT_EQ(seen_count(s, kMsgExchangeKey, false), 2);
  });
}

TEST_F(ChannelLinks, PeerClosingTcpReconnects) {
  PeerServer peer;
  channel* c = open(rec_, addresses(peer, false));
  ASSERT_EQ(c->user_login(0, nullptr, 0, 5000), 0);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_TCP_LOGGED_IN, 1));
  peer.close_tcp();
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_TCP_LOGGED_IN, 2));
  EXPECT_EQ(rec_.events(), (std::vector<int>{MC_EVENT_TCP_LOGGED_IN, MC_EVENT_TCP_BROKEN, MC_EVENT_TCP_LOGGED_IN}));
}

TEST_F(ChannelLinks, AddressListChangeKeepsTheLiveTcpLinkOrMovesToTheNewList) {
  PeerServer peer, other;
  channel* c = open(rec_, addresses(peer, false));
  ASSERT_EQ(c->user_login(0, nullptr, 0, 5000), 0);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_TCP_LOGGED_IN, 1));
  // The same proxy port among others: the link stays.
  auto both = addresses(other, false);
  both.push_back({ip_loopback(), {}, {1, peer.tcp_port()}});
  ASSERT_EQ(c->addr_config(both), 0);
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) { return seen_count(s, kMsgPing, false) >= 1; }));
  settle(c);
  advance(c, 20);  // a ping on the kept link is answered
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) { return seen_count(s, kMsgPing, false) >= 2; }));
  EXPECT_EQ(rec_.events(), (std::vector<int>{MC_EVENT_TCP_LOGGED_IN}));
  // A list without it: the link is shut and the thread logs in to the new list.
  ASSERT_EQ(c->addr_config(addresses(other, false)), 0);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_TCP_LOGGED_IN, 2));
  EXPECT_EQ(rec_.events(), (std::vector<int>{MC_EVENT_TCP_LOGGED_IN, MC_EVENT_TCP_BROKEN, MC_EVENT_TCP_LOGGED_IN}));
  other.inspect([](const PeerServer::State& s) { EXPECT_EQ(s.tcp_accepted, 1); });
  EXPECT_EQ(c->addr_config({}), -1);
}

TEST_F(ChannelLinks, LogoutEndsTheNetworkThreadPromptly) {
  PeerServer peer;
  channel* c = login_tcp_and_udp(peer);
  ASSERT_NE(c, nullptr);
  // Logged in, the thread only ends because the logout shuts its TCP link down.
  ASSERT_TRUE(logout_returns(c, std::chrono::seconds(30)));
  EXPECT_FALSE(c->running());
  c->user_logout();  // a second call has nothing to end
}

TEST_F(ChannelLinks, LogoutCutsAReconnectionWaitShort) {
  auto peer = std::make_unique<PeerServer>();
  rec_.reconnect_wait_ms = 600000;  // far longer than any test may take
  channel* c = open(rec_, addresses(*peer, false));
  ASSERT_EQ(c->user_login(0, nullptr, 0, 2000), 0);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_TCP_LOGGED_IN, 1));
  peer.reset();  // the proxy is gone: the reconnection fails and the thread waits
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_RECONNECT_FAILED, 1));
  // Far within the wait: only a logout that cuts it short returns in time.
  EXPECT_TRUE(logout_returns(c, std::chrono::seconds(60)));
  EXPECT_FALSE(c->running());
}

// Refuses the start of the network thread while it lives.
class ThreadStartRefusal {
 public:
  ThreadStartRefusal() { channel::set_thread_start_gate([] { return false; }); }
  ~ThreadStartRefusal() { channel::set_thread_start_gate(nullptr); }
};

TEST_F(ChannelLinks, ALoginWhoseThreadCannotStartIsUndone) {
  PeerServer peer;
  channel* c = open(rec_, addresses(peer, false));
  {
    ThreadStartRefusal refusal;
    EXPECT_EQ(c->user_login(0, nullptr, 0, 5000), -1);
  }
  EXPECT_FALSE(c->running());
  // The connection made for it is closed.
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) { return s.tcp_accepted == 1 && s.tcp_open == 0; }));
  // Nothing of it is left behind: the next login connects again, keys and logs in.
  ASSERT_EQ(c->user_login(0, nullptr, 0, 5000), 0);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_TCP_LOGGED_IN, 1));
  EXPECT_TRUE(c->keyed());
  EXPECT_EQ(rec_.events(), (std::vector<int>{MC_EVENT_TCP_LOGGED_IN}));
  peer.inspect([](const PeerServer::State& s) {
    EXPECT_EQ(s.tcp_accepted, 2);
    EXPECT_EQ(s.tcp_open, 1);
    EXPECT_EQ(seen_count(s, kMsgExchangeKey, false), 1);
    EXPECT_EQ(s.streams_refused, 0);
  });
}

// Refuses the channels' key exchange until opened, telling the test of each refused try; the
// channels ask nothing once it is gone.
class ExchangeRefusal {
 public:
  ExchangeRefusal() {
    {
      std::lock_guard<std::mutex> lock(state().mutex);
      state().refusing = true;
      state().refused = 0;
    }
    channel::set_exchange_gate(&ask);
  }
  ~ExchangeRefusal() {
    channel::set_exchange_gate(nullptr);
    open();
  }
  // Waits until a try came after a refused one.
  bool wait_tried_again() {
    std::unique_lock<std::mutex> lock(state().mutex);
    return state().changed.wait_for(lock, std::chrono::seconds(20), [] { return state().refused >= 2; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().refusing = false;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool refusing = false;
    int refused = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
  static bool ask() {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().refusing) return true;
    ++state().refused;
    state().changed.notify_all();
    return false;
  }
};

TEST_F(ChannelLinks, TheKeyExchangeIsQueuedAgainUntilItIs) {
  PeerServer peer;
  ExchangeRefusal refusal;
  channel* c = open(rec_, addresses(peer, false));
  ASSERT_EQ(c->user_login(0, nullptr, 0, 5000), 0);
  ASSERT_TRUE(refusal.wait_tried_again()) << "a refused exchange was not tried again";
  EXPECT_FALSE(c->keyed());
  peer.inspect([](const PeerServer::State& s) { EXPECT_EQ(seen_count(s, kMsgExchangeKey, false), 0); });
  // Once it can be queued the link is keyed and logs in, on the same connection.
  refusal.open();
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_TCP_LOGGED_IN, 1));
  EXPECT_TRUE(c->keyed());
  EXPECT_EQ(rec_.events(), (std::vector<int>{MC_EVENT_TCP_LOGGED_IN}));
  peer.inspect([](const PeerServer::State& s) {
    EXPECT_EQ(seen_count(s, kMsgExchangeKey, false), 1);
    EXPECT_EQ(s.tcp_accepted, 1);
  });
}

TEST_F(ChannelLinks, LogoutEndsAKeyExchangeThatIsNeverQueued) {
  PeerServer peer;
  ExchangeRefusal refusal;
  channel* c = open(rec_, addresses(peer, false));
  ASSERT_EQ(c->user_login(0, nullptr, 0, 5000), 0);
  ASSERT_TRUE(refusal.wait_tried_again());
  c->user_logout();
  EXPECT_FALSE(c->running());
  EXPECT_FALSE(c->keyed());
  peer.inspect([](const PeerServer::State& s) { EXPECT_EQ(seen_count(s, kMsgExchangeKey, false), 0); });
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

TEST_F(ChannelLinks, FewerUdpLinksDropOnTheCallersThreadAndLeaveTheProxy) {
  PeerServer peer;
  channel* c = login_tcp_and_udp(peer);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->set_udp_links(0), 0);
  // Raised before the call returned, on this thread.
  EXPECT_EQ(rec_.events(), (std::vector<int>{MC_EVENT_TCP_LOGGED_IN, MC_EVENT_UDP_LOGGED_IN, MC_EVENT_UDP_BROKEN}));
  EXPECT_EQ(c->udp_logged_in_count(), 0);
  // The last UDP link on the TCP link's proxy gone: the leave message, encrypted on TCP.
  ASSERT_TRUE(peer.wait([](const PeerServer::State& s) { return seen_count(s, kMsgLeaveUdp, false) == 1; }));
  peer.inspect([](const PeerServer::State& s) { EXPECT_EQ(s.streams_refused, 0); });
  // Asking for it again logs in again.
  ASSERT_EQ(c->set_udp_links(1), 0);
  ASSERT_TRUE(rec_.wait_count(MC_EVENT_UDP_LOGGED_IN, 2));
}

}  // namespace
}  // namespace zorva::media
