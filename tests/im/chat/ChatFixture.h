#pragma once

// The chat screen on a headless UI and the manual clock, over the real messaging core signed in to
// the local service peer (buddies 1001 and 1002) with a real account database; the documents in a
// temporary folder; an audio manager and a recorder that play and record nothing but report like
// the real ones; a navigation facade that records what it was asked to open.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/files/MediaFiles.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/MediaServerAddress.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "foundation/transfer/TransferSettings.h"
#include "im/buddy/MemoryBuddyListHost.h"
#include "im/chat/BaseConversationController.h"
#include "im/chat/ChatPorts.h"
#include "im/chat/UIMsgCell.h"
#include "im/chat/VoiceNoteAdapters.h"
#include "platform/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toaster.h"
#include "tests/support/ui/UiDriver.h"
#include "tests/support/ui/UiDriverInput.h"
#include "platform/ui/Window.h"
#include "service/biz/FileMsgHandlerStarter.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tests/widgets/ImViewFixture.h"
#include "widgets/richtext/LinkViews.h"

namespace zorva::im::test {

using ui::test::FakeVoiceAudio;

// The link view in the text of a chat's first row, or null. A redraw sets every row's text again,
// which makes new link views: a changed pointer tells that the list was redrawn.
// The first row's link view, held: a test that asks whether a redraw replaced it keeps the old one
// alive, so the new one cannot be given the freed view's address and pass for it.
inline std::shared_ptr<ui::View> firstRowLinkView(ui::TableView& table) {
  auto* text = table.cellForRowAtIndexPath({0, 0})->viewWithTag(UIMsgCell::kTextTag);
  for (const auto& child : text->subviews()) {
    if (dynamic_cast<ui::UIUrlLabel*>(child.get())) return child;
  }
  return nullptr;
}

class ChatFacade : public ui::test::RecordingFacade {
 public:
  std::vector<std::pair<std::int32_t, bool>> calls;
  std::vector<std::int32_t> profiles, addBuddy;
  std::vector<std::shared_ptr<ui::ViewController>> pushed;
  std::vector<std::pair<std::int32_t, std::int32_t>> joined;
  int closedChats = 0;
  void switchToChannelWithSidFollowUid(std::int32_t sid, std::int32_t uid) override { joined.emplace_back(sid, uid); }
  void switchToCallView(std::int32_t uid, bool isDial) override { calls.emplace_back(uid, isDial); }
  void showFriendOrStrangerInfoViewByUid(std::int32_t uid) override { profiles.push_back(uid); }
  void switchToAddBuddyView(std::int32_t uid) override { addBuddy.push_back(uid); }
  void switchViewAnimated(std::shared_ptr<ui::ViewController> controller, bool) override { pushed.push_back(controller); }
  void switchFromConversationView() override { ++closedChats; }
};

class RecordingToasts : public ui::Toaster {
 public:
  void showToast(ui::ToastKind, const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Records into the temporary voice-note file; the length is the clock's time between start and stop.
class FakeRecorder : public ChatRecorderPort {
 public:
  explicit FakeRecorder(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
  bool startRecordToFile() override {
    if (!works) return false;
    ++starts;
    started_ = clock_->now();
    std::filesystem::create_directories(Utils::getTempAudioFilePath().parent_path());
    files::writeAtomically(Utils::getTempAudioFilePath(), std::string(FakeVoiceAudio::kHeader) + std::to_string(starts));
    return true;
  }
  std::int32_t stopRecordToFile() override {
    ++stops;
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - started_).count());
  }
  void reset() override { ++resets; }

  bool works = true;
  int starts = 0, stops = 0, resets = 0;

 private:
  std::shared_ptr<ManualClock> clock_;
  TimePoint started_{};
};

// A loopback port bound and never listened on: a connection to it is refused at once.
class RefusingPort {
 public:
  RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

class ChatScreenTest : public zorva::testing::PeerBizTest {
 protected:
  static constexpr std::int32_t kPeer = 1001;
  static constexpr std::int32_t kOwn = zorva::testing::TestStore::kOwnUid;

  ChatScreenTest() {
    // The transfers a test starts (its voice notes' uploads, its rows' media) go to this test's own
    // manager, at a media server that refuses at once rather than through the system's resolver.
    EXPECT_NE(refusing.port(), 0);
    auto settings = TransferSettings::defaults();
    settings.mediaHost = "127.0.0.1:" + std::to_string(refusing.port());
    TransferSettings::setShared(std::make_shared<const TransferSettings>(std::move(settings)));
    NetworkTaskMgr2::setShared(transfers);
    AppFolders::setShared(std::make_shared<const AppFolders>(home.path(), AppFolders::fromEnvironment().resources()));
    std::filesystem::create_directories(Utils::getAudioDir());
    std::filesystem::create_directories(Utils::getImageDir());
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    driver = std::make_unique<ui::UiDriver>(ui::Application::shared(), *clock, loop);
    ui::Toaster::setShared(toasts);
    setStaticSwitchViewController(&facade);
    ui::VoiceNoteAudioPort::setShared(audio);
    ui::VoiceNoteReadPort::setShared(std::make_shared<ChatVoiceNoteReadMarks>());
    ChatRecorderPort::setShared(recorder);
    ImBiz::setShared(biz);
    IncomingServices services;
    services.fileMsg = std::make_shared<FileMsgHandlerStarter>(*biz);
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));
    biz->setShell(shell);
  }
  ~ChatScreenTest() override {
    driver->settle();
    input_.reset();
    screen.reset();
    window.reset();
    endTransfers();
    ImBiz::setShared(nullptr);
    ChatRecorderPort::setShared(nullptr);
    ui::VoiceNoteReadPort::setShared(nullptr);
    ui::VoiceNoteAudioPort::setShared(nullptr);
    setStaticSwitchViewController(nullptr);
    ui::Toaster::setShared(nullptr);
    driver.reset();
    ui::Application::setShared(nullptr);
    AppFolders::setShared(nullptr);
    NetworkTaskMgr2::setShared(nullptr);
    TransferSettings::setShared(nullptr);
  }

  // Every transfer the test started ends before the test does, its end delivered on this loop: none
  // runs into the next test, whose loop is then the main one (a delivery waits for the main loop, so
  // a manager released there with a transfer still running would never end).
  void endTransfers() {
    std::atomic<bool> ended{false};
    std::thread waiter([&] {
      transfers->waitForTransfers();
      ended = true;
      loop.wakeUp();
    });
    EXPECT_TRUE(loop.runUntil([&] { return ended.load(); }, std::chrono::seconds(30))) << "a transfer outlived the test";
    while (!ended) loop.runUntil([&] { return ended.load(); }, std::chrono::seconds(5));  // it ends by its own time-out
    waiter.join();
  }

  struct Shell : DetachedShell {
    bool active = true;
    bool isAppActive() const override { return active; }
  };

  void login() {
    biz->login("alice", std::string("secret"));
    ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess && store.store->IsFriend(kPeer); }));
    settle();
  }

  // The peer in the buddy cache, with a status of that state.
  std::shared_ptr<DBTUser_UI> cachePeer(pb::ImState state) {
    DBTUser record;
    record.uid = kPeer;
    auto cached = DBTUser_UI::getDBTUser_UI(record, std::nullopt, *biz);
    pb::UserStatus status;
    status.set_uid(kPeer);
    status.set_imstate(state);
    cached->status = status;
    buddies->putUser(cached);
    return cached;
  }

  // A message stored directly, as if it had arrived or been sent earlier.
  DBTMessage stored(std::int32_t from, std::int32_t msgId, const std::string& text, std::int32_t state,
                    std::int32_t time) {
    DBTMessage message;
    message.msgId = msgId;
    message.fromUid = from;
    message.toUid = from == kOwn ? kPeer : kOwn;
    message.conversationId = kPeer;
    message.text = text;
    message.state = state;
    message.timeStamp = time;
    EXPECT_TRUE(store.store->AddMsg(message));
    return message;
  }
  // A voice note of the peer whose file is on the device.
  std::string voiceNote(const std::string& name) {
    const std::string address = "http://v.example/snd_" + name + ".aud";
    files::writeAtomically(*Utils::getLocalAudioFilePath(address), std::string(FakeVoiceAudio::kHeader) + name);
    return "  00:05  " + Utils::formatAudioTag(address);
  }

  ui::UiInput& input() {
    if (!input_) input_ = std::make_unique<ui::UiInput>(*driver, ui::Application::shared());
    return *input_;
  }

  ConversationController& open(std::int32_t peer = kPeer) {
    screen = std::make_shared<ConversationController>(BaseConversationController::Services{biz, store.store, buddies});
    screen->setMFriendUid(peer);
    screen->setMTitleText("小明");
    auto nav = std::make_shared<ui::NavigationController>(screen);
    nav->setNavigationBarHidden(true, false);  // as the main window shows its screens
    window->setRootViewController(nav);
    facade.top = screen;
    driver->settle();
    return *screen;
  }

  std::vector<std::int32_t> readMarks() const {
    std::vector<std::int32_t> ids;
    for (const auto& envelope : peer.received())
      if (envelope.uri() == pb::ZProto_TypeImMsgLocalRead)
        for (const auto& id : envelope.immsglocalread().msglist()) ids.push_back(static_cast<std::int32_t>(id.msgid()));
    return ids;
  }
  std::vector<std::string> rowTexts() const {
    std::vector<std::string> texts;
    for (const auto& message : screen->mModel()) texts.push_back(message.text);
    return texts;
  }
  std::int32_t stateOf(std::int32_t msgId, std::int32_t from) {
    auto message = store.store->getOneMessageFromSql("SELECT * FROM t_message where msgId = ? and fromUid = ?", {msgId, from});
    return message ? message->state : -100;
  }

  zorva::test::TempDir home;
  RefusingPort refusing;
  std::shared_ptr<NetworkTaskMgr2> transfers = std::make_shared<NetworkTaskMgr2>();
  std::shared_ptr<ui::Window> window;
  std::unique_ptr<ui::UiDriver> driver;
  ChatFacade facade;
  std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
  std::shared_ptr<FakeVoiceAudio> audio = std::make_shared<FakeVoiceAudio>();
  std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>(clock);
  std::shared_ptr<Shell> shell = std::make_shared<Shell>();
  std::shared_ptr<MemoryBuddyListHost> buddies = std::make_shared<MemoryBuddyListHost>();
  std::shared_ptr<ConversationController> screen;
  std::unique_ptr<ui::UiInput> input_;
};

}  // namespace zorva::im::test
