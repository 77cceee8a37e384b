#pragma once

#include <functional>
#include <memory>

namespace zorva::ui {
class Window;
}

namespace zorva::app {

// A small screen made of the toolkit's facilities (labels with Chinese text, buttons, an image
// placeholder, an activity indicator, a turned view and a half-transparent one), to look at the
// drawing and to try the window's input. onTap runs with the number of taps on its button so far.
std::shared_ptr<ui::Window> makeDemoScreen(std::function<void(int taps)> onTap = {});

}  // namespace zorva::app
