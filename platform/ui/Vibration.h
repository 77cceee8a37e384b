#pragma once

// A phone's vibration alert, given on a desktop by what a person notices instead: the application's
// window asks for attention (the desktop marks it urgent or flashes its entry) and a short buzz
// plays on the sound device. Each output is installed by what owns it: the window host its
// attention request while its window lives, the program the buzz. Main thread.

#include <functional>

namespace zorva::ui {

class Vibration {
 public:
  using Output = std::function<void()>;
  // Empty: none.
  static void setAttention(Output attention);
  static void setBuzz(Output buzz);
  static bool hasAttention();
  static bool hasBuzz();

  // Runs the installed outputs; how many ran (0: nothing a person would notice).
  static int vibrate();
  // The window's attention alone (a notification that arrives while the window is not in front);
  // false when no window asks for it.
  static bool requestAttention();
};

}  // namespace zorva::ui
