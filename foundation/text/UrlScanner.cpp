#include "foundation/text/UrlScanner.h"

#include <optional>

namespace zorva {
namespace {

bool isUrlDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHostChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isUrlDigit(c) || c == u'-' || c == u'_';
}
bool isTailChar(char16_t c) {
  return isHostChar(c) || std::u16string_view(u".:/+%?&=#|;~!@$^\\`").find(c) != std::u16string_view::npos;
}
char16_t urlLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool startsWithFolded(std::u16string_view text, std::size_t at, std::u16string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (urlLower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// After the prefix: host characters, then at least one dot followed by a host character. The
// greedy runs cannot do better by giving back characters, as a shorter host run is followed by a
// host character, not a dot.
bool hostFollows(std::u16string_view text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size() && isHostChar(text[i])) ++i;
  return i > at && i + 1 < text.size() && text[i] == u'.' && isHostChar(text[i + 1]);
}

// Ends of the prefixes that match at `at`, in the order of the expression's alternatives.
std::optional<std::size_t> matchAt(std::u16string_view text, std::size_t at, std::size_t digitRunEnd) {
  const std::size_t candidates[4] = {
      startsWithFolded(text, at, u"https://") ? at + 8 : (startsWithFolded(text, at, u"http://") ? at + 7 : 0),
      [&]() -> std::size_t {
        if (!startsWithFolded(text, at, u"www")) return 0;
        std::size_t i = at + 3;
        while (i < text.size() && isUrlDigit(text[i])) ++i;
        return (i < text.size() && text[i] == u'.') ? i + 1 : 0;
      }(),
      startsWithFolded(text, at, u"wap.") ? at + 4 : 0,
      (digitRunEnd > at && digitRunEnd + 1 < text.size() && urlLower(text[digitRunEnd]) == u'g' &&
       text[digitRunEnd + 1] == u'.')
          ? digitRunEnd + 2
          : 0,
  };
  for (std::size_t prefixEnd : candidates) {
    if (prefixEnd != 0 && hostFollows(text, prefixEnd)) return prefixEnd;
  }
  return std::nullopt;
}

}  // namespace

std::vector<TextRange> UrlScanner::findAll(std::u16string_view text) {
  std::vector<TextRange> ranges;
  std::size_t digitRunEnd = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (digitRunEnd <= at) {
      digitRunEnd = at;
      while (digitRunEnd < text.size() && isUrlDigit(text[digitRunEnd])) ++digitRunEnd;
    }
    if (!matchAt(text, at, digitRunEnd)) {
      ++at;
      continue;
    }
    // Every prefix and host character is also a tail character, so the greedy tail decides the end.
    std::size_t end = at;
    while (end < text.size() && isTailChar(text[end])) ++end;
    ranges.push_back(TextRange{at, end - at});
    at = end;
  }
  return ranges;
}

}  // namespace zorva
