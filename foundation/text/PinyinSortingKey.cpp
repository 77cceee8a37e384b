#include "foundation/text/PinyinSortingKey.h"

#include "foundation/text/PinyinTable.h"
#include "platform/Text.h"

namespace zorva {
namespace {

void appendLowByte(std::string& key, char16_t unit) {
  const unsigned byte = unit & 0xFF;
  if (byte == 0) {
    key += "\xE2\x90\x80";  // U+2400 SYMBOL FOR NULL
  } else if (byte < 0x80) {
    key += static_cast<char>(byte);
  } else {
    key += static_cast<char>(0xC0 | (byte >> 6));
    key += static_cast<char>(0x80 | (byte & 0x3F));
  }
}

}  // namespace

namespace Utils {

std::string getPinyinSortingKeyOfHanziString(std::u16string_view name) {
  std::string key;
  key.reserve(name.size() * 8);
  for (char16_t unit : name) {
    std::string_view syllable = PinyinTable::firstSyllable(unit);
    if (!syllable.empty()) {
      key += syllable;
      key += '_';
    } else {
      key += ' ';
    }
    appendLowByte(key, unit);
    key += '`';
  }
  return key;
}

std::string getPinyinSortingKeyOfHanziString(std::string_view utf8Name) {
  return getPinyinSortingKeyOfHanziString(text::toUtf16(utf8Name));
}

}  // namespace Utils
}  // namespace zorva
