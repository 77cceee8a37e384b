#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zorva::ui {
class Image;
}

namespace zorva::im {

// A picked picture scaled to fit the limits (Utils::resizeImage) and written as JPEG of quality 0.5
// into the picture folder under the MD5 of its bytes: the file's path, or nothing when it cannot
// be encoded or written.
std::optional<std::filesystem::path> saveAndResizeImageToFile(const ui::Image& image, std::int32_t maxWidth,
                                                              std::int32_t maxHeight);

// Moves a new media file to the name the chat's views and the send queue look it up by (the name
// derived from its future address); false when it cannot be moved.
bool placeForAddress(const std::filesystem::path& file, const std::optional<std::filesystem::path>& target);

}  // namespace zorva::im
