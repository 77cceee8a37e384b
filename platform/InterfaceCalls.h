#pragma once

#include <net/if.h>

namespace zorva {

// The system calls that list the network interfaces: an IPv4 datagram socket, the
// interface-configuration request (SIOCGIFCONF), the interface-flags request (SIOCGIFFLAGS)
// and close. Each returns what the system call returns and leaves errno as it does, so a
// replacement in a test can fail any one of them.
struct InterfaceCalls {
  int (*openSocket)(int domain, int type, int protocol);
  int (*configuration)(int socket, ifconf* request);
  int (*flags)(int socket, ifreq* request);
  int (*closeSocket)(int socket);
};

// The calls in use: the system's own unless a test has put others in their place.
const InterfaceCalls& interfaceCalls();
// Puts other calls in place (a test's); returns those they replace. Not for use while a reading
// of the interface list is under way.
InterfaceCalls replaceInterfaceCalls(const InterfaceCalls& calls);
// The system's own calls.
InterfaceCalls systemInterfaceCalls();

}  // namespace zorva
