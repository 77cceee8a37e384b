#pragma once

// The root of the toolkit's classes: a runtime class name with its base chain (for class tests by
// name and for making objects named in interface files), outlets and actions declared once per class.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"

namespace zorva::ui {

class Object;

// A class known by name: its base (null at the root) and, when it can be made from an interface
// file, its factory.
struct ClassInfo {
  std::string name;
  const ClassInfo* base = nullptr;
  std::function<std::shared_ptr<Object>()> make;

  bool isKindOf(std::string_view className) const;
};

// Outlets and actions a class declares, by name. Setting an outlet checks the value's class.
struct OutletTable {
  using Setter = std::function<bool(Object& owner, const std::shared_ptr<Object>& value)>;
  using Getter = std::function<Object*(const Object& owner)>;
  using Action = std::function<void(Object& owner, Object& sender)>;
  struct Outlet {
    Setter set;
    Getter get;
  };
  std::map<std::string, Outlet, std::less<>> outlets;
  std::map<std::string, Action, std::less<>> actions;
};

// Builds an OutletTable for class T from member pointers:
//   static void declareOutlets(Outlets<LoginController>& t) {
//     t.outlet("loginButton", &LoginController::loginButton).action("onLogin", &LoginController::onLogin); }
// Members may be shared_ptr<X> (retained), weak_ptr<X> (not retained) or X* (not retained).
template <class T>
class Outlets {
 public:
  explicit Outlets(OutletTable& table) : table_(table) {}

  template <class X>
  Outlets& outlet(std::string name, std::shared_ptr<X> T::*member) {
    table_.outlets[std::move(name)] = {
        [member](Object& owner, const std::shared_ptr<Object>& value) {
          auto typed = std::dynamic_pointer_cast<X>(value);
          if (!typed && value) return false;
          static_cast<T&>(owner).*member = std::move(typed);
          return true;
        },
        [member](const Object& owner) -> Object* { return (static_cast<const T&>(owner).*member).get(); }};
    return *this;
  }
  template <class X>
  Outlets& outlet(std::string name, std::weak_ptr<X> T::*member) {
    table_.outlets[std::move(name)] = {
        [member](Object& owner, const std::shared_ptr<Object>& value) {
          auto typed = std::dynamic_pointer_cast<X>(value);
          if (!typed && value) return false;
          static_cast<T&>(owner).*member = typed;
          return true;
        },
        [member](const Object& owner) -> Object* { return (static_cast<const T&>(owner).*member).lock().get(); }};
    return *this;
  }
  template <class X>
  Outlets& outlet(std::string name, X* T::*member) {
    table_.outlets[std::move(name)] = {
        [member](Object& owner, const std::shared_ptr<Object>& value) {
          auto* typed = dynamic_cast<X*>(value.get());
          if (!typed && value) return false;
          static_cast<T&>(owner).*member = typed;
          return true;
        },
        [member](const Object& owner) -> Object* { return static_cast<const T&>(owner).*member; }};
    return *this;
  }
  // An outlet reached through accessors instead of a member.
  Outlets& outlet(std::string name, std::function<bool(T&, const std::shared_ptr<Object>&)> set,
                  std::function<Object*(const T&)> get) {
    table_.outlets[std::move(name)] = {
        [set](Object& owner, const std::shared_ptr<Object>& value) { return set(static_cast<T&>(owner), value); },
        [get](const Object& owner) { return get(static_cast<const T&>(owner)); }};
    return *this;
  }
  // An action with or without the sender.
  Outlets& action(std::string name, void (T::*method)(Object& sender)) {
    table_.actions[std::move(name)] = [method](Object& owner, Object& sender) { (static_cast<T&>(owner).*method)(sender); };
    return *this;
  }
  Outlets& action(std::string name, void (T::*method)()) {
    table_.actions[std::move(name)] = [method](Object& owner, Object&) { (static_cast<T&>(owner).*method)(); };
    return *this;
  }

 private:
  OutletTable& table_;
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;

  static const ClassInfo& staticClassInfo();
  virtual const ClassInfo& classInfo() const { return staticClassInfo(); }
  const std::string& className() const { return classInfo().name; }
  bool isKindOf(std::string_view className) const { return classInfo().isKindOf(className); }

  // The outlets and actions this object's class declares (the base classes' included); null when none.
  virtual const OutletTable* outletTable() const { return nullptr; }
  // Connects a delegate-like property named in an interface file ("delegate", "dataSource") to target.
  // False when this class has no such property or target does not fit it.
  virtual bool connectProperty(std::string_view /*property*/, const std::shared_ptr<Object>& /*target*/) { return false; }
  // Sets a property named in an interface file; false with why in error when the key or value is wrong.
  virtual bool applyProperty(std::string_view key, const Value& value, std::string& error);
  // Called once an interface file that made this object has made and connected every object.
  virtual void awakeFromNib() {}
};

// Classes by name. Built-in classes register themselves; the application registers its own.
class ClassRegistry {
 public:
  static ClassRegistry& shared();
  void add(const ClassInfo& info);
  const ClassInfo* find(std::string_view name) const;
  std::shared_ptr<Object> make(std::string_view name) const;
  template <class T>
  void registerClass() {
    (void)T::staticClassInfo();
  }

 private:
  std::map<std::string, const ClassInfo*, std::less<>> classes_;
};

namespace detail {
template <class T>
std::function<std::shared_ptr<Object>()> factoryFor() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    return [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
  } else {
    return {};
  }
}
// Registers T's ClassInfo when first asked for it.
template <class T>
const ClassInfo& registeredInfo(const char* name, const ClassInfo& base) {
  static const ClassInfo info = [&] {
    ClassInfo made{name, &base, factoryFor<T>()};
    return made;
  }();
  static const bool added = (ClassRegistry::shared().add(info), true);
  (void)added;
  return info;
}
}  // namespace detail

}  // namespace zorva::ui

// Inside a class body: gives the class its runtime name and base. `Cls` must name the class itself.
#define ZORVA_UI_CLASS(Cls, Base)                                                                       \
 public:                                                                                               \
  static const ::zorva::ui::ClassInfo& staticClassInfo() {                                             \
    return ::zorva::ui::detail::registeredInfo<Cls>(#Cls, Base::staticClassInfo());                    \
  }                                                                                                    \
  const ::zorva::ui::ClassInfo& classInfo() const override { return staticClassInfo(); }              \
                                                                                                       \
 private:

// Inside a class body after ZORVA_UI_CLASS: the class declares outlets and actions with a
// `static void declareOutlets(::zorva::ui::Outlets<Cls>&)`; those of its bases are kept.
#define ZORVA_UI_OUTLETS(Cls, Base)                                                                     \
 public:                                                                                               \
  const ::zorva::ui::OutletTable* outletTable() const override {                                       \
    static const ::zorva::ui::OutletTable table = [this] {                                             \
      ::zorva::ui::OutletTable t;                                                                      \
      if (const auto* inherited = this->Base::outletTable()) t = *inherited;                          \
      ::zorva::ui::Outlets<Cls> adder(t);                                                              \
      Cls::declareOutlets(adder);                                                                      \
      return t;                                                                                        \
    }();                                                                                               \
    return &table;                                                                                     \
  }                                                                                                    \
                                                                                                       \
 private:
