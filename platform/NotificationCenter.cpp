#include "platform/NotificationCenter.h"

#include <algorithm>

namespace zorva {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

std::uint64_t NotificationCenter::addObserver(const void* observer, std::string name, const void* sender,
                                              Handler handler) {
  std::lock_guard lock(mutex_);
  std::uint64_t token = nextToken_++;
  observers_.push_back(Registration{token, observer, std::move(name), sender,
                                    std::make_shared<Handler>(std::move(handler)), std::make_shared<bool>(true)});
  return token;
}

void NotificationCenter::removeObserver(const void* observer) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [&](const Registration& r) {
    if (r.observer != observer) return false;
    *r.alive = false;
    return true;
  });
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [&](const Registration& r) {
    if (r.observer != observer || r.name != name) return false;
    *r.alive = false;
    return true;
  });
}

void NotificationCenter::removeObserverToken(std::uint64_t token) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [&](const Registration& r) {
    if (r.token != token) return false;
    *r.alive = false;
    return true;
  });
}

void NotificationCenter::post(std::string name, const void* sender, Value userInfo) {
  post(Notification{std::move(name), sender, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<Registration> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& r : observers_) {
      if ((r.name.empty() || r.name == notification.name) && (r.sender == nullptr || r.sender == notification.sender)) {
        matching.push_back(r);
      }
    }
  }
  for (const auto& r : matching) {
    // The flag is written under the lock; a removal on another thread racing with this read may still
    // let one last delivery through, as with any observer removed while a post is under way.
    bool alive;
    {
      std::lock_guard lock(mutex_);
      alive = *r.alive;
    }
    if (alive) (*r.handler)(notification);
  }
}

}  // namespace zorva
