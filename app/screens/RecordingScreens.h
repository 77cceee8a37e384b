#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/screens/Screens.h"

namespace zorva {
class RunLoop;
}

namespace zorva::app {

class MainWindow;

// The recording panels as pictures, on a studio that answers as a recording of 95 s would:
// "record-panel" (recording, with 12 s of pre-recorded audio), "perform-idle", "perform-recording"
// and "clip-editor" (the edit panel with a stretch chosen).
std::vector<NamedScreen> recordingScreens();

// The recordings page of the signed-in client, each list as the embedded world fills it:
// "recordings-hot", "recordings-latest", "recordings-subscribed" and "recordings-own", then a
// recording's page with its comments, "recordings-detail", a performer's fans and another's follows,
// "recordings-fans" and "recordings-follows", and the own takes on the device, "recordings-local".
// Returns the number of pictures that could not be drawn.
int drawRecordingsPages(MainWindow& window, RunLoop& loop, const std::function<bool(const std::string&)>& save);

}  // namespace zorva::app
