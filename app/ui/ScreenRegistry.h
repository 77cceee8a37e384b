#pragma once

// Makes the screens the navigation facade opens, by class name. Every screen is registered once in
// the screens table (ScreenTable.cpp); tests put their own stand-ins in place of a screen.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zorva::ui {
class ViewController;
}

namespace zorva::app {

// What a screen is made with: the interface file, and for the few screens made otherwise, their
// construction arguments.
struct ScreenInit {
  std::string nibName;
  std::string url;    // the in-app browser
  std::string title;  // the in-app browser
  bool isDialedByMe = false;  // the call screen
};

class ScreenRegistry {
 public:
  using Factory = std::function<std::shared_ptr<ui::ViewController>(const ScreenInit&)>;

  // Every screen of the client, from the screens table.
  static ScreenRegistry withAllScreens();

  void add(const std::string& className, Factory factory) { factories_[className] = std::move(factory); }
  bool has(const std::string& className) const { return factories_.count(className) != 0; }
  // Null for a class nobody registered.
  std::shared_ptr<ui::ViewController> make(const std::string& className, const ScreenInit& init) const;

  // A factory for a controller class constructed from the interface file's name.
  template <class Controller>
  static Factory fromNib() {
    return [](const ScreenInit& init) { return std::make_shared<Controller>(init.nibName); };
  }

 private:
  std::map<std::string, Factory> factories_;
};

}  // namespace zorva::app
