#pragma once

// Loads interface files: JSON in the resources' ui/ folder, one per interface name. Each object
// names a registered class; "outlet" connects it to an outlet of the owner, "connections" to
// outlets of the object itself, "actions" maps control events to the owner's actions and
// "delegate"/"dataSource" name "owner" or an object id; "subviews" lists a view's subviews and
// "viewControllers" the controllers a tab or navigation controller holds. An outlet or action the class does not
// declare, an unknown class or property, or a value of the wrong kind is a load error.
//
//   {"owner": "LoginController",
//    "objects": [{"class": "View", "outlet": "view", "frame": [0, 0, 320, 460],
//                 "subviews": [{"class": "Button", "outlet": "loginButton", "frame": [20, 200, 280, 44],
//                               "title": {"normal": "登录"}, "actions": {"touchUpInside": "onLogin"}}]}]}

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"
#include "platform/ui/Object.h"

namespace zorva::ui {

struct InterfaceLoadResult {
  std::vector<std::shared_ptr<Object>> topLevelObjects;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

class InterfaceLoader {
 public:
  // The folder of interface files (data/ui in the source tree unless set).
  static std::filesystem::path folder();
  static void setFolder(std::filesystem::path folder);

  // Loads <folder>/<name>.json with owner as the file's owner (may be null when the file declares
  // no owner connections). Every object made gets awakeFromNib after all are connected.
  static InterfaceLoadResult load(std::string_view name, Object* owner);
  static InterfaceLoadResult loadJson(const Value& document, Object* owner, std::string_view name = "<json>");
};

// Registers the toolkit's own classes (done on the first load; harmless to repeat).
void registerBuiltinClasses();

}  // namespace zorva::ui
