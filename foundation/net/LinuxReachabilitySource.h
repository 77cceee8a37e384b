#pragma once

#include <chrono>
#include <memory>

#include "foundation/net/ReachabilitySource.h"

namespace zorva {

class Timer;

// Flags from the kernel's routing table and interface list, polled on a run-loop timer: a default
// route makes internet targets reachable (over WWAN when its device is a cellular modem), an up
// IPv4 interface makes the link-local network reachable and direct.
class LinuxReachabilitySource final : public ReachabilitySource {
 public:
  static constexpr std::chrono::seconds kPollInterval{2};

  explicit LinuxReachabilitySource(ReachabilityTarget target);
  ~LinuxReachabilitySource() override;

  std::optional<std::uint32_t> readFlags() override;
  bool start(RunLoop& loop, ChangeHandler onChange) override;
  void stop() override;

 private:
  ReachabilityTarget target_;
  std::shared_ptr<Timer> timer_;
};

}  // namespace zorva
