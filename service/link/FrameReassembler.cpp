#include "service/link/FrameReassembler.h"

#include <fmt/format.h>

#include "foundation/digest/Gzip.h"

namespace zorva {

namespace {

std::uint32_t readWord(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace

std::optional<std::string> FrameReassembler::feed(std::string_view bytes, const FrameHandler& onFrame) {
  buffer_.append(bytes);
  while (true) {
    const std::size_t remaining = buffer_.size() - readOffset_;
    // A frame's length word alone (even of an empty frame) waits for more bytes.
    if (remaining <= 4) break;
    const std::uint32_t word = readWord(buffer_.data() + readOffset_);
    const std::size_t length = word & ~kFrameCompressedBit;
    if (length > kMaxFramePayload) {
      clear();
      return fmt::format("frame of {} bytes exceeds the {} byte limit", length, kMaxFramePayload);
    }
    if (remaining - 4 < length) break;
    Frame frame;
    frame.compressed = (word & kFrameCompressedBit) != 0;
    std::string_view payload(buffer_.data() + readOffset_ + 4, length);
    readOffset_ += 4 + length;
    if (frame.compressed) {
      auto inflated = gzipInflate(payload, kMaxFramePayload);
      if (inflated) {
        frame.payload = std::move(*inflated);
      } else {
        frame.inflateFailed = true;
      }
    } else {
      frame.payload.assign(payload);
    }
    onFrame(std::move(frame));
  }
  // Drop consumed bytes once they dominate the buffer, so a long frame is not copied per chunk.
  if (readOffset_ == buffer_.size()) {
    clear();
  } else if (readOffset_ > 0 && readOffset_ >= buffer_.size() / 2) {
    buffer_.erase(0, readOffset_);
    readOffset_ = 0;
  }
  return std::nullopt;
}

void FrameReassembler::clear() {
  buffer_.clear();
  readOffset_ = 0;
}

std::string FrameReassembler::frame(std::string_view payload, bool compressed) {
  std::uint32_t word = static_cast<std::uint32_t>(payload.size());
  if (compressed) word |= kFrameCompressedBit;
  std::string out;
  out.reserve(4 + payload.size());
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((word >> (8 * k)) & 0xFF));
  out.append(payload);
  return out;
}

}  // namespace zorva
