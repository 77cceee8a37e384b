#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/net/ReachabilitySource.h"

namespace zorva {

using ReachabilityStatus = std::int32_t;
inline constexpr ReachabilityStatus kNotReachable = 0;
inline constexpr ReachabilityStatus kReachableViaWiFi = 1;
inline constexpr ReachabilityStatus kReachableViaWWAN = 2;

namespace ReachabilityFlag {
inline constexpr std::uint32_t kTransientConnection = 0x1;
inline constexpr std::uint32_t kReachable = 0x2;
inline constexpr std::uint32_t kConnectionRequired = 0x4;
inline constexpr std::uint32_t kConnectionOnTraffic = 0x8;
inline constexpr std::uint32_t kInterventionRequired = 0x10;
inline constexpr std::uint32_t kConnectionOnDemand = 0x20;
inline constexpr std::uint32_t kIsLocalAddress = 0x10000;
inline constexpr std::uint32_t kIsDirect = 0x20000;
inline constexpr std::uint32_t kIsWWAN = 0x40000;
}  // namespace ReachabilityFlag

inline constexpr const char* kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

// Whether one target can be reached now and by which route. Once its notifier is started, every
// change is posted as kNetworkReachabilityChangedNotification with this object as the sender, on
// the thread that started it. Observers read the status from the sender.
class Reachability {
 public:
  static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);
  static std::shared_ptr<Reachability> reachabilityWithAddress(const sockaddr_in& address);
  static std::shared_ptr<Reachability> reachabilityForInternetConnection();
  static std::shared_ptr<Reachability> reachabilityForLocalWiFi();

  explicit Reachability(std::unique_ptr<ReachabilitySource> source);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  bool startNotifier();
  void stopNotifier();
  ReachabilityStatus currentReachabilityStatus() const;
  bool connectionRequired() const;

  static ReachabilityStatus networkStatusForFlags(std::uint32_t flags);
  // Writes the flag trace, then judges by the link-local rule.
  static ReachabilityStatus localWiFiStatusForFlags(std::uint32_t flags);

  // The process's first change is logged, not posted; tests start a fresh "process" with this.
  static void resetFirstChangePending();
  // Whether the process's first change is still to come (the one logged and not posted).
  static bool isFirstChangePending();

  bool localWiFiRef = false;

 private:
  friend void ReachabilityChangeHandler(Reachability& info);
  std::unique_ptr<ReachabilitySource> reachabilityRef_;
  bool notifying_ = false;
};

// The change callback: logs the new status and posts the change (but the process's first).
void ReachabilityChangeHandler(Reachability& info);

// "Reachability Flag Status: WR tcCiDld <comment>" to the console; returns the line.
std::string ReachabilityFlagsTrace(std::uint32_t flags, std::string_view comment);

}  // namespace zorva
