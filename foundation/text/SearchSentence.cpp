#include "foundation/text/SearchSentence.h"

#include <algorithm>

#include "foundation/text/PinyinTable.h"

namespace zorva {
namespace {

enum class Kind { None, Digit, Letter, Chinese };

bool isLower(char16_t c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char16_t c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }
char16_t lower(char16_t c) { return isUpper(c) ? static_cast<char16_t>(c + ('a' - 'A')) : c; }

Kind kindOf(char16_t c) {
  if (isDigit(c)) return Kind::Digit;
  if (isLower(c) || isUpper(c)) return Kind::Letter;
  if (PinyinTable::hasEntry(c)) return Kind::Chinese;
  return Kind::None;
}

}  // namespace

SearchSentence::SearchSentence(std::u16string_view text, std::uint32_t flag, std::int32_t token)
    : flag_(flag), token_(token) {
  text = text.substr(0, std::min(text.size(), text.find(u'\0')));
  text_.reserve(text.size());
  for (char16_t c : text) text_ += lower(c);
  if ((flag & kNoSplitMask) != kNoSplitMask) split(text);
}

void SearchSentence::split(std::u16string_view original) {
  std::size_t pos = 0;
  const std::size_t end = original.size();
  while (pos < end) {
    const Kind kind = kindOf(original[pos]);
    if (kind == Kind::None) {
      ++pos;
      continue;
    }
    std::size_t stop = pos + 1;
    if (!(flag_ & kCharacterWords)) {
      if (kind == Kind::Digit) {
        while (stop < end && isDigit(original[stop])) ++stop;
      } else if (kind == Kind::Letter && (flag_ & kBreakBeforeUpperAndSkipWords)) {
        while (stop < end && isLower(original[stop])) ++stop;
      } else if (kind == Kind::Letter) {
        while (stop < end && (isLower(original[stop]) || isUpper(original[stop]))) ++stop;
      }
    }
    SearchWord word;
    word.isDigitWord = kind == Kind::Digit;
    if (kind == Kind::Chinese) {
      std::vector<std::string_view> syllables;
      PinyinTable::allSyllables(original[pos], syllables);
      for (std::string_view s : syllables) word.addSpelling(std::string(s));
    } else {
      std::string spelling;
      for (std::size_t i = pos; i < stop; ++i) spelling += static_cast<char>(lower(original[i]));
      word.addSpelling(std::move(spelling));
    }
    addWord(std::move(word));
    pos = stop;
  }
}

void SearchSentence::addWord(SearchWord word) {
  if (word.spellings.empty()) return;
  initials_.merge(word.initials);
  keypadInitials_.merge(word.keypadInitials);
  if (!word.isDigitWord) allDigits_ = false;
  words_.push_back(std::move(word));
}

// The recursive walk over the words. A (position, word) pair that failed once fails again, so
// failures are remembered: word skipping cannot blow up on long names.
struct SearchSentence::Match {
  const SearchSentence& sentence;
  std::string_view query;
  bool keypad;
  std::vector<std::uint8_t>& failed;

  bool same(char spelling, char q) const {
    return spelling == q || (keypad && CharacterMask::keypadDigit(static_cast<unsigned char>(spelling)) == q);
  }
  int initialClass(char c) const {
    const unsigned char u = static_cast<unsigned char>(c);
    return CharacterMask::classOf(keypad ? static_cast<unsigned char>(CharacterMask::keypadDigit(u)) : u);
  }

  bool matchFrom(std::size_t p, std::size_t w) {
    const auto& words = sentence.words_;
    if (w >= words.size()) return false;
    std::uint8_t& known = failed[p * words.size() + w];
    if (known) return false;
    const SearchWord& word = words[w];
    const std::size_t rest = query.size() - p;
    const CharacterMask& initials = keypad ? word.keypadInitials : word.initials;
    if (initials.test(CharacterMask::classOf(static_cast<unsigned char>(query[p])))) {
      if (rest == 1) return true;
      CharacterMask tried;
      for (const std::string& s : word.spellings) {
        if (!same(s.front(), query[p])) continue;
        if (s.size() >= 2) {
          const std::size_t n = std::min(rest, s.size());
          std::size_t i = 1;
          while (i < n && same(s[i], query[p + i])) ++i;
          if (i == n) {
            if (rest <= s.size()) return true;
            if (matchFrom(p + s.size(), w + 1)) return true;
          }
        }
        const int cls = initialClass(s.front());
        if (!tried.test(cls)) {
          tried.set(cls);
          if (matchFrom(p + 1, w + 1)) return true;
        }
      }
    }
    if ((sentence.flag_ & kBreakBeforeUpperAndSkipWords) && matchFrom(p, w + 1)) return true;
    known = 1;
    return false;
  }
};

bool SearchSentence::matchWords(std::string_view query, bool keypad, std::vector<std::uint8_t>& memo) const {
  if (query.empty() || words_.empty()) return false;
  const CharacterMask& initials = keypad ? keypadInitials_ : initials_;
  if (!initials.test(CharacterMask::classOf(static_cast<unsigned char>(query.front())))) return false;
  memo.assign(query.size() * words_.size(), 0);
  Match match{*this, query, keypad, memo};
  if (flag_ & kBreakBeforeUpperAndSkipWords) return match.matchFrom(0, 0);
  for (std::size_t w = 0; w < words_.size(); ++w) {
    if (match.matchFrom(0, w)) return true;
  }
  return false;
}

bool SearchSentence::matchFrom(std::string_view query, bool keypad, std::size_t p, std::size_t w) const {
  if (p >= query.size()) return false;
  std::vector<std::uint8_t> memo(query.size() * words_.size(), 0);
  Match match{*this, query, keypad, memo};
  return match.matchFrom(p, w);
}

}  // namespace zorva
