#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include "service/link/SelectionPorts.h"

namespace zorva {

namespace {

class SystemResolver : public HostResolver {
 public:
  std::optional<std::vector<std::string>> resolve(const std::string& host) override {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return std::nullopt;
    std::vector<std::string> addresses;
    for (addrinfo* entry = result; entry != nullptr; entry = entry->ai_next) {
      char text[INET_ADDRSTRLEN] = {};
      const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
      if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr) addresses.emplace_back(text);
    }
    ::freeaddrinfo(result);
    if (addresses.empty()) return std::nullopt;
    return addresses;
  }
};

}  // namespace

std::shared_ptr<HostResolver> HostResolver::system() { return std::make_shared<SystemResolver>(); }

}  // namespace zorva
