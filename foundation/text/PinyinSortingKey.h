#pragma once

#include <string>
#include <string_view>

namespace zorva::Utils {

// The key by which phone-book names are ordered: per UTF-16 code unit, its first pinyin syllable
// and "_" (or " " when it has none), the unit's low byte as one character, then "`". Keys compare
// with a case-insensitive comparison. The low byte 0x00 is written as U+2400 so that a key never
// holds a NUL; 0x80..0xFF are written as U+0080..U+00FF. The result is UTF-8.
std::string getPinyinSortingKeyOfHanziString(std::u16string_view name);
std::string getPinyinSortingKeyOfHanziString(std::string_view utf8Name);

}  // namespace zorva::Utils
