// Splits any bytes as a GIF file: every read stays inside the input and every frame it yields is
// a complete one-frame file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "widgets/AnimatedGif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto frames = zorva::ui::AnimatedGif::decodeGIF(std::span<const std::uint8_t>(data, size));
  for (const auto& frame : frames) {
    if (frame.data.size() < 6 + 7 + 8 + 1 + 9 + 2 || static_cast<std::uint8_t>(frame.data.back()) != 0x3B) std::abort();
    if (frame.disposalMethod < 0 || frame.disposalMethod > 7) std::abort();
  }
  return 0;
}
