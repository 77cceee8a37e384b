#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zorva {

// One MD5 computation (RFC 1321): construct, add bytes, finish once, read the digest.
class Md5Context {
 public:
  // The bytes the close pads with: 0x80, then zeros.
  static constexpr std::array<std::uint8_t, 64> kPadding = {0x80};

  Md5Context();

  // Ignored once finished.
  void add(const void* bytes, std::size_t count);
  // Pads and closes the digest; later calls do nothing.
  void finish();
  // The 16 digest bytes; all zero before finish().
  const std::array<std::uint8_t, 16>& digestBytes() const { return digestBytes_; }
  // 32 lower-case hexadecimal characters once finished, otherwise empty.
  std::string hex() const;

  // Folds one 64-byte block into the chaining state. The length is not counted: add() does that
  // and calls this for every whole block.
  void transform(const std::uint8_t* block);

 private:
  std::array<std::uint32_t, 4> chainState_;
  std::array<std::uint32_t, 2> bitCount_{0, 0};
  std::array<std::uint8_t, 64> pendingBlock_{};
  std::array<std::uint8_t, 16> digestBytes_{};
  bool isFinished_ = false;
};

}  // namespace zorva
