// The media link's lower half against the media proxy peer on loopback, with real sockets:
// direct and gateway connects, the RSA/RC4 key exchange, and continuous RC4 on TCP.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "media/net/Channel.h"
#include "media/net/Connect.h"
#include "media/net/LinkCipher.h"
#include "media/net/Sockets.h"
#include "media/net/TcpRead.h"
#include "media/protocol/Builders.h"
#include "media/protocol/Decoder.h"
#include "media/protocol/Messages.h"
#include "tools/mediapeer/PeerServer.h"

namespace zorva::media {
namespace {

using mediapeer::PeerServer;

// A client side of one TCP link built from the engine's own classes; the channel does the same.
class LinkClient {
 public:
  explicit LinkClient(int fd) : fd_(fd) {}
  ~LinkClient() { my_close(fd_); }

  bool send(audio_buffer* packet) {
    if (packet == nullptr) return false;
    if (out_.keyed()) out_.apply(packet->data, static_cast<std::size_t>(packet->length));
    bool ok = true;
    for (std::int32_t sent = 0; ok && sent < packet->length;) {
      const long n = my_send(fd_, packet->data + sent, static_cast<std::size_t>(packet->length - sent));
      if (n > 0) {
        sent += static_cast<std::int32_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        socket_set writable;
        writable.add(fd_);
        ok = my_select(nullptr, &writable, fd_ + 1, 5000) > 0;
      } else {
        ok = false;
      }
    }
    packet->release(packet);
    return ok;
  }

  // The next message's number; -2 when the link broke or nothing came within the bound.
  std::int32_t receive() {
    for (;;) {
      audio_buffer* packet = nullptr;
      const auto r = channel::my_read(frame_, in_, &packet);
      if (r == channel::read_result::broken || r == channel::read_result::no_memory) return -2;
      if (r == channel::read_result::packet) return dispatch(packet);
      socket_set readable;
      readable.add(fd_);
      if (my_select(&readable, nullptr, fd_ + 1, 10000) <= 0) return -2;
      std::uint8_t chunk[4096];
      const long n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        if (n < 0 && errno == EAGAIN) continue;
        return -2;
      }
      frame_.feed(chunk, static_cast<std::size_t>(n));
    }
  }

  bool exchange_keys() {
    const static_rsa* rsa = static_rsa::instance();
    return rsa != nullptr && send(proto_exchange_key_req(rsa->modulus(), rsa->exponent())) &&
           receive() == static_cast<std::int32_t>(kMsgExchangeKeyRes) && in_.keyed();
  }

  link_rc4 in_, out_;

 private:
  std::int32_t dispatch(audio_buffer* packet) {
    const static_rsa* rsa = static_rsa::instance();
    const key_opener opener = [rsa](const std::string& sealed) { return rsa->open(sealed); };
    std::int32_t uri = -1;
    audio_buffer* out = proto_packet_unpack(packet, &uri, &opener);
    if (uri == static_cast<std::int32_t>(kMsgExchangeKeyRes) && out != nullptr && out != packet) {
      const std::string key(reinterpret_cast<const char*>(out->data), static_cast<std::size_t>(out->length));
      in_.set_key(key);
      out_.set_key(key);
    }
    if (out != nullptr && out != packet) buf_release(out);
    packet->release(packet);
    return uri;
  }

  int fd_;
  tcp_frame_read frame_;
};

std::vector<connect_target> peer_targets(const PeerServer& peer) {
  return {{ip_loopback(), peer.tcp_port(), 1}};
}

void expect_keyed_login(int fd) {
  ASSERT_GE(fd, 0);
  LinkClient link(fd);
  ASSERT_TRUE(link.exchange_keys());
  ASSERT_TRUE(link.send(proto_login_req(7, 500, 0, 1, "cookie", 6, 1)));
  EXPECT_EQ(link.receive(), static_cast<std::int32_t>(kMsgLoginRes));
  EXPECT_EQ(link.receive(), static_cast<std::int32_t>(kMsgMediaParam));
  // Many encrypted packets in a row keep both directions in step.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(link.send(proto_ping_req(7, 500, 1)));
    ASSERT_EQ(link.receive(), static_cast<std::int32_t>(kMsgPingRes)) << i;
  }
}

TEST(MediaLink, DirectConnectKeysAndLogsIn) {
  PeerServer peer;
  // A closed port first, then the peer: the closed one never wins.
  std::vector<connect_target> targets = {{ip_loopback(), 1, 0}};
  for (const auto& t : peer_targets(peer)) targets.push_back(t);
  const connect_result won = connect_direct(targets, 5000, [](int) { return true; });
  EXPECT_EQ(won.target, 1);
  expect_keyed_login(won.fd);
  EXPECT_TRUE(peer.wait([](const PeerServer::State& s) { return s.core.received().size() >= 22; }));
  peer.inspect([](const PeerServer::State& s) { EXPECT_EQ(s.streams_refused, 0); });
}

TEST(MediaLink, WithdrawnAddressDoesNotWin) {
  PeerServer peer;
  const connect_result won = connect_direct(peer_targets(peer), 5000, [](int) { return false; });
  EXPECT_EQ(won.fd, -1);
}

TEST(MediaLink, GatewayAnswers) {
  struct Case {
    PeerServer::GatewayAnswer answer;
    bool connects;
  };
  for (const Case& c : {Case{PeerServer::GatewayAnswer::ok, true}, Case{PeerServer::GatewayAnswer::split, true},
                        Case{PeerServer::GatewayAnswer::forbidden, false}}) {
    PeerServer peer;
    peer.set_gateway_answer(c.answer);
    // Two ports of the proxy: a 403 fails each, and the next one is tried.
    auto targets = peer_targets(peer);
    targets.push_back(targets[0]);
    const connect_result won = connect_gateway(ip_loopback(), peer.gateway_port(), targets, 10000);
    ASSERT_EQ(won.fd >= 0, c.connects) << static_cast<int>(c.answer);
    if (c.connects) {
      EXPECT_EQ(won.target, 0);
      // Not one byte of the gateway's header may reach the cipher.
      expect_keyed_login(won.fd);
    } else {
      EXPECT_TRUE(peer.wait([](const PeerServer::State& s) { return s.gateway_requests == 2; }));
    }
  }
}

TEST(MediaLink, UnencryptedPacketAfterKeyingBreaksThePeersStream) {
  PeerServer peer;
  const connect_result won = connect_direct(peer_targets(peer), 5000, nullptr);
  LinkClient link(won.fd);
  ASSERT_TRUE(link.exchange_keys());
  link.out_.clear();  // packets in clear on the keyed link, more than the longest compact packet
  // (the peer may close the stream before all are sent)
  for (int i = 0; i < 200 && link.send(proto_ping_req(7, 500, 1)); ++i) {
  }
  EXPECT_TRUE(peer.wait([](const PeerServer::State& s) { return s.streams_refused == 1 && s.tcp_open == 0; }));
}

TEST(MediaLink, DescriptorsAbove1024Work) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < 1200) GTEST_SKIP() << "descriptor limit " << limit.rlim_max;
  const rlimit raised{1200, limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  PeerServer peer;
  std::vector<int> fillers;
  for (int fd = ::dup(0); fd >= 0 && fd < 1100; fd = ::dup(0)) fillers.push_back(fd);
  const connect_result won = connect_direct(peer_targets(peer), 5000, nullptr);
  const connect_result via = connect_gateway(ip_loopback(), peer.gateway_port(), peer_targets(peer), 5000);
  for (int fd : fillers) ::close(fd);
  EXPECT_GT(won.fd, 1024);
  EXPECT_GT(via.fd, 1024);
  expect_keyed_login(won.fd);
  expect_keyed_login(via.fd);
  setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(MediaLink, MyReadCutsPacketsAcrossReadsAndRefusesBadLengths) {
  // Three messages fed one byte at a time come out whole and in order.
  tcp_frame_read frame;
  link_rc4 clear;
  std::string stream;
  for (auto* b : {proto_stop_req(1, 2), proto_ping_req(3, 4, 5), proto_stop_req(6, 7)}) {
    stream.append(reinterpret_cast<const char*>(b->data), static_cast<std::size_t>(b->length));
    b->release(b);
  }
  std::vector<std::int32_t> lengths;
  for (char ch : stream) {
    frame.feed(reinterpret_cast<const std::uint8_t*>(&ch), 1);
    audio_buffer* p = nullptr;
    while (channel::my_read(frame, clear, &p) == channel::read_result::packet) {
      lengths.push_back(p->length);
      p->release(p);
    }
  }
  EXPECT_EQ(lengths, (std::vector<std::int32_t>{18, 26, 18}));
  const std::uint8_t tiny[4] = {3, 0, 0, 0};
  frame.feed(tiny, 4);
  audio_buffer* p = nullptr;
  EXPECT_EQ(channel::my_read(frame, clear, &p), channel::read_result::broken);
}

}  // namespace
}  // namespace zorva::media
