#pragma once

#include <string>
#include <vector>

#include "foundation/text/CharacterMask.h"

namespace zorva {

// One word of a search sentence: its spellings (lower-case ASCII letters or digits; one per
// reading for a Chinese character) and the classes of their first characters.
struct SearchWord {
  std::vector<std::string> spellings;
  CharacterMask initials;
  CharacterMask keypadInitials;
  bool isDigitWord = false;

  // Adds a non-empty spelling and records its initial.
  void addSpelling(std::string spelling);
};

}  // namespace zorva
