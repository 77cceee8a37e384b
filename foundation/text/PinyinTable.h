#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// Toneless Mandarin readings of U+4E00..U+9FBE. Each code point has one 32-bit word of up to
// three 10-bit syllable indexes (bits 0-9, 10-19, 20-29); index 0 is no syllable, 1..416 name
// syllables(). Constant data: every member is safe to call from any thread.
class PinyinTable {
 public:
  static constexpr char16_t kFirstCodePoint = 0x4E00;
  static constexpr char16_t kLastCodePoint = 0x9FBE;
  static constexpr std::size_t kWordCount = kLastCodePoint - kFirstCodePoint + 1;
  static constexpr std::uint32_t kSyllableCount = 417;  // including the empty syllable 0

  // The raw word of a code unit, 0 outside the table.
  static std::uint32_t word(char16_t unit);
  static bool hasEntry(char16_t unit);
  // The first reading, or an empty view when the code unit has none.
  static std::string_view firstSyllable(char16_t unit);
  // Appends every reading, first reading first; nothing for a code unit without entry.
  static void allSyllables(char16_t unit, std::vector<std::string_view>& out);
  // Syllable of an index; empty for 0 and for indexes of 417 and above.
  static std::string_view syllable(std::uint32_t index);

 private:
  static const std::uint32_t kWords[kWordCount];
};

}  // namespace zorva
