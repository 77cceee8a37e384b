#pragma once

#include <memory>
#include <mutex>

namespace zorva {

// Holds the one implementation of an upward interface that the layers above install at start-up
// (and tests replace). Empty until installed; callers treat an empty slot as "nothing to ask".
template <class Interface>
class PortSlot {
 public:
  static std::shared_ptr<Interface> get() {
    std::lock_guard lock(mutex_);
    return instance_;
  }
  static void set(std::shared_ptr<Interface> instance) {
    std::lock_guard lock(mutex_);
    instance_ = std::move(instance);
  }

 private:
  static inline std::mutex mutex_;
  static inline std::shared_ptr<Interface> instance_;
};

}  // namespace zorva
