#pragma once

// Helpers of the application shell's tests.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/net/ReachabilitySource.h"
#include "platform/ui/Toaster.h"

namespace zorva::app::test {

// Records every toast instead of showing it.
class RecordingToaster : public ui::Toaster {
 public:
  void showToast(ui::ToastKind kind, const std::string& text) override { shown.push_back({kind, text}); }
  std::vector<std::pair<ui::ToastKind, std::string>> shown;
};

// The default route as a test sets it.
class FixedRoute : public ReachabilitySource {
 public:
  explicit FixedRoute(std::optional<std::uint32_t> flags) : flags_(flags) {}
  std::optional<std::uint32_t> readFlags() override { return flags_; }
  bool start(RunLoop&, ChangeHandler) override { return false; }
  void stop() override {}

 private:
  std::optional<std::uint32_t> flags_;
};

}  // namespace zorva::app::test
