#include "service/link/SingleInstanceGuard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "foundation/logging/StandardOutput.h"

namespace zorva {

SingleInstanceGuard::SingleInstanceGuard(std::vector<std::uint16_t> ports, Claim claim)
    : ports_(std::move(ports)), claim_(std::move(claim)) {
  if (!claim_) claim_ = [this](std::uint16_t port) { return createMutextSock(port); };
}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (socket_ >= 0) ::close(socket_);
}

SingleInstanceGuard& SingleInstanceGuard::process() {
  static SingleInstanceGuard guard;
  return guard;
}

int SingleInstanceGuard::createMutextSock(std::uint16_t port) {
  // A second bind would overwrite the held socket and leak its descriptor (and the port with it).
  if (socket_ >= 0) return 0;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  const int result = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  if (result == 0) {
    socket_ = fd;  // held for the life of the process
    return 0;
  }
  ::close(fd);
  return -1;
}

int SingleInstanceGuard::isMultiInstance() {
  if (state_ == -1) {
    for (const std::uint16_t port : ports_) {
      state_ = claim_(port);
      if (state_ == 0) {
        heldPort_ = port;
        break;
      }
    }
  }
  ++runs_;
  const int answer = state_ < 0 ? 1 : 0;
  // A line of the program's standard output, not of the log file.
  Utils::printToStandardOutput(fmt::format("Is multiinstance = {}", answer));
  return answer;
}

void SingleInstanceGuard::check() {
  if (isMultiInstance() == 0) {
    Utils::logf(LogModule::kService, LogLevel::kDebug, "this client holds port {} of the host", heldPort_);
    return;
  }
  std::string ports;
  for (const std::uint16_t port : ports_) ports += (ports.empty() ? "" : ", ") + std::to_string(port);
  // Going on, not ending with status 0: see the class's comment (a silent end of a user's second
  // client, or of a test process that would then count as passed).
  Utils::logf(LogModule::kService, LogLevel::kWarning,
              "ports {} of the host are all taken: other clients (or other programs) run here; going on", ports);
}

}  // namespace zorva
