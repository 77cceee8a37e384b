#include "platform/HttpClient.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/HttpClientLink.h"
#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"

namespace zorva {

void HttpClient::initialise() {
  static std::once_flag once;
  std::call_once(once, [] { OPENSSL_init_ssl(0, nullptr); });
}

namespace {

// Redirects followed per request before it fails.
constexpr int kMaxRedirects = 5;

bool sameName(std::string_view a, std::string_view b) { return text::equalsIgnoringAsciiCase(a, b); }

}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return {};
}

HttpResponse HttpClient::send(const HttpRequest& request) {
  using Clock = std::chrono::steady_clock;
  HttpResponse response;
  std::optional<httplink::Url> url = httplink::parseUrl(request.url);
  if (!url || url->scheme == "file") {
    response.error = "not an http or https address: " + request.url;
    return response;
  }
  const Clock::time_point deadline = Clock::now() + request.timeout;
  std::string method = request.method;
  bool withBody = method != "GET" && method != "HEAD";
  auto fail = [&response](std::string why, bool timedOut) {
    response.status = 0;
    response.body.clear();
    response.headers.clear();
    response.error = std::move(why);
    response.timedOut = timedOut;
    return response;
  };
  for (int redirects = 0;; ++redirects) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return fail("timed out after " + std::to_string(request.timeout.count()) + " ms", true);
    auto client = httplink::openLink(*url, {std::min(request.connectTimeout, left), left, left});

    httplib::Request req;
    req.method = method;
    req.path = url->target;
    std::string contentType;
    bool encodingAsked = false;
    for (const auto& [name, value] : request.headers) {
      if (sameName(name, "Content-Type")) {
        contentType = value;
        continue;
      }
      encodingAsked = encodingAsked || sameName(name, "Accept-Encoding");
      req.headers.emplace(name, value);
    }
    if (!encodingAsked) req.headers.emplace("Accept-Encoding", request.acceptCompressed ? "gzip, deflate" : "identity");
    if (withBody) {
      req.body = request.body;
      if (contentType.empty() && method == "POST") contentType = "application/x-www-form-urlencoded";
    }
    if (!contentType.empty()) req.headers.emplace("Content-Type", contentType);

    int status = 0;
    bool overflow = false, late = false, broken = false;
    response.body.clear();
    req.response_handler = [&](const httplib::Response& answer) {
      status = answer.status;
      if (!httplink::isValidStatus(status)) {
        broken = true;
        return false;
      }
      // The announced length: an answer over the limit fails before it is read; one within it
      // gets its whole buffer at once instead of growing by copies.
      const auto announced = httplink::contentLength(answer.get_header_value("Content-Length"));
      if (!httplink::isRedirect(status) && announced && answer.get_header_value("Content-Encoding").empty()) {
        if (*announced > request.maxResponseBytes) {
          overflow = true;
          return false;
        }
        response.body.reserve(static_cast<std::size_t>(*announced));
      }
      return true;
    };
    req.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
      if (Clock::now() >= deadline) {
        late = true;
        return false;
      }
      if (httplink::isRedirect(status)) return true;  // the body of a redirect is not kept
      if (response.body.size() + size > request.maxResponseBytes) {
        overflow = true;
        return false;
      }
      response.body.append(data, size);
      return true;
    };

    httplib::Response answer;
    httplib::Error error = httplib::Error::Success;
    if (!client->send(req, answer, error)) {
      if (overflow) return fail("answer larger than " + std::to_string(request.maxResponseBytes) + " bytes", false);
      if (broken) return fail("the server answered with the invalid status " + std::to_string(status), false);
      // A read that waited the whole time left ends at the deadline, after it.
      const bool timedOut = late || error == httplib::Error::ConnectionTimeout ||
                            Clock::now() + std::chrono::milliseconds(10) >= deadline;
      return fail(timedOut ? "timed out after " + std::to_string(request.timeout.count()) + " ms" : httplink::describe(error),
                  timedOut);
    }
    if (!httplink::isValidStatus(answer.status)) {
      return fail("the server answered with the invalid status " + std::to_string(answer.status), false);
    }
    response.status = answer.status;
    response.headers.assign(answer.headers.begin(), answer.headers.end());
    const std::string location = answer.get_header_value("Location");
    if (!httplink::isRedirect(answer.status) || location.empty()) return response;
    if (redirects == kMaxRedirects) return fail("more than " + std::to_string(kMaxRedirects) + " redirects", false);
    url = httplink::redirectTarget(*url, location);
    if (!url) return fail("a redirect to an address that cannot be followed: " + location, false);
    // After 301, 302 and 303 a post goes on as a plain GET, as browsers do.
    if (answer.status != 307 && answer.status != 308 && method == "POST") {
      method = "GET";
      withBody = false;
    }
  }
}

void HttpClient::sendAsync(HttpRequest request, OperationQueue& queue, RunLoop& deliverOn, Completion completion) {
  queue.add([request = std::move(request), loop = deliverOn.ref(), completion = std::move(completion)]() mutable {
    auto response = std::make_shared<HttpResponse>(send(request));
    loop.post([response, completion = std::move(completion)] { completion(std::move(*response)); });
  });
}

}  // namespace zorva
