#pragma once
// What the blocking client and the read stream share on cpp-httplib: an address taken apart, the
// link to its server (HTTPS with certificate and host name checks), the request target, and the
// next address of a redirect. Redirects are followed here rather than by the library, so that
// their number is bounded per request and they never leave http and https.
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::httplink {

struct Url {
  std::string scheme;  // "http", "https" or "file", lower case
  std::string host;    // without the brackets of an IPv6 address
  int port = 0;
  std::string target;  // path and query as sent ("/" at least); for file: the local path

  bool secure() const { return scheme == "https"; }
};

// An absolute http, https or file address; nullopt for anything else or a malformed one (a host
// with other than letters, digits and "-._~", a file path with a zero byte). The fragment is
// dropped; spaces, control and non-ASCII bytes of the target are percent-encoded.
std::optional<Url> parseUrl(std::string_view text);

// Where a redirect's Location leads from `base` (absolute, scheme-relative or a path); nullopt when
// it is malformed or leaves http and https.
std::optional<Url> redirectTarget(const Url& base, std::string_view location);

bool isRedirect(int status);

// A status an HTTP answer can carry (100 to 599); a status line with another number ("000", "999")
// is a broken answer, not an answer.
bool isValidStatus(int status);

// "%" and two hex digits as the byte they name; anything else as it is.
std::string percentDecoded(std::string_view text);

// A Content-Length header's value: decimal digits only (blanks around them allowed) within 64
// bits; none for anything else.
std::optional<std::uint64_t> contentLength(std::string_view text);

struct LinkTimeouts {
  std::chrono::milliseconds connect{15'000};
  std::chrono::milliseconds read{30'000};  // the longest wait for the next bytes
  std::chrono::milliseconds write{30'000};
};

// A client for the address's server, for one request on one connection.
std::unique_ptr<httplib::Client> openLink(const Url& url, const LinkTimeouts& timeouts);

// The library's words for a failure.
std::string describe(httplib::Error error);

}  // namespace zorva::httplink
