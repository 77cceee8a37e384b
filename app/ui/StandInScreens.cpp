#include "app/ui/StandInScreens.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/ui/AccountMoreScreenTable.h"
#include "app/ui/FriendSearchScreenTable.h"
#include "app/ui/FriendsScreen.h"
#include "app/account/LoginScreenFactory.h"
#include "channel/call/PhoneCallController.h"
#include "channel/directory/ChannelNavController.h"
#include "channel/room/RoomMenuViews.h"
#include "channel/room/RoomScreen.h"
#include "app/ui/GroupScreenTable.h"
#include "app/ui/MeScreenTable.h"
#include "recordings/FileService.h"
#include "recordings/SocSignals.h"
#include "recordings/ui/LocalRecordingListViewController.h"
#include "recordings/ui/MyFollowedListViewController.h"
#include "recordings/ui/PublishAudioRecordController.h"
#include "recordings/ui/RecordingDetailViewController.h"
#include "recordings/ui/RecordAudioView.h"
#include "recordings/ui/RecordingListViewController.h"
#include "im/buddy/BuddyListHost.h"
#include "im/chat/BaseConversationController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/contacts/PhoneBookContacts.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/BroadcastImgShow.h"

namespace zorva::app {

namespace {

template <class Screen>
ScreenRegistry::Factory standIn() {
  return [](const ScreenInit& init) { return std::make_shared<Screen>(init); };
}

// One watcher of the recordings service's followed-list answers: connected while it lives.
class FollowListWatcher {
 public:
  explicit FollowListWatcher(std::function<void()> answered) : answered_(std::move(answered)) {}
  ~FollowListWatcher() { SignalSocRecordingFollowListAck::defaultInstance().disconnectAll(this); }
  void answered() { answered_(); }

 private:
  std::function<void()> answered_;
};

std::shared_ptr<void> watchFollowList(std::function<void()> answered) {
  auto watcher = std::make_shared<FollowListWatcher>(std::move(answered));
  SignalSocRecordingFollowListAck::defaultInstance().connect(watcher, &FollowListWatcher::answered);
  return watcher;
}

}  // namespace

// The screens table: one line per class the facade (or the tab bar) makes.
ScreenRegistry ScreenRegistry::withAllScreens() {
  ScreenRegistry r;
  r.add("FriendsViewController", friendsScreenFactory());
  r.add("ChannelNavController", [](const ScreenInit&) {
    // The room's screen around the navigator's room controller.
    channel::ChannelNavController::setRoomScreenFactory(
        [](channel::RoomController& room) { return channel::SingleChannelController::forRoom(room); });
    // "Record and share" of the room's menu: the channel record panel over the room.
    channel::NewSingleChannelMenuView::setRecordPanelFactory(
        [](ui::Rect frame) -> std::shared_ptr<ui::View> { return RecordAudioView::load(frame); });
    // The grid's "new" mark on the recordings entry: the own recordings profile's unseen news.
    auto recordingNews = [] {
      const auto files = FileService::shareFileService();
      const auto me = DBMyInfo::ShareDBCenter();
      const auto profile = files && me ? files->getPersonProfile(me->uid()) : std::nullopt;
      return profile && profile->hasNewMsg;
    };
    auto nav = std::make_shared<channel::ChannelNavController>(channel::makeStandardChannelNavPort(recordingNews, watchFollowList),
                                                               channel::directoryHostSetting());
    // The grid's cells that lead out of the channel side: the group notices and the recordings page.
    std::weak_ptr<channel::ChannelNavController> weak = nav;
    channel::ChannelNavController::setBasketballStandIn([weak](const std::string& what) {
      if (what == "community messages") {
        if (auto self = weak.lock()) self->pushViewController(makeColonyInviteList(), true);
      } else if (what == "recordings tab") {
        if (auto* facade = getStaticSwitchViewController()) facade->switchToRecordingViewController();
      }
    });
    nav->attach(ImBiz::shareImBiz());
    return nav;
  });
  r.add("ConversationController", [](const ScreenInit& init) {
    return std::make_shared<im::ConversationController>(
        im::BaseConversationController::Services{nullptr, nullptr, appBuddyListHost()}, init.nibName);
  });
  registerGroupScreens(r);
  registerFriendSearchScreens(r);
  r.add("BroadcastImgShow", [](const ScreenInit&) { return std::make_shared<ui::BroadcastImgShow>(); });
  r.add("NewLoginController", loginScreenFactory());
  registerAccountMoreScreens(r);
  registerMeScreens(r);
  r.add("PhoneCallController", [](const ScreenInit& init) {
    // The client's call service; a screen made without a client (pictures, tests) gets one of its own.
    auto calls = channel::PhoneCallService::installed();
    if (!calls) calls = channel::PhoneCallService::create({ImBiz::shareImBiz(), nullptr, nullptr, nullptr});
    return std::make_shared<channel::PhoneCallController>(init.isDialedByMe, std::move(calls),
                                                          channel::liveCallScreenPorts(nullptr));
  });
  r.add("PublishAudioRecordController",
        [](const ScreenInit&) { return std::make_shared<zorva::PublishAudioRecordController>(); });
  r.add("LocalRecordingListViewController",
        [](const ScreenInit&) { return std::make_shared<zorva::LocalRecordingListViewController>(); });
  r.add("MyFollowedListViewController",
        [](const ScreenInit&) { return std::make_shared<zorva::MyFollowedListViewController>(); });
  r.add("RecordingListViewController",
        [](const ScreenInit&) { return std::make_shared<zorva::RecordingListViewController>(); });
  r.add("RecordingDetailViewController",
        [](const ScreenInit&) { return std::make_shared<zorva::RecordingDetailViewController>(); });
  return r;
}

StandInScreen::StandInScreen(ScreenInit init) : ui::ViewController(), init_(std::move(init)) {}

void StandInScreen::note(const std::string& call) { calls_.push_back({call, navigationController() != nullptr}); }

void StandInScreen::note(const std::string& call, bool value) { note(call + (value ? " YES" : " NO")); }
void StandInScreen::note(const std::string& call, std::int32_t value) { note(fmt::format("{} {}", call, value)); }
void StandInScreen::note(const std::string& call, std::int64_t value) { note(fmt::format("{} {}", call, value)); }
void StandInScreen::note(const std::string& call, const std::string& value) { note(call + " " + value); }

void StandInScreen::setUserUI(const std::shared_ptr<DBTUser_UI>& user) {
  note("setUserUI", user ? user->userInfo.uid : 0);
}
void StandInScreen::setUserInfoUI(const std::shared_ptr<DBTUser_UI>& user) {
  note("setUserInfoUI", user ? user->userInfo.uid : 0);
}
void StandInScreen::setMFriendUid(std::int32_t uid) {
  friendUid_ = uid;
  note("setMFriendUid", uid);
}
void StandInScreen::setMColonyId(std::int32_t id) {
  colonyId_ = id;
  note("setMColonyId", id);
}
void StandInScreen::addUserToRecentGroup(std::int32_t uid, std::int32_t timestamp, std::int32_t type) {
  note(fmt::format("addUserToRecentGroup {} {} {}", uid, timestamp, type));
}
void StandInScreen::setContact(const PhoneBookContact& contact) { note("setContact", contact.phone); }
void StandInScreen::SetImg(const std::any& source, const std::any& image, const std::any& delegate) {
  const auto text = [](const std::any& value) {
    const auto* s = std::any_cast<std::string>(&value);
    return s ? *s : std::string(value.has_value() ? "?" : "-");
  };
  note("SetImg", text(source) + " " + text(image) + " " + text(delegate));
}

void StandInScreen::loadView() {
  const auto frame = ui::Application::shared().applicationFrame();
  auto view = std::make_shared<ui::View>(frame);
  view->setBackgroundColor(ui::style::color::page);
  auto name = std::make_shared<ui::Label>(ui::Rect::make(10, frame.size.height / 2 - 40, frame.size.width - 20, 30));
  name->setText(className());
  name->setFont(ui::Font::boldSystem(16));
  name->setTextAlignment(ui::TextAlignment::Center);
  name->setAdjustsFontSizeToFitWidth(true);
  name->setMinimumFontSize(10);
  name->setBackgroundColor(ui::Color::clear());
  view->addSubview(name);
  auto note = std::make_shared<ui::Label>(ui::Rect::make(10, frame.size.height / 2 - 8, frame.size.width - 20, 20));
  note->setText("(not built yet)");
  note->setFont(ui::Font::system(13));
  note->setTextColor(ui::style::color::textSecondary);
  note->setTextAlignment(ui::TextAlignment::Center);
  note->setBackgroundColor(ui::Color::clear());
  view->addSubview(note);
  back_ = std::make_shared<ui::Button>(ui::Rect::make(5, 5, 50, 30));
  back_->setTitle("返回", ui::ControlState::Normal);
  back_->setTitleColor(ui::style::color::link, ui::ControlState::Normal);
  back_->titleLabel().setFont(ui::Font::system(ui::style::fontSize::body));
  back_->addAction([this](ui::Control&) { goBack(); }, ui::ControlEvent::TouchUpInside);
  back_->setHidden(true);
  view->addSubview(back_);
  setView(std::move(view));
}

// Only a screen pushed above another on its own stack, or a presented one, has one to go back to:
// a tab's root (its stack is the main window's, where the tabs are) has none.
bool StandInScreen::canGoBack() {
  if (auto* nav = navigationController()) {
    const auto& stack = nav->viewControllers();
    const auto at = std::find_if(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
    if (at != stack.end()) return at != stack.begin();
  }
  return presentingViewController() != nullptr;
}

void StandInScreen::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (back_) back_->setHidden(!canGoBack());
}

void StandInScreen::goBack() {
  if (!canGoBack()) return;
  if (auto* presenting = presentingViewController()) {
    presenting->dismissModalViewControllerAnimated(true);
  } else if (auto* nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}

ChannelTabStandIn::ChannelTabStandIn() : ui::NavigationController(std::make_shared<ChannelDirectoryStandIn>()) {
  setNavigationBarHidden(true, false);
}

}  // namespace zorva::app
