#include "foundation/text/WordFilterWrapper.h"

#include "platform/Text.h"

namespace zorva {

bool WordFilterWrapper::loadFromFilter(const std::string& utf8Path) { return filter_.loadWordList(utf8Path); }

bool WordFilterWrapper::needFilter(std::string_view text) const {
  if (text.empty()) return false;
  std::u16string units = text::toUtf16(text);
  return filter_.maskWords(units, 0);
}

std::string WordFilterWrapper::filter(std::string_view text, char16_t mask) const {
  if (text.empty()) return std::string(text);
  std::u16string units = text::toUtf16(text);
  if (!filter_.maskWords(units, mask) || mask == 0) return std::string(text);
  return text::toUtf8(units);
}

}  // namespace zorva
