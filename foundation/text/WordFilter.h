#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/text/WordFilterList.h"

namespace zorva {

// Finds the words of a sensitive-word list in a text and overwrites them with a mask. Scans may
// run on any thread at the same time as a load: a scan keeps the list it started with alive.
class WordFilter {
 public:
  WordFilter();

  // Replaces the list with the file's words. On failure (cannot open or read) keeps the list.
  bool loadWordList(const std::string& utf8Path);
  // Replaces the list with the words of a list file's bytes.
  void loadWordListFromBytes(std::string_view fileBytes);

  // Scans text[0, count): each listed word found (the longest one where several start at the
  // same place) is overwritten with mask and scanning goes on after it. With a mask of 0 the
  // scan stops at the first word found and writes nothing. True when a word was found.
  bool maskWords(char16_t* text, std::size_t count, char16_t mask) const;
  bool maskWords(std::u16string& text, char16_t mask) const { return maskWords(text.data(), text.size(), mask); }

  std::shared_ptr<const WordFilterList> list() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const WordFilterList> list_;
};

}  // namespace zorva
