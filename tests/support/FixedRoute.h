#pragma once
// The default route as a test sets it: flags read once, no change ever reported.

#include <cstdint>
#include <optional>

#include "foundation/net/ReachabilitySource.h"

namespace zorva::test {

class FixedRoute : public ReachabilitySource {
 public:
  explicit FixedRoute(std::optional<std::uint32_t> flags) : flags_(flags) {}
  std::optional<std::uint32_t> readFlags() override { return flags_; }
  bool start(RunLoop&, ChangeHandler) override { return false; }
  void stop() override {}

 private:
  std::optional<std::uint32_t> flags_;
};

}  // namespace zorva::test
