// zorva-service-peer: the local service peer on loopback, until interrupted.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/ServicePeer.h"

int main(int argc, char** argv) {
  // Usage: zorva-service-peer [address] [port base] [port count]
  const std::string address = argc > 1 ? argv[1] : "127.0.0.1";
  const int base = argc > 2 ? std::atoi(argv[2]) : 800;
  const int count = argc > 3 ? std::atoi(argv[3]) : 7;
  // Blocked before the peer's thread starts, so that only the wait below takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  zorva::servicepeer::ServicePeer peer;
  const auto accounts = zorva::servicepeer::AccountWorld::withDemoAccount(peer);
  int listening = 0;
  for (int k = 0; k < count; ++k) {
    const auto port = peer.listen(address, static_cast<std::uint16_t>(base + k), zorva::servicepeer::AccountWorld::behaviour());
    if (port != 0) {
      std::printf("listening on %s:%u\n", address.c_str(), static_cast<unsigned>(port));
      ++listening;
    } else {
      std::fprintf(stderr, "cannot listen on %s:%d\n", address.c_str(), base + k);
    }
  }
  if (listening == 0) return EXIT_FAILURE;
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  return EXIT_SUCCESS;
}
