#include "foundation/transfer/UpdateHost.h"

#include <mutex>

#include "platform/UserDefaults.h"

namespace zorva {

namespace {

struct EmbeddedUpdateHost {
  std::mutex mutex;
  std::string host;
};

EmbeddedUpdateHost& embeddedUpdateHost() {
  static EmbeddedUpdateHost embedded;
  return embedded;
}

}  // namespace

void setEmbeddedUpdateHost(std::string host) {
  auto& embedded = embeddedUpdateHost();
  std::lock_guard lock(embedded.mutex);
  embedded.host = std::move(host);
}

std::string updateHostSetting() {
  auto host = UserDefaults::standard().string(kUpdateHostSetting);
  if (host.empty()) {
    auto& embedded = embeddedUpdateHost();
    std::lock_guard lock(embedded.mutex);
    host = embedded.host;
  }
  if (host.empty()) host = kDefaultUpdateHost;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

std::string updateFileUrlSetting() { return updateHostSetting() + "/m/iphone_update"; }

}  // namespace zorva
