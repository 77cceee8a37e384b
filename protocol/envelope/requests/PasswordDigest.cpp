#include "protocol/envelope/requests/PasswordDigest.h"

#include <openssl/sha.h>

namespace zorva {
namespace {

// UTF-16 code units of a UTF-8 text: one per character, two for characters beyond the BMP
// (lead bytes 0xF0 and above). Stray continuation bytes count as nothing.
std::size_t utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace

std::string PasswordDigest::sha1Hex(std::string_view text) {
  std::string_view covered = text.substr(0, std::min(text.size(), utf16Units(text)));
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(covered.data()), covered.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * SHA_DIGEST_LENGTH);
  for (unsigned char b : digest) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0x0F]);
  }
  return hex;
}

}  // namespace zorva
