#include "protocol/recordings/ZSocFields.h"

#include <iterator>

namespace zorva {
namespace {

using google::protobuf::MessageLite;

#define ZORVA_ZSOC_FIELD(kind, number, accessor, Class)                                        \
  ZSocField{kind, number, #Class, [](const pb::ZSoc& z) { return z.has_##accessor(); },        \
            [](const pb::ZSoc& z) -> const MessageLite& { return z.accessor(); },              \
            [](pb::ZSoc& z) -> MessageLite* { return z.mutable_##accessor(); },                \
            [](pb::ZSoc& z) { z.clear_##accessor(); }},

// Entry k - 1 belongs to kind k.
constexpr ZSocField kZSocFields[] = {
#include "protocol/recordings/ZSocFields.def"
};

#undef ZORVA_ZSOC_FIELD

}  // namespace

std::span<const ZSocField> ZSocFields::all() { return kZSocFields; }

const ZSocField* ZSocFields::forUri(std::int32_t uri) {
  if (uri < 1 || uri > static_cast<std::int32_t>(std::size(kZSocFields))) return nullptr;
  return &kZSocFields[uri - 1];
}

const MessageLite* ZSocFields::messageOfKind(const pb::ZSoc& envelope) {
  const ZSocField* field = forUri(envelope.uri());
  if (field == nullptr || !field->has(envelope)) return nullptr;
  return &field->get(envelope);
}

const MessageLite* ZSocFields::messageOrDefault(const pb::ZSoc& envelope) {
  const ZSocField* field = forUri(envelope.uri());
  return field == nullptr ? nullptr : &field->get(envelope);
}

bool ZSocFields::setMessage(pb::ZSoc& envelope, std::int32_t uri, const MessageLite& message) {
  const ZSocField* field = forUri(uri);
  if (field == nullptr || field->get(envelope).GetTypeName() != message.GetTypeName()) return false;
  MessageLite* target = field->mutableMessage(envelope);
  target->Clear();
  target->CheckTypeAndMergeFrom(message);
  return true;
}

}  // namespace zorva
