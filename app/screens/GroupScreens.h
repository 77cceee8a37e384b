#pragma once

// The pictures of the group screens that --screens draws once the client has signed in.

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

// Opens the embedded world's group and the request list on the window and saves each picture
// through save (its name); the number of pictures that could not be made or saved.
int drawGroupScreens(MainWindow& window, RunLoop& loop, const std::function<bool(const std::string&)>& save);

}  // namespace zorva::app
