#include "protocol/envelope/ZProtoCodec.h"

#include "protocol/envelope/MessageCodec.h"

namespace zorva {

ProtocolResult<pb::ZProto> ZProtoCodec::parse(std::string_view payload) {
  return MessageCodec::parse<pb::ZProto>(payload);
}

ProtocolResult<std::unique_ptr<pb::ZProto>> ZProtoCodec::parseUnique(std::string_view payload) {
  auto envelope = std::make_unique<pb::ZProto>();
  if (auto error = MessageCodec::mergeFresh(*envelope, payload)) return *std::move(error);
  return envelope;
}

std::optional<ProtocolError> ZProtoCodec::mergeFrom(pb::ZProto& envelope, std::string_view payload) {
  return MessageCodec::merge(envelope, payload);
}

std::string ZProtoCodec::serialize(const pb::ZProto& envelope) { return MessageCodec::serialize(envelope); }

ProtocolResult<std::unique_ptr<pb::ZProto>> ZProtoCodec::parseProtoRawData(std::string_view data) {
  constexpr std::size_t kPrefixBytes = 4;
  if (data.size() <= kPrefixBytes) return ProtocolError{"raw data of 4 bytes or fewer holds no envelope"};
  return parseUnique(data.substr(kPrefixBytes));
}

}  // namespace zorva
