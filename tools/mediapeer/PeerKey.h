#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorva::mediapeer {

// PKCS #1 v1.5 encryption to a client's public key given as big-endian modulus and exponent
// bytes; empty when the key cannot be used.
std::string seal_to_client(const std::string& modulus, const std::string& exponent, const std::string& plain);
std::string random_key(std::size_t count);

// The proxy's own RC4, one state per direction, running on over every byte of its direction.
class PeerRc4 {
 public:
  void key(const std::string& k);
  bool keyed() const { return keyed_; }
  void apply(std::uint8_t* data, std::size_t length);

 private:
  std::uint8_t s_[256] = {};
  std::uint8_t i_ = 0, j_ = 0;
  bool keyed_ = false;
};

}  // namespace zorva::mediapeer
