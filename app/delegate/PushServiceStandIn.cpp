#include "app/delegate/PushServiceStandIn.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "platform/Files.h"
#include "platform/RunLoop.h"

namespace zorva::app {
namespace {

constexpr std::size_t kTokenDigits = 64;

bool wellFormed(const std::string& token) {
  return token.size() == kTokenDigits &&
         std::all_of(token.begin(), token.end(), [](unsigned char c) { return std::isxdigit(c) && !std::isupper(c); });
}

}  // namespace

std::optional<std::string> PushServiceStandIn::deviceToken(const std::filesystem::path& tokenFile) {
  if (auto kept = files::read(tokenFile); kept && wellFormed(*kept)) return *kept;
  std::random_device random;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (std::size_t i = 0; i < kTokenDigits; ++i) token += kDigits[random() & 0xF];
  if (!files::writeAtomically(tokenFile, token)) return std::nullopt;
  std::error_code error;
  std::filesystem::permissions(tokenFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, error);
  return token;
}

void PushServiceStandIn::install(ui::Application& application, std::filesystem::path tokenFile) {
  application.remoteRegistrationSink = [&application, tokenFile](int /*types*/) {
    // The platform answers a registration later, never inside the call.
    // The application cancels its own pending work when it goes, so the reference stays good.
    application.runLoop().post(
        [&application, tokenFile] {
          if (const auto token = deviceToken(tokenFile)) {
            application.didRegisterForRemoteNotifications(*token);
          } else {
            application.didFailToRegisterForRemoteNotifications("the device token cannot be stored");
          }
        },
        &application);
  };
}

}  // namespace zorva::app
