#include "protocol/messages/profile/ContactTag.h"

#include <algorithm>

#include <openssl/evp.h>

namespace zorva {
namespace {

void removeAll(std::string& text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

}  // namespace

std::optional<ContactTag> ContactTag::fromNumber(std::string_view number, std::string_view boundNumber) {
  std::string text(number);
  for (std::string_view what : {"-", "+86", "(", ")", " "}) removeAll(text, what);
  ContactTag result{md5Hex(text), text};
  // A leading trunk zero is dropped from the number; the tag stays that of the digits as written.
  if (!result.phone.empty() && result.phone.front() == '0') result.phone.erase(0, 1);
  const std::string& phone = result.phone;
  bool usable = phone.size() == 11 && phone.front() == '1' &&
                std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                phone != boundNumber;
  if (!usable) return std::nullopt;
  return result;
}

std::string ContactTag::md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

}  // namespace zorva
