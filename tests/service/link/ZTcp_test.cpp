#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/envelope/requests/LinkRequests.h"
#include "service/link/FrameReassembler.h"
#include "service/link/ImNetCenter.h"
#include "service/link/LoginMgr.h"
#include "service/link/RSA_Helper.h"
#include "service/link/ZTcp.h"
#include "tests/service/support/KeyExchangeReply.h"
#include "tests/service/support/RsaKeyContext.h"
#include "tools/servicepeer/PeerCrypto.h"
#include "tools/servicepeer/ServicePeer.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

using servicepeer::PeerBehaviour;
using servicepeer::ServicePeer;
using namespace std::chrono_literals;

class KeyContext : public testing::RsaKeyContext {
 public:
  int currentNetType() const override { return netType; }
  void keyExchangeFailed() override { ++keyFailures; }

  int netType = 1;
  int keyFailures = 0;
};

// Records a link's events and cuts the decrypted stream into envelopes.
class Recorder : public ztcpCallbackDelegate {
 public:
  void OnConnected(int result, ZTcp&) override { connected.push_back(result); }
  void OnDisconnected(ZTcp&) override { ++disconnects; }
  void OnWrited(int) override { ++writeReports; }
  void OnReaded(int) override { ++tagOnlyReads; }
  void OnReaded(std::string& chunk, int) override {
    link->recvjRC4_doFinal(reinterpret_cast<std::uint8_t*>(chunk.data()), chunk.size());
    frames.feed(chunk, [&](Frame&& frame) {
      pb::ZProto envelope;
      if (!ZProtoCodec::mergeFrom(envelope, frame.payload)) uris.push_back(envelope.uri());
    });
  }
  std::shared_ptr<ZTcp> link;
  std::vector<int> connected;
  int disconnects = 0;
  int writeReports = 0;
  int tagOnlyReads = 0;
  FrameReassembler frames;
  std::vector<int> uris;
};

// The receivers override only the chunk form of OnReaded; the tag-only form stays reachable
// through their own types (not hidden by the override).
static_assert(requires(LoginMgr& selector) { selector.OnReaded(ZTcp::kReadTag); });
static_assert(requires(ImNetCenter& centre) { centre.OnReaded(ZTcp::kReadTag); });

// A plain listening socket on a free loopback port, for a peer the test drives byte by byte;
// -1 when none can be made.
int loopbackListener(std::uint16_t& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    return -1;
  }
  port = ntohs(address.sin_port);
  return listener;
}

// Accepts the link's connection on the listener once it comes; true once the link has written.
bool acceptedWithData(int listener, int& server) {
  pollfd ready{listener, POLLIN, 0};
  if (server < 0 && ::poll(&ready, 1, 0) == 1) server = ::accept(listener, nullptr, nullptr);
  if (server < 0) return false;
  pollfd readable{server, POLLIN, 0};
  return ::poll(&readable, 1, 0) == 1;
}

// Appends what the peer's socket holds now; true once `received` holds `frames` whole frames, each
// a length word (little-endian) and that many bytes.
bool readFrames(int server, std::string& received, int frames) {
  char buffer[1024];
  pollfd readable{server, POLLIN, 0};
  if (::poll(&readable, 1, 0) == 1) {
    const auto got = ::read(server, buffer, sizeof buffer);
    if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
  }
  std::size_t at = 0;
  for (int i = 0; i < frames; ++i) {
    if (received.size() < at + 4) return false;
    const auto byte = [&](std::size_t k) { return std::uint32_t(std::uint8_t(received[at + k])); };
    at += 4 + (byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24));
    if (received.size() < at) return false;
  }
  return true;
}

// Reads what the peer's end (non-blocking) holds now; true once its stream has ended.
bool streamEnded(int server) {
  char buffer[65536];
  for (int k = 0; k < 64; ++k) {
    const auto got = ::read(server, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EAGAIN)) return true;
    if (got < 0) return false;
  }
  return false;
}

class ZTcpTest : public ::testing::Test {
 protected:
  std::shared_ptr<ZTcp> open(std::uint16_t port) {
    recorder.link = std::make_shared<ZTcp>(loop, &context, settings);
    recorder.link->setCallbackDelegate(&recorder);
    recorder.link->Connect("127.0.0.1", port);
    return recorder.link;
  }
  bool runUntil(const std::function<bool()>& predicate) { return loop.runUntil(predicate, 5s); }
  // A link to a plain listening socket that the test drives byte by byte; `server` is the accepted
  // end, once the link has written to it. None when no listener can be made or nothing comes.
  std::shared_ptr<ZTcp> openToRawPeer(int& listener, int& server) {
    std::uint16_t port = 0;
    listener = loopbackListener(port);
    if (listener < 0) return nullptr;
    auto link = open(port);
    if (!runUntil([&] { return acceptedWithData(listener, server); })) return nullptr;
    return link;
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  KeyContext context;
  LinkSettings settings;
  Recorder recorder;
  ServicePeer peer;
};

pb::ZProto loginRequest() {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeLoginReq);
  auto* login = envelope.mutable_loginreq();
  login->set_name("10001");
  login->set_password("digest");
  login->set_imei("00:11:22:33:44:55");
  return envelope;
}

TEST_F(ZTcpTest, KeyExchangeAcceptsTheReplySplitAnyWayAndFramesRoundTrip) {
  struct Case {
    const char* name;
    std::vector<std::size_t> splits;
    bool compress;
  };
  std::vector<std::size_t> byteByByte;
  for (std::size_t k = 1; k < 120; ++k) byteByByte.push_back(k);
  const Case cases[] = {
      {"whole", {}, false}, {"3+rest", {3}, false}, {"10+rest", {10}, false},
      {"inside the word", {1, 2}, false}, {"byte by byte", byteByByte, false}, {"compressed", {5}, true},
  };
  for (const auto& c : cases) {
    PeerBehaviour behaviour;
    behaviour.replySplits = c.splits;
    behaviour.compressReply = c.compress;
    behaviour.heartbeatInterval = 0;
    const auto port = peer.listen("127.0.0.1", 0, behaviour);
    recorder = Recorder();
    auto link = open(port);
    ASSERT_TRUE(runUntil([&] { return !recorder.connected.empty(); })) << c.name;
    EXPECT_EQ(recorder.connected.front(), 0) << c.name;
    EXPECT_EQ(link->heartBeatInterval(), 120) << c.name;

    // Encrypted both ways: the peer (OpenSSL RC4) reads the request and answers it.
    for (int round = 0; round < 3; ++round) {
      std::string payload = ZProtoCodec::serialize(loginRequest());
      link->sendDataWithEncrypt(payload);
    }
    ASSERT_TRUE(runUntil([&] { return recorder.uris.size() == 3; })) << c.name;
    EXPECT_EQ(recorder.uris, std::vector<int>(3, pb::ZProto_TypeLoginAck)) << c.name;
    // The writes went through (the peer answered each) and none was reported; every read came
    // with its chunk.
    EXPECT_EQ(recorder.writeReports, 0) << c.name;
    EXPECT_EQ(recorder.tagOnlyReads, 0) << c.name;
    link->setCallbackDelegate(nullptr);
  }
}

// A link keeps the key pair of the selection that made it: a new selection's key changes neither
// what it exports nor the stream key it can decrypt. A link made without a key has neither.
TEST_F(ZTcpTest, ALinkExportsAndDecryptsWithItsOwnKeyPair) {
  const std::string streamKey(16, '\x42');
  ZTcp earlier(loop, &context, settings);
  const std::string n = context.n, e = context.e;
  context.rsa = std::make_shared<RSA_Helper>();
  context.rsa->getPublicKey(context.n, context.e);
  ZTcp later(loop, &context, settings);
  ZTcp keyless(loop, nullptr, settings);

  EXPECT_EQ(earlier.nND(), n);
  EXPECT_EQ(earlier.eND(), e);
  EXPECT_EQ(later.nND(), context.n);
  EXPECT_NE(later.nND(), n);
  EXPECT_EQ(earlier.DecodeRc4(servicepeer::rsaEncryptPkcs1(n, e, streamKey)), streamKey);
  EXPECT_EQ(later.DecodeRc4(servicepeer::rsaEncryptPkcs1(n, e, streamKey)), "") << "another pair's key";
  EXPECT_EQ(later.DecodeRc4(servicepeer::rsaEncryptPkcs1(context.n, context.e, streamKey)), streamKey);
  EXPECT_EQ(earlier.DecodeRc4(servicepeer::rsaEncryptPkcs1(n, e, std::string(15, 'k'))), "") << "not 16 bytes";
  EXPECT_EQ(keyless.nND(), "");
  EXPECT_EQ(keyless.eND(), "");
  EXPECT_EQ(keyless.DecodeRc4(servicepeer::rsaEncryptPkcs1(n, e, streamKey)), "");
}

TEST_F(ZTcpTest, BytesBehindTheReplyAreDecryptedInOrder) {
  PeerBehaviour behaviour;
  behaviour.heartbeatInterval = 30;
  pb::ZProto heartbeat;
  heartbeat.set_uri(pb::ZProto_TypeHeartBeatReq);
  heartbeat.mutable_heartbeatreq()->set_challenge("abc");
  behaviour.behindReply = {heartbeat, heartbeat};
  auto link = open(peer.listen("127.0.0.1", 0, behaviour));
  ASSERT_TRUE(runUntil([&] { return recorder.uris.size() == 2; }));
  EXPECT_EQ(recorder.uris, std::vector<int>(2, pb::ZProto_TypeHeartBeatReq));
  EXPECT_EQ(link->heartBeatInterval(), 30);
  std::string payload = ZProtoCodec::serialize(loginRequest());
  link->sendDataWithEncrypt(payload);
  ASSERT_TRUE(runUntil([&] { return recorder.uris.size() == 3; }));
  EXPECT_EQ(recorder.uris.back(), pb::ZProto_TypeLoginAck);
}

TEST_F(ZTcpTest, KeyExchangeFailuresDropTheLink) {
  struct Case {
    PeerBehaviour::KeyFault fault;
    int keyFailures;
  };
  const Case cases[] = {{PeerBehaviour::KeyFault::Missing, 1}, {PeerBehaviour::KeyFault::Short, 1},
                        {PeerBehaviour::KeyFault::Garbage, 1}};
  for (const auto& c : cases) {
    PeerBehaviour behaviour;
    behaviour.keyFault = c.fault;
    recorder = Recorder();
    context.keyFailures = 0;
    auto link = open(peer.listen("127.0.0.1", 0, behaviour));
    ASSERT_TRUE(runUntil([&] { return recorder.disconnects == 1; })) << static_cast<int>(c.fault);
    EXPECT_TRUE(recorder.connected.empty());
    EXPECT_FALSE(link->exchangeKeyOver());
    EXPECT_EQ(context.keyFailures, c.keyFailures) << static_cast<int>(c.fault);
  }
}

// A first frame that is another envelope leaves the link waiting: it neither connects nor drops
// itself (its owner's time limit ends it); here the peer closes after that frame.
TEST_F(ZTcpTest, AFirstFrameOfAnotherUriLeavesTheLinkWaiting) {
  PeerBehaviour behaviour;
  behaviour.keyFault = PeerBehaviour::KeyFault::WrongUri;
  behaviour.closeAfterReply = true;
  recorder = Recorder();
  context.keyFailures = 0;
  test::TempDir dir;
  std::string log;
  {
    test::LogTrap trap(dir.path() / "log");
    auto link = open(peer.listen("127.0.0.1", 0, behaviour));
    ASSERT_TRUE(runUntil([&] { return recorder.disconnects == 1; }));
    EXPECT_TRUE(recorder.connected.empty());
    EXPECT_FALSE(link->exchangeKeyOver());
    log = trap.everything();
  }
  EXPECT_EQ(context.keyFailures, 0);
  EXPECT_NE(log.find("not the key exchange reply"), std::string::npos) << log;
  EXPECT_EQ(log.find("key exchange failed"), std::string::npos) << log;
}

TEST_F(ZTcpTest, SendBeforeTheKeyExchangeWritesNothing) {
  PeerBehaviour silent;
  silent.mode = PeerBehaviour::Mode::Silent;
  auto link = open(peer.listen("127.0.0.1", 0, silent));
  ASSERT_TRUE(runUntil([&] { return link->connected(); }));
  std::string payload = "hello";
  link->sendDataWithEncrypt(payload);
  EXPECT_EQ(payload, "hello");
  loop.runUntil([] { return false; }, 50ms);
  EXPECT_TRUE(recorder.connected.empty());
  EXPECT_EQ(recorder.disconnects, 0);
}

TEST_F(ZTcpTest, RefusedConnectionIsADisconnection) {
  auto link = open(ServicePeer::refusingPort("127.0.0.1"));
  ASSERT_TRUE(runUntil([&] { return recorder.disconnects == 1; }));
  EXPECT_TRUE(recorder.connected.empty());
}

TEST_F(ZTcpTest, ConnectTimeOutIsReportedAsADisconnection) {
  const auto port = peer.openBlackhole("127.0.0.1");
  auto link = open(port);
  loop.runUntil([] { return false; }, 50ms);
  ASSERT_EQ(recorder.disconnects, 0) << "the connect completed: no time-out to test here";
  clock->advance(19s);
  loop.runUntilIdle();
  EXPECT_EQ(recorder.disconnects, 0);
  clock->advance(1s);
  ASSERT_TRUE(runUntil([&] { return recorder.disconnects == 1; }));
  // Off cellular the link stays direct: nothing follows.
  loop.runUntil([] { return false; }, 30ms);
  EXPECT_FALSE(link->byCMWAP());
  EXPECT_EQ(recorder.disconnects, 1);
}

TEST_F(ZTcpTest, CellularConnectTimeOutRetriesThroughTheGateway) {
  context.netType = 2;
  const auto blackhole = peer.openBlackhole("127.0.0.1");
  settings.gatewayAddress = "127.0.0.1";
  settings.gatewayPort = ServicePeer::refusingPort("127.0.0.1");
  auto link = open(blackhole);
  loop.runUntil([] { return false; }, 50ms);
  clock->advance(20s);
  ASSERT_TRUE(runUntil([&] { return recorder.disconnects == 2; }));
  EXPECT_TRUE(link->byCMWAP());
}

}  // namespace
}  // namespace zorva

namespace zorva {
namespace {

TEST_F(ZTcpTest, GatewayTunnelOpensOnlyOnStatus200) {
  struct Case {
    const char* answer;
    std::vector<int> connected;
  };
  const Case cases[] = {{"HTTP/1.1 200 Connection established\r\n\r\n", {0}},
                        {"HTTP/1.1 403 Forbidden\r\nX-Note: 200 \r\n\r\n", {-1}}};
  for (const auto& c : cases) {
    PeerBehaviour gateway;
    gateway.gatewayAnswer = c.answer;
    settings.gatewayAddress = "127.0.0.1";
    settings.gatewayPort = peer.listen("127.0.0.1", 0, gateway);
    recorder = Recorder();
    recorder.link = std::make_shared<ZTcp>(loop, &context, settings);
    recorder.link->setCallbackDelegate(&recorder);
    recorder.link->setByCMWAP(true);
    recorder.link->Connect("10.1.2.3", 805);
    ASSERT_TRUE(runUntil([&] { return !recorder.connected.empty(); })) << c.answer;
    EXPECT_EQ(recorder.connected, c.connected) << c.answer;
    recorder.link->setCallbackDelegate(nullptr);
  }
  const auto requests = peer.tunnelRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], "CONNECT 10.1.2.3:443 HTTP/1.1\r\nHOST: 10.1.2.3:443\r\n\r\n");
}

TEST_F(ZTcpTest, ALinkNoLongerInUseDisconnectsOnItsNextRead) {
  auto link = open(peer.listen("127.0.0.1", 0));
  ASSERT_TRUE(runUntil([&] { return !recorder.connected.empty(); }));
  link->setNotUse(true);
  peer.sendHeartbeatRequest(std::string("abc"));
  ASSERT_TRUE(runUntil([&] { return recorder.disconnects == 1; }));
  EXPECT_TRUE(recorder.uris.empty());
}

// The key exchange goes out in the clear: the length word (little-endian), then the envelope of the
// link's public exponent and modulus, in that order. The step writes that request whenever it runs.
TEST_F(ZTcpTest, TheKeyExchangeRequestIsItsLengthAndTheKeysEnvelopeInTheClear) {
  int listener = -1, server = -1;
  auto link = openToRawPeer(listener, server);
  ASSERT_TRUE(link);
  const std::string envelope = toProtobuf::toExchangeKeyReq(context.e, context.n);
  std::string expected;
  for (int shift = 0; shift < 32; shift += 8) expected.push_back(static_cast<char>((envelope.size() >> shift) & 0xFF));
  expected += envelope;
  pb::ZProto parsed;
  ASSERT_FALSE(ZProtoCodec::mergeFrom(parsed, envelope));
  EXPECT_EQ(parsed.uri(), pb::ZProto_TypeExchangeKeyReq);
  EXPECT_EQ(parsed.exchangekeyreq().rsae(), context.e);
  EXPECT_EQ(parsed.exchangekeyreq().rsan(), context.n);

  std::string received;
  ASSERT_TRUE(runUntil([&] { return readFrames(server, received, 1); }));
  EXPECT_EQ(received, expected);
  link->doSendExchangeKey();
  ASSERT_TRUE(runUntil([&] { return readFrames(server, received, 2); }));
  EXPECT_EQ(received, expected + expected);
  EXPECT_FALSE(link->exchangeKeyOver());
  link->setCallbackDelegate(nullptr);
  ::close(server);
  ::close(listener);
}

// A new server selection makes a new key pair while links of the previous one still wait for
// their key-exchange reply: each link answers with the pair it was made with.
TEST_F(ZTcpTest, ALinkKeepsItsKeyWhenANewSelectionMakesAnother) {
  int listener = -1, server = -1;
  auto link = openToRawPeer(listener, server);
  ASSERT_TRUE(link);
  // Read the whole request: its length word (little-endian), then the envelope.
  std::string request;
  ASSERT_TRUE(runUntil([&] { return readFrames(server, request, 1); }));
  pb::ZProto exchange;
  ASSERT_FALSE(ZProtoCodec::mergeFrom(exchange, std::string_view(request).substr(4)));
  ASSERT_EQ(exchange.uri(), pb::ZProto_TypeExchangeKeyReq);

  context.rsa = std::make_shared<RSA_Helper>();  // the next selection's pair

  const std::string framed = testing::keyExchangeReplyTo(exchange);
  ASSERT_EQ(::write(server, framed.data(), framed.size()), static_cast<ssize_t>(framed.size()));
  ASSERT_TRUE(runUntil([&] { return !recorder.connected.empty() || recorder.disconnects > 0; }));
  EXPECT_EQ(recorder.connected, std::vector<int>{0});
  EXPECT_EQ(context.keyFailures, 0);
  link->setCallbackDelegate(nullptr);
  ::close(server);
  ::close(listener);
}

}  // namespace
}  // namespace zorva

namespace zorva {
namespace {

// A requested close writes what was queued before it: the service still reads every request,
// while whatever it answers meanwhile is no longer handed to the link's owner.
TEST_F(ZTcpTest, DisconnectWritesTheQueuedRequestsBeforeItCloses) {
  auto link = open(peer.listen("127.0.0.1", 0));
  ASSERT_TRUE(runUntil([&] { return !recorder.connected.empty(); }));
  constexpr std::size_t kRequests = 200;
  for (std::size_t k = 0; k < kRequests; ++k) {
    std::string payload = ZProtoCodec::serialize(loginRequest());
    link->sendDataWithEncrypt(payload);
  }
  link->disConnect();
  std::string late = ZProtoCodec::serialize(loginRequest());
  link->sendDataWithEncrypt(late);  // after the close: goes nowhere
  const std::size_t heardBefore = recorder.uris.size();
  std::weak_ptr<ZTcp> weak = link;
  link.reset();  // the owner lets go at once, as the network centre does
  ASSERT_TRUE(runUntil([&] { return recorder.disconnects == 1 && peer.receivedCount(pb::ZProto_TypeLoginReq) >= kRequests; }));
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeLoginReq), kRequests);
  EXPECT_EQ(recorder.uris.size(), heardBefore) << "answers read during the close reached the owner";
  recorder.link.reset();
  EXPECT_TRUE(weak.expired());
}

// A peer that reads nothing cannot keep a closed link open past the close's deadline.
TEST_F(ZTcpTest, DisconnectFromAPeerThatReadsNothingEndsAtTheDeadline) {
  std::uint16_t port = 0;
  const int listener = loopbackListener(port);
  ASSERT_GE(listener, 0);

  auto link = open(port);
  ASSERT_TRUE(runUntil([&] { return link->connected(); }));
  const int server = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);
  // Far more than the socket buffers of both ends hold: the write cannot end while nobody reads.
  link->sendData(std::string(64u << 20, 'x'));
  link->disConnect();
  std::weak_ptr<ZTcp> weak = link;
  link.reset();
  recorder.link.reset();
  loop.runUntil([] { return false; }, 50ms);
  EXPECT_EQ(recorder.disconnects, 0) << "the queued bytes are still being written";
  EXPECT_FALSE(weak.expired());

  clock->advance(settings.closeDrainTimeout);
  ASSERT_TRUE(runUntil([&] { return recorder.disconnects == 1 && weak.expired(); }));
  // The peer's end sees the stream end once it reads what came before it.
  ::fcntl(server, F_SETFL, O_NONBLOCK);
  ASSERT_TRUE(runUntil([&] { return streamEnded(server); }));
  ::close(server);
  ::close(listener);
}

// A write the peer does not take within the write time-out closes the connection, reported as a
// disconnection at once: the stalled write gets no further time to drain.
TEST_F(ZTcpTest, AWriteNotDoneWithinItsTimeOutClosesTheConnection) {
  int listener = -1, server = -1;
  auto link = openToRawPeer(listener, server);
  ASSERT_TRUE(link);
  // Far more than the socket buffers of both ends hold: the write cannot end while nobody reads.
  link->sendData(std::string(64u << 20, 'x'));
  loop.runUntil([] { return false; }, 50ms);
  ASSERT_EQ(recorder.disconnects, 0) << "the write completed: no time-out to test here";
  clock->advance(settings.writeTimeout - 1s);
  loop.runUntilIdle();
  EXPECT_EQ(recorder.disconnects, 0);
  clock->advance(1s);
  ASSERT_TRUE(runUntil([&] { return recorder.disconnects == 1; }));
  EXPECT_FALSE(link->connected());
  // The peer's end sees the connection end once it reads what came before it.
  ::fcntl(server, F_SETFL, O_NONBLOCK);
  ASSERT_TRUE(runUntil([&] { return streamEnded(server); }));
  link->setCallbackDelegate(nullptr);
  ::close(server);
  ::close(listener);
}

}  // namespace
}  // namespace zorva
