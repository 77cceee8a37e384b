#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorva {
class RunLoop;
}
namespace zorva::ui {
class Window;
}

namespace zorva::app {

// A screen a person can look at without a display: built on demand, drawn to "<name>.png".
struct NamedScreen {
  std::string name;
  std::function<std::shared_ptr<ui::Window>()> build;
};
const std::vector<NamedScreen>& namedScreens();

// Draws every named screen to "<folder>/<name>.png" on Qt's offscreen platform; prints one line
// per picture. Returns the program's exit status.
int drawScreens(RunLoop& loop, const std::filesystem::path& folder, double scale);

// Shows the demonstration screen in a window on the platform (empty: Qt's choice, e.g. the
// display, or QT_QPA_PLATFORM) until the window is closed. Returns the exit status.
int runWindow(RunLoop& loop, const std::string& platform, double scale);

}  // namespace zorva::app
