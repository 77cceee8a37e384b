#pragma once

#include <future>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProto.pb.h"

namespace zorva::servicepeer {

class PeerSession;

// One accepted link as handlers name it: numbered from 1 in the order the links were accepted,
// never reused while the peer lives.
using SessionId = std::uint64_t;
// Called on the peer's loop with an envelope and the link it came from (for handlers of sent
// envelopes: the link it went to).
using EnvelopeHandler = std::function<void(const pb::ZProto& envelope, SessionId session)>;
// Called on the peer's loop when a link has closed.
using ClosedHandler = std::function<void(SessionId session)>;

// How the peer treats the links accepted on one listener.
struct PeerBehaviour {
  enum class Mode { Normal, Silent, CloseAfterBytes };
  enum class KeyFault { None, Missing, Short, Garbage, WrongUri };
  Mode mode = Mode::Normal;
  std::size_t closeAfterBytes = 0;
  int heartbeatInterval = 30;
  std::uint32_t serverVersion = 7;
  // Offsets at which the key-exchange reply is cut into separate writes.
  std::vector<std::size_t> replySplits;
  bool compressReply = false;
  KeyFault keyFault = KeyFault::None;
  // The session closes once its key-exchange reply (sent unsplit) is written.
  bool closeAfterReply = false;
  // Envelopes sent encrypted in the same write as the key-exchange reply.
  std::vector<pb::ZProto> behindReply;
  bool answerHeartbeats = true;
  // Each successful login is followed by a heartbeat request with a fresh challenge.
  bool challengeAfterLogin = false;
  bool answerLogin = true;
  // Off: account logins (not guest logins) are left to a world that answers them.
  bool answerAccountLogin = true;
  // When set, the link is first a gateway: it reads the CONNECT request and writes this answer; the
  // tunnel opens when the answer's status is 200.
  std::optional<std::string> gatewayAnswer;
  int loginResult = 0;
  // The picture and voice-note upload proxies and download prefixes the login answers name.
  std::vector<std::string> mediaUploadUrls, mediaDownloadUrls;
  // The album pictures' download and upload bases.
  std::vector<std::string> pictureDownloadUrls, pictureUploadUrls;
};

// The world's media servers in a login answer (an account or a guest login).
template <class Ack>
void addMediaUrls(Ack& ack, const PeerBehaviour& behaviour) {
  for (const auto& url : behaviour.mediaUploadUrls) {
    ack.add_imageuploadurllist(url);
    ack.add_voiceuploadurllist(url);
  }
  for (const auto& url : behaviour.mediaDownloadUrls) {
    ack.add_imagedownloadurllist(url);
    ack.add_voicedownloadurllist(url);
  }
  for (const auto& url : behaviour.pictureDownloadUrls) ack.add_picturedownloadurllist(url);
  for (const auto& url : behaviour.pictureUploadUrls) ack.add_pictureuploadurllist(url);
}

// The server side of the service link on loopback: key exchange, RC4 framing both ways, heartbeats
// with challenges, login answers, and scripted faults. Everything runs on the peer's own run loop
// (a thread of its own, idle between events); every member is safe to call from any thread.
//
// Worlds answer what the peer does not: they register handlers by uri (see PeerHandlers), and the
// peer hands each received envelope once to each handler of its uri, on its loop, after its own
// answer to it. Timed behaviour uses the loop's timers, read from the peer's clock: with a
// ManualClock a test moves time itself and calls settle().
class ServicePeer {
 public:
  explicit ServicePeer(std::shared_ptr<Clock> clock = Clock::system());
  ~ServicePeer();
  ServicePeer(const ServicePeer&) = delete;
  ServicePeer& operator=(const ServicePeer&) = delete;

  // Listens on the address and port (0: an ephemeral port); returns the bound port, 0 on failure.
  std::uint16_t listen(const std::string& address, std::uint16_t port, PeerBehaviour behaviour = {});
  // Changes the behaviour for links accepted from now on, on every listener.
  void setBehaviour(const PeerBehaviour& behaviour);
  // A port on the address whose connects never complete (the backlog is full and never accepted).
  std::uint16_t openBlackhole(const std::string& address, std::uint16_t port = 0);
  // A port on the address that refuses connections (bound once, then closed).
  static std::uint16_t refusingPort(const std::string& address);

  // To every link past its key exchange (a broadcast).
  void sendEnvelope(const pb::ZProto& envelope, bool compress = false);
  // To one link, when it is open and past its key exchange.
  void send(SessionId session, const pb::ZProto& envelope, bool compress = false);
  void sendHeartbeatRequest(std::optional<std::string> challenge, bool needFastResponse = false);
  // Plain bytes, encrypted and sent as they are (for broken frames).
  void sendRaw(const std::string& plain);
  void closeAll();

  std::size_t acceptedCount() const;
  std::size_t readyCount() const;
  // Every envelope received, oldest first; only the latest `count` of them once keepLatestReceived
  // has been called (a long-running world, whose record nobody reads back far, keeps its memory
  // bounded; tests keep the whole record).
  std::vector<pb::ZProto> received() const;
  void keepLatestReceived(std::size_t count);
  std::size_t receivedCount(int uri) const;
  int verifiedAnswers() const;
  int wrongAnswers() const;
  std::vector<std::string> tunnelRequests() const;
  // Every link key and login cookie handed to a client, in the order they went out.
  std::vector<std::string> issuedSecrets() const;
  // What the world's users did in answer to the clients, one line each, in order ("flower from
  // 10001 to 1002", "call of 1001 answered by 10001"): what a test waits on to know the service got
  // a request and acted on it. Worlds add lines through PeerHandlers::record.
  void recordDeed(std::string line);
  std::vector<std::string> deeds() const;
  // Whether a deed line holds the text.
  bool did(std::string_view text) const;
  // Waits until the predicate holds or the real time-out passes, looking again each time a peer of
  // the process records something (an envelope, a link opened, ready or closed, an answer sent): the
  // predicate reads the peers' state.
  static bool waitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

  // The uris of every envelope any peer of this process has sent to a client so far (what the
  // world has shown the clients of the kinds they handle); cheap enough to keep always.
  static std::set<int> sentUris();
  static void noteSent(int uri);

  // The open links past their key exchange, in the order they were accepted.
  std::vector<SessionId> sessions() const;
  // The uid a link logged in as (the last successful LoginAck or GuestLoginAck sent on it); 0 before.
  std::uint32_t uidOf(SessionId session) const;
  // The open links logged in as the uid.
  std::vector<SessionId> sessionsOf(std::uint32_t uid) const;

  // The peer's loop and the clock its timers read.
  RunLoop& loop() { return *loop_; }
  const std::shared_ptr<Clock>& clock() const { return clock_; }
  // Waits until the loop has run every timer and task due by the clock's reading now: after a
  // test moved a ManualClock, the world's timed behaviour up to then has happened. Not from the loop.
  void settle();
  asio::io_context& io() { return loop_->io(); }

  // Handler registration, on the loop (PeerHandlers wraps these): every handler of an owner goes
  // with removeHandlers(owner).
  void addReceivedHandler(int uri, const void* owner, EnvelopeHandler handler);
  void addSentHandler(int uri, const void* owner, EnvelopeHandler handler);
  void addClosedHandler(const void* owner, ClosedHandler handler);
  void removeHandlers(const void* owner);

  // Called by the sessions on the peer's thread.
  void recordEnvelope(const pb::ZProto& envelope);
  void dispatchReceived(const pb::ZProto& envelope, SessionId session);
  void dispatchSent(const pb::ZProto& envelope, SessionId session);
  void dispatchClosed(SessionId session);
  void recordReady();
  void checkAnswer(const std::string& challenge, const std::string& response);
  void recordTunnelRequest(const std::string& request);
  void recordSecret(const std::string& secret);

 private:
  // Wakes waitFor.
  static void changed();
  struct Listener;
  template <class H>
  struct Registered {
    const void* owner;
    H handler;
    bool removed = false;
  };
  using Handlers = std::map<int, std::vector<std::shared_ptr<Registered<EnvelopeHandler>>>>;
  void accept(const std::shared_ptr<Listener>& listener);
  template <class F>
  void runOnPeer(F&& task);
  static void dispatch(const Handlers& handlers, const pb::ZProto& envelope, SessionId session);

  std::shared_ptr<Clock> clock_;
  // Made, run and destroyed on the peer's thread: it is that thread's loop, never the creator's.
  std::unique_ptr<RunLoop> loop_;
  // Set once the destructor has stopped the loop: only then does the peer's thread destroy it.
  std::promise<void> stopCalled_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  // The loop's only: the open links by id, and the handlers.
  std::map<SessionId, std::shared_ptr<PeerSession>> sessions_;
  SessionId nextSession_ = 1;
  Handlers receivedHandlers_, sentHandlers_;
  std::vector<std::shared_ptr<Registered<ClosedHandler>>> closedHandlers_;
  std::optional<PeerBehaviour> override_;
  std::deque<pb::ZProto> received_;
  std::optional<std::size_t> keepReceived_;
  std::vector<std::string> tunnelRequests_;
  std::vector<std::string> secrets_;
  std::vector<std::string> deeds_;
  std::vector<int> blackholeFds_;
  std::size_t accepted_ = 0;
  std::size_t ready_ = 0;
  int verified_ = 0;
  int wrong_ = 0;
};

}  // namespace zorva::servicepeer
