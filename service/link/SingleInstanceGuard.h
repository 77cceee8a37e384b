#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace zorva {

// Allows a few client processes per host: the first heartbeat answer claims one of a few fixed
// TCP ports for the life of the process; a process that finds them all taken is ended.
class SingleInstanceGuard {
 public:
  // Called when every port is taken; the default ends the process with a failure status.
  using EndProcess = std::function<void()>;

  explicit SingleInstanceGuard(std::vector<std::uint16_t> ports = {6, 25637, 528}, EndProcess endProcess = {});
  ~SingleInstanceGuard();

  // 1 when another instance holds every port, else 0. Claims a port on the first call only.
  int isMultiInstance();
  // Runs isMultiInstance and ends the process when it answers 1.
  void check();

  // The result of binding a fresh socket to the port on all local addresses: 0 or -1.
  int createMutextSock(std::uint16_t port);

 private:
  std::vector<std::uint16_t> ports_;
  EndProcess endProcess_;
  int state_ = -1;
  int socket_ = -1;
};

}  // namespace zorva
