#include "service/link/jRC4.h"

#include <bit>
#include <cstring>
#include <utility>

namespace zorva {

jRC4::jRC4(const std::uint8_t* key, std::size_t keyLength) { init(key, keyLength); }

void jRC4::init(const std::uint8_t* key, std::size_t keyLength) {
  i_ = 0;
  j_ = 0;
  for (std::size_t k = 0; k < state_.size(); ++k) state_[k] = static_cast<std::uint8_t>(k);
  if (key == nullptr || keyLength == 0) return;
  std::uint8_t t = 0;
  std::size_t n = 0;
  for (std::size_t k = 0; k < state_.size(); ++k) {
    t = static_cast<std::uint8_t>(t + state_[k] + key[n]);
    std::swap(state_[k], state_[t]);
    n = (n + 1) % keyLength;
  }
}

// One key-stream byte per step. The next step's S[i + 1] is loaded before this step's swap is
// stored, so the loads do not wait behind the stores; when the swap wrote that very slot (j is the
// next i) the value written, a, is taken instead. Eight bytes are gathered and XORed as one word.
void jRC4::doFinal(std::uint8_t* data, std::size_t length) {
  std::uint8_t* const s = state_.data();
  std::uint32_t i = i_;
  std::uint32_t j = j_;
  std::uint32_t a = s[(i + 1) & 0xff];
  const auto step = [s, &i, &j, &a]() -> std::uint64_t {
    i = (i + 1) & 0xff;
    j = (j + a) & 0xff;
    const std::uint32_t b = s[j];
    const std::uint32_t nextI = (i + 1) & 0xff;
    const std::uint32_t nextA = s[nextI];
    s[i] = static_cast<std::uint8_t>(b);
    s[j] = static_cast<std::uint8_t>(a);
    const std::uint64_t out = s[(a + b) & 0xff];
    a = j == nextI ? a : nextA;
    return out;
  };
  std::size_t k = 0;
  for (; k + 8 <= length; k += 8) {
    std::uint64_t stream = 0;
    for (int n = 0; n < 8; ++n) {
      const int shift = std::endian::native == std::endian::little ? 8 * n : 56 - 8 * n;
      stream |= step() << shift;
    }
    std::uint64_t word;
    std::memcpy(&word, data + k, sizeof word);
    word ^= stream;
    std::memcpy(data + k, &word, sizeof word);
  }
  for (; k < length; ++k) data[k] ^= static_cast<std::uint8_t>(step());
  i_ = static_cast<std::uint8_t>(i);
  j_ = static_cast<std::uint8_t>(j);
}

}  // namespace zorva
