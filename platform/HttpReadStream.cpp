#include "platform/HttpReadStream.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/HttpClient.h"
#include "platform/HttpClientLink.h"

namespace zorva {

// An http(s) download runs on a thread of its own (the library's requests block), handing what
// comes to the owner under the lock; a local file is read by the owner's slices themselves.
struct HttpReadStream::Transfer {
  std::string url;
  Options options;
  bool opened = false;

  std::mutex mutex;
  std::condition_variable changed;
  std::string pending;  // bytes come and not yet read
  std::size_t pendingRead = 0;
  bool done = false, failed = false, told = false, woken = false, closing = false, finished = false;
  std::string error;
  httplib::Client* link = nullptr;  // the running request's, to stop it from close()
  std::thread worker;
  std::ifstream file;  // a file:// address

  void finish(std::string why) {
    std::lock_guard lock(mutex);
    done = true;
    failed = !why.empty();
    error = std::move(why);
    changed.notify_all();
  }
  void append(const char* data, std::size_t size) {
    if (pendingRead > 0 && pendingRead == pending.size()) {
      pending.clear();
      pendingRead = 0;
    }
    pending.append(data, size);
  }
  // The GET, its redirects followed; the end or the failure is told through finish().
  void download(httplink::Url at) {
    for (long redirects = 0;; ++redirects) {
      auto client = httplink::openLink(at, {options.connectTimeout, options.stallTimeout, options.stallTimeout});
      bool closed;
      {
        std::lock_guard lock(mutex);
        closed = closing;
        if (!closed) link = client.get();
      }
      if (closed) return finish("closed");
      httplib::Request req;
      req.method = "GET";
      req.path = at.target;
      req.headers.emplace("Accept-Encoding", "identity");
      int status = 0;
      bool broken = false;
      req.response_handler = [&](const httplib::Response& answer) {
        status = answer.status;
        broken = !httplink::isValidStatus(status);
        return !broken && status < 400;
      };
      req.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
        std::lock_guard lock(mutex);
        if (closing) return false;
        if (httplink::isRedirect(status)) return true;  // the body of a redirect is not kept
        append(data, size);
        changed.notify_all();
        return true;
      };
      httplib::Response answer;
      httplib::Error error = httplib::Error::Success;
      const bool answered = client->send(req, answer, error);
      {
        std::lock_guard lock(mutex);
        link = nullptr;
        closed = closing;
      }
      if (closed) return finish("closed");
      if (broken || (answered && !httplink::isValidStatus(answer.status))) {
        return finish("the server answered with the invalid status " + std::to_string(broken ? status : answer.status));
      }
      if (status >= 400) return finish("the server answered " + std::to_string(status));
      if (!answered) return finish(httplink::describe(error));
      const std::string location = answer.get_header_value("Location");
      if (!httplink::isRedirect(answer.status) || location.empty()) return finish({});
      if (redirects == options.maxRedirects) return finish("more than " + std::to_string(options.maxRedirects) + " redirects");
      std::optional<httplink::Url> next = httplink::redirectTarget(at, location);
      if (!next) return finish("a redirect to an address that cannot be followed: " + location);
      at = *next;
    }
  }
  // The next piece of a local file, owner's thread.
  void readFilePiece() {
    char buffer[64 * 1024];
    file.read(buffer, sizeof buffer);
    const auto got = static_cast<std::size_t>(file.gcount());
    std::lock_guard lock(mutex);
    append(buffer, got);
    if (file.eof()) {
      done = true;
    } else if (!file) {
      done = failed = true;
      error = "cannot read " + url;
    }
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
  if (t.opened) return false;
  t.opened = true;
  std::optional<httplink::Url> url = httplink::parseUrl(t.url);
  if (!url) {
    t.finish("not an http, https or file address: " + t.url);
  } else if (url->scheme == "file") {
    t.file.open(url->target, std::ios::binary);
    if (!t.file) t.finish("cannot open " + url->target);
  } else {
    t.worker = std::thread([&t, at = *url] {
      t.download(at);
      std::lock_guard lock(t.mutex);
      t.finished = true;
      t.changed.notify_all();
    });
  }
  return true;
}

bool HttpReadStream::runFor(std::chrono::milliseconds slice, const std::function<void(Event)>& client) {
  Transfer& t = *transfer_;
  if (!t.opened || t.told) return false;
  const auto deadline = std::chrono::steady_clock::now() + slice;
  std::unique_lock lock(t.mutex);
  for (;;) {
    // A wake is used up by the slice it ends.
    if (std::exchange(t.woken, false)) return true;
    while (t.pendingRead < t.pending.size()) {
      const std::size_t before = t.pendingRead;
      lock.unlock();
      client(Event::BytesAvailable);
      lock.lock();
      if (t.pendingRead == before) return true;  // the client reads no more now
      if (std::exchange(t.woken, false)) return true;
    }
    if (t.done) {
      t.told = true;
      const Event end = t.failed ? Event::ErrorOccurred : Event::EndEncountered;
      lock.unlock();
      client(end);
      return false;
    }
    if (t.file.is_open()) {
      lock.unlock();
      t.readFilePiece();
      lock.lock();
      continue;
    }
    if (!t.changed.wait_until(lock, deadline, [&t] { return t.woken || t.done || t.pendingRead < t.pending.size(); })) {
      return true;
    }
  }
}

long HttpReadStream::read(std::uint8_t* out, std::size_t max) {
  Transfer& t = *transfer_;
  std::lock_guard lock(t.mutex);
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
  std::lock_guard lock(t.mutex);
  t.woken = true;
  t.changed.notify_all();
}

void HttpReadStream::close() {
  Transfer& t = *transfer_;
  if (t.worker.joinable()) {
    std::unique_lock lock(t.mutex);
    t.closing = true;
    // The request's socket is shut until the thread is done: a request that was only being set up
    // at the first stop still meets one.
    while (!t.finished) {
      if (t.link) t.link->stop();
      t.changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    lock.unlock();
    t.worker.join();
  }
  t.file.close();
}

std::string HttpReadStream::error() const {
  std::lock_guard lock(transfer_->mutex);
  return transfer_->error;
}

}  // namespace zorva
