#include "app/ui/ScreenRegistry.h"

#include "platform/ui/ViewController.h"

namespace zorva::app {

std::shared_ptr<ui::ViewController> ScreenRegistry::make(const std::string& className, const ScreenInit& init) const {
  const auto it = factories_.find(className);
  if (it == factories_.end()) return nullptr;
  return it->second(init);
}

}  // namespace zorva::app
