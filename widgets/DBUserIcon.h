#pragma once

// Users' portraits as pictures: a portrait's bytes decoded, the default portrait of a user who has
// none (by gender), and the rounded copy a list shows.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ui/Geometry.h"

namespace zorva::ui {

class Image;

class DBUserIcon {
 public:
  static constexpr double kCornerRadius = 5;

  // A portrait's bytes as a picture; null when they do not decode.
  [[nodiscard]] static std::shared_ptr<const Image> portraitFromBytes(std::string_view bytes);
  // The portrait of a user who has none: the bear of the gender (0 female).
  [[nodiscard]] static std::shared_ptr<const Image> defaultPortrait(std::int32_t gender);

  // A copy of the image stretched to size (truncated to whole points) with corners of radius 5.
  [[nodiscard]] static std::shared_ptr<const Image> createRoundedRectImage(const std::shared_ptr<const Image>& image, Size size);
};

}  // namespace zorva::ui
