#include "widgets/AnimatedGif.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/ui/ImageView.h"

namespace zorva::ui {

namespace {

unsigned le16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

void append(std::string& out, std::span<const std::uint8_t> bytes) { out.append(bytes.begin(), bytes.end()); }

// One pass over a GIF file. Every read is checked against the end of the data: a read that does
// not fit takes nothing and moves nothing, and the step that needed it gives up.
class GifDecoder {
 public:
  explicit GifDecoder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The file's frames: the signature (taken on trust), the logical screen with its global table,
  // then blocks until the trailer or the end of the data.
  std::vector<AnimatedGifFrame> decode() {
    if (!GIFSkipBytes(6)) return {};
    auto lsd = GIFGetBytes(7);
    if (!lsd) return {};
    std::copy(lsd->begin(), lsd->end(), screen_.descriptor.begin());
    const std::uint8_t packed = screen_.descriptor[4];
    screen_.hasGlobal = packed & 0x80;
    screen_.sorted = packed & 0x08;
    screen_.sizeBits = packed & 0x07;
    if (screen_.hasGlobal) {
      auto global = GIFGetBytes(3u * (2u << screen_.sizeBits));
      if (!global) return {};
      screen_.global.assign(global->begin(), global->end());
    }
    for (;;) {
      auto b = byte();
      if (!b || *b == 0x3B) break;
      if (*b == 0x21 && !GIFReadExtensions()) break;
      if (*b == 0x2C && !GIFReadDescriptor()) break;  // cut short: the frame is dropped
    }
    return std::move(frames_);
  }

  // The next count bytes, the position moved past them; nothing (and no move) when fewer are left.
  std::optional<std::span<const std::uint8_t>> GIFGetBytes(std::size_t count) {
    if (count > bytes_.size() - pos_) return std::nullopt;
    auto out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
  }
  // Moves past count bytes; false (and no move) when fewer are left.
  bool GIFSkipBytes(std::size_t count) { return GIFGetBytes(count).has_value(); }

  // One extension, after its 0x21 byte. A graphic control extension opens the next frame (its
  // image comes with the next descriptor); every other kind is passed over, sub-block by
  // sub-block by their lengths: stopping at the first zero byte and reading on from there would
  // take data bytes 0x21 or 0x2C inside an application or comment extension for a new block and
  // make up frames out of them or lose the real ones. False when the data ends first.
  bool GIFReadExtensions() {
    auto label = byte();
    if (!label) return false;
    if (*label != 0xF9) return skipSubBlocks();
    auto body = GIFGetBytes(6);  // size 4, then packed, delay (2), transparent index, terminator
    if (!body || (*body)[0] != 0x04) return false;
    AnimatedGifFrame frame;
    std::copy(body->begin() + 1, body->end(), frame.header.begin() + 3);
    frame.delay = le16(*body, 2);
    frame.disposalMethod = ((*body)[1] & 0x1C) >> 2;
    pending_ = frame;
    return (*body)[5] == 0 || skipSubBlocks();
  }

  // One image, after its 0x2C byte, repackaged as a one-frame file: the frame the last graphic
  // control extension opened, or a frame of its own (delay 0) without one; folding such an image
  // into the last frame, or dropping it when there is none, would lose a still GIF's only picture
  // (see decodeGIF). False when the data ends first.
  bool GIFReadDescriptor() {
    AnimatedGifFrame frame = pending_.value_or(AnimatedGifFrame{});
    pending_.reset();
    auto descriptor = GIFGetBytes(9);
    if (!descriptor) return false;
    const std::uint8_t packed = (*descriptor)[8];
    frame.area = Rect::make(le16(*descriptor, 0), le16(*descriptor, 2), le16(*descriptor, 4), le16(*descriptor, 6));
    const bool local = packed & 0x80;
    std::span<const std::uint8_t> table = screen_.global;
    int sizeBits = screen_.sizeBits;
    bool sorted = screen_.sorted;
    bool hasTable = screen_.hasGlobal;
    if (local) {
      sizeBits = packed & 0x07;
      sorted = packed & 0x20;
      auto localTable = GIFGetBytes(3u * (2u << sizeBits));
      if (!localTable) return false;
      table = *localTable;
      hasTable = true;
    }
    std::string file = "GIF89a";
    std::array<std::uint8_t, 7> lsd = screen_.descriptor;
    // Colour resolution kept; the table flag only when there is a table to give.
    lsd[4] = static_cast<std::uint8_t>((lsd[4] & 0x70) | (hasTable ? 0x80 : 0) | (sorted ? 0x08 : 0) |
                                       (hasTable ? sizeBits : 0));
    append(file, lsd);
    if (hasTable) append(file, table);
    append(file, frame.header);
    file.push_back(0x2C);
    std::array<std::uint8_t, 9> desc{};
    std::copy(descriptor->begin(), descriptor->end(), desc.begin());
    desc[8] = packed & 0x40;
    append(file, desc);
    auto minCode = byte();
    if (!minCode) return false;
    file.push_back(static_cast<char>(*minCode));
    for (;;) {
      auto size = byte();
      if (!size) return false;
      file.push_back(static_cast<char>(*size));
      if (*size == 0) break;
      auto block = GIFGetBytes(*size);
      if (!block) return false;
      append(file, *block);
    }
    file.push_back(0x3B);
    frame.data = std::move(file);
    frames_.push_back(std::move(frame));
    return true;
  }

 private:
  struct Screen {
    std::array<std::uint8_t, 7> descriptor{};
    std::vector<std::uint8_t> global;
    bool hasGlobal = false;
    int sizeBits = 0;
    bool sorted = false;
  };

  std::optional<std::uint8_t> byte() {
    auto b = GIFGetBytes(1);
    return b ? std::optional<std::uint8_t>((*b)[0]) : std::nullopt;
  }
  // Passes over data sub-blocks up to and including the terminator; false when the data ends first.
  bool skipSubBlocks() {
    for (;;) {
      auto size = byte();
      if (!size) return false;
      if (*size == 0) return true;
      if (!GIFSkipBytes(*size)) return false;
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  Screen screen_;
  // The graphic control extension read last and not yet used by an image.
  std::optional<AnimatedGifFrame> pending_;
  std::vector<AnimatedGifFrame> frames_;
};

}  // namespace

std::vector<AnimatedGifFrame> AnimatedGif::decodeGIF(std::span<const std::uint8_t> bytes) {
  return GifDecoder(bytes).decode();
}

std::shared_ptr<const Image> AnimatedGif::frameImage(const AnimatedGifFrame& frame) {
  if (frame.data.empty()) return nullptr;
  const auto* p = reinterpret_cast<const std::uint8_t*>(frame.data.data());
  auto bitmap = Bitmap::decode(std::span<const std::uint8_t>(p, frame.data.size()));
  return bitmap ? Image::fromBitmap(std::move(*bitmap)) : nullptr;
}

std::optional<std::string> AnimatedGif::getFrameAsDataAtIndex(const std::vector<AnimatedGifFrame>& frames, int index) {
  const auto at = static_cast<unsigned>(index);
  if (at >= frames.size()) return std::nullopt;
  return frames[at].data;
}

std::shared_ptr<const Image> AnimatedGif::getFrameAsImageAtIndex(const std::vector<AnimatedGifFrame>& frames,
                                                                 int index) {
  const auto at = static_cast<unsigned>(index);
  if (at >= frames.size()) return nullptr;
  return frameImage(frames[at]);
}

namespace {
// Source-over of one 0xRRGGBBAA pixel on another.
std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
  const double sa = (src & 0xFF) / 255.0, da = (dst & 0xFF) / 255.0;
  const double oa = sa + da * (1 - sa);
  if (oa <= 0) return 0;
  std::uint32_t out = 0;
  for (int shift = 24; shift >= 8; shift -= 8) {
    const double s = ((src >> shift) & 0xFF), d = ((dst >> shift) & 0xFF);
    const auto c = static_cast<std::uint32_t>(std::lround((s * sa + d * da * (1 - sa)) / oa));
    out |= std::min<std::uint32_t>(c, 255) << shift;
  }
  return out | static_cast<std::uint32_t>(std::lround(oa * 255));
}

struct Box {
  int x0, y0, x1, y1;
};
Box clipBox(Rect area, int w, int h, bool clip) {
  if (!clip) return {0, 0, w, h};
  const auto c = [](double v, int hi) { return std::clamp(static_cast<int>(v), 0, hi); };
  return {c(area.origin.x, w), c(area.origin.y, h), c(area.maxX(), w), c(area.maxY(), h)};
}
}  // namespace

AnimatedGif::Composed AnimatedGif::compose(const std::vector<AnimatedGifFrame>& frames) {
  Composed out;
  if (frames.empty()) return out;
  out.first = frameImage(frames[0]);
  if (!out.first) return out;
  const int w = out.first->bitmap().width(), h = out.first->bitmap().height();
  Bitmap canvas(w, h);
  for (const AnimatedGifFrame& frame : frames) {
    out.duration += frame.delay / 100.0;
    const std::optional<Bitmap> saved = frame.disposalMethod == 3 ? std::optional<Bitmap>(canvas) : std::nullopt;
    const bool clip = frame.disposalMethod >= 1 && frame.disposalMethod <= 3;
    const Box box = clipBox(frame.area, w, h, clip);
    // A frame that does not decode leaves the canvas as it was.
    if (auto picture = frameImage(frame)) {
      const Bitmap& pixels = picture->bitmap();
      for (int y = box.y0; y < std::min(box.y1, pixels.height()); ++y)
        for (int x = box.x0; x < std::min(box.x1, pixels.width()); ++x)
          canvas.setPixel(x, y, over(pixels.pixel(x, y), canvas.pixel(x, y)));
    }
    if (frame.delay > 0) out.snapshots.push_back(canvas);
    if (frame.disposalMethod == 2) {
      const Box area = clipBox(frame.area, w, h, true);
      for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) canvas.setPixel(x, y, 0);
    } else if (saved) {
      canvas = *saved;
    }
  }
  return out;
}

std::shared_ptr<ImageView> AnimatedGif::allocGifView(const std::vector<AnimatedGifFrame>& frames) {
  Composed composed = compose(frames);
  if (!composed.first) return nullptr;
  auto view = std::make_shared<ImageView>(composed.first);
  std::vector<std::shared_ptr<const Image>> images;
  for (Bitmap& snapshot : composed.snapshots) images.push_back(Image::fromBitmap(std::move(snapshot)));
  view->setAnimationImages(std::move(images));
  view->setAnimationDuration(composed.duration);
  view->setAnimationRepeatCount(0);
  view->startAnimating();
  return view;
}

std::shared_ptr<ImageView> AnimatedGif::allocAnimationFromFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return allocGifView(decodeGIF(bytes));
}

}  // namespace zorva::ui
