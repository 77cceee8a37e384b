#pragma once

// What the rich-text and voice-note view tests share: a headless UI whose documents live in a
// temporary folder, a navigation facade that records what it was asked to open, and an audio
// manager that plays nothing but reports like the real one (from its own thread when asked).

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"
#include "widgets/SwitchViewPort.h"
#include "widgets/richtext/RichTextMeasure.h"
#include "widgets/richtext/RichTextPorts.h"
#include "widgets/richtext/VoiceNotePorts.h"

namespace zorva::ui::test {

// ASCII 8 points a character, anything else 16; every line 20 points high.
class FixedMeasure : public RichTextMeasure {
 public:
  static constexpr double kAscii = 8, kWide = 16, kLine = 20;
  Size size(std::u16string_view text, Font) const override {
    double width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) continue;  // the second half of a pair adds nothing
      width += text[i] < 0x80 ? kAscii : kWide;
    }
    return Size{width, kLine};
  }
};

class RecordingFacade : public SwitchViewPort {
 public:
  std::vector<std::string> pages;
  std::vector<std::int32_t> channels;
  std::vector<std::shared_ptr<const Image>> pictures;
  int pops = 0;
  std::shared_ptr<ViewController> top;

  bool isLoginViewOnTop() const override { return false; }
  void addUserToRecentGroup(std::int32_t, std::int32_t, std::int32_t) override {}
  void reloadRecentGroup() override {}

  void switchToBBSView(const std::string& url, const std::string& title) override {
    EXPECT_EQ(title, "查看页面");
    pages.push_back(url);
  }
  void switchToChannelWithSidFollowUid(std::int32_t sid, std::int32_t uid) override {
    EXPECT_EQ(uid, 0);
    channels.push_back(sid);
  }
  void switchToBroadcastImgShow(const std::any&, const std::any& image, const std::any&) override {
    const auto* picture = std::any_cast<std::shared_ptr<const Image>>(&image);
    pictures.push_back(picture ? *picture : nullptr);
  }
  void popAndShowViewFromStack() override { ++pops; }
  ViewController* getTopViewController() const override { return top.get(); }

  void switchToView(std::shared_ptr<ui::ViewController>) override {}
  void switchViewAnimated(std::shared_ptr<ui::ViewController>, bool) override {}
  void popAndShowViewFromStackNoAnimated() override {}
  void switchToFriendInfoView(const std::shared_ptr<DBTUser_UI>&) override {}
  void switchToStrangerInfoView(const std::shared_ptr<DBTUser_UI>&) override {}
  void showFriendOrStrangerInfoViewByUid(std::int32_t) override {}
  void switchToTalkView(std::int32_t) override {}
  void switchToColonyTalkView(std::int32_t) override {}
  void switchToSearchNewFriendView() override {}
  void switchToSearchNewFriendByZorvaView() override {}
  void switchToSearchNewFriendByPhoneView() override {}
  void switchToInvitePhonebookFriendView(const PhoneBookContact&) override {}
  void switchToAddBuddyView(std::int32_t) override {}
  void switchToRemarkView(std::int32_t) override {}
  std::shared_ptr<ui::ViewController> switchToLoginView(bool) override { return {}; }
  void switchToRegisterView(bool) override {}
  void switchToBindMobileView() override {}
  void switchToChangePassword(bool) override {}
  void switchToOneKeyRegOk(const Value&) override {}
  void switchToTabView(bool, bool) override {}
  void switchToFriendListView(bool) override {}
  void switchToSelfSettingView() override {}
  void switchToChannelTabView(bool, bool) override {}
  void switchToChannelWithSidAndSubSid(std::int32_t, std::int32_t) override {}
  void switchToCallView(std::int32_t, bool) override {}
  void setMIsPhoneCallViewOnTop(bool) override {}
  void switchToAboutView() override {}
  std::shared_ptr<ui::ViewController> switchToTakePictureView() override { return {}; }
  void switchToClipPhotoAlbumView(std::int32_t) override {}
  void switchToSelectGenderView(std::int32_t, const std::string&) override {}
  void switchToFeedbakcView(bool) override {}
  void switchToReportBadSocRecording(std::int64_t) override {}
  void switchToSetPushView() override {}
  void switchToSelfPhotoAlbum(const std::shared_ptr<DBTUser_UI>&, std::int32_t) override {}
  std::shared_ptr<ui::WaitingViewController> switchToWaitingView(const std::string&, std::int32_t) override {
    return {};
  }
  void switchToBuddySettingView(std::int32_t) override {}
  void switchToAntiDisturb() override {}
  void switchToAntiDisturbLowestExp() override {}
  void switchToAntiDisturbQuestion() override {}
  void switchToPublishRecordView(const std::string&, std::int32_t) override {}
  void switchToLocalRecordListView(std::int32_t) override {}
  void switchToMyFollowedListView(std::int32_t) override {}
  void switchToFansList(std::int32_t) override {}
  void switchToRecordingViewController() override {}
  void switchToRecordingViewControllerOnMyTab(bool) override {}
  void switchToHisRecordingListView(std::int32_t) override {}
  void switchToRecordingDetailViewController(const Value&) override {}
  void switchFromSelectGenderView() override {}
  void switchFromSearchNewFriendByZorva() override {}
  void switchFromSearchNewFriendByPhone() override {}
  void switchFromInvitePhonebookFriend() override {}
  void switchFromBBSView() override {}
  void switchFromAboutView() override {}
  void switchFromConversationView() override {}
  void switchFromAddBuddyView() override {}
  void switchFromPhotoAlbumView() override {}
  void switchFromTakePictureView() override {}
  void switchFromAntiDisturbLowestExp() override {}
  void switchFromAntiDisturbQuestion() override {}
  void switchFromLocalRecordListView() override {}
  void switchFromMyFollowedListView() override {}
  void switchFromRecordingViewController() override {}
  void switchFromRecordingDetailViewController() override {}
};

// A chat screen on top of the stack.
class FakeChatScreen : public ViewController, public ChatScreenHooks {
 public:
  void showCopyButtonOnCell(std::int32_t cellId) override { copyCells.push_back(cellId); }
  void reloadView() override { ++reloads; }
  std::vector<std::int32_t> copyCells;
  int reloads = 0;
};

class FakeVoiceAudio : public VoiceNoteAudioPort {
 public:
  // A file is a valid voice note when it begins with this.
  static constexpr std::string_view kHeader = "#!VOICE";

  void setRecordDelegate(std::weak_ptr<RecordProtocol> delegate) override {
    std::lock_guard lock(mutex);
    recordDelegate = std::move(delegate);
  }
  bool startPlayFile(const std::filesystem::path& path, std::weak_ptr<AudioPlayProgressProtocol> delegate) override {
    std::lock_guard lock(mutex);
    started.push_back(path);
    playing = path;
    playDelegate = std::move(delegate);
    return true;
  }
  void stopPlayFile() override {
    std::shared_ptr<AudioPlayProgressProtocol> delegate;
    {
      std::lock_guard lock(mutex);
      ++stops;
      delegate = playDelegate.lock();
      playing.clear();
    }
    if (delegate) delegate->playDidStopped(false);
  }
  bool isValidAudioFile(const std::filesystem::path& path) const override {
    const auto bytes = files::read(path);
    return bytes && bytes->starts_with(kHeader);
  }
  bool attachVoicePlayerUI(std::weak_ptr<AudioPlayProgressProtocol> delegate, const std::filesystem::path& path) override {
    std::lock_guard lock(mutex);
    if (playing.empty() || playing != path) return false;
    playDelegate = std::move(delegate);
    return true;
  }
  void detachVoicePlayerUI() override {
    std::lock_guard lock(mutex);
    ++detaches;
    playDelegate.reset();
  }
  std::shared_ptr<AudioPlayProgressProtocol> player() {
    std::lock_guard lock(mutex);
    return playDelegate.lock();
  }
  std::shared_ptr<RecordProtocol> recorder() {
    std::lock_guard lock(mutex);
    return recordDelegate.lock();
  }

  std::mutex mutex;
  std::weak_ptr<RecordProtocol> recordDelegate;
  std::weak_ptr<AudioPlayProgressProtocol> playDelegate;
  std::vector<std::filesystem::path> started;
  std::filesystem::path playing;
  int stops = 0;
  int detaches = 0;
};

// The UI fixture with the documents in a temporary folder and the fakes installed.
class ImViewFixture : public UiFixture {
 protected:
  ImViewFixture() {
    AppFolders::setShared(std::make_shared<const AppFolders>(home.path(), AppFolders::fromEnvironment().resources()));
    std::filesystem::create_directories(AppFolders::shared().documents() / "image");
    std::filesystem::create_directories(AppFolders::shared().documents() / "voice");
    setStaticSwitchViewController(&facade);
    VoiceNoteAudioPort::setShared(audio);
  }
  ~ImViewFixture() override {
    VoiceNoteAudioPort::setShared(nullptr);
    setStaticSwitchViewController(nullptr);
    AppFolders::setShared(nullptr);
  }

  zorva::test::TempDir home;
  RecordingFacade facade;
  std::shared_ptr<FakeVoiceAudio> audio = std::make_shared<FakeVoiceAudio>();
};

}  // namespace zorva::ui::test
