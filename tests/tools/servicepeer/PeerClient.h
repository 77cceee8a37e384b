#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "service/link/FrameReassembler.h"
#include "service/link/ZTcp.h"
#include "tests/service/support/RsaKeyContext.h"

namespace zorva::servicepeer {

// One client link to the service peer: what it reads, decrypted and cut into envelopes.
class PeerClient : public ztcpCallbackDelegate {
 public:
  PeerClient(RunLoop& loop, std::uint16_t port) : link(std::make_shared<ZTcp>(loop, &context, LinkSettings{})) {
    link->setCallbackDelegate(this);
    link->Connect("127.0.0.1", port);
  }
  ~PeerClient() override { link->setCallbackDelegate(nullptr); }

  void OnConnected(int result, ZTcp&) override { ready = result == 0; }
  void OnDisconnected(ZTcp&) override { ready = false; }
  void OnReaded(std::string& chunk, int) override {
    link->recvjRC4_doFinal(reinterpret_cast<std::uint8_t*>(chunk.data()), chunk.size());
    frames.feed(chunk, [&](Frame&& frame) {
      pb::ZProto envelope;
      if (!ZProtoCodec::mergeFrom(envelope, frame.payload)) received.push_back(envelope);
    });
  }
  void send(const pb::ZProto& envelope) {
    std::string payload = ZProtoCodec::serialize(envelope);
    link->sendDataWithEncrypt(payload);
  }
  std::vector<int> uris() const {
    std::vector<int> out;
    for (const auto& envelope : received) out.push_back(envelope.uri());
    return out;
  }
  // Signs in as the account named once the link is up; false when either does not come within 5 s.
  bool logIn(RunLoop& loop, const std::string& name = "10001") {
    if (!loop.runUntil([&] { return ready; }, std::chrono::seconds(5))) return false;
    pb::ZProto login;
    login.set_uri(pb::ZProto_TypeLoginReq);
    login.mutable_loginreq()->set_name(name);
    send(login);
    return loop.runUntil([&] { return last(pb::ZProto_TypeLoginAck) != nullptr; }, std::chrono::seconds(5));
  }

  // The last envelope of the uri received, or nullptr.
  const pb::ZProto* last(int uri) const {
    for (auto at = received.rbegin(); at != received.rend(); ++at) {
      if (at->uri() == uri) return &*at;
    }
    return nullptr;
  }

  testing::RsaKeyContext context;
  std::shared_ptr<ZTcp> link;
  FrameReassembler frames;
  std::vector<pb::ZProto> received;
  bool ready = false;
};

}  // namespace zorva::servicepeer
