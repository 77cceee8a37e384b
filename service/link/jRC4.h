#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorva {

// One RC4 cipher state: one per direction of a link, advancing with that direction's bytes only.
class jRC4 {
 public:
  jRC4(const std::uint8_t* key, std::size_t keyLength);

  // Restarts the key schedule; the key length must be at least 1.
  void init(const std::uint8_t* key, std::size_t keyLength);
  // Encrypts or decrypts in place with the next bytes of the key stream.
  void doFinal(std::uint8_t* data, std::size_t length);

 private:
  // One cell per word: the byte-wide form loses speed to partial stores and masking.
  std::array<std::uint32_t, 256> state_{};
  std::uint32_t i_ = 0;
  std::uint32_t j_ = 0;
};

}  // namespace zorva
