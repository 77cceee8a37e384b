#include "protocol/envelope/requests/RequestEnvelope.h"

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/ProtocolLog.h"
#include "protocol/envelope/UriNameUtils.h"

namespace zorva {

void Utils::setDebugUri(pb::ZProto& envelope, pb::ZProto_Type uri) {
  ProtocolLog::write(ProtocolLog::kModuleUserList, ProtocolLog::kLevelInfo,
                     "send uri " + std::string(UriNameUtils::getUriName(uri)));
  envelope.set_uri(uri);
}

// The envelope being built is the message itself, with its kind typed as the enumeration, so an
// envelope of a kind outside the set cannot be begun; `finish` writes it whatever it holds.
pb::ZProto RequestEnvelope::begin(pb::ZProto_Type uri) {
  pb::ZProto envelope;
  Utils::setDebugUri(envelope, uri);
  return envelope;
}

std::string RequestEnvelope::finish(const pb::ZProto& envelope) { return MessageCodec::serialize(envelope); }

}  // namespace zorva
