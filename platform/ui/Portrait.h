#pragma once

// Portraits for users who have none downloaded yet: the initials of the nickname on a colour
// chosen from the user id, the same picture for the same user in every list.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace zorva::ui {

// What the portrait shows: the first character of a nickname that starts with a CJK character;
// else the first letters of its first two words in upper case (one when it has one word); the
// last two digits of the uid when the nickname has no letter or character.
std::string portraitInitials(std::string_view nickname, std::uint32_t uid);
// The portrait's colour: one of the style's portrait colours, by uid.
Color portraitColor(std::uint32_t uid);
// A square portrait of `side` points at the display scale (cached).
std::shared_ptr<const Image> generatedPortrait(std::uint32_t uid, std::string_view nickname, double side);

}  // namespace zorva::ui
