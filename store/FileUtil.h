#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// File names of the store's pictures.
class FileUtil {
 public:
  // The local name of a user's album photo at an address: no rule names them, so there is none.
  static std::optional<std::string> getPhotoNameFromUrl(std::int32_t uid, std::string_view url) {
    (void)uid, (void)url;
    return std::nullopt;
  }
};

}  // namespace zorva
