#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// One address entry as the system lists it.
struct InterfaceAddressEntry {
  std::string name;  // may carry an alias suffix after ':'
  int family = 0;
  std::uint32_t address = 0;  // IPv4, network byte order
  bool up = false;
};

void InterfaceAddressesReset();
// Refills the tables from the system's interface list (getifaddrs).
void InterfaceAddressesRead();
// Refills the tables from the given entries; a reading stops at the 32nd interface.
void InterfaceAddressesFill(const std::vector<InterfaceAddressEntry>& entries);

}  // namespace zorva
