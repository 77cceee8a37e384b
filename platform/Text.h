#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text is UTF-8 everywhere; these helpers count and cut it in UTF-16 code units where a rule
// is written in those units.
namespace zorva::text {

// Invalid UTF-8 becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view utf16);

std::size_t utf16Length(std::string_view utf8);
// The code units [location, location + length), clamped to the text. A cut through a surrogate
// pair keeps the half as U+FFFD.
std::string substringUtf16(std::string_view utf8, std::size_t location, std::size_t length);

std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
// Position of needle in haystack ignoring ASCII case, or npos.
std::size_t findIgnoringAsciiCase(std::string_view haystack, std::string_view needle);
// Percent-escapes every byte but the unreserved ones (letters, digits, "-", ".", "_", "~"), so a
// value can neither add a parameter nor end the address.
std::string percentEscape(std::string_view text);

}  // namespace zorva::text
