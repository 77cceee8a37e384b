#include "platform/HttpClientLink.h"

#include <cctype>
#include <charconv>

namespace zorva::httplink {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Bytes a request line cannot carry as they are.
std::string encodedTarget(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size());
  for (char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A host name, an IPv4 address or (inside the brackets) an IPv6 one with its zone: nothing that
// could end the request line or a header.
bool plainHost(std::string_view host, bool bracketed) {
  if (host.empty()) return false;
  for (const char c : host) {
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~' ||
                    (bracketed && (c == ':' || c == '%'));
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Exactly two hex digits follow: "%-1" or "%+f" is no escape.
    const int high = text[i] == '%' && i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? hexDigit(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::uint64_t> contentLength(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

std::string_view withoutFragment(std::string_view text) { return text.substr(0, text.find('#')); }

}  // namespace

std::optional<Url> parseUrl(std::string_view text) {
  text = withoutFragment(text);
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
  Url url;
  url.scheme = lowered(text.substr(0, schemeEnd));
  std::string_view rest = text.substr(schemeEnd + 3);
  if (url.scheme == "file") {
    // file:///path or file://localhost/path: a local path, never another host's.
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string host = lowered(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") return std::nullopt;
    url.target = percentDecoded(rest.substr(slash));
    // A zero byte would cut the path the system opens short of the one named.
    if (url.target.find('\0') != std::string::npos) return std::nullopt;
    return url;
  }
  if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
  const auto authorityEnd = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view target = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view portText;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    url.host = std::string(authority.substr(1, close - 1));
    if (!plainHost(url.host, true)) return std::nullopt;
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
    }
  } else {
    const auto colon = authority.find(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    if (!plainHost(url.host, false)) return std::nullopt;
  }
  url.port = url.secure() ? 443 : 80;
  if (!portText.empty()) {
    int port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || port <= 0 || port > 65535) return std::nullopt;
    url.port = port;
  }
  url.target = encodedTarget(target);
  return url;
}

std::optional<Url> redirectTarget(const Url& base, std::string_view location) {
  location = withoutFragment(location);
  while (!location.empty() && std::isspace(static_cast<unsigned char>(location.back()))) location.remove_suffix(1);
  while (!location.empty() && std::isspace(static_cast<unsigned char>(location.front()))) location.remove_prefix(1);
  if (location.empty()) return std::nullopt;
  std::optional<Url> next;
  const auto scheme = location.find("://");
  if (scheme != std::string_view::npos && location.find_first_of("/?") > scheme) {
    next = parseUrl(location);
  } else if (location.starts_with("//")) {
    next = parseUrl(base.scheme + ":" + std::string(location));
  } else {
    next = base;
    if (location.front() == '/') {
      next->target = encodedTarget(location);
    } else {
      // Relative to the base's folder.
      const std::string_view path = std::string_view(base.target).substr(0, base.target.find('?'));
      next->target = encodedTarget(std::string(path.substr(0, path.rfind('/') + 1)) + std::string(location));
    }
  }
  if (!next || (next->scheme != "http" && next->scheme != "https")) return std::nullopt;
  return next;
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

bool isValidStatus(int status) { return status >= 100 && status <= 599; }

std::unique_ptr<httplib::Client> openLink(const Url& url, const LinkTimeouts& timeouts) {
  const std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  auto client = std::make_unique<httplib::Client>(url.scheme + "://" + host + ":" + std::to_string(url.port));
  client->set_connection_timeout(timeouts.connect);
  client->set_read_timeout(timeouts.read);
  client->set_write_timeout(timeouts.write);
  client->set_keep_alive(false);
  client->set_follow_location(false);
  client->set_url_encode(false);  // the target is already encoded as it must go
  // Every https link checks the server's certificate chain and its name, the streamed recordings'
  // downloads included: a link that took expired or unverified certificates and any peer name would
  // let anyone on the path serve their own bytes as the recording (or anything else).
  client->enable_server_certificate_verification(true);
  return client;
}

std::string describe(httplib::Error error) { return httplib::to_string(error); }

}  // namespace zorva::httplink
