#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/ports/Port.h"

namespace zorva {

// What the foundation asks of the application delegate.
class AppDelegatePort {
 public:
  virtual ~AppDelegatePort() = default;
  // The account name typed at the last login, if any.
  virtual std::optional<std::string> loginUserName() const = 0;
  // The uid of the logged-in user's information, when a user with information is logged in.
  virtual std::optional<std::int32_t> loginUid() const = 0;

  static std::shared_ptr<AppDelegatePort> shared() { return PortSlot<AppDelegatePort>::get(); }
  static void setShared(std::shared_ptr<AppDelegatePort> port) { PortSlot<AppDelegatePort>::set(std::move(port)); }
};

}  // namespace zorva
