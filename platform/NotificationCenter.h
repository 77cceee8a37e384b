#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"

namespace zorva {

struct Notification {
  std::string name;
  const void* sender = nullptr;
  Value userInfo;
};

// Delivers named notifications to observers, synchronously on the posting thread, in the order
// the observers were added. Observers may be added or removed from any thread, also from inside a
// delivery: one removed during a post gets nothing more from it.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // An empty name observes every name; a null sender accepts every sender.
  std::uint64_t addObserver(const void* observer, std::string name, const void* sender, Handler handler);
  void removeObserver(const void* observer);
  void removeObserver(const void* observer, std::string_view name);
  void removeObserverToken(std::uint64_t token);

  void post(std::string name, const void* sender = nullptr, Value userInfo = nullptr);
  void post(const Notification& notification);

 private:
  struct Registration {
    std::uint64_t token;
    const void* observer;
    std::string name;
    const void* sender;
    std::shared_ptr<Handler> handler;
    std::shared_ptr<bool> alive;
  };
  std::mutex mutex_;
  std::vector<Registration> observers_;
  std::uint64_t nextToken_ = 1;
};

}  // namespace zorva
