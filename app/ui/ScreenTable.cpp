#include "app/ui/ScreenRegistry.h"
#include "app/delegate/AppDelegate.h"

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
#include "recordings/ui/HisRecordingListViewController.h"
#include "recordings/ui/LocalRecordingListViewController.h"
#include "recordings/ui/MyFollowedListViewController.h"
#include "recordings/ui/PublishAudioRecordController.h"
#include "recordings/ui/RecordingDetailViewController.h"
#include "recordings/ui/RecordAudioView.h"
#include "recordings/ui/RecordingListViewController.h"
#include "im/buddy/BuddyListHost.h"
#include "im/chat/BaseConversationController.h"
#include "platform/ui/Application.h"
#include "service/biz/ImBiz.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/BroadcastImgShow.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {

namespace {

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
    // The grid's community messages: the group notices and join requests.
    auto nav = std::make_shared<channel::ChannelNavController>(
        channel::makeStandardChannelNavPort(recordingNews, watchFollowList, makeColonyInviteList),
        channel::directoryHostSetting());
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
    // The peer's presence as the shell holds it (the buddy list's record, refreshed by the service).
    auto peerStatus = [](std::int32_t uid) -> std::optional<pb::UserStatus> {
      auto* delegate = AppDelegate::getStaticSwitchViewController();
      const auto user = delegate ? delegate->userInfo().getUserByUID(uid) : nullptr;
      return user ? user->status : std::nullopt;
    };
    return std::make_shared<channel::PhoneCallController>(init.isDialedByMe, std::move(calls),
                                                          channel::liveCallScreenPorts(nullptr, peerStatus));
  });
  r.add("PublishAudioRecordController",
        [](const ScreenInit&) { return std::make_shared<zorva::PublishAudioRecordController>(); });
  r.add("LocalRecordingListViewController",
        [](const ScreenInit&) { return std::make_shared<zorva::LocalRecordingListViewController>(); });
  r.add("MyFollowedListViewController",
        [](const ScreenInit&) { return std::make_shared<zorva::MyFollowedListViewController>(); });
  r.add("HisRecordingListViewController",
        [](const ScreenInit&) { return std::make_shared<zorva::HisRecordingListViewController>(); });
  r.add("RecordingListViewController",
        [](const ScreenInit&) { return std::make_shared<zorva::RecordingListViewController>(); });
  r.add("RecordingDetailViewController",
        [](const ScreenInit&) { return std::make_shared<zorva::RecordingDetailViewController>(); });
  return r;
}

}  // namespace zorva::app
