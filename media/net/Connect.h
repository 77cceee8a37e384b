#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Opening the media link's TCP socket: directly to every proxy port at once, or one port at a
// time through the carrier's gateway with an HTTP CONNECT.
namespace zorva::media {

struct connect_target {
  std::uint32_t ip;    // network order
  std::uint16_t port;  // host order
  int tag;             // the caller's name for the address the port belongs to
};

struct connect_result {
  int fd = -1;
  int target = -1;  // index into the targets
};

constexpr int kMaxConnectSockets = 192;
constexpr int kConnectSettleMs = 300;

// Starts a non-blocking connection to every target (at most 192 sockets), lets them settle for
// up to 300 ms (less once every one has finished), then waits up to timeout_ms for one to be
// connected. The first in the targets' order that is connected and whose tag still_listed
// accepts wins; every other socket is closed. A socket whose connection was refused never wins.
// A readable cancel_fd (when not -1) gives up at once.
connect_result connect_direct(const std::vector<connect_target>& targets, int timeout_ms,
                              const std::function<bool(int tag)>& still_listed, int cancel_fd = -1);

// Tries the targets in order through the gateway until one answers or timeout_ms has passed:
// connects to the gateway, sends "CONNECT <addr> HTTP/1.1\r\nHOST <addr>\r\n\r\n", wants a 2xx
// status and reads the gateway's answer to its blank line (over as many reads as it takes), so
// that not one byte of the header is left for the link's cipher. The socket comes back
// non-blocking.
connect_result connect_gateway(std::uint32_t gateway_ip, std::uint16_t gateway_port,
                               const std::vector<connect_target>& targets, int timeout_ms, int cancel_fd = -1);

// Longest gateway answer header read before the port is given up.
constexpr int kMaxGatewayAnswer = 4006;

}  // namespace zorva::media
