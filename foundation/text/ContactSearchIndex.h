#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/text/SearchSentence.h"

namespace zorva {

// Finds the tokens (user ids) whose sentences (nicknames, remarks) a typed query means: by text,
// by pinyin spelling and initials, or by phone-keypad digits. Not thread-safe: one thread (the
// main thread) owns it.
class ContactSearchIndex {
 public:
  // Query flag bits.
  static constexpr std::uint32_t kText = 0x1;
  static constexpr std::uint32_t kSpelling = 0x2;
  static constexpr std::uint32_t kKeypad = 0x4;

  // The process's index, used by the buddy list.
  static ContactSearchIndex& shared();

  // Adds a sentence at the end; text and token are not compared with those already held.
  void addSentence(std::u16string_view sentence, std::uint32_t flag, std::int32_t token);
  void addSentence(std::string_view utf8Sentence, std::uint32_t flag, std::int32_t token);
  void removeAllSentences();
  // The matching tokens in the order their sentences were added, each once.
  std::vector<std::int32_t> search(std::u16string_view query, std::uint32_t flag) const;
  std::vector<std::int32_t> search(std::string_view utf8Query, std::uint32_t flag) const;


 private:
  std::vector<SearchSentence> sentences_;
};

}  // namespace zorva
