#pragma once

#include <optional>
#include <string>

#include "platform/ui/BitmapOps.h"

namespace zorva::test {

// A photo's pixels as a camera stores them, width × height: white, with the left quarter red (where
// that side lands shows how the photo was turned).
inline ui::Bitmap leftQuarterRed(int width, int height) {
  ui::Bitmap stored(width, height);
  stored.fill(0xFFFFFFFF);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width / 4; ++x) stored.setPixel(x, y, 0xFF0000FF);
  }
  return stored;
}

// JPEG bytes of the pixels as a camera stores them, with the EXIF block that records how they turn
// to stand upright (1 = as stored, 6 = a quarter clockwise, 8 = a quarter counter-clockwise).
inline std::optional<std::string> taggedJpeg(const ui::Bitmap& stored, int exifOrientation) {
  auto jpeg = ui::encodeJpeg(stored, 0.9);
  if (!jpeg || jpeg->size() < 2) return std::nullopt;
  // "Exif\0\0", a little-endian TIFF header, and one directory of one entry: the orientation.
  const std::string tiff{'I', 'I', 0x2A, 0, 8, 0, 0, 0,                             // header, directory at 8
                         1, 0,                                                   // one entry
                         0x12, 0x01, 3, 0, 1, 0, 0, 0, char(exifOrientation), 0, 0, 0,  // orientation, SHORT
                         0, 0, 0, 0};                                            // no next directory
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  const std::size_t length = body.size() + 2;
  const std::string segment = std::string{char(0xFF), char(0xE1), char(length >> 8), char(length & 0xFF)} + body;
  jpeg->insert(2, segment);  // right after the start-of-image marker
  return jpeg;
}

}  // namespace zorva::test
