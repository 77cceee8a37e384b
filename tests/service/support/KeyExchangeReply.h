#pragma once

#include <string>

#include "protocol/envelope/ZProtoCodec.h"
#include "service/link/FrameReassembler.h"
#include "tools/servicepeer/PeerCrypto.h"

namespace zorva::testing {

// The service's framed key-exchange answer to a link's request: a fresh 16-byte stream key,
// encrypted to the public key the request carries.
inline std::string keyExchangeReplyTo(const pb::ZProto& request) {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeExchangeKeyAck);
  reply.mutable_exchangekeyack()->set_encryptedrc4key(servicepeer::rsaEncryptPkcs1(
      request.exchangekeyreq().rsan(), request.exchangekeyreq().rsae(), servicepeer::randomBytes(16)));
  return FrameReassembler::frame(ZProtoCodec::serialize(reply));
}

}  // namespace zorva::testing
