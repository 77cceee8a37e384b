#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/ui/Application.h"

namespace zorva::app {

// The push service of a desktop: Linux has no remote-notification service, so a registration is
// answered, on a later turn of the application's loop, with this device's own token: 32 random
// bytes as 64 hexadecimal digits, made once and kept in a file readable by its owner only. A token
// file that cannot be made answers the registration with a failure.
class PushServiceStandIn {
 public:
  static constexpr const char* kTokenFileName = "push_device_token";

  // Becomes the application's remote-registration sink.
  static void install(ui::Application& application, std::filesystem::path tokenFile);
  // The kept token, made when missing or malformed; none when it cannot be stored.
  static std::optional<std::string> deviceToken(const std::filesystem::path& tokenFile);
};

}  // namespace zorva::app
