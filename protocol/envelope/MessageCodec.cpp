#include "protocol/envelope/MessageCodec.h"

#include <memory>

#include <google/protobuf/io/coded_stream.h>

namespace zorva {

std::optional<ProtocolError> MessageCodec::mergeFresh(google::protobuf::MessageLite& message,
                                                        std::string_view bytes) {
  if (bytes.size() > kMaxMessageBytes) {
    return ProtocolError{"message of " + std::to_string(bytes.size()) + " bytes is over the 64 MiB limit"};
  }
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               static_cast<int>(bytes.size()));
  input.SetRecursionLimit(kRecursionLimit);
  input.SetTotalBytesLimit(static_cast<int>(kMaxMessageBytes));
  if (!message.MergePartialFromCodedStream(&input)) {
    return ProtocolError{"malformed " + message.GetTypeName() + " (truncated, bad tag or varint, bad length, "
                         "or nested deeper than 64)"};
  }
  if (!input.ConsumedEntireMessage()) {
    return ProtocolError{"malformed " + message.GetTypeName() + ": end-group tag without its group"};
  }
  return std::nullopt;
}

std::optional<ProtocolError> MessageCodec::merge(google::protobuf::MessageLite& message, std::string_view bytes) {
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
