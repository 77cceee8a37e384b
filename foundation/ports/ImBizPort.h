#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ports/Port.h"

namespace zorva {

// What the foundation asks of the messaging core.
class ImBizPort {
 public:
  virtual ~ImBizPort() = default;
  // The sign-in name the core holds.
  virtual std::optional<std::string> passport() const = 0;

  static std::shared_ptr<ImBizPort> shared() { return PortSlot<ImBizPort>::get(); }
  static void setShared(std::shared_ptr<ImBizPort> port) { PortSlot<ImBizPort>::set(std::move(port)); }
};

}  // namespace zorva
