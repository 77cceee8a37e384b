#pragma once

#include <cstdint>

namespace zorva {

// A set of character classes: '0'..'9' are classes 0..9, letters of either case 10..35.
// Other characters have no class (-1), which is never in a mask.
struct CharacterMask {
  std::uint16_t digits = 0;
  std::uint32_t letters = 0;

  static constexpr int kNoClass = -1;

  static constexpr int classOf(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a') + 10;
    if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A') + 10;
    return kNoClass;
  }

  // The phone-keypad digit of a character: digits stay, letters map by the keypad, others give 0.
  static constexpr char keypadDigit(char32_t c) {
    constexpr const char* kKeypad = "22233344455566677778889999";
    if (c >= '0' && c <= '9') return static_cast<char>(c);
    if (c >= 'a' && c <= 'z') return kKeypad[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kKeypad[c - 'A'];
    return 0;
  }

  constexpr void set(int cls) {
    if (cls >= 0 && cls < 10) digits = static_cast<std::uint16_t>(digits | (1u << cls));
    else if (cls >= 10 && cls < 36) letters |= 1u << (cls - 10);
  }
  constexpr bool test(int cls) const {
    if (cls >= 0 && cls < 10) return (digits >> cls) & 1u;
    if (cls >= 10 && cls < 36) return (letters >> (cls - 10)) & 1u;
    return false;
  }
  constexpr void merge(const CharacterMask& other) {
    digits = static_cast<std::uint16_t>(digits | other.digits);
    letters |= other.letters;
  }
};

}  // namespace zorva
