#include "foundation/text/SearchWord.h"

namespace zorva {

void SearchWord::addSpelling(std::string spelling) {
  if (spelling.empty()) return;
  const char first = spelling.front();
  initials.set(CharacterMask::classOf(static_cast<unsigned char>(first)));
  keypadInitials.set(CharacterMask::classOf(static_cast<unsigned char>(CharacterMask::keypadDigit(
      static_cast<unsigned char>(first)))));
  spellings.push_back(std::move(spelling));
}

}  // namespace zorva
