#pragma once
// Where channel logos come from: the local file of a downloaded logo and the fetch of one. The
// room's header and the channel rows of the directory both draw logos through it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zorva::channel {

class LogoSource {
 public:
  virtual ~LogoSource() = default;
  // The local file of a downloaded logo (named by a digest of its address), none when the address
  // names no file; a queued fetch of the address answers through the callback (true: fetched).
  virtual std::optional<std::filesystem::path> logoFile(const std::string& address) = 0;
  virtual void fetchLogo(const std::string& address, std::function<void(bool ok)> done) = 0;
};

// The logos the process's downloader fetches into its image folder; fetches of one address
// share one download.
std::shared_ptr<LogoSource> makeStandardLogoSource();

}  // namespace zorva::channel
