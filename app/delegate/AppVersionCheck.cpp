// The application delegate's daily check for a newer client version.
#include <fmt/format.h>

#include "app/delegate/AppDelegate.h"
#include "app/delegate/VersionRules.h"
#include "foundation/device/Version.h"
#include "app/ui/TabViewController.h"
#include "foundation/logging/Log.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "foundation/transfer/UpdateHost.h"
#include "platform/RunLoop.h"
#include "store/DBCenter.h"

namespace zorva::app {
namespace {

// Seconds between 1 January 1970 and 1 January 2001, where the stored times count from.
constexpr std::int64_t kAbsoluteTimeEpoch = 978'307'200;

}  // namespace

std::int64_t AppDelegate::absoluteNow() const {
  const auto since1970 = std::chrono::duration_cast<std::chrono::seconds>(loop_.clock()->wallNow().time_since_epoch());
  return since1970.count() - kAbsoluteTimeEpoch;
}

void AppDelegate::downloadVersionFile() {
  if (!needCheckUpdate()) {
    setNewVersionTipInTab();
    return;
  }
  version_.mStrVersionUpdateUrl = settings_.storePageUrl;
  const std::string address = settings_.updateFileUrl.empty() ? updateFileUrlSetting() : settings_.updateFileUrl;
  Value asker = Value::object();
  asker[kVersionFetchTokenKey] = versionFetchToken_;
  NetworkTaskMgr2::shareNetworkTaskMgr().addCommonDownloadTask(address, std::move(asker), kVersionFileNotification);
}

bool AppDelegate::needCheckUpdate() {
  auto store = DBCenter::ShareDBCenter();
  version_.mStrNewVersion = store->ReadParam(kServerVersionParam);
  version_.mStrNewVersionJailBreak = store->ReadParam(kServerJailbreakVersionParam);
  if (!version_.mStrNewVersion || version_.mStrNewVersion->empty()) return true;
  std::int32_t lastFetch = 0;
  store->ReadParamToInt(kCheckUpdateTimeParam, lastFetch);
  return absoluteNow() - lastFetch > kUpdateCheckInterval;
}

void AppDelegate::onVersionFileFetched(const Value& result) {
  if (!result.is_object()) return;
  const auto outcome = result.find("key_result");
  const auto data = result.find("key_data");
  if (outcome == result.end() || *outcome != "result_ok" || data == result.end() || !data->is_binary()) return;
  const auto& bytes = data->get_binary();
  // The fetch time counts from every file that arrived: one that cannot be read is fetched again a
  // day later (or at the next activation while no version is known), not at every activation.
  DBCenter::ShareDBCenter()->WriteParamInt(kCheckUpdateTimeParam, static_cast<std::int32_t>(absoluteNow()));
  const std::string text = updateFileText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // A file that cannot be read leaves the versions known as they were.
  if (!parseUpdateFile(text)) {
    Utils::logf(LogModule::kUserList, LogLevel::kWarning, "the update file cannot be read ({} bytes)", bytes.size());
    return;
  }
  version_.mStrVersionNetText = text;
  checkIZorvaVersion(true);
}

void AppDelegate::checkIZorvaVersion(bool mayAlert) {
  if (!version_.mStrVersionNetText) return;
  const auto file = parseUpdateFile(*version_.mStrVersionNetText);
  if (!file) return;
  version_.mStrNewVersionJailBreak = file->jailbreakVersion;
  version_.mStrNewVersion = file->version;
  // Only a web address may be opened; anything else keeps the store page.
  if (file->downloadUrl && isWebAddress(*file->downloadUrl)) version_.mStrVersionUpdateUrl = file->downloadUrl;
  auto store = DBCenter::ShareDBCenter();
  store->WriteParam(kServerVersionParam, version_.mStrNewVersion);
  store->WriteParam(kServerJailbreakVersionParam, version_.mStrNewVersionJailBreak);
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "Version Fetch From Server:{} JailBreak Version:{}",
              version_.mStrNewVersion.value_or("(null)"), version_.mStrNewVersionJailBreak.value_or("(null)"));
  if (!version_.mStrNewVersion) return;
  const std::string message =
      file->updateText ? *file->updateText : fmt::format(fmt::runtime(kNewVersionMessage), *version_.mStrNewVersion);
  setNewVersionTipInTab();
  if (!mayAlert || !Utils::versionCompare(settings_.bundleVersion, version_.mStrNewVersion)) return;
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  window_->showAlert({kVersionAlertTitle, message, {kCancel, kUpdate}, [weak](int index) {
                        if (auto self = weak.lock()) self->alertButtonPressed(kVersionAlertTitle, index == 1 ? kUpdate : kCancel, index);
                      }});
}

void AppDelegate::setNewVersionTipInTab() {
  auto* tabs = window_->tabController();
  if (!tabs) return;
  tabs->setNewVersionKnown(Utils::versionCompare(settings_.bundleVersion, version_.mStrNewVersion) ||
                           Utils::versionCompare(settings_.bundleVersion, version_.mStrNewVersionJailBreak));
}

}  // namespace zorva::app
