#pragma once

// RC4 is what the service speaks. The peer's own sources have this from their target (CMakeLists.txt).
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/rc4.h>

#include <asio/ip/tcp.hpp>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "protocol/envelope/ZProto.pb.h"
#include "service/link/FrameReassembler.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// One accepted link, on the peer's loop. Its cipher is OpenSSL's RC4, independent of the client's.
class PeerSession : public std::enable_shared_from_this<PeerSession> {
 public:
  PeerSession(asio::ip::tcp::socket socket, ServicePeer& peer, SessionId id, PeerBehaviour behaviour);

  void start();
  void sendEnvelope(const pb::ZProto& envelope, bool compress);
  void sendHeartbeatRequest(const std::optional<std::string>& challenge, bool needFastResponse);
  void sendRaw(std::string plain);
  void close();
  bool ready() const { return ready_; }
  SessionId id() const { return id_; }
  // The uid of the last successful login answer sent on the link; 0 before.
  std::uint32_t uid() const { return uid_; }

 private:
  void readMore();
  void onBytes(std::string_view bytes);
  void onKeyExchange(const pb::ZProto& request);
  void onEnvelope(const pb::ZProto& envelope);
  void answerOwn(const pb::ZProto& envelope);
  std::string encryptedFrame(const pb::ZProto& envelope, bool compress);
  void write(std::string bytes);
  void writeLater(std::string bytes, std::chrono::milliseconds delay);
  void writeNext();

  asio::ip::tcp::socket socket_;
  ServicePeer& peer_;
  const SessionId id_;
  PeerBehaviour behaviour_;
  std::uint32_t uid_ = 0;
  std::array<char, 4096> readBuffer_{};
  std::string clearBuffer_;
  bool tunnelPending_ = false;
  FrameReassembler frames_;
  RC4_KEY sendKey_{};
  RC4_KEY recvKey_{};
  bool ready_ = false;
  bool closed_ = false;
  std::size_t bytesReceived_ = 0;
  std::deque<std::string> writes_;
  bool writing_ = false;
  // Close once every queued write is done.
  bool closeWhenWritten_ = false;
  std::string lastChallenge_;
};

}  // namespace zorva::servicepeer
