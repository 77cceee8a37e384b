#pragma once

#include <cstdint>

namespace zorva {

// The location notifier the screens still unregister from; it notifies nobody.
class location {
 public:
  static location& GetLocationCenter() {
    static location center;
    return center;
  }
  void AddNotification(const void* observer, std::int32_t repeatMinutes, bool runOnceNow) {
    (void)observer, (void)repeatMinutes, (void)runOnceNow;
  }
  void RemoveNotification(const void* observer) { (void)observer; }
};

}  // namespace zorva
