#pragma once

// The smiley codes the rich-text view recognises (the phiz code table): 50 codes of "{" and two or
// three letters, in the order they are tried. In chat text a smiley is "/" and a code; its picture
// is the application image named after the code with ".png" appended.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::ui {

class PhizTable {
 public:
  static constexpr int Count = 50;
  // The code at index 0-49 ("{wx"); "" outside.
  static std::string_view code(int index);
  // The picture name of the code at the index ("{wx.png"); "" outside.
  static std::string pictureName(int index);

  // The smiley scan's record. After a step that found a smiley: the "/" at start, the code's last
  // unit at end (UTF-16 indexes in the whole text, inclusive) and the table index; always: rest,
  // the part of the text not yet scanned (a view into the scanned text, absent when the scan is
  // over) and offset, the index of rest's first unit in the whole text. A scan begins with
  // Match{.rest = text}, which has found nothing (index -1).
  struct Match {
    std::int32_t start = 0;
    std::int32_t end = 0;
    int index = -1;
    std::int32_t offset = 0;
    std::optional<std::u16string_view> rest;
    bool found() const { return index >= 0; }
    friend bool operator==(const Match&, const Match&) = default;
  };
  // One step of the scan: the next smiley in the match's rest, with the scan moved on past its
  // code; a match that found nothing, with no rest, when there is none (or the scan was over). A
  // code must follow its "/" at once. A first "/{" that no code follows ends the scan: it and
  // everything after it, later smileys included, stay characters.
  static Match next(const Match& match);
  // Every smiley of the text, left to right, step by step.
  static std::vector<Match> scan(std::u16string_view text);
};

}  // namespace zorva::ui
