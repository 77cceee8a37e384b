#include "tools/servicepeer/PeerSession.h"

#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "foundation/digest/Gzip.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "tools/servicepeer/PeerCrypto.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::servicepeer {

PeerSession::PeerSession(asio::ip::tcp::socket socket, ServicePeer& peer, SessionId id, PeerBehaviour behaviour)
    : socket_(std::move(socket)), peer_(peer), id_(id), behaviour_(std::move(behaviour)) {
  tunnelPending_ = behaviour_.gatewayAnswer.has_value();
}

void PeerSession::start() {
  asio::error_code ignored;
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
  readMore();
}

void PeerSession::close() {
  if (closed_) return;
  closed_ = true;
  asio::error_code ignored;
  socket_.close(ignored);
  peer_.dispatchClosed(id_);
}

void PeerSession::readMore() {
  auto self = shared_from_this();
  socket_.async_read_some(asio::buffer(readBuffer_), [self](const asio::error_code& error, std::size_t count) {
    if (error) {
      self->close();
      return;
    }
    self->bytesReceived_ += count;
    if (self->behaviour_.mode == PeerBehaviour::Mode::Silent) {
      self->readMore();
      return;
    }
    self->onBytes(std::string_view(self->readBuffer_.data(), count));
    if (self->behaviour_.mode == PeerBehaviour::Mode::CloseAfterBytes &&
        self->bytesReceived_ >= self->behaviour_.closeAfterBytes) {
      self->close();
      return;
    }
    if (!self->closed_) self->readMore();
  });
}

void PeerSession::onBytes(std::string_view bytes) {
  if (tunnelPending_) {
    clearBuffer_.append(bytes);
    const auto end = clearBuffer_.find("\r\n\r\n");
    if (end == std::string::npos) return;
    peer_.recordTunnelRequest(clearBuffer_.substr(0, end + 4));
    const std::string rest = clearBuffer_.substr(end + 4);
    clearBuffer_.clear();
    tunnelPending_ = false;
    write(*behaviour_.gatewayAnswer);
    if (behaviour_.gatewayAnswer->find(" 200 ") == std::string::npos) return;
    if (!rest.empty()) onBytes(rest);
    return;
  }
  if (!ready_) {
    clearBuffer_.append(bytes);
    if (clearBuffer_.size() < 4) return;
    const auto* b = reinterpret_cast<const unsigned char*>(clearBuffer_.data());
    const std::size_t length = (b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::size_t>(b[3] & 0x7F) << 24);
    if (length > kMaxFramePayload) return close();
    if (clearBuffer_.size() < 4 + length) return;
    pb::ZProto request;
    if (ZProtoCodec::mergeFrom(request, std::string_view(clearBuffer_).substr(4, length)) ||
        request.uri() != pb::ZProto_TypeExchangeKeyReq) {
      return close();
    }
    peer_.recordEnvelope(request);
    std::string rest = clearBuffer_.substr(4 + length);
    clearBuffer_.clear();
    onKeyExchange(request);
    peer_.dispatchReceived(request, id_);
    if (!rest.empty() && ready_ && !closed_) onBytes(rest);
    return;
  }
  std::string plain(bytes);
  RC4(&recvKey_, plain.size(), reinterpret_cast<const unsigned char*>(plain.data()), reinterpret_cast<unsigned char*>(plain.data()));
  const auto error = frames_.feed(plain, [this](Frame&& frame) {
    if (frame.inflateFailed) return;
    pb::ZProto envelope;
    if (!ZProtoCodec::mergeFrom(envelope, frame.payload)) onEnvelope(envelope);
  });
  if (error) close();
}

void PeerSession::onKeyExchange(const pb::ZProto& request) {
  const auto& keyRequest = request.exchangekeyreq();
  const std::string linkKey = randomBytes(16);
  peer_.recordSecret(linkKey);
  pb::ZProto reply;
  reply.set_uri(behaviour_.keyFault == PeerBehaviour::KeyFault::WrongUri ? pb::ZProto_TypeHeartBeatAck
                                                                         : pb::ZProto_TypeExchangeKeyAck);
  auto* ack = reply.mutable_exchangekeyack();
  ack->set_result(pb::ExchangeKeyAckResult0);
  ack->set_heartbeatinterval(behaviour_.heartbeatInterval);
  ack->set_serverversion(behaviour_.serverVersion);
  switch (behaviour_.keyFault) {
    case PeerBehaviour::KeyFault::Missing:
      break;
    case PeerBehaviour::KeyFault::Short:
      ack->set_encryptedrc4key(rsaEncryptPkcs1(keyRequest.rsan(), keyRequest.rsae(), linkKey.substr(0, 15)));
      break;
    case PeerBehaviour::KeyFault::Garbage:
      ack->set_encryptedrc4key(std::string(keyRequest.rsan().size(), '\x42'));
      break;
    default:
      ack->set_encryptedrc4key(rsaEncryptPkcs1(keyRequest.rsan(), keyRequest.rsae(), linkKey));
  }
  std::string payload = ZProtoCodec::serialize(reply);
  if (behaviour_.compressReply) payload = *gzipDeflate(payload);
  std::string bytes = FrameReassembler::frame(payload, behaviour_.compressReply);

  const auto* key = reinterpret_cast<const unsigned char*>(linkKey.data());
  RC4_set_key(&sendKey_, 16, key);
  RC4_set_key(&recvKey_, 16, key);
  ready_ = true;
  peer_.recordReady();
  for (const auto& envelope : behaviour_.behindReply) bytes += encryptedFrame(envelope, false);

  std::size_t from = 0;
  int step = 0;
  for (const std::size_t split : behaviour_.replySplits) {
    if (split <= from || split >= bytes.size()) continue;
    writeLater(bytes.substr(from, split - from), std::chrono::milliseconds(5 * step++));
    from = split;
  }
  writeLater(bytes.substr(from), std::chrono::milliseconds(5 * step));
  if (behaviour_.closeAfterReply && step == 0) {
    closeWhenWritten_ = true;
    if (!writing_) close();
  }
}

void PeerSession::onEnvelope(const pb::ZProto& envelope) {
  peer_.recordEnvelope(envelope);
  // The peer's own answer goes first, then the worlds' (a guest login's answer before the guest's world).
  answerOwn(envelope);
  if (!closed_) peer_.dispatchReceived(envelope, id_);
}

void PeerSession::answerOwn(const pb::ZProto& envelope) {
  switch (envelope.uri()) {
    case pb::ZProto_TypeHeartBeatReq:
      if (behaviour_.answerHeartbeats) {
        pb::ZProto ack;
        ack.set_uri(pb::ZProto_TypeHeartBeatAck);
        ack.mutable_heartbeatack();
        sendEnvelope(ack, false);
      }
      break;
    case pb::ZProto_TypeHeartBeatAck:
      if (!lastChallenge_.empty()) {
        peer_.checkAnswer(lastChallenge_, envelope.heartbeatack().response());
        lastChallenge_.clear();
      }
      break;
    case pb::ZProto_TypeLoginReq:
      if (behaviour_.answerLogin && behaviour_.answerAccountLogin) {
        pb::ZProto ack;
        ack.set_uri(pb::ZProto_TypeLoginAck);
        auto* login = ack.mutable_loginack();
        login->set_result(static_cast<pb::LoginAckResult>(behaviour_.loginResult));
        login->set_uid(10001);
        addMediaUrls(*login, behaviour_);
        login->set_cookie(randomBytes(8));
        peer_.recordSecret(login->cookie());
        sendEnvelope(ack, false);
      }
      break;
    case pb::ZProto_TypeGuestLoginReq:
      if (behaviour_.answerLogin) {
        pb::ZProto ack;
        ack.set_uri(pb::ZProto_TypeGuestLoginAck);
        auto* login = ack.mutable_guestloginack();
        login->set_result(pb::GuestLoginAckResultSuccess);
        login->set_uid(kGuestUid);
        addMediaUrls(*login, behaviour_);
        login->set_cookie(randomBytes(8));
        peer_.recordSecret(login->cookie());
        sendEnvelope(ack, false);
      }
      break;
    default:
      break;
  }
}

std::string PeerSession::encryptedFrame(const pb::ZProto& envelope, bool compress) {
  ServicePeer::noteSent(envelope.uri());
  std::string payload = ZProtoCodec::serialize(envelope);
  if (compress) payload = *gzipDeflate(payload);
  std::string bytes = FrameReassembler::frame(payload, compress);
  RC4(&sendKey_, bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data()), reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

void PeerSession::sendEnvelope(const pb::ZProto& envelope, bool compress) {
  if (!ready_ || closed_) return;
  write(encryptedFrame(envelope, compress));
  if (envelope.uri() == pb::ZProto_TypeLoginAck && envelope.loginack().result() == 0) uid_ = envelope.loginack().uid();
  if (envelope.uri() == pb::ZProto_TypeGuestLoginAck &&
      envelope.guestloginack().result() == pb::GuestLoginAckResultSuccess) {
    uid_ = envelope.guestloginack().uid();
  }
  peer_.dispatchSent(envelope, id_);
  const bool loggedIn = (envelope.uri() == pb::ZProto_TypeLoginAck && envelope.loginack().result() == 0) ||
                        (envelope.uri() == pb::ZProto_TypeGuestLoginAck &&
                         envelope.guestloginack().result() == pb::GuestLoginAckResultSuccess);
  if (loggedIn && behaviour_.challengeAfterLogin) sendHeartbeatRequest(randomBytes(16), false);
}

void PeerSession::sendRaw(std::string plain) {
  if (!ready_ || closed_) return;
  RC4(&sendKey_, plain.size(), reinterpret_cast<const unsigned char*>(plain.data()), reinterpret_cast<unsigned char*>(plain.data()));
  write(std::move(plain));
}

void PeerSession::sendHeartbeatRequest(const std::optional<std::string>& challenge, bool needFastResponse) {
  pb::ZProto request;
  request.set_uri(pb::ZProto_TypeHeartBeatReq);
  auto* heartbeat = request.mutable_heartbeatreq();
  if (challenge) {
    heartbeat->set_challenge(*challenge);
    lastChallenge_ = *challenge;
  }
  if (needFastResponse) {
    request.set_needfastresponse(true);
    request.mutable_fastresponse();
  }
  sendEnvelope(request, false);
}

void PeerSession::writeLater(std::string bytes, std::chrono::milliseconds delay) {
  if (delay.count() == 0) return write(std::move(bytes));
  auto timer = std::make_shared<asio::steady_timer>(socket_.get_executor(), delay);
  auto self = shared_from_this();
  timer->async_wait([self, timer, bytes = std::move(bytes)](const asio::error_code& error) mutable {
    if (!error) self->write(std::move(bytes));
  });
}

void PeerSession::write(std::string bytes) {
  if (closed_) return;
  writes_.push_back(std::move(bytes));
  if (!writing_) writeNext();
}

void PeerSession::writeNext() {
  if (writes_.empty() || closed_) {
    writing_ = false;
    if (closeWhenWritten_) close();
    return;
  }
  writing_ = true;
  auto self = shared_from_this();
  asio::async_write(socket_, asio::buffer(writes_.front()), [self](const asio::error_code& error, std::size_t) {
    if (error) return self->close();
    self->writes_.pop_front();
    self->writeNext();
  });
}

}  // namespace zorva::servicepeer
