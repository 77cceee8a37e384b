#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.h"

namespace zorva::KeyedArchive {

// Encodes a value graph as an archive: a magic word, the payload length and a CRC-32, then the value
// in CBOR. Bytes survive as bytes.
std::string encode(const Value& root);
// Nothing for a truncated, altered or foreign archive.
std::optional<Value> decode(std::string_view archive);

bool archiveRootObject(const Value& root, const std::filesystem::path& file);
std::optional<Value> unarchiveObjectWithFile(const std::filesystem::path& file);

}  // namespace zorva::KeyedArchive
