#pragma once

// Keeps a screen with text fields usable with the on-screen keyboard up: while the keyboard shows, the
// page that holds the focused field (the screen's subview it lies in, so a title bar beside it
// stays) scrolls up inside its frame just far enough that the field and the button that submits
// it stay above the keyboard, and back when the keyboard goes. A tap on the screen's background
// (what no control takes) puts the keyboard away. Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/Geometry.h"

namespace zorva::ui {

class View;

class KeyboardAvoider {
 public:
  // The button that submits the page of a focused field, or null when it has none.
  using SubmitFor = std::function<ui::View*(const ui::View& field)>;
  // Room left between what must stay in sight and the keyboard's top.
  static constexpr double kGap = 8;

  KeyboardAvoider(std::shared_ptr<ui::View> root, SubmitFor submitFor);
  ~KeyboardAvoider();
  KeyboardAvoider(const KeyboardAvoider&) = delete;
  KeyboardAvoider& operator=(const KeyboardAvoider&) = delete;

  // How far the page is scrolled up now.
  double shift() const;
  // The screen's background was tapped: the focused field inside it lets go of the keyboard.
  void backgroundTapped();

 private:
  // Scrolls for a keyboard whose top is at keyboardTop (window coordinates); none: the keyboard is down.
  void apply(std::optional<double> keyboardTop);

  // Scrolls the view by `by` (0: back in place), clipping it to its frame while scrolled.
  void scroll(ui::View& view, double by);

  std::weak_ptr<ui::View> root_;
  SubmitFor submitFor_;
  std::weak_ptr<ui::View> scrolled_;
  bool clippedBefore_ = false;
};

}  // namespace zorva::ui
