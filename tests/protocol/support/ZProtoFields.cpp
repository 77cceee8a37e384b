#include "tests/protocol/support/ZProtoFields.h"

#include <algorithm>
#include <array>

namespace zorva {
namespace {

using google::protobuf::MessageLite;

#define ZORVA_ZPROTO_FIELD(kind, number, accessor, Class)                                         \
  ZProtoField{kind, number, #Class, [](const pb::ZProto& z) { return z.has_##accessor(); },       \
              [](const pb::ZProto& z) -> const MessageLite& { return z.accessor(); },             \
              [](pb::ZProto& z) -> MessageLite* { return z.mutable_##accessor(); },               \
              [](pb::ZProto& z) { z.clear_##accessor(); }},

// A plain array: deducing a std::array of 286 elements is beyond some compilers' limits.
constexpr ZProtoField kFields[] = {
#include "tests/protocol/support/ZProtoFields.def"
};

#undef ZORVA_ZPROTO_FIELD

// Field number -> index into kFields, or -1.
constexpr int kMaxFieldNumber = 305;
const std::array<int, kMaxFieldNumber + 1>& indexByFieldNumber() {
  static const auto table = [] {
    std::array<int, kMaxFieldNumber + 1> t{};
    t.fill(-1);
    for (std::size_t i = 0; i < std::size(kFields); ++i) t[kFields[i].fieldNumber] = static_cast<int>(i);
    return t;
  }();
  return table;
}

bool sameClass(const MessageLite& a, const MessageLite& b) { return a.GetTypeName() == b.GetTypeName(); }

}  // namespace

std::span<const ZProtoField> ZProtoFields::all() { return kFields; }

const ZProtoField* ZProtoFields::forUri(std::int32_t uri) {
  auto it = std::lower_bound(std::begin(kFields), std::end(kFields), uri,
                             [](const ZProtoField& f, std::int32_t u) { return f.uri < u; });
  return it != std::end(kFields) && it->uri == uri ? &*it : nullptr;
}

const ZProtoField* ZProtoFields::forFieldNumber(int fieldNumber) {
  if (fieldNumber < 0 || fieldNumber > kMaxFieldNumber) return nullptr;
  int index = indexByFieldNumber()[fieldNumber];
  return index < 0 ? nullptr : &kFields[index];
}

const MessageLite* ZProtoFields::messageOfKind(const pb::ZProto& envelope) {
  const ZProtoField* field = forUri(envelope.uri());
  if (field == nullptr || !field->has(envelope)) return nullptr;
  return &field->get(envelope);
}

bool ZProtoFields::setMessage(pb::ZProto& envelope, std::int32_t uri, const MessageLite& message) {
  const ZProtoField* field = forUri(uri);
  if (field == nullptr || !sameClass(field->get(envelope), message)) return false;
  MessageLite* target = field->mutableMessage(envelope);
  target->Clear();
  target->CheckTypeAndMergeFrom(message);
  return true;
}

bool ZProtoFields::mergeMessage(pb::ZProto& envelope, std::int32_t uri, const MessageLite& message) {
  const ZProtoField* field = forUri(uri);
  if (field == nullptr || !sameClass(field->get(envelope), message)) return false;
  field->mutableMessage(envelope)->CheckTypeAndMergeFrom(message);
  return true;
}

}  // namespace zorva
