#include "service/link/ZTcp.h"

#include <asio/connect.hpp>
#include <asio/write.hpp>

#include <charconv>

#include "foundation/digest/Gzip.h"
#include "foundation/logging/Log.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/envelope/requests/LinkRequests.h"
#include "service/link/FrameReassembler.h"

namespace zorva {

namespace {

std::uint32_t readWord(std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The largest gateway answer header we wait for.
constexpr std::size_t kMaxTunnelAnswer = 8192;

// The deadline of a requested close (see disConnect).
constexpr const char* kCloseDeadline = "closeDeadline";

}  // namespace

ZTcp::ZTcp(RunLoop& loop, ZTcpContext* context, LinkSettings settings)
    : loop_(loop), context_(context), key_(context ? context->linkKey() : nullptr), settings_(std::move(settings)) {
  Utils::logf(LogModule::kService, LogLevel::kInfo, "ZTcp init {}", static_cast<const void*>(this));
}

ZTcp::~ZTcp() {
  Utils::logf(LogModule::kService, LogLevel::kInfo, "ZTcp {} released, socket {}", static_cast<const void*>(this),
              static_cast<const void*>(socketClient_.get()));
  stopTimer(connectTimer_);
  stopTimer(writeTimer_);
  callbackDelegate_ = nullptr;
  if (socketClient_) {
    asio::error_code ignored;
    socketClient_->close(ignored);
  }
}

void ZTcp::stopTimer(std::shared_ptr<Timer>& timer) {
  if (timer) timer->invalidate();
  timer.reset();
}

void ZTcp::Connect(const std::string& address, std::uint16_t port) {
  hostIpAddr_ = address;
  hostPort_ = port;
  if (byCMWAP_) {
    connectUnderCMWAP(address, port);
  } else {
    doConnectDirect(address, port);
  }
}

void ZTcp::connectUnderCMWAP(const std::string& /*address*/, std::uint16_t /*port*/) {
  // The gateway is dialled whatever the target: the tunnel request names the target once connected.
  doConnectDirect(settings_.gatewayAddress, settings_.gatewayPort);
}

void ZTcp::dropSocket() {
  endClosing();
  stopTimer(connectTimer_);
  stopTimer(writeTimer_);
  if (socketClient_) {
    Utils::logf(LogModule::kService, LogLevel::kInfo, "ZTcp {} drops its old socket", static_cast<const void*>(this));
    asio::error_code ignored;
    socketClient_->close(ignored);
    socketClient_.reset();
  }
  socketOpen_ = false;
  writeQueue_.clear();
  writing_ = false;
  reading_ = false;
  readingPaused_ = false;
}

void ZTcp::endClosing() {
  if (!closing_) return;
  closing_ = false;
  // The deadline holds a reference to the link: callers hold their own.
  loop_.cancel(this, kCloseDeadline);
}

void ZTcp::doConnectDirect(const std::string& address, std::uint16_t port) {
  dropSocket();
  socketClient_ = std::make_unique<asio::ip::tcp::socket>(loop_.io());
  const std::uint64_t serial = ++socketSerial_;
  tunnelUp_ = false;
  tunnelAnswer_.clear();
  asio::error_code error;
  const auto ip = asio::ip::make_address(address, error);
  socketOpen_ = true;
  if (error) {
    // Reported as a disconnection, so the owner does not wait for a link that never starts.
    Utils::logf(LogModule::kService, LogLevel::kError, "connectToHost Error: {}", error.message());
    disConnect();
    return;
  }
  std::weak_ptr<ZTcp> weak = weak_from_this();
  socketClient_->async_connect(asio::ip::tcp::endpoint(ip, port), [weak, serial](const asio::error_code& e) {
    if (auto self = weak.lock()) self->onConnect(serial, e);
  });
  connectTimer_ = loop_.scheduleTimer(settings_.connectTimeout, false, [weak, serial](Timer&) {
    if (auto self = weak.lock()) self->ConnectTimeout(serial);
  });
}

void ZTcp::onConnect(std::uint64_t serial, const asio::error_code& error) {
  if (serial != socketSerial_ || error == asio::error::operation_aborted) return;
  stopTimer(connectTimer_);
  if (error) {
    reportDisconnect(serial);
    return;
  }
  if (notUse_) {
    Utils::logf(LogModule::kLogin, LogLevel::kInfo, "ZTcp {} not being used because host selection already done",
                static_cast<const void*>(this));
    disConnect();
    return;
  }
  if (context_) context_->setNetMediaType(context_->currentNetType());
  setReadQueu();
  if (!byCMWAP_) {
    connected_ = true;
    SendExchangeKey();
    return;
  }
  const std::string request = "CONNECT " + hostIpAddr_ + ":" + std::to_string(settings_.tunnelPort) +
                              " HTTP/1.1\r\nHOST: " + hostIpAddr_ + ":" + std::to_string(settings_.tunnelPort) +
                              "\r\n\r\n";
  sendData(request);
}

void ZTcp::ConnectTimeout(std::uint64_t serial) {
  if (serial != socketSerial_ || !socketOpen_) return;
  Utils::logf(LogModule::kService, LogLevel::kInfo, "ZTcp {} connect time-out", static_cast<const void*>(this));
  std::weak_ptr<ZTcp> weak = weak_from_this();
  {
    auto self = shared_from_this();
    connectTimer_.reset();
    if (socketClient_) {
      asio::error_code ignored;
      socketClient_->close(ignored);
    }
    reportDisconnect(serial);
  }
  // A link its owner let go of on the disconnection is gone now.
  auto self = weak.lock();
  if (!self || callbackDelegate_ == nullptr) return;
  if (context_ == nullptr || context_->currentNetType() != 2 || byCMWAP_) return;
  byCMWAP_ = true;
  Connect(hostIpAddr_, hostPort_);
}

void ZTcp::setReadQueu() {
  if (!socketClient_) return;
  const std::uint64_t serial = socketSerial_;
  std::weak_ptr<ZTcp> weak = weak_from_this();
  reading_ = true;
  socketClient_->async_read_some(asio::buffer(myData_), [weak, serial](const asio::error_code& e, std::size_t n) {
    if (auto self = weak.lock()) self->onRead(serial, e, n);
  });
}

void ZTcp::onRead(std::uint64_t serial, const asio::error_code& error, std::size_t count) {
  if (serial != socketSerial_ || error == asio::error::operation_aborted) return;
  reading_ = false;
  if (closing_) {
    // A link being closed hands nothing more to its owner. The peer's end of the stream (or a
    // broken socket) ends the close; until then what arrives is read and dropped, so that no
    // unread bytes turn the close into a reset that could cost the peer the last requests.
    if (error) {
      reportDisconnect(serial);
      return;
    }
    setReadQueu();
    return;
  }
  if (error) {
    reportDisconnect(serial);
    return;
  }
  if (count == 0) {
    setReadQueu();
    return;
  }
  if (notUse_) {
    Utils::logf(LogModule::kLogin, LogLevel::kInfo,
                "ZTcp {}(onSocket) not being used because host selection already done", static_cast<const void*>(this));
    disConnect();
    return;
  }
  auto self = shared_from_this();  // the delegate may let go of the link inside its callback
  std::string chunk(reinterpret_cast<const char*>(myData_.data()), count);
  if (!byCMWAP_ || tunnelUp_) {
    if (!exchangeKeyOver_) {
      handleExchangeKeyData(chunk);
    } else if (callbackDelegate_) {
      callbackDelegate_->OnReaded(chunk, kReadTag);
    }
  } else {
    handleTunnelAnswer(chunk);
  }
  if (serial == socketSerial_ && (socketOpen_ || closing_) && !reading_ && (!readingPaused_ || closing_)) setReadQueu();
}

void ZTcp::resumeReading() {
  if (!readingPaused_) return;
  readingPaused_ = false;
  if (socketClient_ && socketOpen_ && !reading_) setReadQueu();
}

void ZTcp::handleTunnelAnswer(std::string_view chunk) {
  tunnelAnswer_.append(chunk);
  const auto end = tunnelAnswer_.find("\r\n\r\n");
  if (end == std::string::npos && tunnelAnswer_.size() < kMaxTunnelAnswer) return;
  // Only the status line's code opens the tunnel, read once the answer's headers are whole. Looking
  // for "200" anywhere in whatever arrived first would take a refusal for an open tunnel (a
  // "403 Forbidden" with "Content-Length: 200", a date or a host holding "200"): the link would be
  // reported as connected and its key exchange written into a gateway that refused it. And an answer
  // cut by the network before its code would be taken for a refusal.
  int status = 0;
  const auto lineEnd = tunnelAnswer_.find("\r\n");
  const std::string line = tunnelAnswer_.substr(0, lineEnd);
  if (line.rfind("HTTP/1.", 0) == 0 && line.size() >= 12 && line[8] == ' ') {
    std::from_chars(line.data() + 9, line.data() + 12, status);
  }
  tunnelAnswer_.clear();
  if (status == 200) {
    tunnelUp_ = true;
    connected_ = true;
    SendExchangeKey();
    return;
  }
  connected_ = false;
  if (callbackDelegate_) callbackDelegate_->OnConnected(-1, *this);
}

// The request is built where the link runs: it reads nothing but the link's own key pair, taken when
// the link was made, so no worker is needed and the write keeps its place before every frame.
void ZTcp::SendExchangeKey() { doSendExchangeKey(); }

void ZTcp::doSendExchangeKey() {
  Utils::logf(LogModule::kLogin, LogLevel::kDebug, "ZTcp {} begin send exchange key", static_cast<const void*>(this));
  // The key exchange travels in the clear: no stream key exists yet.
  sendData(FrameReassembler::frame(toProtobuf::toExchangeKeyReq(eND(), nND())));
}

std::string ZTcp::eND() const {
  std::string modulus, exponent;
  if (key_) key_->getPublicKey(modulus, exponent);
  return exponent;
}

std::string ZTcp::nND() const {
  std::string modulus, exponent;
  if (key_) key_->getPublicKey(modulus, exponent);
  return modulus;
}

std::string ZTcp::DecodeRc4(std::string_view encrypted) const {
  std::string key;
  if (key_) key_->decryptKey(reinterpret_cast<const std::uint8_t*>(encrypted.data()), encrypted.size(), key);
  return key;
}

void ZTcp::handleExchangeKeyData(std::string_view chunk) {
  exchangeKeyData_.append(chunk);
  if (exchangeKeyData_.size() <= 4) return;
  const std::uint32_t word = readWord(exchangeKeyData_);
  const std::size_t length = word & ~kFrameCompressedBit;
  const auto fail = [this](bool keyFailure, std::string_view why) {
    Utils::logf(LogModule::kLogin, LogLevel::kWarning, "ZTcp {} key exchange failed: {}", static_cast<const void*>(this), why);
    if (keyFailure && context_) context_->keyExchangeFailed();
    disConnect();
  };
  if (length > kMaxFramePayload) return fail(false, "reply too long");
  // A reply split by the network is waited for, whatever the split: dropping the link at a
  // partial reply would lose the login to an ordinary TCP segmentation on a slow network.
  if (exchangeKeyData_.size() - 4 < length) return;
  std::string payload = exchangeKeyData_.substr(4, length);
  if (word & kFrameCompressedBit) {
    auto inflated = gzipInflate(payload, kMaxFramePayload);
    if (!inflated) return fail(false, "reply does not inflate");
    payload = std::move(*inflated);
  }
  pb::ZProto reply;
  if (ZProtoCodec::mergeFrom(reply, payload)) return fail(false, "reply does not parse");
  if (reply.uri() != pb::ZProto_TypeExchangeKeyAck) {
    // Another envelope first: the link keeps waiting and its owner's time limit ends it. Nothing
    // that follows can change the answer for that first frame, so later chunks are not kept: a
    // peer that goes on sending must not grow the buffer without end.
    if (!waitingOnOtherFrame_)
      Utils::logf(LogModule::kLogin, LogLevel::kWarning, "ZTcp {} first frame is uri {}, not the key exchange reply",
                  static_cast<const void*>(this), reply.uri());
    waitingOnOtherFrame_ = true;
    exchangeKeyData_.resize(4 + length);
    return;
  }
  const auto& ack = reply.exchangekeyack();
  if (!ack.has_encryptedrc4key() || ack.encryptedrc4key().empty()) return fail(true, "reply without a key");
  const std::string key = DecodeRc4(ack.encryptedrc4key());
  if (key.size() != 16) return fail(true, "key does not decrypt");
  if (context_) context_->keyExchanged();
  heartBeatInterval_ = ack.heartbeatinterval() > 0 ? ack.heartbeatinterval() : kDefaultHeartBeatInterval;
  serverVersion_ = ack.serverversion();
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "ZTcp {} exchange key received, heartBeatInterval={}, serverVersion={}",
              static_cast<const void*>(this), heartBeatInterval_, serverVersion_);
  const auto* keyBytes = reinterpret_cast<const std::uint8_t*>(key.data());
  sendjRC4_ = std::make_unique<jRC4>(keyBytes, key.size());
  recvjRC4_ = std::make_unique<jRC4>(keyBytes, key.size());
  exchangeKeyOver_ = true;
  // Bytes that came behind the reply already belong to the encrypted stream.
  std::string behind = exchangeKeyData_.substr(4 + length);
  exchangeKeyData_.clear();
  exchangeKeyData_.shrink_to_fit();
  std::weak_ptr<ZTcp> weak = weak_from_this();
  if (callbackDelegate_) callbackDelegate_->OnConnected(0, *this);
  if (!behind.empty() && !weak.expired() && callbackDelegate_) callbackDelegate_->OnReaded(behind, kReadTag);
}

void ZTcp::sendDataWithEncrypt(std::string& payload) {
  if (!sendjRC4_) return;
  std::string frame = FrameReassembler::frame(payload);
  sendjRC4_->doFinal(reinterpret_cast<std::uint8_t*>(frame.data()), frame.size());
  payload.assign(frame, 4, std::string::npos);
  sendData(std::move(frame));
}

void ZTcp::sendData(std::string bytes) {
  if (!socketClient_ || !socketOpen_ || bytes.empty()) return;
  writeQueue_.push_back(std::move(bytes));
  if (!writing_) writeNext();
}

void ZTcp::writeNext() {
  if (writeQueue_.empty() || !socketClient_) {
    writing_ = false;
    stopTimer(writeTimer_);
    if (closing_ && socketClient_) {
      // All is written: the peer gets the end of the stream and closes its side in turn.
      asio::error_code ignored;
      socketClient_->shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    }
    return;
  }
  writing_ = true;
  const std::uint64_t serial = socketSerial_;
  std::weak_ptr<ZTcp> weak = weak_from_this();
  if (!writeTimer_ && !closing_) {
    writeTimer_ = loop_.scheduleTimer(settings_.writeTimeout, false, [weak, serial](Timer&) {
      auto self = weak.lock();
      if (!self || serial != self->socketSerial_) return;
      self->writeTimer_.reset();
      // The stalled write is the one a close would wait for: the connection closes at once.
      self->writing_ = false;
      self->disConnect();
    });
  }
  asio::async_write(*socketClient_, asio::buffer(writeQueue_.front()),
                    [weak, serial](const asio::error_code& e, std::size_t) {
                      auto self = weak.lock();
                      if (!self || serial != self->socketSerial_ || e == asio::error::operation_aborted) return;
                      if (e) {
                        self->reportDisconnect(serial);
                        return;
                      }
                      self->writeQueue_.pop_front();
                      self->stopTimer(self->writeTimer_);
                      self->writeNext();
                    });
}

void ZTcp::disConnect() {
  if (!socketClient_ || !socketOpen_) return;
  socketOpen_ = false;
  const std::uint64_t serial = socketSerial_;
  std::shared_ptr<ZTcp> self = weak_from_this().lock();
  // Closing the socket outright would drop the writes still queued: a logout's LogoutReq is
  // queued just before its link is let go of and would never reach the service. They are written
  // first, within a short deadline.
  if (writing_ && self) {
    Utils::logf(LogModule::kService, LogLevel::kInfo, "ZTcp {} closes after {} queued writes",
                static_cast<const void*>(this), writeQueue_.size());
    closing_ = true;
    stopTimer(writeTimer_);
    loop_.performAfter(
        settings_.closeDrainTimeout, [self, serial] { self->reportDisconnect(serial); }, this, kCloseDeadline);
    if (!reading_) setReadQueu();
    return;
  }
  asio::error_code ignored;
  socketClient_->close(ignored);
  std::weak_ptr<ZTcp> weak = self;
  // Reported on a later turn, as the socket layer does.
  loop_.post([weak, serial] {
    if (auto self = weak.lock()) self->reportDisconnect(serial);
  });
}

void ZTcp::reportDisconnect(std::uint64_t serial) {
  if (serial != socketSerial_) return;
  if (socketClient_) {
    asio::error_code ignored;
    socketClient_->close(ignored);
  }
  endClosing();
  stopTimer(connectTimer_);
  stopTimer(writeTimer_);
  ++socketSerial_;  // later events of this socket are stale
  socketOpen_ = false;
  connected_ = false;
  writeQueue_.clear();
  writing_ = false;
  reading_ = false;
  if (callbackDelegate_) callbackDelegate_->OnDisconnected(*this);
}

void ZTcp::recvjRC4_doFinal(std::uint8_t* bytes, std::size_t length) {
  if (recvjRC4_) recvjRC4_->doFinal(bytes, length);
}

}  // namespace zorva
