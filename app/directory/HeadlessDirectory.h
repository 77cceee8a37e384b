#pragma once
// The program's headless look at the channel directory: signs in, asks the directory host for the
// five category lists (conditionally: a list stored by an earlier run is only fetched again when
// the host says it changed) and the recommended channels, reports one line per list and signs out.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zorva {

class RunLoop;

namespace app {

struct HeadlessDirectoryOptions {
  std::string server;
  std::uint16_t port = 0;
  std::string account;
  std::string password;
  std::string host;  // the directory host's base address
  std::chrono::milliseconds bound{std::chrono::seconds(60)};
  std::function<void(const std::string&)> report;
};

struct HeadlessDirectoryResult {
  bool signedIn = false;
  int lists = 0;      // categories stored or found unchanged
  int unchanged = 0;  // of those, found unchanged
  int failed = 0;
  bool recommended = false;
  bool ok() const { return signedIn && failed == 0 && lists == 5 && recommended; }
};

HeadlessDirectoryResult runHeadlessDirectory(RunLoop& loop, const HeadlessDirectoryOptions& options);

}  // namespace app
}  // namespace zorva
