#include "service/contacts/DBTUserUIRegistry.h"

#include <algorithm>

namespace zorva {

DBTUserUIRegistry& DBTUserUIRegistry::shared() {
  // Never destroyed: screens still held at the process's exit (a window kept by the application's
  // shared state) leave the registry in their destructors after every static has gone.
  static auto* registry = new DBTUserUIRegistry();
  return *registry;
}

void DBTUserUIRegistry::addDelegate(const std::shared_ptr<DBTUser_UI_Delegate>& delegate, std::int32_t uid) {
  if (!delegate) return;
  std::lock_guard lock(mutex_);
  // Records of delegates that have gone without removing themselves (a fetch's listener that ended
  // with its screen) go here: each holds its delegate's memory, and fetches come all session long.
  std::erase_if(containers_, [](const Container& container) { return container.delegate.expired(); });
  for (const auto& container : containers_)
    if (container.uid == uid && container.delegate.lock() == delegate) return;
  containers_.push_back({uid, delegate});
}

void DBTUserUIRegistry::removeDelegate(const DBTUser_UI_Delegate* delegate) {
  std::lock_guard lock(mutex_);
  std::erase_if(containers_, [delegate](const Container& container) {
    auto strong = container.delegate.lock();
    return !strong || strong.get() == delegate;
  });
}

std::vector<DBTUserUIRegistry::Container> DBTUserUIRegistry::copy() const {
  std::lock_guard lock(mutex_);
  return containers_;
}

void DBTUserUIRegistry::clear() {
  std::lock_guard lock(mutex_);
  containers_.clear();
}

}  // namespace zorva
