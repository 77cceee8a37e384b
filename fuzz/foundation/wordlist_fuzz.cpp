// Loads arbitrary bytes as a sensitive-word list file, checks the list's invariants, then masks
// the same bytes read as UTF-16 text with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/text/WordFilter.h"

using zorva::WordFilter;
using zorva::WordFilterList;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WordFilter filter;
  filter.loadWordListFromBytes(bytes);
  const auto list = filter.list();
  for (std::size_t i = 0; i < list->wordCount(); ++i) {
    const std::u16string_view word = list->word(i);
    if (word.empty() || word.size() > WordFilterList::kMaxWordLength) std::abort();
    if (word.find_first_of(u"\r\n") != std::u16string_view::npos) std::abort();
    if (word.find_first_of(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::u16string_view::npos) std::abort();
    if (i > 0 && list->word(i - 1) > word) std::abort();
    if (!list->mayStartWith(word.front())) std::abort();
  }

  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  std::u16string masked = text;
  const bool found = filter.maskWords(masked, u'*');
  if (masked.size() != text.size()) std::abort();
  std::u16string detected = text;
  if (filter.maskWords(detected, 0) != found || detected != text) std::abort();
  // A listed word anywhere in the text (ASCII case folded) is always found.
  if (!found) {
    std::u16string folded = text;
    for (char16_t& unit : folded) unit = WordFilterList::fold(unit);
    for (std::size_t i = 0; i < list->wordCount() && i < 32; ++i) {
      if (folded.find(list->word(i)) != std::u16string::npos) std::abort();
    }
  }
  return 0;
}
