#include "foundation/transfer/MediaServerAddress.h"

#include <fmt/format.h>

#include "foundation/digest/Digest.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/TransferSettings.h"

namespace zorva {

namespace {
constexpr int kMediaPort = 80;
constexpr std::size_t kDigestLength = 32;
}  // namespace

std::optional<MediaServer> mediaServerForDigest(std::string_view digest) {
  if (digest.size() < kDigestLength) return std::nullopt;
  const auto settings = TransferSettings::shared();
  if (settings->mediaHosts.size() < 8) return std::nullopt;
  return MediaServer{digest[30], settings->mediaHosts[Utils::getIntFromChar(static_cast<unsigned char>(digest[31])) % 8]};
}

namespace {

// "host:port" of the media server of a file's digest: the single media server when one is set,
// else the numbered one; nothing for a short digest or an unconfigured table.
std::optional<std::string> mediaHostForDigest(std::string_view digest) {
  if (digest.size() < kDigestLength) return std::nullopt;
  if (const auto settings = TransferSettings::shared(); !settings->mediaHost.empty()) return settings->mediaHost;
  const auto server = mediaServerForDigest(digest);
  if (!server) return std::nullopt;
  return fmt::format("{}.dx{}:{}", server->letter, server->hostSuffix, kMediaPort);
}

}  // namespace

std::string mediaUploadUrl(const std::filesystem::path& file, std::string_view path) {
  const auto digest = Utils::fileMd5(file);
  const auto host = mediaHostForDigest(digest.value_or(""));
  if (!host) return {};
  return fmt::format("http://{}{}", *host, path);
}

std::string caculateDownloadUrl(const std::filesystem::path& file, std::string_view type) {
  const auto digest = Utils::fileMd5(file).value_or("");
  const auto host = mediaHostForDigest(digest);
  if (!host) return {};
  const auto& d = digest;
  return fmt::format("http://{}{}_{}{}/{}{}/{}{}/{}", *host, type, d[28], d[29], d[26], d[27], d[24], d[25],
                     file.filename().string());
}

}  // namespace zorva
