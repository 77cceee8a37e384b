#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// The largest result gzipInflate produces: the frame size limit of the service link.
inline constexpr std::size_t kMaxInflatedSize = 64u * 1024 * 1024;

// Inflates a complete zlib or gzip stream (the header is recognised). Empty input comes back
// empty. Nothing when the data is corrupt, cut short, or would inflate beyond maxOutput; never a
// partial result.
std::optional<std::string> gzipInflate(std::string_view data, std::size_t maxOutput = kMaxInflatedSize);

// Compresses into a zlib stream (RFC 1950, default level), not a gzip file. Empty input comes back
// empty; nothing only when zlib cannot start.
std::optional<std::string> gzipDeflate(std::string_view data);

}  // namespace zorva
