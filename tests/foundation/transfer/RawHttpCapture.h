#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorva::test {

// A loopback HTTP endpoint that keeps each request's head and body exactly as they arrived and
// answers with a fixed status. For bodies a form-parsing server would refuse before the handler.
class RawHttpCapture {
 public:
  struct Request {
    std::string target;  // of the request line
    std::string head;
    std::string body;
    // The value of a header, matched by exact name; empty when absent.
    std::string header(const std::string& name) const {
      const auto at = head.find("\r\n" + name + ": ");
      if (at == std::string::npos) return {};
      const auto start = at + name.size() + 4;
      return head.substr(start, head.find("\r\n", start) - start);
    }
  };
  struct Reply {
    int status = 200;
    std::string body;
  };
  using Responder = std::function<Reply(const Request&)>;

  explicit RawHttpCapture(int status) : RawHttpCapture([status](const Request&) { return Reply{status, {}}; }) {}
  explicit RawHttpCapture(Responder responder) : responder_(std::move(responder)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 8);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawHttpCapture() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return "http://" + hostPort() + path; }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stopping_) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::string data;
      char chunk[4096];
      std::size_t headEnd = std::string::npos;
      std::size_t wanted = 0;
      for (;;) {
        if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
          const auto at = lowered(data.substr(0, headEnd)).find("content-length:");
          wanted = at == std::string::npos ? 0 : std::stoul(data.substr(at + 15));
        }
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted) break;
        const auto n = read(client, chunk, sizeof chunk);
        if (n <= 0) break;
        data.append(chunk, static_cast<std::size_t>(n));
      }
      Reply answer{400, {}};
      if (headEnd != std::string::npos) {
        const auto head = data.substr(0, headEnd);
        const auto space = head.find(' ');
        Request request{head.substr(space + 1, head.find(' ', space + 1) - space - 1), head,
                        data.substr(headEnd + 4)};
        answer = responder_(request);
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
      }
      const auto reply = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                         std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
      [[maybe_unused]] auto sent = write(client, reply.data(), reply.size());
      close(client);
    }
  }
  static std::string lowered(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  Responder responder_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace zorva::test
