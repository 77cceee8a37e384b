#pragma once

// A stack of controllers under a navigation bar. Pushing a controller that is already on the
// stack pops back to it instead of stacking it twice.

#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Style.h"

namespace zorva::ui {


// The bar above the stack: the top controller's title (or title view) and bar buttons, and a back
// button when there is a controller to go back to.
class NavigationBar : public View {
  ZORVA_UI_CLASS(NavigationBar, View)
 public:
  static constexpr double Height = 44;
  NavigationBar();
  Label& titleLabel() { return *titleLabel_; }
  Button* backButton() const { return backButton_.get(); }
  Color tintColor = style::color::brand;
  std::shared_ptr<const Image> backgroundImage;
  void drawContent(Canvas& canvas) const override;

 private:
  friend class NavigationController;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Button> backButton_;
  std::shared_ptr<View> leftView_;
  std::shared_ptr<View> rightView_;
  std::shared_ptr<View> titleView_;
};

class NavigationController : public ViewController {
  ZORVA_UI_CLASS(NavigationController, ViewController)
 public:
  NavigationController();
  explicit NavigationController(std::shared_ptr<ViewController> root);
  ~NavigationController() override;

  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // The popped controller; null when only the root is left.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  // The controllers popped, in stack order; nothing when the controller is not on the stack.
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

  ViewController* topViewController() const;
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }

  void setNavigationBarHidden(bool hidden, bool animated);
  NavigationBar& navigationBar();
  // Shows the top controller's title and navigation item again (after code changed them).
  void updateNavigationBar() { updateBar(); }
  // Whether the stack asks the tab bar to hide (a pushed controller hides the bottom bar).
  bool hidesBottomBar() const;

  // Seconds of the push and pop slide.
  static constexpr double TransitionDuration = 0.35;

  void loadView() override;
  bool setChildViewControllers(std::vector<std::shared_ptr<ViewController>> children) override {
    setViewControllers(std::move(children), false);
    return true;
  }
  void viewWillAppear(bool animated) override;

 protected:
  std::vector<ViewController*> visibleChildren() const override;

 private:
  void transition(ViewController* from, ViewController* to, bool push, bool animated);
  void finishTransition();
  void layoutContent();
  void updateBar();

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  // A transition whose did-appear calls wait for its slide to end.
  struct Pending {
    std::shared_ptr<ViewController> from;
    std::shared_ptr<ViewController> to;
    bool animated = false;
  };
  std::optional<Pending> pending_;
  std::uint64_t transitionSerial_ = 0;
};

}  // namespace zorva::ui
