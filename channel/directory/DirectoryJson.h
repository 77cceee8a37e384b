#pragma once
// The channel objects of the directory's answers (category lists and recommendations), checked
// before anything reaches the store or the defaults: "sid" a positive 32-bit id as a number or a
// string of digits, "asid" a 64-bit short id as a number or a string, "nick" and "logoUrl"
// strings (the logo may be null: keep the stored one), "users" a count as a number or a string
// (anything else counts 0). A channel whose short id is not a number or does not fit 64 bits is
// left out (and logged); any other bad object rejects the whole answer, so no list is half written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"

namespace zorva::channel {

struct DirectoryChannel {
  Value sidValue;  // "sid" in the answer's own form (number or string)
  std::int32_t sid = 0;
  std::int64_t asid = 0;
  std::string nick;
  std::optional<std::string> logoUrl;  // none: null or absent, the stored address stays
  std::int32_t users = 0;
};

struct DirectoryParse {
  std::vector<DirectoryChannel> channels;
  std::vector<std::string> dropped;  // why each left-out channel was left out
  std::string error;  // empty when the answer was sound
  bool ok() const { return error.empty(); }
};

// An array of channel objects, or a single object (a list of one).
DirectoryParse parseDirectoryChannels(const Value& json);
// The body as UTF-8 JSON; a body that does not parse is an error.
DirectoryParse parseDirectoryBody(std::string_view body);
// A directory answer is a list of channel objects: nothing sound is deeper than a few levels, and
// the transfer itself is capped at 4 MB.
inline constexpr std::size_t kMaxAnswerDepth = 16;
inline constexpr std::size_t kMaxAnswerBytes = 4u << 20;
// The parsed body, or none (with the reason in *error) when it is not JSON, longer than
// kMaxAnswerBytes or nested deeper than kMaxAnswerDepth.
std::optional<Value> parseJsonBody(std::string_view body, std::string* error = nullptr);

}  // namespace zorva::channel
