#pragma once
// JSON from outside (a server's answer, a downloaded file, a push payload) read within fixed bounds:
// a text longer than maxBytes or nested deeper than maxDepth is refused before any value is built,
// so that nothing after the read (copies, comparisons, dump()) recurses without end.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.h"

namespace zorva {

struct JsonBounds {
  std::size_t maxBytes = 4u << 20;
  std::size_t maxDepth = 64;  // lists and objects inside one another
};

// The value of the text, or none with the reason in *error: "not JSON", "longer than <n> bytes" or
// "nested more than <n> deep".
std::optional<Value> parseBoundedJson(std::string_view text, const JsonBounds& bounds = {}, std::string* error = nullptr);

// A short description of a value for an error message: a scalar as JSON (cut at 40 characters), a
// list or object by its kind and size. Never walks into the value.
std::string describeJson(const Value& value);

}  // namespace zorva
