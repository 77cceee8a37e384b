#include "foundation/text/ContactSearchIndex.h"

#include <algorithm>
#include <unordered_set>

#include "platform/Text.h"

namespace zorva {

ContactSearchIndex& ContactSearchIndex::shared() {
  static ContactSearchIndex index;
  return index;
}

void ContactSearchIndex::addSentence(std::u16string_view sentence, std::uint32_t flag, std::int32_t token) {
  sentences_.emplace_back(sentence, flag, token);
}

void ContactSearchIndex::addSentence(std::string_view utf8Sentence, std::uint32_t flag, std::int32_t token) {
  addSentence(std::u16string_view(text::toUtf16(utf8Sentence)), flag, token);
}

void ContactSearchIndex::removeAllSentences() { sentences_.clear(); }

std::vector<std::int32_t> ContactSearchIndex::search(std::string_view utf8Query, std::uint32_t flag) const {
  return search(std::u16string_view(text::toUtf16(utf8Query)), flag);
}

std::vector<std::int32_t> ContactSearchIndex::search(std::u16string_view query, std::uint32_t flag) const {
  std::vector<std::int32_t> results;
  if (sentences_.empty()) return results;

  std::u16string normalised(query.substr(0, std::min(query.size(), query.find(u'\0'))));
  for (char16_t& c : normalised) {
    if ((flag & kKeypad) && !(c >= '2' && c <= '9')) flag &= ~kKeypad;
    if (flag & kSpelling) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + ('a' - 'A'));
      else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) flag &= ~kSpelling;
    }
  }
  if (flag == 0) return results;

  std::unordered_set<std::int32_t> taken;
  if (normalised.empty()) {
    for (const SearchSentence& sentence : sentences_) {
      if (taken.insert(sentence.token()).second) results.push_back(sentence.token());
    }
    return results;
  }

  std::string narrow;
  if (flag & (kSpelling | kKeypad)) {
    narrow.reserve(normalised.size());
    for (char16_t c : normalised) narrow += static_cast<char>(c & 0xFF);
  }
  std::vector<std::uint8_t> memo;
  for (const SearchSentence& sentence : sentences_) {
    const std::uint32_t mode = flag & ~((sentence.flag() >> 8) & 0xFF);
    if (mode == 0 || taken.count(sentence.token())) continue;
    bool matched = (mode & kText) && sentence.text().find(normalised) != std::u16string::npos;
    bool keypadRuledOut = false;
    if (!matched && (mode & kSpelling)) {
      matched = sentence.matchWords(narrow, false, memo);
      keypadRuledOut = !matched && sentence.allDigits();
    }
    if (!matched && !keypadRuledOut && (mode & kKeypad)) matched = sentence.matchWords(narrow, true, memo);
    if (matched) {
      taken.insert(sentence.token());
      results.push_back(sentence.token());
    }
  }
  return results;
}

}  // namespace zorva
