#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "protocol/envelope/ZProto.pb.h"

namespace zorva {

// One message field of the envelope: the kind it belongs to, its field number, its message class
// and its operations. The receiver reads the field that belongs to the envelope's `uri`.
struct ZProtoField {
  std::int32_t uri;
  int fieldNumber;
  std::string_view className;
  bool (*has)(const pb::ZProto&);
  const google::protobuf::MessageLite& (*get)(const pb::ZProto&);
  // Marks the field present and returns its message for changing.
  google::protobuf::MessageLite* (*mutableMessage)(pb::ZProto&);
  void (*clear)(pb::ZProto&);
};

// The table of the envelope's 286 message fields, ordered by kind.
class ZProtoFields {
 public:
  static std::span<const ZProtoField> all();
  // Nullptr for kind 0 and for numbers that are no kind.
  static const ZProtoField* forUri(std::int32_t uri);
  // Nullptr for 1, 4 and numbers the envelope does not use.
  static const ZProtoField* forFieldNumber(int fieldNumber);

  // The message of the envelope's own kind, or nullptr when the kind has none or its field is absent.
  static const google::protobuf::MessageLite* messageOfKind(const pb::ZProto& envelope);

  // Stores a copy of `message` (which must be of the field's class) in the kind's field and marks it
  // present; false when the kind has no field or the class does not match.
  static bool setMessage(pb::ZProto& envelope, std::int32_t uri, const google::protobuf::MessageLite& message);
  // Merges `message` into the kind's field (into an empty message when absent) and marks it present.
  static bool mergeMessage(pb::ZProto& envelope, std::int32_t uri, const google::protobuf::MessageLite& message);
};

}  // namespace zorva
