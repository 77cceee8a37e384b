#pragma once

#include <memory>
#include <string>

#include "foundation/net/Reachability.h"

namespace zorva {

struct Notification;

// Told of every posted reachability change with the new status.
class NetWatcherDelegate {
 public:
  virtual ~NetWatcherDelegate() = default;
  virtual void NetWatcherAlert(ReachabilityStatus status) = 0;
};

// Watches a public web host and tells its delegate of every change. Used from one thread (the one
// that starts it); stop it before its last release.
class NetReachabilityWatcher {
 public:
  static constexpr const char* kDefaultWatchedHost = "www.example.com";

  explicit NetReachabilityWatcher(std::string watchedHost = kDefaultWatchedHost);
  ~NetReachabilityWatcher();
  NetReachabilityWatcher(const NetReachabilityWatcher&) = delete;
  NetReachabilityWatcher& operator=(const NetReachabilityWatcher&) = delete;

  void StartWatcher();
  void StopWatcher();
  void reachabilityChanged(const Notification& notification);

  std::shared_ptr<Reachability> hostReach;
  std::shared_ptr<NetWatcherDelegate> netWatcherDelegate;

 private:
  std::string watchedHost_;
};

}  // namespace zorva
