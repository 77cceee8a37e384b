#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/envelope/ZProto.pb.h"

namespace zorva::servicepeer {

class PeerSession;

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
  // Envelopes sent encrypted in the same write as the key-exchange reply.
  std::vector<pb::ZProto> behindReply;
  bool answerHeartbeats = true;
  bool answerLogin = true;
  // Off: account logins (not guest logins) are left to a world that answers them.
  bool answerAccountLogin = true;
  // When set, the link is first a gateway: it reads the CONNECT request and writes this answer; the
  // tunnel opens when the answer's status is 200.
  std::optional<std::string> gatewayAnswer;
  int loginResult = 0;
};

// The server side of the service link on loopback: key exchange, RC4 framing both ways, heartbeats
// with challenges, login answers, and scripted faults. Runs its own thread; every member is safe to
// call from any thread.
class ServicePeer {
 public:
  ServicePeer();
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

  // To every link past its key exchange.
  void sendEnvelope(const pb::ZProto& envelope, bool compress = false);
  void sendHeartbeatRequest(std::optional<std::string> challenge, bool needFastResponse = false);
  // Plain bytes, encrypted and sent as they are (for broken frames).
  void sendRaw(const std::string& plain);
  void closeAll();

  std::size_t acceptedCount() const;
  std::size_t readyCount() const;
  std::vector<pb::ZProto> received() const;
  std::size_t receivedCount(int uri) const;
  int verifiedAnswers() const;
  int wrongAnswers() const;
  std::vector<std::string> tunnelRequests() const;
  // Every link key and login cookie handed to a client, in the order they went out.
  std::vector<std::string> issuedSecrets() const;
  // Polls the predicate until it holds or the real time-out passes.
  static bool waitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

  asio::io_context& io() { return io_; }

  // Called by the sessions on the peer's thread.
  void recordEnvelope(const pb::ZProto& envelope);
  void recordReady();
  void checkAnswer(const std::string& challenge, const std::string& response);
  void recordTunnelRequest(const std::string& request);
  void recordSecret(const std::string& secret);

 private:
  struct Listener;
  void accept(const std::shared_ptr<Listener>& listener);
  template <class F>
  void runOnPeer(F&& task);

  asio::io_context io_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  std::vector<std::weak_ptr<PeerSession>> sessions_;
  std::optional<PeerBehaviour> override_;
  std::vector<pb::ZProto> received_;
  std::vector<std::string> tunnelRequests_;
  std::vector<std::string> secrets_;
  std::vector<int> blackholeFds_;
  std::size_t accepted_ = 0;
  std::size_t ready_ = 0;
  int verified_ = 0;
  int wrong_ = 0;
};

}  // namespace zorva::servicepeer
