#include "protocol/recordings/ZSocCodec.h"

#include "protocol/envelope/UnknownFields.h"

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/requests/RequestEnvelope.h"

namespace zorva {

ProtocolResult<pb::ZSoc> ZSocCodec::parse(std::string_view data) { return MessageCodec::parse<pb::ZSoc>(data); }

std::optional<ProtocolError> ZSocCodec::mergeFrom(pb::ZSoc& envelope, std::string_view data) {
  return MessageCodec::merge(envelope, data);
}

std::string ZSocCodec::serialize(const pb::ZSoc& envelope) { return MessageCodec::serialize(envelope); }

std::string ZSocCodec::toTransmitDataSend(const pb::ZSoc& envelope) {
  pb::ZProto carrier = RequestEnvelope::begin(pb::ZProto_TypeTransmitDataSend);
  pb::TransmitDataSend* transmit = carrier.mutable_transmitdatasend();
  transmit->set_type(pb::TransmitDataType1);
  transmit->set_data(serialize(envelope));
  return RequestEnvelope::finish(carrier);
}

const std::string* ZSocCodec::transmittedData(const pb::ZProto& envelope) {
  if (envelope.uri() != pb::ZProto_TypeTransmitDataNotify || !envelope.has_transmitdatanotify()) return nullptr;
  // Type 1 is the only transmit-data type, and what an absent type reads as; a type outside the
  // set (kept among the unknown fields) is another kind of data.
  const pb::TransmitDataNotify& transmit = envelope.transmitdatanotify();
  if (transmit.type() != pb::TransmitDataType1) return nullptr;
  if (!transmit.has_type() && unknownFieldsHold(transmit.unknown_fields(), 1)) return nullptr;
  return &transmit.data();
}

std::optional<ProtocolResult<pb::ZSoc>> ZSocCodec::fromTransmitDataNotify(const pb::ZProto& envelope) {
  const std::string* data = transmittedData(envelope);
  if (data == nullptr) return std::nullopt;
  return parse(*data);
}

}  // namespace zorva
