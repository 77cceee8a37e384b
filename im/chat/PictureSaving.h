#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zorva::ui {
class Image;
}

namespace zorva::im {

// A picked picture scaled to fit the limits (never enlarged) and written as JPEG of quality 0.5
// into the picture folder under the MD5 of its bytes: the file's path, or nothing when it cannot
// be encoded or written.
std::optional<std::filesystem::path> saveAndResizeImageToFile(const ui::Image& image, std::int32_t maxWidth,
                                                              std::int32_t maxHeight);

}  // namespace zorva::im
