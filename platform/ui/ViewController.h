#pragma once

// A controller owns a view, loaded on first use (from the interface file of its nib name, or by
// loadView), and hears when its view appears and disappears. Containers (navigation, tab bar,
// modal presentation, a window's root) forward those calls to the controllers they show.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace zorva::ui {

class NavigationController;
class TabBarController;
class Image;

struct TabBarItem {
  std::string title;
  std::shared_ptr<const Image> image;
  std::shared_ptr<const Image> selectedImage;
  std::optional<std::string> badgeValue;
  int tag = 0;
  bool enabled = true;
};

struct BarButtonItem {
  std::string title;
  std::shared_ptr<View> customView;
  std::function<void()> action;
};

struct NavigationItem {
  std::string title;
  std::shared_ptr<View> titleView;
  std::shared_ptr<BarButtonItem> leftBarButtonItem;
  std::shared_ptr<BarButtonItem> rightBarButtonItem;
  std::shared_ptr<BarButtonItem> backBarButtonItem;
  bool hidesBackButton = false;
};

// A container controller's view: it lays its children out when its size changes.
class ContainerView : public View {
  ZORVA_UI_CLASS(ContainerView, View)
 public:
  using View::View;
  std::function<void()> onLayout;
  void layoutSubviews() override {
    if (onLayout) onLayout();
  }
};

class ViewController : public Responder {
  ZORVA_UI_CLASS(ViewController, Responder)
  ZORVA_UI_OUTLETS(ViewController, Responder)
 public:
  // "view": the controller's root view.
  static void declareOutlets(Outlets<ViewController>& outlets);
  // nibName: the interface file the view comes from (empty: loadView makes a plain view).
  explicit ViewController(std::string nibName = {});
  ~ViewController() override;

  const std::string& nibName() const { return nibName_; }
  // Loads the view first when needed.
  View& view();
  std::shared_ptr<View> viewPtr();
  bool isViewLoaded() const { return view_ != nullptr; }
  // Sets (or with null, drops) the view without the life-cycle calls.
  void setView(std::shared_ptr<View> view);

  // Makes the view: loads the nib with this controller as owner (its "view" outlet must be set),
  // or a plain view of the application frame's size.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewDidUnload() {}
  // Drops the view when it is not in a window (viewDidUnload follows).
  virtual void didReceiveMemoryWarning();
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
  // True from viewWillAppear until viewWillDisappear.
  bool isVisible() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }

  const std::string& title() const { return title_; }
  // Also retitles the navigation bar when this controller is on top of a stack.
  void setTitle(std::string title);
  bool hidesBottomBarWhenPushed = false;
  TabBarItem& tabBarItem() { return tabBarItem_; }
  NavigationItem& navigationItem() { return navigationItem_; }

  ViewController* parentViewController() const { return parent_; }
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;

  // Modal presentation over this controller's window.
  void presentModalViewController(std::shared_ptr<ViewController> controller, bool animated);
  void dismissModalViewControllerAnimated(bool animated);
  ViewController* modalViewController() const { return modal_.get(); }
  ViewController* presentingViewController() const { return presenting_; }

  Responder* nextResponder() const override;
  // "title", "nibName" (before the view loads), "hidesBottomBarWhenPushed", "tabBarItem".
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;
  // The controllers an interface file lists under a container; false for a plain controller.
  virtual bool setChildViewControllers(std::vector<std::shared_ptr<ViewController>> /*children*/) { return false; }

  // Appearance calls as a container sends them: will-appear (or will-disappear) now, did- at
  // endAppearance. A call that does not change the state is dropped, so no controller hears
  // will-appear twice. Containers forward both to the child they show.
  void beginAppearance(bool appearing, bool animated);
  void endAppearance(bool animated);

  // Every live controller, oldest first.
  static std::vector<ViewController*> liveControllers();
  // didReceiveMemoryWarning on every live controller (one destroyed meanwhile is skipped).
  static void broadcastMemoryWarning();

 protected:
  // Containers adopt and release children.
  void adoptChild(ViewController& child) { child.parent_ = this; }
  void releaseChild(ViewController& child) {
    if (child.parent_ == this) child.parent_ = nullptr;
  }
  // The children a container shows now (they appear and disappear with it).
  virtual std::vector<ViewController*> visibleChildren() const { return {}; }

 private:
  std::string nibName_;
  std::string title_;
  std::shared_ptr<View> view_;
  ViewController* parent_ = nullptr;
  std::shared_ptr<ViewController> modal_;
  ViewController* presenting_ = nullptr;
  TabBarItem tabBarItem_;
  NavigationItem navigationItem_;
  Appearance appearance_ = Appearance::Disappeared;
  bool loading_ = false;
  bool hiddenForModal_ = false;
};

}  // namespace zorva::ui
