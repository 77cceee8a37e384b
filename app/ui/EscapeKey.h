#pragma once

// The Escape key of the window when no text input or responder took it: the way back from the
// screen on top, as a person takes it there.

namespace zorva::ui {
class Application;
}

namespace zorva::app {

// An alert or an action sheet on top: its cancel button. Else a view laid over the top screen that
// closes on the key (its `escapePressed` answers true: a drop-down menu). Else the top screen's own
// way back, its front-most "返回", "取消" or "关闭" button (with everything that button does on leaving); else,
// for a screen presented over another, its dismissal. A screen with no way back of its own is left
// where it is (a call, say, ends by its buttons). True when the key did something.
bool goBackOnEscape(ui::Application& application);

}  // namespace zorva::app
