#pragma once

// The group screens in the client: their lines of the screens table (the group chat and the list
// of join requests and group notices, both over the application delegate), and the pictures of
// them that --screens draws once the client has signed in.

#include <functional>
#include <memory>
#include <string>

namespace zorva {
class RunLoop;
namespace ui {
class ViewController;
}
}  // namespace zorva

namespace zorva::app {

class MainWindow;
class ScreenRegistry;

void registerGroupScreens(ScreenRegistry& registry);

// The list of join requests and group notices, made through the screens table.
std::shared_ptr<ui::ViewController> makeColonyInviteList();

// Opens the embedded world's group and the request list on the window and saves each picture
// through save (its name); the number of pictures that could not be made or saved.
int drawGroupScreens(MainWindow& window, RunLoop& loop, const std::function<bool(const std::string&)>& save);

}  // namespace zorva::app
