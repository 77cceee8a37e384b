#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "protocol/recordings/ZSoc.pb.h"

namespace zorva {

// One message field of the recordings envelope: the kind it belongs to, its field number, its
// message class and its operations. The reader takes the field that belongs to the envelope's `uri`.
struct ZSocField {
  std::int32_t uri;
  int fieldNumber;
  std::string_view className;
  bool (*has)(const pb::ZSoc&);
  const google::protobuf::MessageLite& (*get)(const pb::ZSoc&);
  // Marks the field present and returns its message for changing.
  google::protobuf::MessageLite* (*mutableMessage)(pb::ZSoc&);
  void (*clear)(pb::ZSoc&);
};

// The table of the envelope's 56 message fields, ordered by kind.
class ZSocFields {
 public:
  // The field that carries `context`; no kind maps to it.
  static constexpr int kContextFieldNumber = 50;

  static std::span<const ZSocField> all();
  // Nullptr for kind 0 and for numbers outside 1-56.
  static const ZSocField* forUri(std::int32_t uri);

  // The message of the envelope's own kind, or nullptr when the kind is 0 or its field is absent.
  static const google::protobuf::MessageLite* messageOfKind(const pb::ZSoc& envelope);
  // The message of the envelope's kind, or the default instance of its class when the field is
  // absent (what a reader of a reply takes); nullptr for kind 0.
  static const google::protobuf::MessageLite* messageOrDefault(const pb::ZSoc& envelope);

  // Stores a copy of `message` (which must be of the field's class) in the kind's field and marks it
  // present; false when the kind has no field or the class does not match.
  static bool setMessage(pb::ZSoc& envelope, std::int32_t uri, const google::protobuf::MessageLite& message);
};

}  // namespace zorva
