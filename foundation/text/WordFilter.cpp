#include "foundation/text/WordFilter.h"

#include <algorithm>
#include <cstdio>

namespace zorva {

WordFilter::WordFilter() : list_(WordFilterList::parse({})) {}

bool WordFilter::loadWordList(const std::string& utf8Path) {
  std::FILE* file = std::fopen(utf8Path.c_str(), "rb");
  if (!file) return false;
  std::string bytes;
  char chunk[16384];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return false;
  loadWordListFromBytes(bytes);
  return true;
}

void WordFilter::loadWordListFromBytes(std::string_view fileBytes) {
  auto list = WordFilterList::parse(fileBytes);
  std::lock_guard lock(mutex_);
  list_.swap(list);
  // The previous list is released outside the lock, after any scan holding it has finished.
}

std::shared_ptr<const WordFilterList> WordFilter::list() const {
  std::lock_guard lock(mutex_);
  return list_;
}

bool WordFilter::maskWords(char16_t* text, std::size_t count, char16_t mask) const {
  const std::shared_ptr<const WordFilterList> list = this->list();
  if (list->wordCount() == 0) return false;
  const std::u16string_view view(text, count);
  bool found = false;
  std::size_t pos = 0;
  while (pos < count) {
    if (!list->mayStartWith(WordFilterList::fold(text[pos]))) {
      ++pos;
      continue;
    }
    // The longest listed word here, whatever the list's order: a probing search could miss a listed
    // word and let it through unmasked.
    const std::size_t length = list->longestMatchAt(view, pos);
    if (length == 0) {
      ++pos;
      continue;
    }
    found = true;
    if (mask == 0) break;
    std::fill_n(text + pos, length, mask);
    pos += length;
  }
  return found;
}

}  // namespace zorva
