#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "foundation/net/ReachabilitySource.h"

namespace zorva {

class Timer;

// Flags from the kernel's routing table and interface list, polled on a run-loop timer: a default
// route makes internet targets reachable (over WWAN when its device is a cellular modem), an up
// IPv4 interface makes the link-local network reachable and direct.
// A default route of either family counts (IPv4 in route, IPv6 in ipv6_route). Changes are
// reported; the process's first started source also reports the flags at its start (on the loop's
// next turn), as the platform's reachability service does, for the first report is never posted.
class LinuxReachabilitySource final : public ReachabilitySource {
 public:
  static constexpr std::chrono::seconds kPollInterval{2};

  // procNet: the folder of the kernel's route and ipv6_route tables.
  explicit LinuxReachabilitySource(ReachabilityTarget target, std::filesystem::path procNet = "/proc/net");
  ~LinuxReachabilitySource() override;

  std::optional<std::uint32_t> readFlags() override;
  bool start(RunLoop& loop, ChangeHandler onChange) override;
  void stop() override;

 private:
  ReachabilityTarget target_;
  std::filesystem::path procNet_;
  std::shared_ptr<Timer> timer_;
  std::shared_ptr<Timer> initial_;
};

}  // namespace zorva
