#pragma once

#include <string>

namespace zorva::servicepeer {

// PKCS #1 v1.5 encryption to a public key given as big-endian modulus and exponent bytes;
// empty when the key cannot be used.
std::string rsaEncryptPkcs1(const std::string& modulus, const std::string& exponent, const std::string& plain);
std::string randomBytes(std::size_t count);

}  // namespace zorva::servicepeer
