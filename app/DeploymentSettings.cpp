#include "app/DeploymentSettings.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/UserDefaults.h"

namespace zorva::app {

namespace {

std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find(',', start), text.size());
    std::string item = text.substr(start, end - start);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (!item.empty()) items.push_back(std::move(item));
    start = end + 1;
  }
  return items;
}

// The setting, else the named service's host, else nothing.
std::string hostFor(const UserDefaults& defaults, const char* setting, const std::string& serviceHost) {
  const std::string value = defaults.string(setting);
  return value.empty() ? serviceHost : value;
}

}  // namespace

TransferSettings transferSettingsFor(const UserDefaults& defaults, const std::string& serviceHost,
                                     TransferSettings base) {
  if (const auto media = hostFor(defaults, kMediaHostSetting, serviceHost); !media.empty()) base.mediaHost = media;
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
