#pragma once

// Draws view trees: the views record into a Canvas (background colour or pattern, content,
// drawRect, subviews back to front, layer border on top), which is then replayed onto Qt. The
// values drawn are the presentation values at a clock time, so running animations show their
// in-between state. This header names no Qt type.

#include <filesystem>

#include "platform/Clock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace zorva::ui {

class Application;
class View;

// Records the view and its subviews in the coordinates of the view's superview. Hidden views and
// fully transparent ones record nothing; clipping happens only where a view asks for it.
void recordView(View& view, Canvas& canvas, TimePoint at);
// Lays out and records the application's shown windows, back to front, in screen points, and the
// status bar over them unless it is hidden.
void recordScreen(Application& application, Canvas& canvas, TimePoint at);

// Replays a recording over a background colour into a bitmap of size × scale pixels.
Bitmap renderCanvas(const Canvas& canvas, Size size, double scale, Color background = Color::white());
// Lays out the view, then draws it with its frame's origin at the bitmap's top-left corner.
Bitmap renderView(View& view, double scale, TimePoint at, Color background = Color::white());

}  // namespace zorva::ui
