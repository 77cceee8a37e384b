#pragma once

#include <cstdint>
#include <string>

namespace zorva::app {

// Where the client finds the service: the embedded local peer's port on loopback by default.
struct ServiceAddress {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;
};

}  // namespace zorva::app
