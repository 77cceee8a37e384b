#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// The form in which a phone-book number reaches the service: the MD5 digest of the normalized
// number, as 32 lower-case hexadecimal characters. The service compares tags only.
struct ContactTag {
  std::string tag;
  // The usable number: 11 digits starting with "1".
  std::string phone;

  // Nothing when the number is not usable: not a mobile number once normalized, or the account's
  // own bound number.
  static std::optional<ContactTag> fromNumber(std::string_view number, std::string_view boundNumber);
  static std::string md5Hex(std::string_view text);
};

}  // namespace zorva
