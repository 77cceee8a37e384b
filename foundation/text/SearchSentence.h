#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/CharacterMask.h"
#include "foundation/text/SearchWord.h"

namespace zorva {

// One indexed text (a nickname, a remark) with its token and its words. Immutable once built.
class SearchSentence {
 public:
  // Sentence flag bits.
  static constexpr std::uint32_t kBreakBeforeUpperAndSkipWords = 0x1;
  static constexpr std::uint32_t kCharacterWords = 0x2;
  static constexpr std::uint32_t kNoSplitMask = 0x600;

  // text is cut at its first zero code unit.
  SearchSentence(std::u16string_view text, std::uint32_t flag, std::int32_t token);

  const std::u16string& text() const { return text_; }  // 'A'..'Z' lowered
  std::uint32_t flag() const { return flag_; }
  std::int32_t token() const { return token_; }
  const std::vector<SearchWord>& words() const { return words_; }
  const CharacterMask& initials() const { return initials_; }
  const CharacterMask& keypadInitials() const { return keypadInitials_; }
  bool allDigits() const { return allDigits_; }

  // Whether the query (lower-case letters and digits, at least one) spells this sentence's
  // words; in keypad mode a query digit also stands for the letters on its key. memo is scratch
  // space reused between calls.
  bool matchWords(std::string_view query, bool keypad, std::vector<std::uint8_t>& memo) const;
  // Whether the query from position p on is spelled by the words from word w on: each word takes
  // part with a whole spelling or with its first character, the word that ends the query with any
  // prefix of a spelling, and with flag bit 0 a word may be skipped. False once no word is left.
  bool matchFrom(std::string_view query, bool keypad, std::size_t p, std::size_t w) const;

 private:
  struct Match;

  void split(std::u16string_view original);
  void addWord(SearchWord word);

  std::u16string text_;
  std::uint32_t flag_;
  std::int32_t token_;
  std::vector<SearchWord> words_;
  CharacterMask initials_;
  CharacterMask keypadInitials_;
  bool allDigits_ = true;
};

}  // namespace zorva
