// Download throughput of the transfer task manager from a loopback server, against curl's
// command-line client fetching the same file in the same run.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

extern char** environ;

namespace {

constexpr std::size_t kFileSize = 16u << 20;
constexpr const char* kCurl = "/usr/bin/curl";

// Answers every request on 127.0.0.1 with the same file, one connection per request.
class FileServer {
 public:
  explicit FileServer(std::string body) : body_(std::move(body)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~FileServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    while (!stopping_) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char chunk[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto n = read(client, chunk, sizeof chunk);
        if (n <= 0) break;
        request.append(chunk, static_cast<std::size_t>(n));
      }
      const auto head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                        std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
      writeAll(client, head);
      writeAll(client, body_);
      close(client);
    }
  }
  static void writeAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const auto n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  std::string body_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

FileServer& server() {
  static FileServer instance([] {
    std::string body(kFileSize, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 % 251);
    return body;
  }());
  return instance;
}

void BM_NetworkTaskMgr2CommonDownload(benchmark::State& state) {
  zorva::RunLoop mainLoop;
  zorva::RunLoop::setMain(&mainLoop);
  mainLoop.bindToCurrentThread();
  {
    zorva::NetworkTaskMgr2 manager;
    std::size_t delivered = 0;
    bool ok = true;
    int observer = 0;
    zorva::NotificationCenter::defaultCenter().addObserver(&observer, "kBenchDownload", nullptr,
                                                           [&](const zorva::Notification& n) {
                                                             ++delivered;
                                                             ok = ok && n.userInfo["key_result"] == "result_ok";
                                                             mainLoop.stop();
                                                           });
    std::size_t queued = 0;
    for (auto _ : state) {
      manager.addCommonDownloadTask(server().url("/file?" + std::to_string(queued++)), nullptr, "kBenchDownload");
      mainLoop.run();
    }
    zorva::NotificationCenter::defaultCenter().removeObserver(&observer);
    if (!ok || delivered != queued) state.SkipWithError("a download failed");
  }
  zorva::RunLoop::setMain(nullptr);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_NetworkTaskMgr2CommonDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The platform's synchronous request alone, to show what the manager adds.
void BM_HttpClientSend(benchmark::State& state) {
  zorva::HttpRequest request;
  request.url = server().url("/file");
  for (auto _ : state) {
    const auto response = zorva::HttpClient::send(request);
    if (response.status != 200) state.SkipWithError("request failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_HttpClientSend)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlCommandLine(benchmark::State& state) {
  if (access(kCurl, X_OK) != 0) {
    state.SkipWithError("curl's command-line client is not installed");
    return;
  }
  const auto url = server().url("/file");
  for (auto _ : state) {
    const char* argv[] = {kCurl, "-s", "-f", "-o", "/dev/null", url.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, kCurl, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cannot start curl");
      return;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
