#include "service/statistics/StatisticsSettings.h"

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

std::shared_ptr<const StatisticsSettings> StatisticsSettings::shared() {
  static const auto settings = std::make_shared<const StatisticsSettings>(defaults());
  return settings;
}

}  // namespace zorva
