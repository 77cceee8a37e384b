#pragma once

// The glyph tables of the artwork: icons by name from the Material Icons font (Apache-2.0,
// Debian's fonts-material-design-icons-iconfont), and the smileys' emoji from Noto Color Emoji
// (OFL, fonts-noto-color-emoji). Each is the one place its mapping is written.

#include <optional>
#include <string_view>

namespace zorva::artwork {

inline constexpr const char* IconFamily = "Material Icons";
inline constexpr const char* EmojiFamily = "Noto Color Emoji";

// The Material Icons code point of an icon name ("mic", "person"); nothing for an unknown name.
std::optional<char32_t> iconCodePoint(std::string_view icon);

// The emoji (UTF-8) drawn for a smiley's image name without extension ("{wx"); nothing when the
// name is not a smiley.
std::optional<std::string_view> smileyEmoji(std::string_view imageKey);

}  // namespace zorva::artwork
