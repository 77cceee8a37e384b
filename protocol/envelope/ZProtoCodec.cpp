#include "protocol/envelope/ZProtoCodec.h"

#include <google/protobuf/arena.h>

#include <cstddef>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/TextFields.h"

namespace zorva {

namespace {

void emptyNonUtf8Texts(pb::ImForumReceivedMsg& message) {
  if (message.has_msgtext()) emptyIfNotUtf8(message.mutable_msgtext());
  if (message.has_nickname()) emptyIfNotUtf8(message.mutable_nickname());
}

// The forum and guild texts the screens draw or keep: each reads as the empty text when its
// bytes are not UTF-8.
void emptyNonUtf8Texts(pb::ZProto& envelope) {
  if (envelope.has_imforummsgreceivedreq() && envelope.imforummsgreceivedreq().has_msg()) {
    emptyNonUtf8Texts(*envelope.mutable_imforummsgreceivedreq()->mutable_msg());
  }
  if (envelope.has_imforumgetunreadmsgack()) {
    for (pb::ImForumReceivedMsg& message : *envelope.mutable_imforumgetunreadmsgack()->mutable_msglist())
      emptyNonUtf8Texts(message);
  }
  if (envelope.has_imnewforumnotify() && envelope.imnewforumnotify().has_forumname()) {
    emptyIfNotUtf8(envelope.mutable_imnewforumnotify()->mutable_forumname());
  }
  if (envelope.has_imrejectaddforumnotify() && envelope.imrejectaddforumnotify().has_forumname()) {
    emptyIfNotUtf8(envelope.mutable_imrejectaddforumnotify()->mutable_forumname());
  }
  if (envelope.has_imgetforumpropertyack()) {
    for (pb::ImForumProperty& property : *envelope.mutable_imgetforumpropertyack()->mutable_propertylist()) {
      if (property.has_logourl()) emptyIfNotUtf8(property.mutable_logourl());
    }
  }
  if (envelope.has_imforumtailnotify() && envelope.imforumtailnotify().has_tail()) {
    emptyIfNotUtf8(envelope.mutable_imforumtailnotify()->mutable_tail());
  }
  if (envelope.has_imforumcardnicknotify()) {
    for (std::string& nick : *envelope.mutable_imforumcardnicknotify()->mutable_nicklist()) emptyIfNotUtf8(&nick);
  }
  if (envelope.has_guildnoticesendreq()) {
    pb::GuildNoticeSendReq& notice = *envelope.mutable_guildnoticesendreq();
    if (notice.has_gname()) emptyIfNotUtf8(notice.mutable_gname());
    if (notice.has_gicon()) emptyIfNotUtf8(notice.mutable_gicon());
    if (notice.has_content()) emptyIfNotUtf8(notice.mutable_content());
  }
  if (envelope.has_guildnoticereceivereq() && envelope.guildnoticereceivereq().has_payload()) {
    emptyIfNotUtf8(envelope.mutable_guildnoticereceivereq()->mutable_payload());
  }
  if (envelope.has_guildnoticegeneralack() && envelope.guildnoticegeneralack().has_payload()) {
    emptyIfNotUtf8(envelope.mutable_guildnoticegeneralack()->mutable_payload());
  }
}

// An envelope's region: its first block lies in the same allocation as the region and its count of
// owners, so a small envelope costs one allocation in all; a large one adds blocks of up to 64 KB.
struct EnvelopeRegion {
  static constexpr std::size_t kFirstBlock = 4096;
  static google::protobuf::ArenaOptions options(char* first) {
    google::protobuf::ArenaOptions options;
    options.initial_block = first;
    options.initial_block_size = kFirstBlock;
    options.start_block_size = kFirstBlock;
    options.max_block_size = 64 * 1024;
    return options;
  }
  EnvelopeRegion() : arena(options(first)) {}
  alignas(std::max_align_t) char first[kFirstBlock];
  google::protobuf::Arena arena;
};

}  // namespace

ProtocolResult<pb::ZProto> ZProtoCodec::parse(std::string_view payload) {
  auto parsed = MessageCodec::parse<pb::ZProto>(payload);
  if (parsed) emptyNonUtf8Texts(parsed.value());
  return parsed;
}

ProtocolResult<std::unique_ptr<pb::ZProto>> ZProtoCodec::parseUnique(std::string_view payload) {
  auto envelope = std::make_unique<pb::ZProto>();
  if (auto error = MessageCodec::mergeFresh(*envelope, payload)) return *std::move(error);
  emptyNonUtf8Texts(*envelope);
  return envelope;
}

ProtocolResult<std::shared_ptr<pb::ZProto>> ZProtoCodec::parseShared(std::string_view payload) {
  auto region = std::make_shared<EnvelopeRegion>();
  auto* envelope = google::protobuf::Arena::CreateMessage<pb::ZProto>(&region->arena);
  if (auto error = MessageCodec::mergeFresh(*envelope, payload)) return *std::move(error);
  emptyNonUtf8Texts(*envelope);
  return std::shared_ptr<pb::ZProto>(std::move(region), envelope);
}

std::optional<ProtocolError> ZProtoCodec::mergeFrom(pb::ZProto& envelope, std::string_view payload) {
  if (auto error = MessageCodec::merge(envelope, payload)) return error;
  emptyNonUtf8Texts(envelope);
  return std::nullopt;
}

std::string ZProtoCodec::serialize(const pb::ZProto& envelope) { return MessageCodec::serialize(envelope); }

ProtocolResult<std::unique_ptr<pb::ZProto>> ZProtoCodec::parseProtoRawData(std::string_view data) {
  constexpr std::size_t kPrefixBytes = 4;
  if (data.size() <= kPrefixBytes) return ProtocolError{"raw data of 4 bytes or fewer holds no envelope"};
  return parseUnique(data.substr(kPrefixBytes));
}

}  // namespace zorva
