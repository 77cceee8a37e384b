#pragma once

// A scrollable grid of the 50 smileys of the phiz code table, ten a row; it keeps the code of the
// last smiley pressed for its owner to read. The owner sets the content size and paging.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ScrollView.h"

namespace zorva::ui {

class Button;

class PhizView : public ScrollView {
  ZORVA_UI_CLASS(PhizView, ScrollView)
 public:
  static constexpr int kColumns = 10;
  static constexpr double kSide = 30;
  static constexpr double kColumnStep = 32;
  static constexpr double kRowStep = 40;

  // The grid with its 50 buttons (tag = index in the table); buttons need the view owned, so make
  // it with create().
  static std::shared_ptr<PhizView> create(Rect frame);
  explicit PhizView(Rect frame) : ScrollView(frame) {}

  // A button's frame in the grid.
  static Rect buttonFrame(int index);
  // The code of the last smiley pressed ("{wx"), none before the first press.
  const std::optional<std::string>& mStrSelPhiz() const { return selected_; }
  void setMStrSelPhiz(std::optional<std::string> code) { selected_ = std::move(code); }
  void onPhizPress(const Button& button);

 private:
  std::optional<std::string> selected_;
};

}  // namespace zorva::ui
