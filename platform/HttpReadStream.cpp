#include "platform/HttpReadStream.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/HttpClient.h"

namespace zorva {

struct HttpReadStream::Transfer {
  std::string url;
  Options options;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  bool attached = false;  // the easy handle is on the multi handle
  std::string pending;    // bytes come and not yet read
  std::size_t pendingRead = 0;
  bool done = false, failed = false, told = false;
  std::string error;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::atomic<bool> woken{false};

  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    if (t->pendingRead > 0 && t->pendingRead == t->pending.size()) {
      t->pending.clear();
      t->pendingRead = 0;
    }
    t->pending.append(data, size * count);
    return size * count;
  }

  void detach() {
    if (multi && easy && attached) curl_multi_remove_handle(multi, easy);
    attached = false;
  }
  // Reads the transfer's end, if it ended.
  void collect() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      done = true;
      if (message->data.result != CURLE_OK) {
        failed = true;
        error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(message->data.result);
      }
    }
    if (done) detach();
  }
};

HttpReadStream::HttpReadStream(std::string url, Options options) : transfer_(std::make_unique<Transfer>()) {
  transfer_->url = std::move(url);
  transfer_->options = options;
}

HttpReadStream::~HttpReadStream() { close(); }

bool HttpReadStream::open() {
  HttpClient::initialise();
  Transfer& t = *transfer_;
  if (t.multi) return false;
  t.multi = curl_multi_init();
  t.easy = curl_easy_init();
  if (!t.multi || !t.easy) return false;
  CURL* c = t.easy;
  curl_easy_setopt(c, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, t.options.maxRedirects);
  // A local file may be read; a redirect never leads to one.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.options.connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(t.options.stallTimeout.count() / 1000)));
  if (curl_multi_add_handle(t.multi, c) != CURLM_OK) return false;
  t.attached = true;
  return true;
}

bool HttpReadStream::runFor(std::chrono::milliseconds slice, const std::function<void(Event)>& client) {
  Transfer& t = *transfer_;
  if (!t.multi || t.told) return false;
  const auto deadline = std::chrono::steady_clock::now() + slice;
  bool woke = false;  // a wake is used up by the slice it ends
  auto wokenNow = [&] { return woke = woke || t.woken.exchange(false); };
  while (!wokenNow()) {
    while (t.pendingRead < t.pending.size() && !wokenNow()) {
      const std::size_t before = t.pendingRead;
      client(Event::BytesAvailable);
      if (t.pendingRead == before) return true;  // the client reads no more now
    }
    if (wokenNow()) break;
    if (t.done) {
      t.told = true;
      client(t.failed ? Event::ErrorOccurred : Event::EndEncountered);
      return false;
    }
    int running = 0;
    curl_multi_perform(t.multi, &running);
    t.collect();
    if (t.pendingRead < t.pending.size() || t.done) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    curl_multi_poll(t.multi, nullptr, 0, static_cast<int>(left.count()), nullptr);
  }
  return true;
}

long HttpReadStream::read(std::uint8_t* out, std::size_t max) {
  Transfer& t = *transfer_;
  const std::size_t n = std::min(max, t.pending.size() - t.pendingRead);
  if (n > 0) {
    std::memcpy(out, t.pending.data() + t.pendingRead, n);
    t.pendingRead += n;
    return static_cast<long>(n);
  }
  return t.failed ? -1 : 0;
}

void HttpReadStream::wake() {
  Transfer& t = *transfer_;
  t.woken = true;
  if (t.multi) curl_multi_wakeup(t.multi);
}

void HttpReadStream::close() {
  Transfer& t = *transfer_;
  t.detach();
  if (t.easy) curl_easy_cleanup(t.easy);
  if (t.multi) curl_multi_cleanup(t.multi);
  t.easy = nullptr;
  t.multi = nullptr;
}

std::string HttpReadStream::error() const { return transfer_->error; }

}  // namespace zorva
