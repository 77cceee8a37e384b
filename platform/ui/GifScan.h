#pragma once

// Reads the block structure of a GIF file without decoding pixels: each image's place, its
// delay and disposal from the graphic control extension before it, and its colour-table and
// interlace flags. Every read is bounds-checked; a file cut short gives the images begun before
// the cut.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zorva::ui {

struct GifImageInfo {
  int left = 0, top = 0, width = 0, height = 0;
  int delay = 0;      // hundredths of a second; 0 without a control extension
  int disposal = 0;   // 0..7
  bool hasControl = false;
  std::optional<int> transparentIndex;
  bool localTable = false;
  bool interlaced = false;
};

struct GifInfo {
  int width = 0, height = 0;
  bool globalTable = false;
  std::vector<GifImageInfo> images;
  bool complete = false;  // the trailer was reached
};

// Nothing when the bytes do not start like a GIF file.
std::optional<GifInfo> scanGif(std::span<const std::uint8_t> bytes);

}  // namespace zorva::ui
