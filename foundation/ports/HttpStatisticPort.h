#pragma once

#include "foundation/ports/Port.h"

namespace zorva {

// What the foundation reports to the usage statistics service.
class HttpStatisticPort {
 public:
  virtual ~HttpStatisticPort() = default;
  // The first start after installation.
  virtual void install() = 0;

  static std::shared_ptr<HttpStatisticPort> shared() { return PortSlot<HttpStatisticPort>::get(); }
  static void setShared(std::shared_ptr<HttpStatisticPort> port) { PortSlot<HttpStatisticPort>::set(std::move(port)); }
};

}  // namespace zorva
