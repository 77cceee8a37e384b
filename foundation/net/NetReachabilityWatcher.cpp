#include "foundation/net/NetReachabilityWatcher.h"

#include <cstdio>

#include "platform/NotificationCenter.h"
#include "foundation/files/FileOps.h"

namespace zorva {

NetReachabilityWatcher::NetReachabilityWatcher(std::string watchedHost) : watchedHost_(std::move(watchedHost)) {}

NetReachabilityWatcher::~NetReachabilityWatcher() {
  // Leaving the centre here too, so a watcher dropped without StopWatcher is never called.
  NotificationCenter::defaultCenter().removeObserver(this);
  netWatcherDelegate.reset();
  hostReach.reset();
}

void NetReachabilityWatcher::StartWatcher() {
  NotificationCenter::defaultCenter().addObserver(
      this, kNetworkReachabilityChangedNotification, nullptr,
      [this](const Notification& notification) { reachabilityChanged(notification); });
  hostReach = Reachability::reachabilityWithHostName(watchedHost_);
  if (hostReach) hostReach->startNotifier();
}

void NetReachabilityWatcher::StopWatcher() {
  Utils::consoleLog("net watch being stopped");
  if (hostReach) hostReach->stopNotifier();
  hostReach.reset();
  NotificationCenter::defaultCenter().removeObserver(this);
}

void NetReachabilityWatcher::reachabilityChanged(const Notification& notification) {
  Utils::consoleLog("reachability really changed");
  const auto* reachability = static_cast<const Reachability*>(notification.sender);
  if (reachability == nullptr) return;
  const auto status = reachability->currentReachabilityStatus();
  if (netWatcherDelegate) netWatcherDelegate->NetWatcherAlert(status);
}

}  // namespace zorva
