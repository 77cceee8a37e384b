#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// The length word's compression mark and the largest payload a frame may announce.
inline constexpr std::uint32_t kFrameCompressedBit = 0x80000000u;
inline constexpr std::size_t kMaxFramePayload = 64u * 1024 * 1024;

// One frame cut from the stream. `payload` is the inflated payload of a marked frame; it is empty
// with `inflateFailed` set when a marked payload did not inflate.
struct Frame {
  std::string payload;
  bool compressed = false;
  bool inflateFailed = false;
};

// Cuts frames (4-byte little-endian length word, bit 31 the compression mark, then the payload) out
// of a byte stream delivered in arbitrary chunks.
class FrameReassembler {
 public:
  using FrameHandler = std::function<void(Frame&&)>;

  // Appends plain bytes and hands on every frame completed by them, in order. Returns an error text,
  // and keeps nothing, when a length word announces more than kMaxFramePayload: the stream cannot
  // be trusted past that point.
  std::optional<std::string> feed(std::string_view bytes, const FrameHandler& onFrame);
  void clear();
  std::size_t leftoverSize() const { return buffer_.size() - readOffset_; }

  // The 4-byte length word followed by the payload; the mark only when `compressed`.
  static std::string frame(std::string_view payload, bool compressed = false);

 private:
  std::string buffer_;
  std::size_t readOffset_ = 0;
};

}  // namespace zorva
