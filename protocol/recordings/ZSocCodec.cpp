#include "protocol/recordings/ZSocCodec.h"

#include "protocol/envelope/TextFields.h"
#include "protocol/envelope/UnknownFields.h"

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/requests/RequestEnvelope.h"

namespace zorva {

namespace {

void emptyNonUtf8Texts(pb::RecordingInfo& info) {
  if (info.has_title()) emptyIfNotUtf8(info.mutable_title());
  if (info.has_recordingurl()) emptyIfNotUtf8(info.mutable_recordingurl());
  if (info.has_starcardurl()) emptyIfNotUtf8(info.mutable_starcardurl());
}

template <class Comments>
void emptyNonUtf8CommentTexts(Comments& comments) {
  for (pb::CommentDetail& comment : comments) {
    if (comment.has_content()) emptyIfNotUtf8(comment.mutable_content());
  }
}

// Every text field the recordings messages have, in whichever message of the envelope is present.
void emptyNonUtf8Texts(pb::ZSoc& envelope) {
  if (envelope.has_context()) emptyIfNotUtf8(envelope.mutable_context());
  if (envelope.has_recordingdetailack()) {
    for (pb::RecordingDetail& detail : *envelope.mutable_recordingdetailack()->mutable_recordinglist()) {
      if (detail.has_info()) emptyNonUtf8Texts(*detail.mutable_info());
      emptyNonUtf8CommentTexts(*detail.mutable_topcommentlist());
    }
  }
  if (envelope.has_recordingpublishreq() && envelope.recordingpublishreq().has_info()) {
    emptyNonUtf8Texts(*envelope.mutable_recordingpublishreq()->mutable_info());
  }
  if (envelope.has_recordingpublishack() && envelope.recordingpublishack().has_info()) {
    emptyNonUtf8Texts(*envelope.mutable_recordingpublishack()->mutable_info());
  }
  if (envelope.has_commentlistwithdetailack()) {
    emptyNonUtf8CommentTexts(*envelope.mutable_commentlistwithdetailack()->mutable_commentlist());
  }
  if (envelope.has_commentdetailbyidack()) {
    emptyNonUtf8CommentTexts(*envelope.mutable_commentdetailbyidack()->mutable_commentlist());
  }
  if (envelope.has_commentcreatereq() && envelope.commentcreatereq().has_comment()) {
    emptyIfNotUtf8(envelope.mutable_commentcreatereq()->mutable_comment());
  }
  if (envelope.has_taglistack()) {
    for (pb::TagListAck_Tag& tag : *envelope.mutable_taglistack()->mutable_taglist()) {
      if (tag.has_tag()) emptyIfNotUtf8(tag.mutable_tag());
    }
  }
  if (envelope.has_reportrecordingreq() && envelope.reportrecordingreq().has_reason()) {
    emptyIfNotUtf8(envelope.mutable_reportrecordingreq()->mutable_reason());
  }
  if (envelope.has_singerphotoack()) {
    for (pb::SingerPhotoAck_PhotoInfo& photo : *envelope.mutable_singerphotoack()->mutable_singnerlist()) {
      if (photo.has_photourl()) emptyIfNotUtf8(photo.mutable_photourl());
    }
  }
}

}  // namespace

ProtocolResult<pb::ZSoc> ZSocCodec::parse(std::string_view data) {
  auto parsed = MessageCodec::parse<pb::ZSoc>(data);
  if (parsed) emptyNonUtf8Texts(parsed.value());
  return parsed;
}

std::string ZSocCodec::serialize(const pb::ZSoc& envelope) { return MessageCodec::serialize(envelope); }

std::string ZSocCodec::toTransmitDataSend(std::string_view socBytes) {
  pb::ZProto carrier = RequestEnvelope::begin(pb::ZProto_TypeTransmitDataSend);
  pb::TransmitDataSend* transmit = carrier.mutable_transmitdatasend();
  transmit->set_type(pb::TransmitDataType1);
  transmit->set_data(std::string(socBytes));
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

}  // namespace zorva
