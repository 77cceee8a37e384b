#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/ports/Port.h"

namespace zorva {

// The envelope kind names kept by the protocol layer.
class UriNamePort {
 public:
  virtual ~UriNamePort() = default;
  virtual std::optional<std::string> getUriName(std::int32_t uri) const = 0;

  static std::shared_ptr<UriNamePort> shared() { return PortSlot<UriNamePort>::get(); }
  static void setShared(std::shared_ptr<UriNamePort> port) { PortSlot<UriNamePort>::set(std::move(port)); }
};

}  // namespace zorva
