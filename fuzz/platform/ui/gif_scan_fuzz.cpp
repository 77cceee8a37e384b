// Any bytes: the GIF block scan stays inside them and ends.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ui/GifScan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto info = zorva::ui::scanGif(std::span<const std::uint8_t>(data, size));
  if (info && info->images.size() > size) __builtin_trap();  // every image takes bytes
  return 0;
}
