#pragma once

#include <cstdint>
#include <string>

namespace zorva::app {

// Where the client finds the service: the embedded local peer's port on loopback by default.
struct ServiceAddress {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;
};

// The carrier's gateway in front of the service: links through it ask it for a tunnel to the
// service's tunnel port.
struct GatewayAddress {
  std::string address;
  std::uint16_t port = 80;
  std::uint16_t tunnelPort = 443;
};

}  // namespace zorva::app
