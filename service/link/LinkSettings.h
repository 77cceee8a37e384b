#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace zorva {

// Where and how the client reaches the service. The service's own ports are privileged, so the
// port base is a setting: tests and the local peer use an ephemeral base.
struct LinkSettings {
  // The carrier's WAP gateway, reached on its HTTP port; tunnels target the service's tunnel port.
  std::string gatewayAddress = "10.0.0.172";
  std::uint16_t gatewayPort = 80;
  std::uint16_t tunnelPort = 443;
  // Direct links use portBase + (random % portCount).
  std::uint16_t portBase = 800;
  int portCount = 7;
  // The service's host name, looked up at each selection (the answer is kept in the account's
  // database for the next one). Empty: no lookup, only the address lists below.
  std::string proxyHostName;
  std::vector<std::string> fallbackList1 = {"119.147.20.11", "119.147.20.12", "119.147.20.13"};
  std::vector<std::string> fallbackList2 = {"113.105.155.21", "113.105.155.22", "113.105.155.23"};
  Duration connectTimeout = std::chrono::seconds(20);
  Duration writeTimeout = std::chrono::seconds(60);
  // How long a link that is closed on purpose may take to write what was queued before it closes
  // (a peer that reads nothing must not keep it open).
  Duration closeDrainTimeout = std::chrono::seconds(2);
  // Whether racing links through the gateway are started at all (off where no gateway exists).
  bool useGateway = true;
};

}  // namespace zorva
