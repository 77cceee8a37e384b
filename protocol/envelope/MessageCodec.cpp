#include "protocol/envelope/MessageCodec.h"

#include <memory>

#include <google/protobuf/parse_context.h>
#include <google/protobuf/stubs/stringpiece.h>

namespace zorva {

std::optional<ProtocolError> MessageCodec::mergeFresh(google::protobuf::MessageLite& message,
                                                        std::string_view bytes) {
  if (bytes.size() > kMaxMessageBytes) {
    return ProtocolError{"message of " + std::to_string(bytes.size()) + " bytes is over the 64 MiB limit"};
  }
  // The library's flat-buffer reader, as its own string parse uses it, with our nesting limit.
  const char* cursor = nullptr;
  google::protobuf::internal::ParseContext context(kRecursionLimit, false, &cursor,
                                                   google::protobuf::StringPiece(bytes.data(), bytes.size()));
  cursor = message._InternalParse(cursor, &context);
  if (cursor == nullptr) {
    return ProtocolError{"malformed " + message.GetTypeName() + " (truncated, bad tag or varint, bad length, "
                         "or nested deeper than 64)"};
  }
  if (!context.EndedAtLimit()) {
    return ProtocolError{"malformed " + message.GetTypeName() + ": end-group tag without its group"};
  }
  return std::nullopt;
}

std::optional<ProtocolError> MessageCodec::merge(google::protobuf::MessageLite& message, std::string_view bytes) {
  // Nothing set yet (the receive path's fresh envelope): read in place; a failure clears what was
  // read, which gives back the empty message.
  if (message.ByteSizeLong() == 0) {
    auto error = mergeFresh(message, bytes);
    if (error) message.Clear();
    return error;
  }
  std::unique_ptr<google::protobuf::MessageLite> scratch(message.New());
  scratch->CheckTypeAndMergeFrom(message);
  if (auto error = mergeFresh(*scratch, bytes)) return error;
  message.Clear();
  message.CheckTypeAndMergeFrom(*scratch);
  return std::nullopt;
}

std::string MessageCodec::serialize(const google::protobuf::MessageLite& message) {
  return message.SerializePartialAsString();
}

}  // namespace zorva
