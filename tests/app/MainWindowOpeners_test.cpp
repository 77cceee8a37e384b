// Every opener of the navigation facade: the class it makes, the interface file, and the set-up calls
// in order, each before or after the push.
#include <gtest/gtest.h>

#include "im/chat/BaseConversationController.h"
#include "im/group/ColonyConversationController.h"
#include "im/friends/AddBuddyViewController.h"
#include "im/friends/InvitePhonbookFriend.h"
#include "im/friends/SearchNewFriendByPhoneViewController.h"
#include "im/friends/SearchNewFriendByZorvaViewController.h"
#include "im/friends/SearchNewFriendViewController.h"

#include <functional>

#include "app/account/BindMobileController.h"
#include "app/account/ChangePasswordController.h"
#include "app/account/OneKeyRegOk.h"
#include "app/browser/BBSViewController.h"
#include "channel/call/PhoneCallController.h"
#include "platform/ui/WebEngine.h"
#include "recordings/ui/PublishAudioRecordController.h"
#include "recordings/ui/RecordingListViewController.h"
#include "app/account/LoginController.h"
#include "foundation/net/Reachability.h"
#include "foundation/net/ReachabilitySource.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/contacts/PhoneBookContacts.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "widgets/BroadcastImgShow.h"
#include "tests/app/MainWindowTestSupport.h"

namespace zorva::app {
namespace {

using test::MainWindowTest;

class MainWindowOpenersTest : public MainWindowTest {};

struct OpenerCase {
  const char* name;
  std::function<void(MainWindow&, const std::shared_ptr<DBTUser_UI>&)> open;
  const char* className;
  ScreenInit init;
  std::vector<StandInCall> calls;  // pushed: the call came after the push
  // A screen that is built: what its set-up calls did to it.
  std::function<void(ui::ViewController&)> check = {};
};

ScreenInit nib(const char* name) { return ScreenInit{name, {}, {}, false}; }

// The login screen is the real one (the openers' table covers the stand-ins): the facade's calls
// after the push reach it, and the register opener starts the one-key registration on it.
TEST_F(MainWindowOpenersTest, LoginAndRegisterOpenTheLoginScreen) {
  class Reachable : public ReachabilitySource {
   public:
    std::optional<std::uint32_t> readFlags() override { return ReachabilityFlag::kReachable; }
    bool start(RunLoop&, ChangeHandler) override { return false; }
    void stop() override {}
  };
  ReachabilitySource::setFactory([](const ReachabilityTarget&) { return std::make_unique<Reachable>(); });
  for (const bool registering : {false, true}) {
    SCOPED_TRACE(registering);
    auto opened = registering ? (window->switchToRegisterView(true), window->getTopViewController())
                              : window->switchToLoginView(true).get();
    settle();
    auto* login = dynamic_cast<NewLoginController*>(opened);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(window->getTopViewController(), login);
    EXPECT_EQ(login->nibName(), "NewLoginController");
    EXPECT_EQ(login->mOpenedByRegisterBtn, registering);
    EXPECT_EQ(login->mIfOneKeyReg, registering);
    EXPECT_TRUE(login->isViewLoaded());
    EXPECT_TRUE(window->isLoginViewOnTop());
    window->popAndShowViewFromStack();
    settle();
    EXPECT_FALSE(window->isLoginViewOnTop());
  }
  ReachabilitySource::setFactory(nullptr);
}

// Chat and call screens move a conversation up the buddy tab's recent group through the facade.
TEST_F(MainWindowOpenersTest, RecentGroupCallsReachTheBuddyTabUnchanged) {
  window->addUserToRecentGroup(7, 1'700'000'000, 1);
  window->addUserToRecentGroup(30, 1'700'000'005, 2);
  window->reloadRecentGroup();
  EXPECT_EQ(tab(TabViewController::kFriendTab).calls(),
            (std::vector<StandInCall>{{"addUserToRecentGroup 7 1700000000 1", true},
                                      {"addUserToRecentGroup 30 1700000005 2", true},
                                      {"reloadRecentGroup", true}}));
}

TEST_F(MainWindowOpenersTest, EachOpenerMakesItsScreenAndSetsItUpInOrder) {
  addUser(7, "Bob");
  DBColony band;
  band.colony_id = 30;
  band.colony_name = "Band";
  ASSERT_TRUE(store.store->addColony(band));
  biz->state.loginedSuccess = true;
  const bool before = false, after = true;
  const std::vector<OpenerCase> cases = {
      {"friend info", [](MainWindow& w, auto& u) { w.switchToFriendInfoView(u); }, "BuddyInfoViewController",
       nib("BuddyInfoViewController"), {{"setUserUI 7", before}}},
      {"stranger info", [](MainWindow& w, auto& u) { w.switchToStrangerInfoView(u); }, "BuddyInfoViewController",
       nib("BuddyInfoViewController"), {{"setUserUI 7", before}}},
      {"buddy chat", [](MainWindow& w, auto&) { w.switchToTalkView(7); }, "ConversationController",
       nib("ConversationView"), {},
       [](ui::ViewController& s) {
         auto& chat = dynamic_cast<im::ConversationController&>(s);
         EXPECT_EQ(chat.mFriendUid(), 7);
         ASSERT_NE(chat.mTitle(), nullptr);
         EXPECT_EQ(chat.mTitle()->text(), "Bob");
       }},
      {"group chat", [](MainWindow& w, auto&) { w.switchToColonyTalkView(30); }, "ColonyConversationController",
       nib("ConversationView"), {},
       [](ui::ViewController& s) {
         auto& chat = dynamic_cast<im::ColonyConversationController&>(s);
         EXPECT_EQ(chat.mColonyId(), 30);
         ASSERT_NE(chat.mTitle(), nullptr);
         EXPECT_EQ(chat.mTitle()->text(), "Band");
       }},
      {"bind mobile", [](MainWindow& w, auto&) { w.switchToBindMobileView(); }, "BindMobileController",
       nib("BindMobileController"), {},
       [](ui::ViewController& s) {
         auto& bind = dynamic_cast<BindMobileController&>(s);
         EXPECT_EQ(bind.currentPage(), &bind.phonePage());
       }},
      {"about", [](MainWindow& w, auto&) { w.switchToAboutView(); }, "AboutViewController",
       nib("AboutViewController"), {}},
      {"take picture", [](MainWindow& w, auto&) { w.switchToTakePictureView(); }, "TakePictureViewController",
       nib("TakePictureView"), {}},
      {"clip album picture", [](MainWindow& w, auto&) { w.switchToClipPhotoAlbumView(5); },
       "TakePictureViewController", nib("TakePictureView"),
       {{"setTakeNewPicture NO", before}, {"setNeedToDoAction NO", before}, {"setPictureid 5", before},
        {"refreshData", after}}},
      {"select gender", [](MainWindow& w, auto&) { w.switchToSelectGenderView(1, "男"); },
       "SeleterGenderViewController", nib("SeleterGenderView"),
       {{"setSelectType 1", before}, {"setSelectedValue 男", before}, {"refreshData", after}}},
      {"search friend", [](MainWindow& w, auto&) { w.switchToSearchNewFriendView(); },
       "SearchNewFriendViewController", nib("SearchNewFriendViewController"), {},
       [](ui::ViewController& s) {
         // Loaded and refreshed: the notice line is set.
         auto& page = dynamic_cast<im::SearchNewFriendViewController&>(s);
         EXPECT_EQ(page.hasNewZorvaNotFriendNoticeLabel().text(), "查看你的通讯录里谁装了Zorva");
       }},
      {"search by number", [](MainWindow& w, auto&) { w.switchToSearchNewFriendByZorvaView(); },
       "SearchNewFriendByZorvaViewController", nib("SearchNewFriendByZorvaViewController"), {},
       [](ui::ViewController& s) { EXPECT_NE(dynamic_cast<im::SearchNewFriendByZorvaViewController*>(&s), nullptr); }},
      {"search by phone", [](MainWindow& w, auto&) { w.switchToSearchNewFriendByPhoneView(); },
       "SearchNewFriendByPhoneViewController", nib("SearchNewFriendByPhoneViewController"), {},
       [](ui::ViewController& s) { EXPECT_NE(dynamic_cast<im::SearchNewFriendByPhoneViewController*>(&s), nullptr); }},
      {"invite contact",
       [](MainWindow& w, auto&) { PhoneBookContact ann;
         ann.phone = "13800000000";
         w.switchToInvitePhonebookFriendView(ann); },
       "InvitePhonbookFriend", nib("InvitePhonbookFriend"), {},
       [](ui::ViewController& s) {
         auto& invite = dynamic_cast<im::InvitePhonbookFriend&>(s);
         EXPECT_EQ(invite.contact().phone, "13800000000");
         EXPECT_EQ(invite.friendMobileLabel().text(), "13800000000");
       }},
      {"picture show",
       [](MainWindow& w, auto&) {
         w.switchToBroadcastImgShow(std::any{}, std::any{ui::Image::fromBitmap(ui::Bitmap(40, 30))}, {});
       },
       "BroadcastImgShow", nib("BroadcastImgShow"), {},
       [](ui::ViewController& s) {
         auto& viewer = dynamic_cast<ui::BroadcastImgShow&>(s);
         ASSERT_NE(viewer.mImgView().image(), nullptr);
         EXPECT_EQ(viewer.mImgView().image()->size(), (ui::Size{40, 30}));
       }},
      {"feedback", [](MainWindow& w, auto&) { w.switchToFeedbakcView(true); }, "FeedbackController",
       nib("FeedbackController"), {{"setMSelLog YES", before}}},
      {"report recording", [](MainWindow& w, auto&) { w.switchToReportBadSocRecording(123456789012LL); },
       "FeedbackController", nib("FeedbackController"),
       {{"setMReportBadSoc YES", before}, {"setMRecordingId 123456789012", before}}},
      {"browser", [](MainWindow& w, auto&) { w.switchToBBSView("http://bbs.example/", "论坛"); }, "BBSViewController",
       ScreenInit{"BBSViewController", "http://bbs.example/", "论坛", false}, {},
       [](ui::ViewController& s) {
         auto& browser = dynamic_cast<BBSViewController&>(s);
         EXPECT_EQ(browser.getBBSUrl(), "http://bbs.example/");
         EXPECT_EQ(browser.titleLabel().text(), "论坛");
       }},
      {"change password", [](MainWindow& w, auto&) { w.switchToChangePassword(true); }, "ChangePasswordController",
       nib("ChangePasswordController"), {{"reloadView YES", after}},
       [](ui::ViewController& s) {
         auto& change = dynamic_cast<ChangePasswordController&>(s);
         EXPECT_EQ(change.model(), 0u) << "set mode";
         EXPECT_EQ(change.titleLabel().text(), "设置密码");
       }},
      {"one-key result", [](MainWindow& w, auto&) { w.switchToOneKeyRegOk(Value{{"passport", "p"}}); },
       "OneKeyRegOk", nib("OneKeyRegOk"), {{R"(Reload {"passport":"p"})", after}},
       [](ui::ViewController& s) { EXPECT_EQ(dynamic_cast<OneKeyRegOk&>(s).accountLabel().text(), "帐号：p"); }},
      {"push settings", [](MainWindow& w, auto&) { w.switchToSetPushView(); }, "SetPushViewController",
       nib("SetPushViewController"), {{"reload", after}}},
      {"remark", [](MainWindow& w, auto&) { w.switchToRemarkView(7); }, "RemarkViewController",
       nib("RemarkViewController"), {{"setUid 7", before}}},
      {"publish recording", [](MainWindow& w, auto&) { w.switchToPublishRecordView("a.rec", 2); },
       "PublishAudioRecordController", nib("PublishAudioRecordController"), {},
       [](ui::ViewController& s) {
         auto& publish = dynamic_cast<zorva::PublishAudioRecordController&>(s);
         EXPECT_EQ(publish.fileName(), "a.rec");
         EXPECT_EQ(publish.tipLabel().text(), "请完善描述信息");
       }},
      {"incoming call", [](MainWindow& w, auto&) { w.switchToCallView(7, false); }, "PhoneCallController",
       nib("PhoneCallController"), {},
       [](ui::ViewController& s) {
         auto& call = dynamic_cast<channel::PhoneCallController&>(s);
         EXPECT_EQ(call.mFriendUid(), 7);
         EXPECT_EQ(call.mState(), channel::PhoneCallController::kRinging);
       }},
      {"outgoing call", [](MainWindow& w, auto&) { w.switchToCallView(7, true); }, "PhoneCallController",
       ScreenInit{"PhoneCallController", {}, {}, true}, {},
       [](ui::ViewController& s) {
         auto& call = dynamic_cast<channel::PhoneCallController&>(s);
         EXPECT_EQ(call.mFriendUid(), 7);
         EXPECT_EQ(call.mState(), channel::PhoneCallController::kConnecting);
       }},
      {"add buddy", [](MainWindow& w, auto&) { w.switchToAddBuddyView(7); }, "AddBuddyViewController",
       nib("AddBuddyViewController"), {},
       [](ui::ViewController& s) {
         // Given the uid before it loaded: it asked the service for that user's rule.
         auto& add = dynamic_cast<im::AddBuddyViewController&>(s);
         EXPECT_EQ(add.uid(), 7);
         EXPECT_TRUE(add.rulePending());
       }},
      {"photo album", [](MainWindow& w, auto& u) { w.switchToSelfPhotoAlbum(u, 3); }, "PhotoAlbumViewController",
       nib("PhotoAlbumViewController"), {{"setUserInfoUI 7", before}, {"setToShowIndex 3", before}}},
      {"buddy settings", [](MainWindow& w, auto&) { w.switchToBuddySettingView(7); }, "MySettingController",
       nib("MySettingController"), {{"setUid 7", before}}},
      {"anti-disturb", [](MainWindow& w, auto&) { w.switchToAntiDisturb(); }, "AntiDisturbMainViewController",
       nib("AntiDisturbMainViewController"), {{"fetchLatestSettingFromServer", after}}},
      {"anti-disturb level", [](MainWindow& w, auto&) { w.switchToAntiDisturbLowestExp(); },
       "AntiDisturbLowestExpViewController", nib("AntiDisturbLowestExpViewController"), {{"refreshShow", after}}},
      {"anti-disturb question", [](MainWindow& w, auto&) { w.switchToAntiDisturbQuestion(); },
       "AntiDisturbQuestionViewController", nib("AntiDisturbQuestionViewController"), {{"refreshShow", after}}},
      {"local recordings", [](MainWindow& w, auto&) { w.switchToLocalRecordListView(1); },
       "LocalRecordingListViewController", nib("LocalRecordingListViewController"),
       {{"setNCurrentSelectedView 1", before}}},
      {"followed", [](MainWindow& w, auto&) { w.switchToMyFollowedListView(7); }, "MyFollowedListViewController",
       nib("MyFollowedListViewController"), {{"setUid 7", before}, {"setNTableMode 0", before}}},
      {"fans", [](MainWindow& w, auto&) { w.switchToFansList(7); }, "MyFollowedListViewController",
       nib("MyFollowedListViewController"), {{"setUid 7", before}, {"setNTableMode 1", before}}},
      {"recordings", [](MainWindow& w, auto&) { w.switchToRecordingViewController(); },
       "RecordingListViewController", nib("RecordingListViewController"), {},
       [](ui::ViewController& s) {
         auto& page = dynamic_cast<RecordingListViewController&>(s);
         EXPECT_EQ(page.currentTabIndex(), RecordingListViewController::kHotestTab);
         EXPECT_FALSE(page.backBySwitchOrPop());
       }},
      {"own recordings", [](MainWindow& w, auto&) { w.switchToRecordingViewControllerOnMyTab(true); },
       "RecordingListViewController", nib("RecordingListViewController"), {},
       [](ui::ViewController& s) {
         auto& page = dynamic_cast<RecordingListViewController&>(s);
         EXPECT_EQ(page.currentTabIndex(), RecordingListViewController::kMyTab);
         EXPECT_TRUE(page.backBySwitchOrPop());
       }},
      {"someone's recordings", [](MainWindow& w, auto&) { w.switchToHisRecordingListView(7); },
       "HisRecordingListViewController", nib("HisRecordingListViewController"), {{"setUid 7", before}}},
      {"recording detail", [](MainWindow& w, auto&) { w.switchToRecordingDetailViewController(Value{{"id", 5}}); },
       "RecordingDetailViewController", nib("RecordingDetailViewController"),
       {{R"(setRecordingInfo {"id":5})", before}}},
  };
  auto bob = DBTUser_UI::getDBTUser_UI(*store.store->GetUserByUid(7), std::nullopt, *biz);
  // The browser's page comes from nowhere.
  auto pages = std::make_shared<ui::FakeWebEngine>();
  ui::WebEngine::factory() = [pages] { return pages; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(*window, bob);
    settle();
    ASSERT_EQ(window->navigation().viewControllers().size(), 2u);
    auto* shown = window->getTopViewController();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->className(), c.className);
    if (c.check) {
      EXPECT_EQ(shown->nibName(), c.init.nibName);
      c.check(*shown);
    } else {
      auto* screen = top();
      ASSERT_NE(screen, nullptr);
      EXPECT_EQ(screen->init().nibName, c.init.nibName);
      EXPECT_EQ(screen->init().url, c.init.url);
      EXPECT_EQ(screen->init().title, c.init.title);
      EXPECT_EQ(screen->init().isDialedByMe, c.init.isDialedByMe);
      EXPECT_EQ(screen->calls(), c.calls);
    }
    window->popAndShowViewFromStackNoAnimated();
    window->switchFromSearchNewFriendByPhone();  // forgets the kept search screen; pops nothing more
    settle();
    ASSERT_EQ(stackClasses(), std::vector<std::string>{"TabViewController"});
  }
  ui::WebEngine::factory() = [] { return ui::WebEngine::makeHttp(); };
}

// After publishing a take performed on the recordings page, the page already on the stack comes
// back on the own list: no second page over the first, which the way back would pass again.
// After publishing, the own recordings open on a new page even over the recordings page the take
// came from; that page keeps its own tab and comes back on the way back.
TEST_F(MainWindowOpenersTest, TheOwnRecordingsOpenOnANewPageOverTheOneAlreadyStacked) {
  window->switchToRecordingViewController();
  settle();
  auto* first = window->getTopViewController();
  ASSERT_NE(dynamic_cast<RecordingListViewController*>(first), nullptr);
  const int firstTab = dynamic_cast<RecordingListViewController&>(*first).currentTabIndex();
  window->switchToPublishRecordView("a.rec", 1);
  settle();
  window->popAndShowViewFromStack();
  window->switchToRecordingViewControllerOnMyTab(true);
  settle();
  EXPECT_EQ(stackClasses(), (std::vector<std::string>{"TabViewController", "RecordingListViewController",
                                                      "RecordingListViewController"}));
  auto* top = window->getTopViewController();
  ASSERT_NE(top, first);
  auto& page = dynamic_cast<RecordingListViewController&>(*top);
  EXPECT_EQ(page.currentTabIndex(), RecordingListViewController::kMyTab);
  EXPECT_TRUE(page.backBySwitchOrPop());
  EXPECT_EQ(dynamic_cast<RecordingListViewController&>(*first).currentTabIndex(), firstTab);
  window->popAndShowViewFromStack();
  settle();
  EXPECT_EQ(window->getTopViewController(), first);
}

TEST_F(MainWindowOpenersTest, ARegisteredScreenReplacesItsStandIn) {
  struct RealFeedback : StandInScreen {
    using StandInScreen::StandInScreen;
  };
  int made = 0;
  window->screens().add("FeedbackController", [&](const ScreenInit& init) {
    ++made;
    return std::make_shared<RealFeedback>(init);
  });
  window->switchToFeedbakcView(false);
  EXPECT_EQ(made, 1);
  EXPECT_NE(dynamic_cast<RealFeedback*>(window->getTopViewController()), nullptr);
  // Every class the facade or the tabs make has a line in the screens table.
  for (const char* name : {"FriendsViewController", "ChannelNavController", "SelfSettingViewController",
                           "NewLoginController", "PhoneCallController", "RecordingDetailViewController"}) {
    EXPECT_TRUE(window->screens().has(name)) << name;
  }
}

}  // namespace
}  // namespace zorva::app
