#pragma once

// The 50 smileys: each has an index, a wire code ("/{" and a short tag, as message text carries
// it) and a display text ("[微笑]", as edited text shows it). Whole texts convert both ways in
// one pass over the text.

#include <string>
#include <string_view>
#include <vector>

namespace zorva::ui {

class SmileyUtil {
 public:
  static constexpr int Count = 50;

  // The row's display text; "" for an index outside 0-49.
  static std::string GetSmileyText(int index);
  // The 50 display texts in index order (the name list the pickers take their texts from).
  static std::vector<std::string> displayTexts();
  // The row's wire code; "" for an index outside 0-49.
  static std::string GetSmileyFilename(int index);
  // The picture of a row: its wire code without the leading "/", then ".png"; "" outside 0-49.
  static std::string pictureName(int index);
  // Every display text replaced by its wire code. A text without both "[" and "]" is returned as is.
  static std::string convertSmiley(std::string_view text);
  // Every wire code replaced by its display text (plain substring matching: "/{wxyz" becomes
  // "[微笑]yz"). A text without "/{" is returned as is.
  static std::string convertSmileyToDisplayMode(std::string_view text);
};

}  // namespace zorva::ui
