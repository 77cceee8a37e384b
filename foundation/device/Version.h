#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Dotted version texts ("1.2.3") and their comparison.
namespace zorva::Utils {

using Version = std::array<std::int32_t, 3>;

// The platform's integer value of a text: leading blanks, a sign, leading digits; 0 without
// digits; saturated at the type's bounds.
std::int32_t intValue(std::string_view text);
std::int64_t longLongValue(std::string_view text);

// True when the server version is newer (major, then minor, then patch).
bool versionCompare(const Version& local, const Version& server);
// The same on texts; equal texts, and a text without two dots, give false; a missing text is 0.0.0.
bool versionCompare(std::optional<std::string_view> local, std::optional<std::string_view> server);
// Reads "a.b.c" (the third part runs to the end); false without two dots, the parts read so far
// stay written.
bool pickVersion(std::string_view text, Version& out);
// "%d%06d%06d" of exactly three parts as one number; 0 otherwise.
std::int64_t convertVersionToInt(std::optional<std::string_view> text);

}  // namespace zorva::Utils
