#pragma once

// The pictures of the one-to-one chat that --screens draws once the client has signed in: the
// rows of each kind, the composing bar with the smiley keyboard and the picture preview.

#include <functional>
#include <string>

namespace zorva {
class RunLoop;
}

namespace zorva::app {

class MainWindow;

// Opens the chat with a user of the embedded world on the window and saves each picture through
// save (its name); the number of pictures that could not be made or saved.
int drawChatScreens(MainWindow& window, RunLoop& loop, const std::function<bool(const std::string&)>& save);

}  // namespace zorva::app
