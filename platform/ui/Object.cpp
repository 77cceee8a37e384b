#include "platform/ui/Object.h"

namespace zorva::ui {

bool ClassInfo::isKindOf(std::string_view className) const {
  for (const ClassInfo* info = this; info; info = info->base) {
    if (info->name == className) return true;
  }
  return false;
}

const ClassInfo& Object::staticClassInfo() {
  static const ClassInfo info{"Object", nullptr, {}};
  return info;
}

bool Object::applyProperty(std::string_view key, const Value& /*value*/, std::string& error) {
  error = "unknown property \"" + std::string(key) + "\" for " + className();
  return false;
}

ClassRegistry& ClassRegistry::shared() {
  static ClassRegistry registry;
  return registry;
}

void ClassRegistry::add(const ClassInfo& info) { classes_[info.name] = &info; }

const ClassInfo* ClassRegistry::find(std::string_view name) const {
  const auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second;
}

std::shared_ptr<Object> ClassRegistry::make(std::string_view name) const {
  const ClassInfo* info = find(name);
  if (!info || !info->make) return nullptr;
  return info->make();
}

}  // namespace zorva::ui
