#include "protocol/messages/profile/ContactTag.h"

#include <algorithm>

#include "foundation/digest/Digest.h"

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
  // Phone numbers are ASCII, so the digest covers every byte.
  return Utils::strMd5(text).value_or(std::string());
}

}  // namespace zorva
