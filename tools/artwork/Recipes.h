#pragma once

#include <optional>
#include <string_view>

#include "tools/artwork/Painters.h"

namespace zorva::artwork {

// How the picture of a manifest name is drawn: the name's key is its manifest name without
// ".png" (in either case). Nothing when no recipe knows the name.
std::optional<Painter> recipeFor(std::string_view key);

}  // namespace zorva::artwork
