#pragma once
// A download read as it arrives, driven by the thread that owns it (the streaming thread of a
// player): an HTTP/1.1 GET (http, https, or a local file:// address), redirects followed within
// http and https, certificates and host names checked for HTTPS, an answer of 400 or more an error.
// The owner runs the transfer in slices; each slice hands it the stream's events, and the owner
// reads the bytes that came. `wake` may be called from any thread: it ends the running slice early.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zorva {

class HttpReadStream {
 public:
  enum class Event { BytesAvailable, ErrorOccurred, EndEncountered };
  struct Options {
    long maxRedirects = 8;
    std::chrono::milliseconds connectTimeout{15'000};
    // The download fails when less than one byte a second came for this long.
    std::chrono::milliseconds stallTimeout{30'000};
  };

  explicit HttpReadStream(std::string url) : HttpReadStream(std::move(url), Options{}) {}
  HttpReadStream(std::string url, Options options);
  ~HttpReadStream();
  HttpReadStream(const HttpReadStream&) = delete;
  HttpReadStream& operator=(const HttpReadStream&) = delete;

  // Sets the transfer up; false when it cannot be.
  bool open();
  // Runs the transfer for up to `slice` (less when woken), telling `client` each event: bytes
  // available while unread bytes remain (the client reads them), then once the end or an error.
  // False once the end or the error has been told.
  bool runFor(std::chrono::milliseconds slice, const std::function<void(Event)>& client);
  // Up to `max` bytes of what has come: the count, 0 at the end, -1 after an error.
  long read(std::uint8_t* out, std::size_t max);
  void wake();
  void close();

  // Why the download failed ("" while it has not).
  std::string error() const;

 private:
  struct Transfer;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace zorva
