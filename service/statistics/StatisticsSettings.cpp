#include "service/statistics/StatisticsSettings.h"

#include <mutex>

namespace zorva {

StatisticsSettings StatisticsSettings::defaults() {
  StatisticsSettings settings;
  settings.statisticsHost = "stat.zorva.invalid";
  settings.coreCollector = "core.collector.zorva.invalid";
  // The statistics service's own name first; the core collector is the fourth.
  settings.collectors = {"collector.zorva.invalid",     "c2.collector.zorva.invalid", "c3.collector.zorva.invalid",
                         settings.coreCollector,         "c5.collector.zorva.invalid", "c6.collector.zorva.invalid"};
  return settings;
}

namespace {
std::mutex settingsMutex;
std::shared_ptr<const StatisticsSettings> installedSettings;
}  // namespace

std::shared_ptr<const StatisticsSettings> StatisticsSettings::shared() {
  std::lock_guard lock(settingsMutex);
  if (!installedSettings) installedSettings = std::make_shared<const StatisticsSettings>(defaults());
  return installedSettings;
}

void StatisticsSettings::setShared(std::shared_ptr<const StatisticsSettings> settings) {
  std::lock_guard lock(settingsMutex);
  installedSettings = std::move(settings);
}

}  // namespace zorva
