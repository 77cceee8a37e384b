#pragma once
// Logos for tests: a file lies in the cache once its download wrote it; each download waits for
// the test to answer it.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "channel/room/LogoSource.h"

namespace zorva::channel::test {

class FakeLogos : public LogoSource {
 public:
  std::map<std::string, std::filesystem::path> files;
  std::vector<std::pair<std::string, std::function<void(bool)>>> fetches;
  std::optional<std::filesystem::path> logoFile(const std::string& url) override {
    const auto f = files.find(url);
    return f == files.end() ? std::nullopt : std::optional(f->second);
  }
  void fetchLogo(const std::string& url, std::function<void(bool)> done) override { fetches.emplace_back(url, std::move(done)); }
};

}  // namespace zorva::channel::test
