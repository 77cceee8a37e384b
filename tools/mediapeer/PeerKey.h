#pragma once

#include <cstddef>
#include <string>

namespace zorva::mediapeer {

// PKCS #1 v1.5 encryption to a client's public key given as big-endian modulus and exponent
// bytes; empty when the key cannot be used.
std::string seal_to_client(const std::string& modulus, const std::string& exponent, const std::string& plain);
std::string random_key(std::size_t count);

}  // namespace zorva::mediapeer
