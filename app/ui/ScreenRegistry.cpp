#include "app/ui/ScreenRegistry.h"

#include "platform/ui/ViewController.h"

namespace zorva::app {

std::shared_ptr<ui::ViewController> ScreenRegistry::make(const std::string& className, const ScreenInit& init) const {
  const auto it = factories_.find(className);
  if (it == factories_.end()) return nullptr;
  return it->second(init);
}

std::vector<std::string> ScreenRegistry::classNames() const {
  std::vector<std::string> names;
  for (const auto& [name, factory] : factories_) names.push_back(name);
  return names;
}

}  // namespace zorva::app
