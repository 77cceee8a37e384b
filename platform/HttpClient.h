#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva {

class RunLoop;
class OperationQueue;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";  // GET, POST or HEAD
  std::string url;
  HttpHeaders headers;
  std::string body;
  std::chrono::milliseconds timeout{30'000};
  std::chrono::milliseconds connectTimeout{15'000};
  // Answers bigger than this fail (status 0) instead of filling memory.
  std::size_t maxResponseBytes = 64u << 20;
  // Accept gzip and deflate and hand back the decoded body.
  bool acceptCompressed = false;
};

struct HttpResponse {
  // The HTTP status, or 0 when no answer came (refused, unreachable, timed out, too big, a status
  // line without a status of 100 to 599).
  int status = 0;
  std::string body;
  HttpHeaders headers;
  // Why no answer came; empty otherwise.
  std::string error;
  bool timedOut = false;

  // The first header of that name, ignoring case; "" when absent.
  std::string header(std::string_view name) const;
  bool ok() const { return status == 200; }
};

// HTTP/1.1 on cpp-httplib. HTTPS checks certificates and host names; redirects (at most five) are
// followed within http and https.
class HttpClient {
 public:
  using Completion = std::function<void(HttpResponse)>;

  // Blocks the calling thread (a worker, never the main loop's) until the answer or the time-out.
  static HttpResponse send(const HttpRequest& request);
  // Sets the HTTP library up once per process. Programs call it on the main thread before any worker
  // thread sends: a library set up on a worker keeps that thread's state after the thread ended.
  static void initialise();

  // Sends on a worker of the queue and delivers the answer on the run loop; an answer that comes
  // after the loop is gone is dropped.
  static void sendAsync(HttpRequest request, OperationQueue& queue, RunLoop& deliverOn, Completion completion);
};

}  // namespace zorva
