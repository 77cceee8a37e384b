#pragma once

#include <string>
#include <string_view>

#include "foundation/text/WordFilter.h"

namespace zorva {

// The account's sensitive-word filter over UTF-8 texts. Until a list loads nothing is found.
// Safe to use from several threads, a reload included.
class WordFilterWrapper {
 public:
  static constexpr char16_t kDefaultMask = u'*';

  // Loads the UTF-16LE word-list file; true on success, otherwise the previous list stays.
  bool loadFromFilter(const std::string& utf8Path);
  // Whether the text holds a listed word.
  bool needFilter(std::string_view text) const;
  // The text with every listed word overwritten by mask (one mask per UTF-16 code unit); the
  // text unchanged when no word was found, when it is empty, or when mask is 0.
  std::string filter(std::string_view text, char16_t mask) const;

  const WordFilter& wordFilter() const { return filter_; }

 private:
  WordFilter filter_;
};

}  // namespace zorva
