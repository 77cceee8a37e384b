#pragma once

// The lower layers' ports as the program fills them, and the start-up's check that none is left
// empty. Installed by the application delegate's launch (installStartupPorts).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ports/TransferPorts.h"
#include "im/buddy/BuddyStorePort.h"
#include "im/friends/InvitePhonbookFriend.h"

namespace zorva {
class ImBiz;
}

namespace zorva::app {

// The store's port: the buddy list's (attributes, fixed contacts, cached users), the channel
// model's ids and roles, the requests the store sends through the messaging core, and the room's
// public text. Requests made after the core is gone are dropped.
class ProgramStorePort : public im::BuddyStorePort {
 public:
  ProgramStorePort(std::weak_ptr<ImBiz> biz, Lookup lookup) : BuddyStorePort(std::move(lookup)), biz_(std::move(biz)) {}

  void queryUserPortrait(const std::vector<std::int32_t>& uids) override;
  void queryAllSubChannels() override;
  void queryChannelOnlineCount(std::int32_t sid) override;
  std::int32_t currentTopSid() const override;
  std::int32_t currentSid() const override;
  std::int32_t currentTopAsid() const override;
  std::int32_t getRealRoleNew(const ChannelRole& role, std::int32_t sid, std::int32_t topSid,
                              std::int32_t topAsid) override;
  // Main thread: the line goes to the open room; nothing happens while no room is open.
  void pubTextFromServer(const TextInPubType& line) override;
  bool isGuest() const override;
  // The shared basketball game list loads again (on the main loop: the store may open off it).
  void reloadBasketballList() override;

 private:
  std::weak_ptr<ImBiz> biz_;
};

// Received media and album photos live in the shared media folders of the documents folder.
class DocumentMediaPaths : public MediaPathPort {
 public:
  std::optional<std::filesystem::path> getLocalImageFilePath(const std::string& url) const override;
  std::optional<std::filesystem::path> getLocalAudioFilePath(const std::string& url) const override;
  std::optional<std::filesystem::path> getLocalAlbumFilePath(std::int32_t uid, std::int32_t picId,
                                                             const std::string& type) const override;
};

// The device facts and toasts of the feedback report.
class DeviceFeedback : public FeedbackPort {
 public:
  explicit DeviceFeedback(std::string bundleVersion) : bundleVersion_(std::move(bundleVersion)) {}
  std::string macAddress() const override;
  std::string bundleVersion() const override { return bundleVersion_; }
  std::string deviceModel() const override;
  void showOK(const std::string& text) override;
  void showWarning(const std::string& text) override;

 private:
  std::string bundleVersion_;
};

// Text messages through the platform's composer. A desktop cannot send them (canSendText is
// false, so the invitation page says so); a composer shown anyway is presented over the screen
// that asked and dismissed from it.
class PlatformSmsComposer : public im::SmsComposer {
 public:
  bool canSendText() const override;
  void present(ui::ViewController& over, const std::vector<std::string>& recipients, const std::string& body,
               std::function<void(int result)> finished) override;
  void dismiss() override;

 private:
  class Finish;
  std::weak_ptr<ui::ViewController> over_;
  std::shared_ptr<Finish> finish_;
};

// Fills the process-wide slots that no subsystem fills itself: envelope names, media paths, the
// feedback report's device and the text-message composer.
void installProgramPorts(const std::string& bundleVersion);

// The process-wide port slots still empty, by interface name. With withSound, also the voice-note
// recorder and player, which exist only on a sound device.
std::vector<std::string> emptyPortSlots(bool withSound);

}  // namespace zorva::app
