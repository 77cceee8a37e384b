#include "foundation/text/WordFilterList.h"

#include <algorithm>

namespace zorva {

std::shared_ptr<const WordFilterList> WordFilterList::parse(std::string_view fileBytes) {
  auto list = std::make_shared<WordFilterList>();
  const std::size_t count = fileBytes.size() / 2;
  std::size_t start = 0;
  auto unitAt = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(fileBytes[2 * i]) |
                                 (static_cast<unsigned char>(fileBytes[2 * i + 1]) << 8));
  };
  if (count > 0 && unitAt(0) == 0xFEFF) start = 1;

  list->units_.reserve(count - start);
  list->words_.reserve((count + 1) / 12);
  while (start < count) {
    std::size_t end = start;
    while (end < count && unitAt(end) != u'\r' && unitAt(end) != u'\n') ++end;
    const std::size_t length = end - start;
    if (length > 0 && length <= kMaxWordLength) {
      const auto offset = static_cast<std::uint32_t>(list->units_.size());
      for (std::size_t i = start; i < end; ++i) list->units_.push_back(fold(unitAt(i)));
      list->words_.push_back(Span{offset, static_cast<std::uint32_t>(length)});
    }
    start = end + 1;
  }

  const char16_t* units = list->units_.data();
  std::sort(list->words_.begin(), list->words_.end(), [units](const Span& a, const Span& b) {
    return std::u16string_view(units + a.offset, a.length) < std::u16string_view(units + b.offset, b.length);
  });
  for (const Span& span : list->words_) {
    const char16_t first = units[span.offset];
    list->firstUnits_[first >> 5] |= 1u << (first & 31);
  }
  return list;
}

std::u16string_view WordFilterList::word(std::size_t index) const {
  const Span& span = words_[index];
  return {units_.data() + span.offset, span.length};
}

// Narrows the range of words sharing the text's first k code units one unit at a time; the
// words of exactly k units sit at the front of each range and are the matches.
std::size_t WordFilterList::longestMatchAt(std::u16string_view text, std::size_t pos) const {
  auto lo = words_.begin();
  auto hi = words_.end();
  std::size_t best = 0;
  for (std::size_t k = 0;; ++k) {
    while (lo != hi && lo->length == k) {
      if (k > 0) best = k;
      ++lo;
    }
    if (lo == hi || pos + k >= text.size()) break;
    const char16_t unit = fold(text[pos + k]);
    const char16_t* units = units_.data();
    lo = std::lower_bound(lo, hi, unit, [units, k](const Span& s, char16_t u) { return units[s.offset + k] < u; });
    hi = std::upper_bound(lo, hi, unit, [units, k](char16_t u, const Span& s) { return u < units[s.offset + k]; });
  }
  return best;
}

}  // namespace zorva
