#include "platform/ui/ScrollingAndInputClasses.h"
#include "platform/ui/InterfaceLoader.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/Files.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace zorva::ui {

namespace {
std::filesystem::path& folderSlot() {
  static std::filesystem::path folder;
  return folder;
}

const std::set<std::string, std::less<>> Reserved = {"class",      "id",       "outlet",  "connections",
                                                       "actions",    "delegate", "dataSource", "subviews",
                                                       "viewControllers", "comment"};

const std::map<std::string, std::uint32_t, std::less<>> EventNames = {
    {"touchDown", ControlEvent::TouchDown},
    {"touchDownRepeat", ControlEvent::TouchDownRepeat},
    {"touchDragInside", ControlEvent::TouchDragInside},
    {"touchDragOutside", ControlEvent::TouchDragOutside},
    {"touchDragEnter", ControlEvent::TouchDragEnter},
    {"touchDragExit", ControlEvent::TouchDragExit},
    {"touchUpInside", ControlEvent::TouchUpInside},
    {"touchUpOutside", ControlEvent::TouchUpOutside},
    {"touchCancel", ControlEvent::TouchCancel},
    {"valueChanged", ControlEvent::ValueChanged},
    {"editingDidBegin", ControlEvent::EditingDidBegin},
    {"editingChanged", ControlEvent::EditingChanged},
    {"editingDidEnd", ControlEvent::EditingDidEnd},
    {"editingDidEndOnExit", ControlEvent::EditingDidEndOnExit},
};

// One load: the objects made, by id, and the connections to make once all exist.
class Loading {
 public:
  Loading(Object* owner, std::string_view name) : owner_(owner), name_(name) {}

  bool run(const Value& document, InterfaceLoadResult& result) {
    if (!document.is_object()) return fail("the file must hold a JSON object");
    if (document.contains("owner")) {
      if (!document["owner"].is_string()) return fail("\"owner\" must be a class name");
      const std::string ownerClass = document["owner"].get<std::string>();
      if (owner_ && !owner_->isKindOf(ownerClass)) {
        return fail("the owner is a " + owner_->className() + ", the file expects a " + ownerClass);
      }
    }
    if (!document.contains("objects") || !document["objects"].is_array()) return fail("\"objects\" must be a list");
    for (const auto& item : document["objects"]) {
      auto made = make(item, "objects");
      if (!made) return false;
      result.topLevelObjects.push_back(std::move(made));
    }
    for (auto& link : links_) {
      if (!connect(link)) return false;
    }
    for (const auto& object : made_) object->awakeFromNib();
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  struct Link {
    std::shared_ptr<Object> object;
    std::string path;
    const Value* spec;
  };

  bool fail(std::string message) {
    error_ = std::string(name_) + ": " + message;
    return false;
  }

  std::shared_ptr<Object> make(const Value& spec, const std::string& path) {
    if (!spec.is_object() || !spec.contains("class") || !spec["class"].is_string()) {
      fail(path + ": each object needs a \"class\"");
      return nullptr;
    }
    const std::string cls = spec["class"].get<std::string>();
    auto object = ClassRegistry::shared().make(cls);
    if (!object) {
      fail(path + ": unknown class \"" + cls + "\"");
      return nullptr;
    }
    const std::string here = path + "/" + cls;
    if (spec.contains("id")) {
      if (!spec["id"].is_string() || spec["id"].get<std::string>() == "owner" || ids_.count(spec["id"].get<std::string>())) {
        fail(here + ": \"id\" must be a unique name other than \"owner\"");
        return nullptr;
      }
      ids_[spec["id"].get<std::string>()] = object;
    }
    auto* view = dynamic_cast<View*>(object.get());
    for (const auto& [key, value] : spec.items()) {
      if (Reserved.count(key)) continue;
      std::string why;
      if (!object->applyProperty(key, value, why)) {
        fail(here + ": " + why);
        return nullptr;
      }
    }
    if (spec.contains("viewControllers")) {
      auto* container = dynamic_cast<ViewController*>(object.get());
      if (!container || !spec["viewControllers"].is_array()) {
        fail(here + ": \"viewControllers\" must be a list, on a container controller");
        return nullptr;
      }
      std::vector<std::shared_ptr<ViewController>> children;
      for (const auto& child : spec["viewControllers"]) {
        auto made = std::dynamic_pointer_cast<ViewController>(make(child, here));
        if (!made) {
          if (error_.empty()) fail(here + ": \"viewControllers\" holds controllers only");
          return nullptr;
        }
        children.push_back(std::move(made));
      }
      if (!container->setChildViewControllers(std::move(children))) {
        fail(here + ": a " + container->className() + " holds no child controllers");
        return nullptr;
      }
    }
    if (spec.contains("subviews")) {
      if (!view || !spec["subviews"].is_array()) {
        fail(here + ": \"subviews\" must be a list, on a view");
        return nullptr;
      }
      for (const auto& child : spec["subviews"]) {
        auto made = make(child, here);
        if (!made) return nullptr;
        auto childView = std::dynamic_pointer_cast<View>(made);
        if (!childView) {
          fail(here + ": a subview must be a view, not a " + made->className());
          return nullptr;
        }
        view->addSubview(std::move(childView));
      }
    }
    made_.push_back(object);
    links_.push_back(Link{object, here, &spec});
    return object;
  }

  // "owner" or an object id.
  std::shared_ptr<Object> target(const Value& ref, const std::string& path) {
    if (!ref.is_string()) {
      fail(path + ": a connection names \"owner\" or an object id");
      return nullptr;
    }
    const std::string name = ref.get<std::string>();
    if (name == "owner") {
      if (!owner_) {
        fail(path + ": connects to the owner, but the file was loaded without one");
        return nullptr;
      }
      auto shared = owner_->weak_from_this().lock();
      if (!shared) fail(path + ": the owner must be held by a shared_ptr to be connected");
      return shared;
    }
    const auto it = ids_.find(name);
    if (it == ids_.end()) {
      fail(path + ": no object with id \"" + name + "\"");
      return nullptr;
    }
    return it->second;
  }

  bool setOutlet(Object& holder, const std::string& outlet, const std::shared_ptr<Object>& value, const std::string& path) {
    const OutletTable* table = holder.outletTable();
    const auto it = table ? table->outlets.find(outlet) : decltype(table->outlets.end()){};
    if (!table || it == table->outlets.end()) {
      return fail(path + ": " + holder.className() + " declares no outlet \"" + outlet + "\"");
    }
    if (!it->second.set(holder, value)) {
      return fail(path + ": outlet \"" + outlet + "\" of " + holder.className() + " cannot hold a " + value->className());
    }
    return true;
  }

  bool connect(const Link& link) {
    const Value& spec = *link.spec;
    if (spec.contains("outlet")) {
      if (!spec["outlet"].is_string()) return fail(link.path + ": \"outlet\" must be a name");
      if (!owner_) return fail(link.path + ": sets an owner outlet, but the file was loaded without an owner");
      if (!setOutlet(*owner_, spec["outlet"].get<std::string>(), link.object, link.path)) return false;
    }
    if (spec.contains("connections")) {
      if (!spec["connections"].is_object()) return fail(link.path + ": \"connections\" must map outlets to ids");
      for (const auto& [outlet, ref] : spec["connections"].items()) {
        auto value = target(ref, link.path);
        if (!value || !setOutlet(*link.object, outlet, value, link.path)) return false;
      }
    }
    for (const char* property : {"delegate", "dataSource"}) {
      if (!spec.contains(property)) continue;
      auto value = target(spec[property], link.path);
      if (!value) return false;
      if (!link.object->connectProperty(property, value)) {
        return fail(link.path + ": " + link.object->className() + " has no " + property + " that a " + value->className() +
                    " can be");
      }
    }
    if (spec.contains("actions")) {
      auto control = std::dynamic_pointer_cast<Control>(link.object);
      if (!control || !spec["actions"].is_object()) return fail(link.path + ": \"actions\" belong to controls");
      for (const auto& [eventName, actionName] : spec["actions"].items()) {
        const auto event = EventNames.find(eventName);
        if (event == EventNames.end()) return fail(link.path + ": unknown control event \"" + eventName + "\"");
        if (!actionName.is_string()) return fail(link.path + ": an action is named by a string");
        auto owner = target("owner", link.path);
        if (!owner) return false;
        const OutletTable* table = owner->outletTable();
        const std::string action = actionName.get<std::string>();
        const auto found = table ? table->actions.find(action) : decltype(table->actions.end()){};
        if (!table || found == table->actions.end()) {
          return fail(link.path + ": " + owner->className() + " declares no action \"" + action + "\"");
        }
        std::weak_ptr<Object> weakOwner = owner;
        auto run = found->second;
        control->addTarget(
            weakOwner,
            [weakOwner, run](Control& sender) {
              if (auto o = weakOwner.lock()) run(*o, sender);
            },
            event->second);
      }
    }
    return true;
  }

  Object* owner_;
  std::string_view name_;
  std::string error_;
  std::map<std::string, std::shared_ptr<Object>, std::less<>> ids_;
  std::vector<std::shared_ptr<Object>> made_;
  std::vector<Link> links_;
};
}  // namespace

void registerBuiltinClasses() {
  auto& r = ClassRegistry::shared();
  r.registerClass<View>();
  r.registerClass<ContainerView>();
  r.registerClass<Control>();
  r.registerClass<Label>();
  r.registerClass<Button>();
  r.registerClass<ImageView>();
  r.registerClass<ActivityIndicatorView>();
  r.registerClass<Window>();
  r.registerClass<AlertView>();
  r.registerClass<ActionSheet>();
  r.registerClass<NavigationBar>();
  r.registerClass<TabBar>();
  r.registerClass<ViewController>();
  r.registerClass<NavigationController>();
  r.registerClass<TabBarController>();
  r.registerClass<TapGestureRecognizer>();
  r.registerClass<LongPressGestureRecognizer>();
  r.registerClass<PanGestureRecognizer>();
  registerScrollingAndInputClasses();
}

std::filesystem::path InterfaceLoader::folder() {
  if (!folderSlot().empty()) return folderSlot();
  return AppFolders::shared().resources() / "ui";
}

void InterfaceLoader::setFolder(std::filesystem::path folder) { folderSlot() = std::move(folder); }

InterfaceLoadResult InterfaceLoader::loadJson(const Value& document, Object* owner, std::string_view name) {
  registerBuiltinClasses();
  InterfaceLoadResult result;
  Loading loading(owner, name);
  if (!loading.run(document, result)) {
    result.topLevelObjects.clear();
    result.error = loading.error();
  }
  return result;
}

InterfaceLoadResult InterfaceLoader::load(std::string_view name, Object* owner) {
  // Names come from code, but a name must never reach outside the folder.
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
      name.front() == '.') {
    return InterfaceLoadResult{{}, "\"" + std::string(name) + "\" is not an interface name"};
  }
  const auto text = files::read(folder() / (std::string(name) + ".json"));
  if (!text) return InterfaceLoadResult{{}, std::string(name) + ": no interface file in " + folder().string()};
  const Value document = Value::parse(*text, nullptr, false);
  if (document.is_discarded()) return InterfaceLoadResult{{}, std::string(name) + ": not valid JSON"};
  return loadJson(document, owner, name);
}

}  // namespace zorva::ui
