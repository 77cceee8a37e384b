#pragma once

// The frame of a page of the Me side: the page background and the title bar with a back button.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace zorva::app {

// The 320 × 460 root with its title bar; the back button runs back.
std::shared_ptr<ui::View> makeMePage(const std::string& title, std::function<void()> back);

}  // namespace zorva::app
