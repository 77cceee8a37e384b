#include "widgets/AnimatedGif.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/ui/ImageView.h"

namespace zorva::ui {

namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // The next count bytes, or nothing (and no move) when fewer are left.
  std::optional<std::span<const std::uint8_t>> get(std::size_t count) {
    if (count > bytes_.size() - pos_) return std::nullopt;
    auto out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
  }
  std::optional<std::uint8_t> byte() {
    auto b = get(1);
    return b ? std::optional<std::uint8_t>((*b)[0]) : std::nullopt;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

unsigned le16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

void append(std::string& out, std::span<const std::uint8_t> bytes) { out.append(bytes.begin(), bytes.end()); }

// Skips data sub-blocks up to and including the terminator; false when the data ends first.
bool skipSubBlocks(Reader& in) {
  for (;;) {
    auto size = in.byte();
    if (!size) return false;
    if (*size == 0) return true;
    if (!in.get(*size)) return false;
  }
}

struct Screen {
  std::array<std::uint8_t, 7> descriptor{};
  std::vector<std::uint8_t> global;
  bool hasGlobal = false;
  int sizeBits = 0;
  bool sorted = false;
};

// Reads one image after its 0x2C byte into a one-frame file; nothing when the data ends first.
std::optional<std::string> readImage(Reader& in, const Screen& screen, const std::array<std::uint8_t, 8>& header,
                                     Rect& area) {
  auto descriptor = in.get(9);
  if (!descriptor) return std::nullopt;
  const std::uint8_t packed = (*descriptor)[8];
  area = Rect::make(le16(*descriptor, 0), le16(*descriptor, 2), le16(*descriptor, 4), le16(*descriptor, 6));
  const bool local = packed & 0x80;
  std::span<const std::uint8_t> table = screen.global;
  int sizeBits = screen.sizeBits;
  bool sorted = screen.sorted;
  bool hasTable = screen.hasGlobal;
  if (local) {
    sizeBits = packed & 0x07;
    sorted = packed & 0x20;
    auto localTable = in.get(3u * (2u << sizeBits));
    if (!localTable) return std::nullopt;
    table = *localTable;
    hasTable = true;
  }
  std::string file = "GIF89a";
  std::array<std::uint8_t, 7> lsd = screen.descriptor;
  // Colour resolution kept; the table flag only when there is a table to give.
  lsd[4] = static_cast<std::uint8_t>((lsd[4] & 0x70) | (hasTable ? 0x80 : 0) | (sorted ? 0x08 : 0) |
                                     (hasTable ? sizeBits : 0));
  append(file, lsd);
  if (hasTable) append(file, table);
  append(file, header);
  file.push_back(0x2C);
  std::array<std::uint8_t, 9> desc{};
  std::copy(descriptor->begin(), descriptor->end(), desc.begin());
  desc[8] = packed & 0x40;
  append(file, desc);
  auto minCode = in.byte();
  if (!minCode) return std::nullopt;
  file.push_back(static_cast<char>(*minCode));
  for (;;) {
    auto size = in.byte();
    if (!size) return std::nullopt;
    file.push_back(static_cast<char>(*size));
    if (*size == 0) break;
    auto block = in.get(*size);
    if (!block) return std::nullopt;
    append(file, *block);
  }
  file.push_back(0x3B);
  return file;
}

}  // namespace

std::vector<AnimatedGifFrame> AnimatedGif::decodeGIF(std::span<const std::uint8_t> bytes) {
  std::vector<AnimatedGifFrame> frames;
  Reader in(bytes);
  if (!in.get(6)) return frames;
  Screen screen;
  auto lsd = in.get(7);
  if (!lsd) return frames;
  std::copy(lsd->begin(), lsd->end(), screen.descriptor.begin());
  const std::uint8_t packed = screen.descriptor[4];
  screen.hasGlobal = packed & 0x80;
  screen.sorted = packed & 0x08;
  screen.sizeBits = packed & 0x07;
  if (screen.hasGlobal) {
    auto global = in.get(3u * (2u << screen.sizeBits));
    if (!global) return frames;
    screen.global.assign(global->begin(), global->end());
  }
  // The graphic control extension read last and not yet used by an image.
  std::optional<AnimatedGifFrame> pending;
  for (;;) {
    auto b = in.byte();
    if (!b || *b == 0x3B) break;
    if (*b == 0x21) {
      auto label = in.byte();
      if (!label) break;
      if (*label == 0xF9) {
        auto body = in.get(6);  // size 4, then packed, delay (2), transparent index, terminator
        if (!body || (*body)[0] != 0x04) break;
        AnimatedGifFrame frame;
        std::copy(body->begin() + 1, body->end(), frame.header.begin() + 3);
        frame.delay = le16(*body, 2);
        frame.disposalMethod = ((*body)[1] & 0x1C) >> 2;
        pending = frame;
        if ((*body)[5] != 0 && !skipSubBlocks(in)) break;
      } else if (!skipSubBlocks(in)) {
        break;
      }
    } else if (*b == 0x2C) {
      AnimatedGifFrame frame = pending.value_or(AnimatedGifFrame{});
      pending.reset();
      auto file = readImage(in, screen, frame.header, frame.area);
      if (!file) break;  // cut short: the frame is dropped
      frame.data = std::move(*file);
      frames.push_back(std::move(frame));
    }
  }
  return frames;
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
