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

std::string mediaUploadUrl(const std::filesystem::path& file, std::string_view path) {
  const auto digest = Utils::fileMd5(file);
  const auto server = mediaServerForDigest(digest.value_or(""));
  if (!server) return {};
  return fmt::format("http://{}.dx{}:{}{}", server->letter, server->hostSuffix, kMediaPort, path);
}

std::string caculateDownloadUrl(const std::filesystem::path& file, std::string_view type) {
  const auto digest = Utils::fileMd5(file).value_or("");
  const auto server = mediaServerForDigest(digest);
  if (!server) return {};
  const auto& d = digest;
  return fmt::format("http://{}.dx{}:{}{}_{}{}/{}{}/{}{}/{}", server->letter, server->hostSuffix, kMediaPort, type,
                     d[28], d[29], d[26], d[27], d[24], d[25], file.filename().string());
}

}  // namespace zorva
