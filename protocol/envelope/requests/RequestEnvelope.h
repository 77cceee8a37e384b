#pragma once

#include <string>

#include "protocol/envelope/ZProto.pb.h"

namespace zorva {

// The steps every request builder shares: an envelope of the request's kind, logged as
// "send uri <name>" when the kind is set, and its bytes once the request's message is in place.
class RequestEnvelope {
 public:
  static pb::ZProto begin(pb::ZProto_Type uri);
  static std::string finish(const pb::ZProto& envelope);
};

namespace Utils {
// The kind of a request: logs "send uri <name>" and sets it on the envelope. Every request builder
// reaches it once per request, through RequestEnvelope::begin.
void setDebugUri(pb::ZProto& envelope, pb::ZProto_Type uri);
}  // namespace Utils

}  // namespace zorva
