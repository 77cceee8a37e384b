#pragma once

// Helpers of the application shell's tests.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/net/ReachabilitySource.h"
#include "tests/support/FixedRoute.h"
#include "platform/ui/Toaster.h"

namespace zorva::app::test {

// Records every toast instead of showing it.
class RecordingToaster : public ui::Toaster {
 public:
  void showToast(ui::ToastKind kind, const std::string& text) override { shown.push_back({kind, text}); }
  std::vector<std::pair<ui::ToastKind, std::string>> shown;
};

using zorva::test::FixedRoute;

}  // namespace zorva::app::test
