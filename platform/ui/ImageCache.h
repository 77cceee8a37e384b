#pragma once
// The named images kept for reuse (Image::named) hold their decoded pixels once drawn: every
// picture of every screen visited stays decoded. A window at rest forgets those no view holds.
#include <cstddef>

namespace zorva::ui {

// Forgets the named images nothing outside the cache holds, with their pixels; the next
// Image::named of one reads its file again. Returns how many were forgotten.
std::size_t forgetUnusedNamedImages();

}  // namespace zorva::ui
