#pragma once

#include <string>
#include <string_view>

namespace zorva {

// The digest that stands for a password on the wire.
class PasswordDigest {
 public:
  // SHA-1 as 40 lower-case hexadecimal digits, over the first N bytes of the UTF-8 text, N being
  // the text's length in UTF-16 code units (what the service expects for non-ASCII passwords).
  static std::string sha1Hex(std::string_view text);
};

}  // namespace zorva
