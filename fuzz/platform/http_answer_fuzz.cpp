// The client's side of HTTP against a server that answers every request with the fuzz input as it
// stands (status line, headers and body, then the connection closes): the blocking client with its
// size cap, Content-Length and redirect loop (a Location back to the same server is followed until
// the bound), and the read stream with its status and Location. Every answer ends in a status or a
// reason; no body passes the cap.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/HttpClient.h"
#include "platform/HttpReadStream.h"

namespace {

constexpr std::size_t kCap = 4096;

class RawServer {
 public:
  RawServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0) {
      std::abort();
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
    thread_.detach();
  }
  void answer(std::string bytes) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(bytes);
  }
  std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      // The request's head, then the answer as it stands.
      std::string head;
      char buffer[1024];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const auto got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      std::string bytes;
      {
        std::lock_guard lock(mutex_);
        bytes = answer_;
      }
      std::size_t sent = 0;
      while (sent < bytes.size()) {
        const auto put = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
      }
      ::shutdown(connection, SHUT_RDWR);
      ::close(connection);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string answer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RawServer* server = new RawServer();
  server->answer(std::string(reinterpret_cast<const char*>(data), size));

  zorva::HttpRequest request;
  request.url = server->url("/list?cid=1");
  request.timeout = std::chrono::seconds(5);
  request.maxResponseBytes = kCap;
  request.acceptCompressed = true;
  const auto response = zorva::HttpClient::send(request);
  if (response.status == 0 && response.error.empty()) std::abort();
  if (response.status != 0 && !response.error.empty()) std::abort();
  if (response.body.size() > kCap) std::abort();

  zorva::HttpReadStream::Options options;
  options.connectTimeout = std::chrono::seconds(2);
  options.stallTimeout = std::chrono::seconds(2);
  options.maxRedirects = 3;
  zorva::HttpReadStream stream(server->url("/song.m4a"), options);
  if (stream.open()) {
    bool ended = false;
    std::uint8_t buffer[4096];
    while (stream.runFor(std::chrono::milliseconds(500), [&](zorva::HttpReadStream::Event event) {
      if (event == zorva::HttpReadStream::Event::BytesAvailable) {
        while (stream.read(buffer, sizeof buffer) > 0) {
        }
      } else {
        ended = true;
      }
    })) {
    }
    if (!ended) std::abort();
  }
  return 0;
}
