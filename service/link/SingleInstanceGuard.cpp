#include "service/link/SingleInstanceGuard.h"
#include "foundation/logging/Log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zorva {

SingleInstanceGuard::SingleInstanceGuard(std::vector<std::uint16_t> ports, EndProcess endProcess)
    : ports_(std::move(ports)), endProcess_(std::move(endProcess)) {
  if (!endProcess_) {
    endProcess_ = [] {
      Utils::log(LogModule::kService, LogLevel::kError, "another client instance is running on this host");
      std::exit(EXIT_FAILURE);
    };
  }
}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (socket_ >= 0) ::close(socket_);
}

int SingleInstanceGuard::createMutextSock(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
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
      state_ = createMutextSock(port);
      if (state_ == 0) break;
    }
  }
  const int answer = state_ < 0 ? 1 : 0;
  Utils::logf(LogModule::kService, LogLevel::kInfo, "Is multiinstance = {}", answer);
  return answer;
}

void SingleInstanceGuard::check() {
  if (isMultiInstance() == 1) endProcess_();
}

}  // namespace zorva
