#pragma once

#include <cstddef>

namespace zorva {

// A stretch of text counted in UTF-16 code units, as the chat screens address text.
struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace zorva
