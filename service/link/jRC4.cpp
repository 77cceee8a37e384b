#include "service/link/jRC4.h"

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

void jRC4::doFinal(std::uint8_t* data, std::size_t length) {
  std::uint8_t i = i_;
  std::uint8_t j = j_;
  for (std::size_t k = 0; k < length; ++k) {
    i = static_cast<std::uint8_t>(i + 1);
    j = static_cast<std::uint8_t>(j + state_[i]);
    std::swap(state_[i], state_[j]);
    data[k] ^= state_[static_cast<std::uint8_t>(state_[i] + state_[j])];
  }
  i_ = i;
  j_ = j;
}

}  // namespace zorva
