#include "app/delegate/ProgramPorts.h"

#include "service/statistics/StatisticSources.h"

#include "channel/basketball/BasketballListController.h"
#include "platform/RunLoop.h"

#include <utility>

#include "channel/model/ChannelModelPort.h"
#include "channel/model/CurrentChannelInfo.h"
#include "channel/room/MajiaType.h"
#include "foundation/device/DeviceInfo.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/ports/AppDelegatePort.h"
#include "foundation/ports/DBCenterPort.h"
#include "foundation/ports/HttpStatisticPort.h"
#include "foundation/ports/ImBizPort.h"
#include "foundation/ports/SystemServicesPort.h"
#include "im/chat/ChatPorts.h"
#include "platform/ui/Application.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/Toaster.h"
#include "platform/ui/Vibration.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/IncomingPorts.h"
#include "service/statistics/StatisticSources.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "store/channel/ChannelRecords.h"
#include "widgets/richtext/RichTextPorts.h"
#include "widgets/richtext/VoiceNotePorts.h"

namespace zorva::app {

void ProgramStorePort::queryUserPortrait(const std::vector<std::int32_t>& uids) {
  if (const auto biz = biz_.lock()) biz->queryUserPortrait(uids);
}

void ProgramStorePort::queryAllSubChannels() {
  if (const auto biz = biz_.lock()) biz->queryAllSubChannels();
}

void ProgramStorePort::queryChannelOnlineCount(std::int32_t sid) {
  if (const auto biz = biz_.lock()) biz->queryChannelOnlineCount(sid);
}

std::int32_t ProgramStorePort::currentTopSid() const { return channel::CurrentChannelInfo::sharePtr()->topSid(); }
std::int32_t ProgramStorePort::currentSid() const { return channel::CurrentChannelInfo::sharePtr()->currentSid(); }
std::int32_t ProgramStorePort::currentTopAsid() const { return channel::CurrentChannelInfo::sharePtr()->asid(); }

std::int32_t ProgramStorePort::getRealRoleNew(const ChannelRole& role, std::int32_t sid, std::int32_t topSid,
                                              std::int32_t topAsid) {
  return channel::MajiaType::getRealRoleNew(&role, sid, topSid, topAsid);
}

// The open room takes the line (the hook is set while a room is installed); without one nothing happens.
void ProgramStorePort::pubTextFromServer(const TextInPubType& line) {
  if (const auto& room = channel::ChannelModelHooks::shared().addNewTextInPub) room(line);
}

void ProgramStorePort::reloadBasketballList() {
  auto* loop = RunLoop::main();
  if (!loop) return;
  loop->post([] { channel::BasketballListController::share()->reloadBasketballData(); });
}

bool ProgramStorePort::isGuest() const {
  const auto biz = biz_.lock();
  return biz && biz->state.is_guest;
}

std::optional<std::filesystem::path> DocumentMediaPaths::getLocalImageFilePath(const std::string& url) const {
  return Utils::getLocalImageFilePath(url);
}

std::optional<std::filesystem::path> DocumentMediaPaths::getLocalAudioFilePath(const std::string& url) const {
  return Utils::getLocalAudioFilePath(url);
}

std::optional<std::filesystem::path> DocumentMediaPaths::getLocalAlbumFilePath(std::int32_t uid, std::int32_t picId,
                                                                               const std::string& type) const {
  if (!Utils::isSafeFileName(type)) return std::nullopt;
  return Utils::getLocalAlbumFilePath(uid, picId, type);
}

std::string DeviceFeedback::macAddress() const { return Utils::getMacAddress(); }
// The model as the platform reports it (the machine's type), not the display name made from it.
std::string DeviceFeedback::deviceModel() const { return Utils::getplatform(); }
void DeviceFeedback::showOK(const std::string& text) { ui::Toaster::showOK(text); }
void DeviceFeedback::showWarning(const std::string& text) { ui::Toaster::showWarning(text); }

class PlatformSmsComposer::Finish : public ui::MessageComposeDelegate {
 public:
  explicit Finish(std::function<void(int)> finished) : finished_(std::move(finished)) {}
  void didFinishWithResult(ui::MessageComposeViewController&, ui::MessageComposeResult result) override {
    if (auto finished = std::exchange(finished_, nullptr)) finished(static_cast<int>(result));
  }

 private:
  std::function<void(int)> finished_;
};

bool PlatformSmsComposer::canSendText() const { return ui::MessageComposeViewController::canSendText(); }

void PlatformSmsComposer::present(ui::ViewController& over, const std::vector<std::string>& recipients,
                                  const std::string& body, std::function<void(int result)> finished) {
  auto composer = std::make_shared<ui::MessageComposeViewController>();
  composer->recipients = recipients;
  composer->body = body;
  finish_ = std::make_shared<Finish>(std::move(finished));
  composer->setDelegate(finish_);
  over_ = std::static_pointer_cast<ui::ViewController>(over.shared_from_this());
  over.presentModalViewController(composer, true);
}

void PlatformSmsComposer::dismiss() {
  if (const auto over = over_.lock()) over->dismissModalViewControllerAnimated(true);
  over_.reset();
  finish_.reset();
}

void installProgramPorts(const std::string& bundleVersion) {
  MediaPathPort::setShared(std::make_shared<DocumentMediaPaths>());
  FeedbackPort::setShared(std::make_shared<DeviceFeedback>(bundleVersion));
  im::SmsComposer::setShared(std::make_shared<PlatformSmsComposer>());
}

std::vector<std::string> emptyPortSlots(bool withSound) {
  std::vector<std::string> empty;
  const auto check = [&empty](bool filled, const char* name) {
    if (!filled) empty.emplace_back(name);
  };
  check(AppDelegatePort::shared() != nullptr, "AppDelegatePort");
  // The stores' ports: the account database's and the accounts file's.
  check(!dynamic_cast<const DetachedStorePort*>(&DBCenter::ShareDBCenter()->port()), "StorePort of DBCenter");
  check(!dynamic_cast<const DetachedStorePort*>(&DBMyInfo::ShareDBCenter()->port()), "StorePort of DBMyInfo");
  check(DBCenterPort::shared() != nullptr, "DBCenterPort");
  check(FeedbackPort::shared() != nullptr, "FeedbackPort");
  check(HttpStatisticPort::shared() != nullptr, "HttpStatisticPort");
  check(ImBizPort::shared() != nullptr, "ImBizPort");
  check(MediaPathPort::shared() != nullptr, "MediaPathPort");
  check(MyInfoPort::shared() != nullptr, "MyInfoPort");
  check(OutgoingMessagePort::shared() != nullptr, "OutgoingMessagePort");
  check(im::SmsComposer::shared() != nullptr, "SmsComposer");
  check(ui::Application::hasShared() && ui::Application::shared().openURLSink, "Application::openURLSink");
  check(ui::Application::hasShared() && ui::Application::shared().localNotificationSink,
        "Application::localNotificationSink");
  check(SystemServicesPort::shared() != nullptr, "SystemServicesPort");
  check(ui::Vibration::hasBuzz(), "Vibration buzz");
  check(TransferStatisticPort::shared() != nullptr, "TransferStatisticPort");
  check(UploadRecordDelegatePort::installed() != nullptr, "UploadRecordDelegatePort");
  check(ui::VoiceNoteReadPort::shared() != nullptr, "VoiceNoteReadPort");
  for (const auto& hook : channel::ChannelModelHooks::shared().missingTabHooks())
    empty.push_back("ChannelModelHooks::" + hook);
  for (const auto& hook : RecordingScreensHost::shared().missing()) empty.push_back("RecordingScreensHost::" + hook);
  if (withSound) {
    check(im::ChatRecorderPort::shared() != nullptr, "ChatRecorderPort");
    check(ui::VoiceNoteAudioPort::shared() != nullptr, "VoiceNoteAudioPort");
    check(ClientStatisticSources::hasChannelStatReader(), "ClientStatisticSources channel statistics reader");
  }
  return empty;
}

}  // namespace zorva::app
