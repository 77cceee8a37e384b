#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zorva {

// Notes how many client processes share the host: the first heartbeat answer claims one of a few
// fixed TCP ports for the life of the process. A process that finds them all taken says so in the
// log and goes on instead of ending with status 0. Ending would be a fault here: ports 6 and 528 are
// privileged, so for an ordinary user a second client would vanish at its first heartbeat; and the
// test run starts many clients at once (ctest -j, each answering the local peer's challenges), so a
// fourth would stop mid-run with a status that reports its tests as passed.
class SingleInstanceGuard {
 public:
  // The ports claimed, in this order, until one binds.
  static constexpr std::array<std::uint16_t, 3> kClaimOrder = {6, 25637, 528};
  // One claim: 0 when the port is now held by this process, else -1.
  using Claim = std::function<int(std::uint16_t port)>;

  // Without a claim of its own the guard binds a socket (createMutextSock).
  explicit SingleInstanceGuard(std::vector<std::uint16_t> ports = {kClaimOrder.begin(), kClaimOrder.end()},
                               Claim claim = {});
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // The process's guard, the one every heartbeat answer runs.
  static SingleInstanceGuard& process();

  // 1 when every port was taken, else 0. Once a claim has succeeded later calls claim nothing; while
  // none has, each call tries the ports again. Prints "Is multiinstance = <answer>" on the program's
  // standard output (Utils::printToStandardOutput).
  int isMultiInstance();
  // Runs isMultiInstance and logs what it found; the process goes on either way.
  void check();
  // How many times the answer was asked for.
  int runs() const { return runs_; }
  // The port this process holds, 0 when it holds none.
  std::uint16_t heldPort() const { return heldPort_; }

  // The result of binding a fresh socket to the port on all local addresses: 0 or -1. The socket is
  // held for the guard's life; while one is held, a call binds nothing and answers 0.
  int createMutextSock(std::uint16_t port);

 private:
  std::vector<std::uint16_t> ports_;
  Claim claim_;
  int runs_ = 0;
  int state_ = -1;
  int socket_ = -1;
  std::uint16_t heldPort_ = 0;
};

}  // namespace zorva
