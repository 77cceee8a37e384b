#include "foundation/digest/Md5Context.h"

#include <cstring>

namespace zorva {
namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline std::uint32_t rotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void encodeLittleEndian(std::uint8_t* out, const std::uint32_t* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[4 * i] = static_cast<std::uint8_t>(words[i]);
    out[4 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    out[4 * i + 2] = static_cast<std::uint8_t>(words[i] >> 16);
    out[4 * i + 3] = static_cast<std::uint8_t>(words[i] >> 24);
  }
}

}  // namespace

Md5Context::Md5Context() : chainState_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5Context::add(const void* bytes, std::size_t count) {
  if (isFinished_ || count == 0) return;
  const auto* input = static_cast<const std::uint8_t*>(bytes);
  std::size_t index = (bitCount_[0] >> 3) & 0x3f;
  const std::uint64_t bits = static_cast<std::uint64_t>(count) << 3;
  const std::uint32_t low = bitCount_[0] + static_cast<std::uint32_t>(bits);
  if (low < bitCount_[0]) ++bitCount_[1];
  bitCount_[0] = low;
  bitCount_[1] += static_cast<std::uint32_t>(static_cast<std::uint64_t>(count) >> 29);

  const std::size_t room = 64 - index;
  std::size_t used = 0;
  if (count >= room) {
    std::memcpy(&pendingBlock_[index], input, room);
    transform(pendingBlock_.data());
    for (used = room; used + 63 < count; used += 64) transform(input + used);
    index = 0;
  }
  std::memcpy(&pendingBlock_[index], input + used, count - used);
}

void Md5Context::finish() {
  if (isFinished_) return;
  std::uint8_t countBytes[8];
  encodeLittleEndian(countBytes, bitCount_.data(), 2);
  const std::size_t index = (bitCount_[0] >> 3) & 0x3f;
  const std::size_t padLength = index < 56 ? 56 - index : 120 - index;
  add(kPadding.data(), padLength);
  add(countBytes, 8);
  encodeLittleEndian(digestBytes_.data(), chainState_.data(), 4);
  isFinished_ = true;
}

std::string Md5Context::hex() const {
  if (!isFinished_) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (std::uint8_t byte : digestBytes_) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

void Md5Context::transform(const std::uint8_t* block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = static_cast<std::uint32_t>(block[4 * i]) | (static_cast<std::uint32_t>(block[4 * i + 1]) << 8) |
           (static_cast<std::uint32_t>(block[4 * i + 2]) << 16) | (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
  }
  std::uint32_t a = chainState_[0], b = chainState_[1], c = chainState_[2], d = chainState_[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f;
    int g;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    const std::uint32_t rotated = rotateLeft(a + f + kSine[i] + x[g], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  chainState_[0] += a;
  chainState_[1] += b;
  chainState_[2] += c;
  chainState_[3] += d;
  std::memset(x, 0, sizeof x);
}

}  // namespace zorva
