#pragma once

// The group screens' lines of the screens table: the group chat and the list of join requests and
// group notices, both over the application delegate.

#include <memory>

namespace zorva::ui {
class ViewController;
}

namespace zorva::app {

class ScreenRegistry;

void registerGroupScreens(ScreenRegistry& registry);

// The list of join requests and group notices, made through the screens table.
std::shared_ptr<ui::ViewController> makeColonyInviteList();

}  // namespace zorva::app
