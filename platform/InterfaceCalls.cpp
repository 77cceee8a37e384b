#include "platform/InterfaceCalls.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zorva {
namespace {

int systemConfiguration(int socket, ifconf* request) { return ::ioctl(socket, SIOCGIFCONF, request); }
int systemFlags(int socket, ifreq* request) { return ::ioctl(socket, SIOCGIFFLAGS, request); }

InterfaceCalls& current() {
  static InterfaceCalls calls = systemInterfaceCalls();
  return calls;
}

}  // namespace

InterfaceCalls systemInterfaceCalls() { return {&::socket, &systemConfiguration, &systemFlags, &::close}; }

const InterfaceCalls& interfaceCalls() { return current(); }

InterfaceCalls replaceInterfaceCalls(const InterfaceCalls& calls) {
  const auto previous = current();
  current() = calls;
  return previous;
}

}  // namespace zorva
