#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ServiceAddress.h"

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

// Draws every named screen to "<folder>/<name>.png" on Qt's offscreen platform, then, after the
// client's start and login (a guest on a fresh home folder), the home tabs ("home-<tab>.png") and the
// chat, group and recordings screens; reports one line per picture (its path). Returns the exit status.
// `loginToldAll` says whether the client holds all that the service tells after a login (some of it
// comes a moment later): the tabs' badges are read once it does.
using ScreensReport = std::function<void(const std::string&)>;
int drawScreens(RunLoop& loop, const std::filesystem::path& folder, double scale, const ServiceAddress& service,
                const ScreensReport& report, const std::function<bool()>& loginToldAll);

}  // namespace zorva::app
