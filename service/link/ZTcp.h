#pragma once

#include <asio/ip/tcp.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/RunLoop.h"
#include "service/link/LinkSettings.h"
#include "service/link/RSA_Helper.h"
#include "service/link/jRC4.h"

namespace zorva {

class ZTcp;

// Receives a link's events, on the link's run loop.
class ztcpCallbackDelegate {
 public:
  virtual ~ztcpCallbackDelegate() = default;
  // 0: the key exchange is complete; -1: the gateway refused the tunnel.
  virtual void OnConnected(int result, ZTcp& link) = 0;
  virtual void OnDisconnected(ZTcp& link) = 0;
  // A chunk received after the key exchange, still encrypted.
  virtual void OnReaded(std::string& chunk, int tag) = 0;
  // A read that finished with no chunk to hand over, by its tag. Every read the link finishes
  // carries its chunk (the form above), so this is never sent; both receivers, the selector and
  // the network centre, keep this default, which does nothing on purpose (they bring it into view
  // with a using-declaration, so their chunk form does not hide it).
  virtual void OnReaded(int /*tag*/) {}
  // A finished write. The link does not report its writes (a lost write ends the link, which is
  // reported as a disconnection), so this is never sent; both receivers, the selector and the
  // network centre, keep this default, which does nothing on purpose.
  virtual void OnWrited(int /*tag*/) {}
};

// What a link needs from the owner of the RSA key and of the login state.
class ZTcpContext {
 public:
  virtual ~ZTcpContext() = default;
  // The key pair of the current server selection. A link keeps the pair it was made with, so that
  // a new selection does not change the key of links of the previous one still under way.
  virtual std::shared_ptr<const RSA_Helper> linkKey() const = 0;
  // 0 none, 1 Wi-Fi, 2 cellular.
  virtual int currentNetType() const = 0;
  virtual void setNetMediaType(int type) = 0;
  // The key exchange failed on the key (the login error 13).
  virtual void keyExchangeFailed() = 0;
  // The key exchange completed: the time since the login began is recorded.
  virtual void keyExchanged() = 0;
};

// One TCP link to one service address, directly or through the gateway's CONNECT tunnel: the clear
// key exchange, then RC4-encrypted frames both ways.
class ZTcp : public std::enable_shared_from_this<ZTcp> {
 public:
  static constexpr std::size_t kReadSize = 2048;
  static constexpr int kReadTag = 1;
  static constexpr int kDefaultHeartBeatInterval = 120;

  ZTcp(RunLoop& loop, ZTcpContext* context, LinkSettings settings);
  ~ZTcp();
  ZTcp(const ZTcp&) = delete;
  ZTcp& operator=(const ZTcp&) = delete;

  void setCallbackDelegate(ztcpCallbackDelegate* delegate) { callbackDelegate_ = delegate; }
  ztcpCallbackDelegate* callbackDelegate() const { return callbackDelegate_; }
  void setByCMWAP(bool viaGateway) { byCMWAP_ = viaGateway; }
  bool byCMWAP() const { return byCMWAP_; }
  void setNotUse(bool notUse) { notUse_ = notUse; }
  bool notUse() const { return notUse_; }
  bool connected() const { return connected_; }
  bool exchangeKeyOver() const { return exchangeKeyOver_; }
  const std::string& hostIpAddr() const { return hostIpAddr_; }
  std::uint16_t hostPort() const { return hostPort_; }
  int heartBeatInterval() const { return heartBeatInterval_; }
  std::uint32_t serverVersion() const { return serverVersion_; }

  void Connect(const std::string& address, std::uint16_t port);
  // Frames and encrypts one envelope; dropped before the key exchange. Encrypts the caller's bytes in place.
  void sendDataWithEncrypt(std::string& payload);
  // Writes bytes as they are.
  void sendData(std::string bytes);
  // Closes the link on its owner's request. What was already queued is still written (the last
  // requests of a logout or a channel leave go out), then the socket is shut down; a peer that
  // does not take the bytes within closeDrainTimeout, or a broken socket, ends it at once. Nothing
  // is queued and nothing read is delivered from here on. The link keeps itself alive meanwhile,
  // so the owner may let go of it right away.
  void disConnect();
  // Reading stops after the read under way (its bytes are still handed over) until resumeReading:
  // what the peer sends meanwhile waits in the socket, and the transport's flow control slows the
  // peer down. A new connection reads again.
  void pauseReading() { readingPaused_ = true; }
  void resumeReading();
  bool readingPaused() const { return readingPaused_; }
  void recvjRC4_doFinal(std::uint8_t* bytes, std::size_t length);
  // The key-exchange request, in the clear: the length word (little-endian), then the envelope of
  // the link's public exponent and modulus (toExchangeKeyReq). The link sends it once its connection,
  // or its gateway tunnel, is up.
  void doSendExchangeKey();
  // The public exponent and modulus of the link's key pair, big-endian; empty without a key.
  std::string eND() const;
  std::string nND() const;
  // The stream key the service sent encrypted to the link's key pair: its 16 bytes, or empty.
  std::string DecodeRc4(std::string_view encrypted) const;

 private:
  void doConnectDirect(const std::string& address, std::uint16_t port);
  void connectUnderCMWAP(const std::string& address, std::uint16_t port);
  void onConnect(std::uint64_t serial, const asio::error_code& error);
  void ConnectTimeout(std::uint64_t serial);
  void setReadQueu();
  void onRead(std::uint64_t serial, const asio::error_code& error, std::size_t count);
  void writeNext();
  void SendExchangeKey();
  void handleExchangeKeyData(std::string_view chunk);
  void handleTunnelAnswer(std::string_view chunk);
  void dropSocket();
  void reportDisconnect(std::uint64_t serial);
  void closeDrained(std::uint64_t serial);
  void endClosing();
  void stopTimer(std::shared_ptr<Timer>& timer);

  RunLoop& loop_;
  ZTcpContext* context_;
  // The key pair of the selection that made this link.
  std::shared_ptr<const RSA_Helper> key_;
  LinkSettings settings_;
  ztcpCallbackDelegate* callbackDelegate_ = nullptr;
  bool connected_ = false;
  bool byCMWAP_ = false;
  bool notUse_ = false;
  bool tunnelUp_ = false;
  std::string hostIpAddr_;
  std::uint16_t hostPort_ = 0;
  std::unique_ptr<asio::ip::tcp::socket> socketClient_;
  // Every socket gets a serial number, so events of a replaced socket are recognised and ignored.
  std::uint64_t socketSerial_ = 0;
  bool socketOpen_ = false;
  std::array<std::uint8_t, kReadSize> myData_{};
  std::deque<std::string> writeQueue_;
  bool writing_ = false;
  bool reading_ = false;
  bool readingPaused_ = false;
  // A requested close waits for the queued writes, then for the peer's end of the stream.
  bool closing_ = false;
  std::shared_ptr<Timer> connectTimer_;
  std::shared_ptr<Timer> writeTimer_;
  std::uint32_t serverVersion_ = 0;
  int heartBeatInterval_ = kDefaultHeartBeatInterval;
  std::string exchangeKeyData_;
  // The first frame read was another envelope than the key-exchange reply.
  bool waitingOnOtherFrame_ = false;
  std::string tunnelAnswer_;
  bool exchangeKeyOver_ = false;
  std::unique_ptr<jRC4> sendjRC4_;
  std::unique_ptr<jRC4> recvjRC4_;
};

}  // namespace zorva
