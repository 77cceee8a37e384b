#include "foundation/net/InterfaceAddresses.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/InterfaceCalls.h"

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

void InterfaceAddressesRead() {
  InterfaceAddressesReset();
  auto& tables = interfaceTables();
  tables.InterfaceCount = 0;
  const auto& calls = interfaceCalls();

  const int socket = calls.openSocket(AF_INET, SOCK_DGRAM, 0);
  if (socket < 0) {
    std::perror("socket failed");
    return;
  }
  alignas(ifreq) char buffer[kInterfaceConfigurationBytes];
  ifconf configuration{};
  configuration.ifc_len = sizeof buffer;
  configuration.ifc_buf = buffer;
  if (calls.configuration(socket, &configuration) < 0) {
    std::perror("ioctl error");
    calls.closeSocket(socket);
    return;
  }

  // Linux lists each address as a whole ifreq (its socket address carries no length byte), so
  // the walk advances by that fixed size; an entry that would run past the bytes used is not read.
  const std::size_t used = configuration.ifc_len > 0 ? static_cast<std::size_t>(configuration.ifc_len) : 0;
  char lastName[IFNAMSIZ] = {};
  for (std::size_t position = 0; position + sizeof(ifreq) <= std::min(used, sizeof buffer);
       position += sizeof(ifreq)) {
    ifreq entry;
    std::memcpy(&entry, buffer + position, sizeof entry);
    if (entry.ifr_addr.sa_family != AF_INET) continue;
    entry.ifr_name[IFNAMSIZ - 1] = '\0';
    if (auto* alias = std::strchr(entry.ifr_name, ':')) *alias = '\0';
    if (std::strncmp(entry.ifr_name, lastName, IFNAMSIZ) == 0) continue;
    std::memcpy(lastName, entry.ifr_name, IFNAMSIZ);

    sockaddr_in ipv4{};
    std::memcpy(&ipv4, &entry.ifr_addr, sizeof ipv4);
    const in_addr address = ipv4.sin_addr;
    ifreq flags = entry;
    calls.flags(socket, &flags);  // a failed request leaves the entry's own bytes, read as down
    if ((flags.ifr_flags & IFF_UP) == 0) continue;
    // The tables have 32 slots: the interfaces beyond them are not listed.
    if (tables.InterfaceCount >= kInterfaceSlots) break;

    const auto slot = tables.InterfaceCount;
    try {
      tables.InterfaceNames[slot] = std::string(entry.ifr_name);
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &address, text, sizeof text);
      tables.InterfaceIpStrings[slot] = std::string(text);
    } catch (const std::bad_alloc&) {
      // Out of memory: the slots filled so far stay.
      tables.InterfaceNames[slot].reset();
      calls.closeSocket(socket);
      return;
    }
    tables.InterfaceIpAddresses[slot] = address.s_addr;
    ++tables.InterfaceCount;
  }
  calls.closeSocket(socket);
}

}  // namespace zorva
