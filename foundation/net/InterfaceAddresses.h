#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zorva {

inline constexpr int kInterfaceSlots = 32;

// The IPv4 interfaces that are up, one per interface name, in the system's order. Process-wide
// and unlocked: a reading must not overlap another reading or a use of the tables.
struct InterfaceTables {
  std::array<std::optional<std::string>, kInterfaceSlots> InterfaceNames;
  std::array<std::optional<std::string>, kInterfaceSlots> InterfaceIpStrings;
  std::array<std::uint32_t, kInterfaceSlots> InterfaceIpAddresses{};  // network byte order
  std::int32_t InterfaceCount = 0;
};

InterfaceTables& interfaceTables();

inline constexpr int kInterfaceConfigurationBytes = 4000;

void InterfaceAddressesReset();
// Empties the tables, then refills them from the system's interface list: an IPv4 datagram
// socket, the interface-configuration request with a 4000-byte buffer and the interface-flags
// request on each IPv4 entry (the calls of platform/InterfaceCalls.h). A socket or
// configuration failure prints "socket failed" or "ioctl error" with the system's error to
// standard error and leaves the tables empty. A reading stops at the 32nd interface.
void InterfaceAddressesRead();

}  // namespace zorva
