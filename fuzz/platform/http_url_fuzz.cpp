// Addresses and redirect targets as a server or a stored record hands them over: the input is an
// address, then (after a line feed) the Location of a redirect from it, then a Content-Length value.
// Every address that is taken has a scheme the client speaks, a port, a host that cannot end the
// request line or a header, and a target that starts with "/" and carries no blank, control or
// non-ASCII byte; a redirect never leaves http and https.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/HttpClientLink.h"

namespace {

using zorva::httplink::Url;

void check(const Url& url) {
  if (url.scheme == "file") {
    if (url.target.empty() || url.target.front() != '/' || url.target.find('\0') != std::string::npos) std::abort();
    return;
  }
  if (url.scheme != "http" && url.scheme != "https") std::abort();
  if (url.port < 1 || url.port > 65535 || url.host.empty()) std::abort();
  for (const char c : url.host) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '/' || c == '?' || c == '@' || c == '#' || c == '[' || c == ']') std::abort();
  }
  if (url.target.empty() || url.target.front() != '/') std::abort();
  for (const char c : url.target) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f) std::abort();
  }
}

std::string_view line(std::string_view& rest) {
  const auto end = rest.find('\n');
  const auto out = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const auto address = line(rest);
  const auto location = line(rest);
  const auto length = line(rest);

  const auto decoded = zorva::httplink::percentDecoded(address);
  if (decoded.size() > address.size()) std::abort();

  const auto url = zorva::httplink::parseUrl(address);
  if (url) check(*url);
  Url base;
  base.scheme = "http";
  base.host = "example.com";
  base.port = 80;
  base.target = "/a/b?c=d";
  // A chain of redirects, each from where the last one led, as the client follows them.
  for (int hop = 0; hop < 5; ++hop) {
    const auto next = zorva::httplink::redirectTarget(url && url->scheme != "file" ? *url : base, location);
    if (!next) break;
    if (next->scheme != "http" && next->scheme != "https") std::abort();
    check(*next);
    base = *next;
  }
  if (const auto announced = zorva::httplink::contentLength(length)) {
    if (length.find_first_of("0123456789") == std::string_view::npos) std::abort();
  }
  return 0;
}
