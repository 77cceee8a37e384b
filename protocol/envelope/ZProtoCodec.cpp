#include "protocol/envelope/ZProtoCodec.h"

#include "protocol/envelope/MessageCodec.h"

namespace zorva {

ProtocolResult<pb::ZProto> ZProtoCodec::parse(std::string_view payload) {
  return MessageCodec::parse<pb::ZProto>(payload);
}

std::optional<ProtocolError> ZProtoCodec::mergeFrom(pb::ZProto& envelope, std::string_view payload) {
  return MessageCodec::merge(envelope, payload);
}

std::string ZProtoCodec::serialize(const pb::ZProto& envelope) { return MessageCodec::serialize(envelope); }

ProtocolResult<pb::ZProto> ZProtoCodec::parseProtoRawData(std::string_view data) {
  constexpr std::size_t kPrefixBytes = 4;
  if (data.size() <= kPrefixBytes) return ProtocolError{"raw data of 4 bytes or fewer holds no envelope"};
  return parse(data.substr(kPrefixBytes));
}

}  // namespace zorva
