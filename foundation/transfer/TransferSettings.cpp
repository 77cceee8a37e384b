#include "foundation/transfer/TransferSettings.h"

#include <mutex>

#include <fmt/format.h>

namespace zorva {

namespace {
std::mutex settingsMutex;
std::shared_ptr<const TransferSettings> installedSettings;
}  // namespace

TransferSettings TransferSettings::defaults() {
  TransferSettings settings;
  for (int i = 0; i < 8; ++i) settings.mediaHosts.push_back(fmt::format("{}.media.zorva.invalid", i));
  for (int i = 1; i <= 6; ++i) settings.portraitHosts.push_back(fmt::format("portrait{}.zorva.invalid", i));
  settings.mobileWebHost = "m.zorva.invalid";
  settings.feedbackHost = "feedback.zorva.invalid";
  return settings;
}

std::shared_ptr<const TransferSettings> TransferSettings::shared() {
  std::lock_guard lock(settingsMutex);
  if (!installedSettings) installedSettings = std::make_shared<const TransferSettings>(defaults());
  return installedSettings;
}

void TransferSettings::setShared(std::shared_ptr<const TransferSettings> settings) {
  std::lock_guard lock(settingsMutex);
  installedSettings = std::move(settings);
}

}  // namespace zorva
