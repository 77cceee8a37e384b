#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace zorva::test {

// A real HTTP server on 127.0.0.1 and an ephemeral port, serving from its own thread.
// Register handlers on server() before start(); the destructor stops it.
class LoopbackHttpServer {
 public:
  LoopbackHttpServer() = default;
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  httplib::Server& server() { return server_; }
  void start();
  void stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const;
  // "127.0.0.1:<port>"
  std::string hostPort() const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// A loopback port with nothing listening on it (bound, then closed).
int unusedLoopbackPort();

}  // namespace zorva::test
