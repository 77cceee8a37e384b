// Voice packets per second from one client through the media proxy peer to another over loopback,
// one packet at a time, beside a bare UDP echo of the same datagrams through a relay thread; and
// the network thread's wake-ups per second while a logged-in channel is idle.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "media/base/MediaClock.h"
#include "media/net/Channel.h"
#include "media/net/ReceiveCache.h"
#include "media/net/Sockets.h"
#include "tools/mediapeer/PeerServer.h"

namespace {

using namespace zorva::media;
using zorva::mediapeer::PeerServer;

std::vector<be_address_config> peer_list(const PeerServer& peer) {
  return {{ip_loopback(), {peer.udp_port(0)}, {peer.tcp_port()}}};
}

struct Member {
  std::atomic<int> udp_in{0};
  channel* c = nullptr;
  Member(const PeerServer& peer, std::uint32_t uid) {
    channel::Identity who;
    who.uid = uid;
    who.sid = 500;
    who.ssid = 501;
    who.cookie = "bench";
    c = channel::new_obj(
        [this](int code, const char*, int) {
          if (code == MC_EVENT_UDP_LOGGED_IN) ++udp_in;
          return 100;
        },
        [](int, audio_buffer* b) { b->release(b); }, who);
    c->addr_config(peer_list(peer));
    c->set_udp_links(1);
    c->user_login(0, nullptr, 0, 5000);
    while (udp_in == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Member() { channel::delete_obj(c); }
};

// One voice packet (four 38-byte frames) from a to b through the peer; b's bytes read tell it came.
void BM_VoiceThroughPeer(benchmark::State& state) {
  receive_caches().cache_init();
  PeerServer peer;
  Member a(peer, 7), b(peer, 8);
  a.c->packts_format(0, 4);
  a.c->push_audio(0, nullptr, 1, 0);
  chan_stat st;
  b.c->stat(&st);
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      audio_buffer* f = buf_alloc2(38);
      std::memset(f->data, 'a' + i, 38);
      a.c->push_audio(0, f, 0, 0);
    }
    do {
      b.c->stat(&st);
    } while (st.bytes_in == 0);
    // the own copies and the received frames leave the caches as the media thread would take them
    audio_buffer out, late;
    buf_list_init(&out);
    buf_list_init(&late);
    receive_caches().cache_flush(&out, &late);
    buf_list_release(&out);
    buf_list_release(&late);
  }
  state.counters["packets_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  a.c->push_audio(0, nullptr, -1, 0);
  receive_caches().cache_reset();
}
BENCHMARK(BM_VoiceThroughPeer)->UseRealTime()->MinTime(2.0);

// The same round: a datagram of the voice packet's size to a relay thread and on to a receiver.
void BM_BareUdpRelay(benchmark::State& state) {
  auto bound = [](int* port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = ip_loopback();
    socklen_t n = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    *port = a.sin_port;
    return fd;
  };
  int relay_port = 0, recv_port = 0, send_port = 0;
  const int relay = bound(&relay_port), receiver = bound(&recv_port), sender = bound(&send_port);
  std::atomic<bool> stop{false};
  std::thread relay_thread([&] {
    char buf[2048];
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = ip_loopback();
    to.sin_port = static_cast<std::uint16_t>(recv_port);
    while (!stop) {
      pollfd p{relay, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const long n = ::recv(relay, buf, sizeof buf, 0);
      if (n > 0) ::sendto(relay, buf, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  });
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = ip_loopback();
  to.sin_port = static_cast<std::uint16_t>(relay_port);
  // The size of a voice message of four 38-byte frames, sent twice as voice is.
  char packet[186] = {};
  char in[2048];
  for (auto _ : state) {
    for (int copy = 0; copy < 2; ++copy)
      ::sendto(sender, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    for (int copy = 0; copy < 2; ++copy) {
      pollfd p{receiver, POLLIN, 0};
      ::poll(&p, 1, 1000);
      benchmark::DoNotOptimize(::recv(receiver, in, sizeof in, 0));
    }
  }
  stop = true;
  relay_thread.join();
  for (int fd : {relay, receiver, sender}) ::close(fd);
  state.counters["packets_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareUdpRelay)->UseRealTime()->MinTime(2.0);

// Passes of an idle, logged-in channel's network thread per second.
void BM_IdleWakeups(benchmark::State& state) {
  PeerServer peer;
  Member a(peer, 7);
  for (auto _ : state) {
    const std::uint64_t before = a.c->passes();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    state.counters["wakeups_per_s"] = static_cast<double>(a.c->passes() - before) / 2.0;
  }
}
BENCHMARK(BM_IdleWakeups)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
