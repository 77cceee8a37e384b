#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zorva {

// Deployment settings of the usage statistics. Hosts are "host[:port]", reached over plain HTTP.
// Install once at start-up; tests replace them.
struct StatisticsSettings {
  // The service's own statistics web host ("/p.php").
  std::string statisticsHost;
  // The core collector ("/c.gif"), asked once per pending report and drain.
  std::string coreCollector;
  // The collectors tried in order until one answers 200 ("/c.gif").
  std::vector<std::string> collectors;

  // Each request gives up after these.
  std::chrono::milliseconds requestTimeout{15'000};
  std::chrono::milliseconds connectTimeout{10'000};
  // One drain stops starting requests once it has run this long; what is left stays for the next.
  std::chrono::milliseconds drainBudget{120'000};
  // Reports sent at once on the HTTP road, and reports waiting for a sender; a report beyond the
  // waiting limit is dropped (reports are fire-and-forget).
  int httpSenders = 2;
  std::size_t maxWaitingReports = 64;

  static StatisticsSettings defaults();
  static std::shared_ptr<const StatisticsSettings> shared();
  // Installs the settings (the program's start-up, from its deployment settings); null restores the
  // defaults. Reporters made before keep theirs.
  static void setShared(std::shared_ptr<const StatisticsSettings> settings);
};

}  // namespace zorva
