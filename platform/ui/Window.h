#pragma once

// A window covers the screen (320×480 points); windows are stacked by level, and the key window
// is the one the window host shows and keys go to. A root controller's view fills the window
// below the status bar.

#include <memory>

#include "platform/ui/View.h"

namespace zorva::ui {

class ViewController;

class Window : public View {
  ZORVA_UI_CLASS(Window, View)
 public:
  Window();
  explicit Window(Rect frame);
  ~Window() override;

  Window* window() const override { return const_cast<Window*>(this); }

  double windowLevel() const { return level_; }
  void setWindowLevel(double level);
  bool isKeyWindow() const;
  // Shows the window (windows start hidden) and makes it key.
  void makeKeyAndVisible();
  void makeKeyWindow();
  // Shown windows are listed by the application; hiding keeps it listed but out of touches.
  void setVisible(bool visible);

  ViewController* rootViewController() const { return root_.get(); }
  void setRootViewController(std::shared_ptr<ViewController> controller);
  // Re-lays the root controller's view (after the status bar changed).
  void layoutRoot();

  Responder* nextResponder() const override;

 private:
  double level_ = WindowLevelNormal;
  std::shared_ptr<ViewController> root_;
};

}  // namespace zorva::ui
