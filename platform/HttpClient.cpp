#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <cstdint>
#include <mutex>

#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"

namespace zorva {

namespace {

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

void HttpClient::initialise() { initialiseCurlOnce(); }

namespace {

// Bytes curl hands over per write: fewer, larger appends for big answers.
constexpr long kReceiveBufferBytes = 256 * 1024;

struct Transfer {
  CURL* curl;
  HttpResponse* response;
  std::size_t limit;
  bool overflow = false;
  bool sized = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  std::string& body = transfer->response->body;
  if (!transfer->sized) {
    // The announced length: an answer over the limit fails before it is read; one within it gets its
    // whole buffer at once instead of growing by copies.
    transfer->sized = true;
    curl_off_t announced = -1;
    if (curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
        announced > 0) {
      if (static_cast<std::uint64_t>(announced) > transfer->limit) {
        transfer->overflow = true;
        return 0;
      }
      body.reserve(static_cast<std::size_t>(announced));
    }
  }
  if (body.size() + bytes > transfer->limit) {
    transfer->overflow = true;
    return 0;  // makes curl stop with a write error
  }
  body.append(data, bytes);
  return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* response = static_cast<HttpResponse*>(user);
  std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) {
    response->headers.clear();  // a new response (after a redirect or a 100 Continue)
    return bytes;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  auto trim = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    return text;
  };
  response->headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  return bytes;
}

}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (text::equalsIgnoringAsciiCase(key, name)) return value;
  }
  return {};
}

HttpResponse HttpClient::send(const HttpRequest& request) {
  initialiseCurlOnce();
  HttpResponse response;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    response.error = "cannot create an HTTP handle";
    return response;
  }
  Transfer transfer{curl, &response, request.maxResponseBytes};
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    headers = curl_slist_append(headers, line.c_str());
  }
  // curl would otherwise add "Expect: 100-continue" to large posts, which some servers mishandle.
  headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (request.acceptCompressed) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  if (request.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (!request.body.empty()) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
  }

  CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
  } else {
    response.status = 0;
    response.body.clear();
    response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    response.error = transfer.overflow ? "answer larger than " + std::to_string(request.maxResponseBytes) + " bytes"
                                       : curl_easy_strerror(code);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}

void HttpClient::sendAsync(HttpRequest request, OperationQueue& queue, RunLoop& deliverOn, Completion completion) {
  queue.add([request = std::move(request), loop = deliverOn.ref(), completion = std::move(completion)]() mutable {
    auto response = std::make_shared<HttpResponse>(send(request));
    loop.post([response, completion = std::move(completion)] { completion(std::move(*response)); });
  });
}

MultipartForm::MultipartForm(std::string boundary) : boundary_(std::move(boundary)) {}

void MultipartForm::addField(std::string_view name, std::string_view value) {
  parts_ += "--" + boundary_ + "\r\n";
  parts_ += "Content-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n\r\n";
  parts_.append(value);
  parts_ += "\r\n";
}

void MultipartForm::addFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                            std::string_view bytes) {
  parts_ += "--" + boundary_ + "\r\n";
  parts_ += "Content-Disposition: form-data; name=\"" + std::string(name) + "\"; filename=\"" + std::string(fileName) +
            "\"\r\n";
  parts_ += "Content-Type: " + std::string(contentType) + "\r\n\r\n";
  parts_.append(bytes);
  parts_ += "\r\n";
}

std::string MultipartForm::body() const { return parts_ + "--" + boundary_ + "--\r\n"; }

std::string MultipartForm::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

}  // namespace zorva
