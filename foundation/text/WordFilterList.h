#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zorva {

// One loaded sensitive-word list: the words lower-cased ('A'..'Z' only), sorted by code units,
// with a bitmap of their first code units. Immutable, so any number of threads may scan it.
class WordFilterList {
 public:
  static constexpr std::size_t kMaxWordLength = 65535;

  // Reads a list file's bytes: UTF-16LE code units (a trailing odd byte is dropped), an optional
  // byte-order mark, one word per line ended by CR, LF or CR LF; empty lines and lines longer
  // than kMaxWordLength are skipped. Never fails: any bytes make some list.
  static std::shared_ptr<const WordFilterList> parse(std::string_view fileBytes);

  std::size_t wordCount() const { return words_.size(); }
  std::u16string_view word(std::size_t index) const;
  // Whether some word starts with this (already lower-cased) code unit.
  bool mayStartWith(char16_t unit) const { return (firstUnits_[unit >> 5] >> (unit & 31)) & 1u; }
  // Length of the longest word found at text[pos...], comparing the text lower-cased; 0 if none.
  // Every listed word that starts here is considered: a binary search probing for one word would pass
  // some by (list "a", "ab", "b" and text "ac": "a" is never probed), leaving a listed word unmasked.
  std::size_t longestMatchAt(std::u16string_view text, std::size_t pos) const;

  static char16_t fold(char16_t unit) {
    return unit >= 'A' && unit <= 'Z' ? static_cast<char16_t>(unit + ('a' - 'A')) : unit;
  }

 private:
  struct Span {
    std::uint32_t offset;
    std::uint32_t length;
  };

  std::vector<char16_t> units_;  // every word back to back: one block, no allocation per word
  std::vector<Span> words_;
  std::array<std::uint32_t, 2048> firstUnits_{};
};

}  // namespace zorva
