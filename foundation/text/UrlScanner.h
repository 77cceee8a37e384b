#pragma once

#include <string_view>
#include <vector>

#include "foundation/text/TextRange.h"

namespace zorva {

// Finds web addresses in chat text with the meaning of the case-insensitive expression
//   (http(s?)://|www[0-9]*\.|wap\.|[0-9]+g\.)([a-zA-Z0-9\-_]+)(\.[a-zA-Z0-9\-_]+)+[a-zA-Z0-9\-_.:/+%?&=#|;~!@$\^\\`]*
// searched leftmost, one match after another. Hand-written: linear in the text and without the
// deep recursion a backtracking engine needs for a long address.
class UrlScanner {
 public:
  static std::vector<TextRange> findAll(std::u16string_view text);
};

}  // namespace zorva
