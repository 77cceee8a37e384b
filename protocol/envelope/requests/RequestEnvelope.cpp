#include "protocol/envelope/requests/RequestEnvelope.h"

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/ProtocolLog.h"
#include "protocol/envelope/UriNameUtils.h"

namespace zorva {

pb::ZProto RequestEnvelope::begin(pb::ZProto_Type uri) {
  ProtocolLog::write(ProtocolLog::kModuleUserList, ProtocolLog::kLevelInfo,
                     "send uri " + std::string(UriNameUtils::getUriName(uri)));
  pb::ZProto envelope;
  envelope.set_uri(uri);
  return envelope;
}

std::string RequestEnvelope::finish(const pb::ZProto& envelope) { return MessageCodec::serialize(envelope); }

}  // namespace zorva
