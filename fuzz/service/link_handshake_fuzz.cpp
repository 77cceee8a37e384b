// A link's first answers from its peer: the key-exchange reply of a direct link, and the gateway's
// answer to the CONNECT request of a tunnelled one (followed, when the tunnel opens, by the key
// exchange). A local listener plays the peer: it reads the link's opening request, writes the input
// and ends its side. Whatever the bytes, the link must neither crash nor hang: it reports its end.
//
// Input: the first byte picks the road (bit 0: through the gateway) and how the answer is cut into
// writes (the rest of it, as a chunk length); the other bytes are the answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/RunLoop.h"
#include "service/link/RSA_Helper.h"
#include "service/link/ZTcp.h"

namespace {

using namespace zorva;
using namespace std::chrono_literals;

// One real key pair for the whole run: the replies are read against it, and a key that does not
// open with it ends the link as a failed exchange.
class Context : public ZTcpContext {
 public:
  std::shared_ptr<const RSA_Helper> linkKey() const override {
    static const auto key = std::make_shared<const RSA_Helper>();
    return key;
  }
  int currentNetType() const override { return 1; }
  void setNetMediaType(int) override {}
  void keyExchangeFailed() override {}
  void keyExchanged() override {}
};

class Delegate : public ztcpCallbackDelegate {
 public:
  void OnConnected(int, ZTcp&) override {}
  void OnDisconnected(ZTcp&) override { ended = true; }
  void OnReaded(std::string&, int) override {}
  bool ended = false;
};

struct Listener {
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port = ntohs(address.sin_port);
  }
  int fd = -1;
  std::uint16_t port = 0;
};

// Runs the loop until the condition holds; a link that stays silent this long has hung.
void runUntil(RunLoop& loop, const std::function<bool()>& condition) {
  if (!loop.runUntil(condition, 10s)) std::abort();
}

// The link's opening request is read whole before answering, so the peer never resets the link by
// closing over unread bytes: the CONNECT header, or the framed 73-byte key request.
bool openingRead(const std::string& seen, bool gateway) {
  return gateway ? seen.find("\r\n\r\n") != std::string::npos : seen.size() >= 4 + 73;
}

void drain(int fd, std::string& seen) {
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static RunLoop loop;
  static Listener listener;
  static Context context;
  loop.bindToCurrentThread();
  const bool gateway = (data[0] & 1) != 0;
  const std::size_t chunk = 1 + (data[0] >> 1) * 16;
  const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);

  LinkSettings settings;
  settings.gatewayAddress = "127.0.0.1";
  settings.gatewayPort = listener.port;
  Delegate delegate;
  auto link = std::make_shared<ZTcp>(loop, &context, settings);
  link->setCallbackDelegate(&delegate);
  link->setByCMWAP(gateway);
  link->Connect("127.0.0.1", listener.port);

  int peer = -1;
  runUntil(loop, [&] { return (peer = ::accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0 || delegate.ended; });
  if (peer >= 0) {
    std::string seen;
    runUntil(loop, [&] {
      drain(peer, seen);
      return openingRead(seen, gateway) || delegate.ended;
    });
    for (std::size_t at = 0; at < answer.size() && !delegate.ended; at += chunk) {
      const auto piece = answer.substr(at, chunk);
      if (::send(peer, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size())) break;
      loop.runUntilIdle();
    }
    ::shutdown(peer, SHUT_WR);
    runUntil(loop, [&] {
      drain(peer, seen);
      return delegate.ended;
    });
    ::close(peer);
  }
  link->setCallbackDelegate(nullptr);
  link.reset();
  loop.runUntilIdle();
  return 0;
}
