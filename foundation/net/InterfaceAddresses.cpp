#include "foundation/net/InterfaceAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>

namespace zorva {

InterfaceTables& interfaceTables() {
  static InterfaceTables tables;
  return tables;
}

void InterfaceAddressesReset() {
  auto& tables = interfaceTables();
  tables.InterfaceNames.fill(std::nullopt);
  tables.InterfaceIpStrings.fill(std::nullopt);
  tables.InterfaceIpAddresses.fill(0);
}

void InterfaceAddressesFill(const std::vector<InterfaceAddressEntry>& entries) {
  InterfaceAddressesReset();
  auto& tables = interfaceTables();
  tables.InterfaceCount = 0;
  std::string lastName;
  for (const auto& entry : entries) {
    if (tables.InterfaceCount >= kInterfaceSlots) break;
    if (entry.family != AF_INET) continue;
    auto name = entry.name.substr(0, entry.name.find(':')).substr(0, IFNAMSIZ);
    if (name == lastName) continue;
    lastName = name;
    if (!entry.up) continue;
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = entry.address;
    inet_ntop(AF_INET, &address, text, sizeof text);
    const auto slot = tables.InterfaceCount++;
    tables.InterfaceNames[slot] = std::move(name);
    tables.InterfaceIpStrings[slot] = text;
    tables.InterfaceIpAddresses[slot] = entry.address;
  }
}

void InterfaceAddressesRead() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    InterfaceAddressesFill({});
    std::perror("ioctl error");
    return;
  }
  std::vector<InterfaceAddressEntry> entries;
  for (auto* item = list; item != nullptr; item = item->ifa_next) {
    InterfaceAddressEntry entry;
    entry.name = item->ifa_name != nullptr ? item->ifa_name : "";
    entry.family = item->ifa_addr != nullptr ? item->ifa_addr->sa_family : AF_UNSPEC;
    entry.up = (item->ifa_flags & IFF_UP) != 0;
    if (entry.family == AF_INET) entry.address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr;
    entries.push_back(std::move(entry));
  }
  freeifaddrs(list);
  InterfaceAddressesFill(entries);
}

}  // namespace zorva
