#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorva {

// The dynamic value carried by notification payloads, user defaults and keyed archives:
// null, booleans, numbers, text, bytes (binary values), lists and dictionaries.
using Value = nlohmann::json;

inline Value bytesValue(std::string_view bytes) {
  return Value::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace zorva
