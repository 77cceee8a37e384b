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

  // One smiley found in a text: the "/" at start, the code's last unit at end (UTF-16 indexes,
  // inclusive) and the table index.
  struct Match {
    std::int32_t start = 0;
    std::int32_t end = 0;
    int index = 0;
    friend bool operator==(const Match&, const Match&) = default;
  };
  // Every smiley of the text, left to right: a code must follow its "/" at once. A "/{" that no
  // code follows stays characters and the scan goes on after it.
  static std::vector<Match> scan(std::u16string_view text);
};

}  // namespace zorva::ui
