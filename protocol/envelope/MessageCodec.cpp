#include "protocol/envelope/MessageCodec.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <google/protobuf/parse_context.h>
#include <google/protobuf/stubs/stringpiece.h>

namespace zorva {
namespace {

constexpr const char* kInvalidTag = "Invalid Tag";
constexpr const char* kInvalidEndTag = "Invalid End Tag";
constexpr const char* kRecursion = "Recursion Limit Exceeded";
constexpr const char* kMalformedVarint = "malformedVarint";
constexpr const char* kNegativeSize = "negativeSize";
constexpr const char* kTruncated = "truncatedMessage";

ProtocolError invalid(const std::string& reason) { return ProtocolError{"InvalidProtocolBuffer: " + reason}; }

// Why the library's reader refused some bytes: it only says that it failed, so the same bytes are
// walked again by their wire types alone. A failure inside a nested message is looked for in the
// length-delimited payloads, in order, read as messages; a text that happens not to read as one
// may then be named instead, which only the reason's wording can get wrong.
class WireReason {
 public:
  static const char* of(std::string_view bytes, int depth = 0) {
    WireReason scan(bytes, depth);
    if (const char* reason = scan.fields(0, depth)) return reason;
    for (std::string_view payload : scan.payloads_)
      if (const char* reason = of(payload, depth + 1)) return reason;
    return nullptr;
  }

 private:
  WireReason(std::string_view in, int depth) : in_(in), depth_(depth) {}

  const char* varint(std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < 10; ++i) {
      if (at_ >= in_.size()) return kTruncated;
      const auto byte = static_cast<unsigned char>(in_[at_++]);
      value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) return nullptr;
    }
    return kMalformedVarint;
  }

  // Reads fields to the end of the input, or to the end tag of the open group `group` (0: none).
  const char* fields(std::uint64_t group, int depth) {
    if (depth > MessageCodec::kRecursionLimit) return kRecursion;
    while (at_ < in_.size()) {
      std::uint64_t key = 0;
      if (const char* reason = varint(key)) return reason;
      const std::uint64_t number = key >> 3;
      if (number == 0) return kInvalidTag;
      switch (key & 7) {
        case 0: {
          std::uint64_t value = 0;
          if (const char* reason = varint(value)) return reason;
          break;
        }
        case 1:
        case 5: {
          const std::size_t width = (key & 7) == 1 ? 8 : 4;
          if (in_.size() - at_ < width) return kTruncated;
          at_ += width;
          break;
        }
        case 2: {
          std::uint64_t length = 0;
          if (const char* reason = varint(length)) return reason;
          if (static_cast<std::int32_t>(length) < 0) return kNegativeSize;
          if (length > in_.size() - at_) return kTruncated;
          if (depth_ < MessageCodec::kRecursionLimit) payloads_.push_back(in_.substr(at_, length));
          at_ += length;
          break;
        }
        case 3:
          if (const char* reason = fields(number, depth + 1)) return reason;
          break;
        case 4:
          return number == group ? nullptr : kInvalidEndTag;
        default:
          return kInvalidTag;
      }
    }
    return group == 0 ? nullptr : kTruncated;
  }

  std::string_view in_;
  std::size_t at_ = 0;
  int depth_;
  std::vector<std::string_view> payloads_;
};

}  // namespace

std::optional<ProtocolError> MessageCodec::mergeFresh(google::protobuf::MessageLite& message,
                                                        std::string_view bytes) {
  if (bytes.size() > kMaxMessageBytes) {
    return invalid("sizeLimitExceeded (message of " + std::to_string(bytes.size()) + " bytes is over the 64 MiB limit)");
  }
  // The library's flat-buffer reader, as its own string parse uses it, with our nesting limit.
  const char* cursor = nullptr;
  google::protobuf::internal::ParseContext context(kRecursionLimit, false, &cursor,
                                                   google::protobuf::StringPiece(bytes.data(), bytes.size()));
  cursor = message._InternalParse(cursor, &context);
  // The reader stops early on a zero tag or an end-group tag; that is a failure too.
  const bool stoppedEarly = cursor != nullptr && !context.EndedAtLimit();
  if (cursor == nullptr || stoppedEarly) {
    const char* reason = WireReason::of(bytes);
    // Nothing wrong in the wire types: a packed run or a nested message that ends mid-element.
    return invalid(reason ? reason : (stoppedEarly ? kInvalidEndTag : kTruncated));
  }
  return std::nullopt;
}

std::optional<ProtocolError> MessageCodec::merge(google::protobuf::MessageLite& message, std::string_view bytes) {
  // A read that breaks off keeps nothing of what it read. Keeping the fields stored before the break
  // would leave a message that was never sent, half old and half new, to a caller that acts on it;
  // all or nothing, a failed read changes nothing.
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

// The message runtime writes the fields it does not know after the known ones, as raw bytes in the
// order they arrived, not sorted by field number and wire type. No peer reads their order (a reader
// takes each field by its number wherever it stands), and the client never sends again a message it
// received, so the runtime's order is kept rather than re-sorting the bytes on every write.
//
// A negative enum value is written sign-extended, in ten bytes, as the protobuf encoding defines
// it, not as the five bytes of its 32-bit pattern: a reader that takes the varint as 64 bits would
// read those five bytes as 4294967295, a value outside the enum, and drop it. Both forms are read
// back as the same value.
std::string MessageCodec::serialize(const google::protobuf::MessageLite& message) {
  return message.SerializePartialAsString();
}

}  // namespace zorva
