#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <google/protobuf/message_lite.h>

#include "protocol/envelope/ProtocolResult.h"

namespace zorva {

// The reading and writing rules that every protocol message follows: the codec never enforces required
// fields (the service link refuses envelopes of some kinds without them: RequiredFields), nesting is
// limited to 64 levels and input to 64 MiB, and unknown fields are kept and written back after the
// known ones. A list is read in either form, packed into one record or one
// element per tag, whatever its declaration: every standard peer writes either, and setting the
// other form aside as an unknown field would leave the list empty, its values lost to every reader.
// There are no builder objects: a message is built by filling the mutable message itself (its
// `set_`/`mutable_` accessors stand for a builder's setters, and a copy for `clone`), and sub-messages
// are held by value, so two messages are compared by what they hold, never by identity.
class MessageCodec {
 public:
  static constexpr int kRecursionLimit = 64;
  static constexpr std::size_t kMaxMessageBytes = 64u * 1024u * 1024u;

  // Merges `bytes` into `message`. On failure `message` is left exactly as it was (never half an
  // envelope, part old and part read, for a caller to act on) and the reason is returned; nullopt
  // on success.
  static std::optional<ProtocolError> merge(google::protobuf::MessageLite& message, std::string_view bytes);

  // The message's bytes, whatever its required fields hold.
  static std::string serialize(const google::protobuf::MessageLite& message);

  // Merges into a message that the caller drops on failure, without the copy that keeps it unchanged.
  static std::optional<ProtocolError> mergeFresh(google::protobuf::MessageLite& message, std::string_view bytes);

  // Parses `bytes` as a fresh message of type T.
  template <class T>
  static ProtocolResult<T> parse(std::string_view bytes) {
    // Built where the caller keeps it: a large message is neither moved nor copied.
    ProtocolResult<T> result(std::in_place);
    if (auto error = mergeFresh(result.value(), bytes)) result = ProtocolResult<T>(*std::move(error));
    return result;
  }
};

}  // namespace zorva
