#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// The numbered media server that holds a file, chosen from the file's MD5 digest, so sender and
// receiver find the same host.
struct MediaServer {
  char letter = '0';
  std::string hostSuffix;
};

// The server for a 32-character digest; nothing for a shorter one or an unconfigured table.
std::optional<MediaServer> mediaServerForDigest(std::string_view digest);

// "http://<letter>.dx<suffix>:80<path>" for the file's digest, or "http://<host[:port]><path>" when a
// deployment names one media host; empty when the digest has no server.
std::string mediaUploadUrl(const std::filesystem::path& file, std::string_view path);

// The address under which the receiver fetches a sent picture ("/upl") or voice note ("/snd").
std::string caculateDownloadUrl(const std::filesystem::path& file, std::string_view type);

}  // namespace zorva
