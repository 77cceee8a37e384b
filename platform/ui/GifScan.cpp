#include "platform/ui/GifScan.h"

#include <cstring>

namespace zorva::ui {

namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool has(std::size_t n) const { return n <= bytes_.size() - at_; }
  bool byte(int& out) {
    if (!has(1)) return false;
    out = bytes_[at_++];
    return true;
  }
  bool le16(int& out) {
    if (!has(2)) return false;
    out = bytes_[at_] | (bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool skip(std::size_t n) {
    if (!has(n)) return false;
    at_ += n;
    return true;
  }
  // Data sub-blocks up to and including the terminator.
  bool skipSubBlocks() {
    for (int size = 0;;) {
      if (!byte(size)) return false;
      if (size == 0) return true;
      if (!skip(static_cast<std::size_t>(size))) return false;
    }
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<GifInfo> scanGif(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 6 || (std::memcmp(bytes.data(), "GIF87a", 6) != 0 && std::memcmp(bytes.data(), "GIF89a", 6) != 0)) {
    return std::nullopt;
  }
  Reader in(bytes);
  in.skip(6);
  GifInfo info;
  int packed = 0, ignored = 0;
  if (!in.le16(info.width) || !in.le16(info.height) || !in.byte(packed) || !in.byte(ignored) || !in.byte(ignored)) return info;
  info.globalTable = (packed & 0x80) != 0;
  if (info.globalTable && !in.skip(3u * (2u << (packed & 7)))) return info;
  GifImageInfo pending;
  for (int block = 0; in.byte(block);) {
    if (block == 0x3B) {
      info.complete = true;
      break;
    }
    if (block == 0x21) {
      int label = 0;
      if (!in.byte(label)) break;
      if (label == 0xF9) {
        int size = 0, flags = 0, delay = 0, transparent = 0;
        if (!in.byte(size) || size < 4 || !in.byte(flags) || !in.le16(delay) || !in.byte(transparent) ||
            !in.skip(static_cast<std::size_t>(size - 4))) {
          break;
        }
        pending.hasControl = true;
        pending.delay = delay;
        pending.disposal = (flags >> 2) & 7;
        pending.transparentIndex = (flags & 1) ? std::optional<int>(transparent) : std::nullopt;
      }
      if (!in.skipSubBlocks()) break;
      continue;
    }
    if (block != 0x2C) break;  // not a block a GIF may hold here: the rest is not read
    GifImageInfo image = pending;
    pending = GifImageInfo{};
    int flags = 0;
    if (!in.le16(image.left) || !in.le16(image.top) || !in.le16(image.width) || !in.le16(image.height) || !in.byte(flags)) break;
    image.localTable = (flags & 0x80) != 0;
    image.interlaced = (flags & 0x40) != 0;
    info.images.push_back(image);
    if (image.localTable && !in.skip(3u * (2u << (flags & 7)))) break;
    if (!in.skip(1) || !in.skipSubBlocks()) break;
  }
  return info;
}

}  // namespace zorva::ui
