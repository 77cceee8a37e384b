#include "app/DeploymentSettings.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/logging/Log.h"
#include "platform/UserDefaults.h"

namespace zorva::app {

namespace {

constexpr std::size_t kMediaHostCount = 8;

// The comma-separated entries of the text, blanks around each trimmed, empty entries kept.
std::vector<std::string> commaEntries(const std::string& text) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find(',', start), text.size());
    std::string entry = text.substr(start, end - start);
    while (!entry.empty() && entry.front() == ' ') entry.erase(entry.begin());
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    entries.push_back(std::move(entry));
    start = end + 1;
  }
  return entries;
}

std::vector<std::string> commaList(const std::string& text) {
  auto items = commaEntries(text);
  std::erase(items, std::string());
  return items;
}

// The eight media host suffixes of the setting, entry 0 first; none when it is unset or does not
// name exactly eight (an empty entry counts as one: skipping it would shift every later server).
std::vector<std::string> mediaHostTable(const std::string& text) {
  if (text.find_first_not_of(' ') == std::string::npos) return {};
  auto entries = commaEntries(text);
  const auto empty = std::count(entries.begin(), entries.end(), std::string());
  if (entries.size() != kMediaHostCount || empty > 0) {
    Utils::logf(LogModule::kSetting, LogLevel::kWarning,
                "{} names {} media hosts ({} of them empty), not {}: the built-in table stays", kMediaHostsSetting,
                entries.size(), empty, kMediaHostCount);
    return {};
  }
  return entries;
}

// The setting, else the named service's host, else nothing.
std::string hostFor(const UserDefaults& defaults, const char* setting, const std::string& serviceHost) {
  const std::string value = defaults.string(setting);
  return value.empty() ? serviceHost : value;
}

}  // namespace

TransferSettings transferSettingsFor(const UserDefaults& defaults, const std::string& serviceHost,
                                     TransferSettings base) {
  if (auto mediaHosts = mediaHostTable(defaults.string(kMediaHostsSetting)); !mediaHosts.empty()) {
    base.mediaHosts = std::move(mediaHosts);
    base.mediaHost.clear();
  } else if (const auto media = hostFor(defaults, kMediaHostSetting, serviceHost); !media.empty()) {
    base.mediaHost = media;
  }
  if (const auto portrait = hostFor(defaults, kPortraitHostSetting, serviceHost); !portrait.empty())
    base.portraitHosts.assign(6, portrait);
  if (const auto feedback = hostFor(defaults, kFeedbackHostSetting, serviceHost); !feedback.empty())
    base.feedbackHost = feedback;
  return base;
}

StatisticsSettings statisticsSettingsFor(const UserDefaults& defaults, const std::string& serviceHost) {
  auto settings = StatisticsSettings::defaults();
  if (const auto host = hostFor(defaults, kStatisticsHostSetting, serviceHost); !host.empty())
    settings.statisticsHost = host;
  auto collectors = commaList(defaults.string(kStatisticsCollectorsSetting));
  if (collectors.empty() && !serviceHost.empty()) collectors = {serviceHost};
  if (!collectors.empty()) {
    settings.coreCollector = collectors.front();
    settings.collectors = std::move(collectors);
  }
  return settings;
}

std::string serviceHostNameFor(const UserDefaults& defaults) { return defaults.string(kServiceHostNameSetting); }

std::vector<std::string> serviceAddressesFor(const UserDefaults& defaults) {
  return commaList(defaults.string(kServiceAddressesSetting));
}

void installDeploymentSettings(const UserDefaults& defaults, const std::string& serviceHost) {
  TransferSettings::setShared(std::make_shared<const TransferSettings>(transferSettingsFor(defaults, serviceHost)));
  StatisticsSettings::setShared(
      std::make_shared<const StatisticsSettings>(statisticsSettingsFor(defaults, serviceHost)));
}

}  // namespace zorva::app
