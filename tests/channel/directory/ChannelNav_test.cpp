// The channel tab's navigation: what logins, login events and link events do to the channel the
// user is in and to the remembered last channel; the list page's joins and their errors; the idle
// clock; and the search and grid helpers the screens draw from.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "channel/basketball/BasketballListController.h"
#include "channel/controller/RoomController.h"
#include "channel/controller/StandardRoomPort.h"
#include "channel/directory/ChannelCategoryLists.h"
#include "channel/directory/ChannelDirectoryViews.h"
#include "channel/directory/ChannelListPage.h"
#include "channel/directory/ChannelNavController.h"
#include "channel/media/AudioMiddleBiz.h"
#include "channel/room/MajiaType.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/MUser.h"
#include "store/channel/ChannelDirectory.h"
#include "tests/channel/controller/FakeRoomPort.h"
#include "tests/channel/controller/RoomClockRules.h"
#include "tests/channel/directory/DirectoryRows.h"
#include "tests/channel/model/FakeModelPort.h"
#include "tests/channel/room/FakeLogos.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/LogTrap.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/UiDriver.h"
#include "widgets/KBCustomTextField.h"

namespace zorva::channel {
namespace {

using namespace std::chrono_literals;
using Journal = std::vector<std::string>;

constexpr std::int32_t kNavTop = 87001, kNavSub = 87002, kNavAsid = 8701;

// Notes every request of the navigation in one journal.
class FakeNavPort : public ChannelNavPort {
 public:
  FakeNavPort(std::shared_ptr<CurrentChannelInfo> model, std::shared_ptr<ManualClock> clock, std::filesystem::path file)
      : roomPort(std::make_shared<test::FakeRoomPort>(clock)),
        model_(std::move(model)),
        directory_(std::move(file), std::make_shared<zorva::test::FakeStorePort>()) {}

  bool logined = true, guest = false;
  std::int32_t uid = 500;
  Journal journal;
  std::vector<std::string> warnings;
  std::shared_ptr<test::FakeRoomPort> roomPort;

  bool loginedSuccess() override { return logined; }
  bool isGuest() override { return guest; }
  std::int32_t myUid() override { return uid; }
  bool isOnline() override { return logined; }
  void checkFilter() override {}
  void joinChannel(std::int32_t sid) override { journal.push_back(fmt::format("join {}", sid)); }
  void joinChannelSubChannel(std::int32_t sid, std::int32_t sub) override {
    journal.push_back(fmt::format("join {}/{}", sid, sub));
  }
  void leaveChannelOnService(std::int32_t top) override {
    journal.push_back(fmt::format("leave {}", top));
    model_->Reset();  // as the leave request does
  }
  void queryChannelUserInfo(const std::vector<std::int32_t>& uids) override {
    journal.push_back(fmt::format("userInfo {}", uids.size()));
  }
  void queryFavoriteList() override { journal.push_back("favorites?"); }
  void queryGuildList() override { journal.push_back("guild?"); }
  void queryChannelOnlineCount(std::int32_t sid) override { journal.push_back(fmt::format("count {}?", sid)); }
  std::int32_t topSid() override { return model_->topSid(); }
  std::int32_t currentSid() override { return model_->currentSid(); }
  void sendUsedTimeInChannel() override { journal.push_back("usedTime"); }
  void resetChannelModel() override {
    journal.push_back("resetModel");
    model_->Reset();
  }
  void leaveChannelInMedia() override { journal.push_back("leaveMedia"); }
  void removeBuffer() override { journal.push_back("removeBuffer"); }
  void initBuffer() override { journal.push_back("initBuffer"); }
  void stopAllPreviousSound() override { journal.push_back("stopSounds"); }
  void deleteUserFavoriteAndGuild() override { journal.push_back("deleteFavGuild"); }
  ChannelDirectory* directory() override { return &directory_; }
  std::shared_ptr<test::FakeLogos> logos = std::make_shared<test::FakeLogos>();
  std::shared_ptr<LogoSource> logoSource() override { return logos; }
  std::shared_ptr<RoomController> createRoom(std::shared_ptr<RoomNavigation> nav) override {
    journal.push_back("createRoom");
    auto room = std::make_shared<RoomController>(roomPort, model_, std::move(nav));
    created = room;
    return room;
  }
  std::weak_ptr<RoomController> created;  // the last room made
  void dropRoom() override { journal.push_back("dropRoom"); }
  void showWarning(const std::string& text) override { warnings.push_back(text); }
  void openLoginScreen() override { journal.push_back("loginScreen"); }
  // The group-invitation list as the program makes it (a plain screen here).
  std::shared_ptr<ui::ViewController> makeCommunityMessagesScreen() override {
    journal.push_back("communityMessages");
    return std::make_shared<ui::ViewController>();
  }
  void openRecordingsTab() override { journal.push_back("recordingsTab"); }
  std::int64_t uptimeMs() override { return 1; }
  bool recordingNews = false;
  bool ownRecordingsHaveNews() override { return recordingNews; }
  // The recordings service's answers of the followed list, as the program's watch delivers them.
  std::function<void()> followListAnswered;
  std::shared_ptr<void> watchRecordingFollowList(std::function<void()> answered) override {
    followListAnswered = std::move(answered);
    return std::make_shared<int>(0);
  }

 private:
  std::shared_ptr<CurrentChannelInfo> model_;
  ChannelDirectory directory_;
};

class ChannelNavTest : public ::testing::Test {
 protected:
  ChannelNavTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    UserDefaults::setStandard(std::make_shared<UserDefaults>(dir.path() / "defaults.json"));
    MUser::setShared(std::make_shared<MUser>());
    CurrentChannelInfo::setShared(model);
    nav = std::make_shared<ChannelNavController>(port, "http://127.0.0.1:" + std::to_string(zorva::test::unusedLoopbackPort()));
    nav->attach(nullptr);
    DBTChannel channel;
    channel.sid = kNavTop;
    channel.asid = kNavAsid;
    channel.title = "语音大厅";
    port->directory()->AddChannel(channel);
  }
  ~ChannelNavTest() override {
    nav.reset();
    loop.runUntilIdle();
    ui::Application::setShared(nullptr);
    CurrentChannelInfo::setShared(nullptr);
    MUser::setShared(nullptr);
    UserDefaults::setStandard(nullptr);
    RunLoop::setMain(nullptr);
  }

  void imLogin(std::int32_t uid, bool guest, std::int32_t result = 0) {
    port->uid = uid;
    port->guest = guest;
    nav->BizNotificationToUI(result, 51, {});
  }
  // The user joined channel kNavTop and went into sub-channel kNavSub (what the room's join answer leaves).
  void enterChannel() {
    nav->listPage().joinChannel(kNavTop);
    model->setTopSid(kNavTop);
    model->setCurrentSid(kNavSub);
    MUser::sharedUser()->setAttr(std::int64_t{kNavTop}, "NewJoinChannel_topSid");
    MUser::sharedUser()->setAttr(std::int64_t{kNavSub}, "NewJoinChannel_currentSid");
    port->journal.clear();
  }
  std::optional<Value> storedUid() { return MUser::sharedUser()->appAttr("channel_currentUid"); }
  // Logged in and in the channel, back on the home view: its view (none when it is missing).
  ChannelRootView* inChannelOnTheHomeView() {
    imLogin(500, false);
    enterChannel();
    nav->popToRootViewControllerAnimated(false);
    return nav->listPage().myRealContentView();
  }
  // In the channel with the room's screens on a fake view and a queue of `queued` members (uids
  // from 600, none speaking) in a free-speech sub-channel; the user is 500.
  std::shared_ptr<test::FakeView> roomWithQueue(int queued) {
    imLogin(500, false);
    enterChannel();
    auto* room = nav->room();
    auto view = std::make_shared<test::FakeView>();
    if (!room) return view;
    room->setView(view);
    auto& store = *port->roomPort;
    for (std::int32_t uid = 600; uid < 600 + queued; ++uid) {
      store.addMember(uid, "m" + std::to_string(uid));
      room->addMember(store.memberOf(uid), store.roleOf(uid), false);
    }
    store.addMember(500, "me");
    store.uid = 500;
    store.addSub(kNavSub, 0);  // free speech: a speaker goes first
    return view;
  }
  void tick(int seconds) {
    clock->advance(std::chrono::seconds(seconds));
    loop.runUntilIdle();
  }

  zorva::test::TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  std::shared_ptr<test::FakeModelPort> modelPort = std::make_shared<test::FakeModelPort>();
  std::shared_ptr<CurrentChannelInfo> model = std::make_shared<CurrentChannelInfo>(modelPort, clock);
  std::shared_ptr<FakeNavPort> port = std::make_shared<FakeNavPort>(model, clock, dir.path() / ChannelDirectory::kFileName);
  std::shared_ptr<ChannelNavController> nav;
};

const Journal kReJoin = {"usedTime", "leaveMedia", "removeBuffer", "leave 87001", "stopSounds", "initBuffer", "join 87001"};
const Journal kLeaveAndReset = {"usedTime", "leaveMedia", "removeBuffer", "leave 87001", "dropRoom", "resetModel"};

TEST_F(ChannelNavTest, LoginsDecideBetweenReJoinResetAndNothing) {
  struct Case {
    const char* name;
    std::int32_t firstUid;
    bool firstGuest;
    std::int32_t uid;
    bool guest;
    std::int32_t result;
    Journal journal;
    std::int32_t lastTop;  // remembered afterwards
  };
  Journal anotherAccount = kLeaveAndReset;
  anotherAccount.push_back("deleteFavGuild");
  const std::vector<Case> cases = {
      {"the same account again re-joins", 500, false, 500, false, 0, kReJoin, kNavTop},
      {"another account resets", 500, false, 600, false, 0, anotherAccount, 0},
      {"a guest who signs in keeps the guest's channel", 9001, true, 600, false, 0, kReJoin, kNavTop},
      {"a guest after a guest re-joins", 9001, true, 9002, true, 0, kReJoin, kNavTop},
      {"a failed login only logs", 500, false, 500, false, 1, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MUser::setShared(std::make_shared<MUser>());
    UserDefaults::standard().remove("channel_currentUid");
    UserDefaults::standard().remove("channel_currentUid_is_guest");
    nav = std::make_shared<ChannelNavController>(port, "http://127.0.0.1:1");
    nav->attach(nullptr);
    imLogin(c.firstUid, c.firstGuest);
    enterChannel();
    imLogin(c.uid, c.guest, c.result);
    // Every successful login asks for the user's own lists, which have not arrived yet.
    auto expected = c.journal;
    if (c.result == 0) expected.insert(expected.end(), {"favorites?", "guild?"});
    EXPECT_EQ(port->journal, expected);
    EXPECT_EQ(nav->lastTopSid(), c.lastTop);
    if (c.lastTop != 0) {
      EXPECT_EQ(nav->lastCurrentSid(), kNavSub);  // the room returns to the sub-channel
    }
    EXPECT_EQ(*storedUid(), c.result == 0 ? c.uid : c.firstUid);
  }
}

// Each login answer is logged as a relogin that did or did not succeed.
TEST_F(ChannelNavTest, LoginAnswersLogWhetherTheReloginSucceeded) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "[CHANNEL:INFO] ZProto_TypeImLoginAck 重新登录 成功"},
      {4, "[CHANNEL:INFO] ZProto_TypeImLoginAck 重新登录 不是成功"},
  };
  for (const auto& [result, line] : cases) {
    SCOPED_TRACE(result);
    zorva::test::LogTrap log{dir.path() / ("log" + std::to_string(result))};
    imLogin(500, false, result);
    const auto all = log.everything();
    EXPECT_NE(all.find(line), std::string::npos) << all;
  }
}

TEST_F(ChannelNavTest, LoginEventsThreeFourAndFiveLeaveOthersDoNothing) {
  for (const std::int32_t event : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(event);
    imLogin(500, false);
    enterChannel();
    nav->BizNotificationToUI(event, 15, {});
    const bool leaves = event >= 3 && event <= 5;
    EXPECT_EQ(port->journal, leaves ? kLeaveAndReset : Journal{});
    EXPECT_EQ(nav->room() == nullptr, leaves);
    EXPECT_EQ(model->topSid(), leaves ? 0 : kNavTop);
    if (!leaves) nav->leaveChannel();
  }
}

TEST_F(ChannelNavTest, LinkEventsCloseTheMediaAndMarkTheOfflineMomentOnce) {
  struct Case {
    std::int32_t code;
    bool closesMedia;
    bool marksOffline;
  };
  const std::vector<Case> cases = {{10001, true, true}, {10002, true, true}, {10008, false, true}, {10005, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    port->logined = true;
    imLogin(500, false);
    enterChannel();
    nav->room()->setStartOffline(0);
    port->logined = false;
    nav->serviceEventNotificationHandler(c.code);
    EXPECT_EQ(port->journal, c.closesMedia ? Journal{"leaveMedia"} : Journal{});
    const auto first = nav->room()->startOffline();
    EXPECT_EQ(first > 0, c.marksOffline);
    clock->advance(30s);
    nav->serviceEventNotificationHandler(c.code);
    EXPECT_EQ(nav->room()->startOffline(), first);  // once
    port->logined = true;
    nav->leaveChannel();
  }
}

// The account check on its own, as the application delegate runs it: a guest changes nothing, the
// first account is only noted, another account drops what the previous one left.
TEST_F(ChannelNavTest, TheAccountCheckNotesTheAccountAndResetsOnlyForAnotherOne) {
  zorva::test::LogTrap log{dir.path() / "log"};
  imLogin(500, false);
  enterChannel();
  nav->recordCurrentChannelInfo();
  EXPECT_EQ(nav->lastUid(), 500);

  port->uid = 9001;
  port->guest = true;
  nav->changeLoginUserSuccess();
  EXPECT_EQ(nav->lastUid(), 500) << "a guest login leaves the account";
  EXPECT_EQ(port->journal, Journal{});
  EXPECT_EQ(nav->lastTopSid(), kNavTop);

  port->uid = 500;
  port->guest = false;
  nav->changeLoginUserSuccess();
  EXPECT_EQ(port->journal, Journal{}) << "the same account keeps its channel";
  EXPECT_EQ(nav->lastTopSid(), kNavTop);

  port->uid = 600;
  nav->changeLoginUserSuccess();
  Journal anotherAccount = kLeaveAndReset;
  anotherAccount.push_back("deleteFavGuild");
  EXPECT_EQ(port->journal, anotherAccount);
  EXPECT_EQ(nav->lastUid(), 600);
  EXPECT_EQ(nav->lastTopSid(), 0);
  EXPECT_EQ(nav->lastBasketballModel(), nullptr);
  for (const char* key : {"NewJoinChannel_topSid", "NewJoinChannel_currentSid", "NewJoinChannel_basketballModel"}) {
    EXPECT_FALSE(MUser::sharedUser()->attr(key).has_value()) << key;
  }
  nav->recordCurrentChannelInfo();
  port->journal.clear();
  nav->reLoginChannel();
  EXPECT_EQ(port->journal, Journal{}) << "nothing of the first account is joined again";
  const auto text = log.everything();
  EXPECT_NE(text.find("changeLoginUserSuccess set lastuid 500 to 600 and clear last channel info."), std::string::npos);
  EXPECT_EQ(text.find("set lastuid 500 to 9001"), std::string::npos) << "a guest is not noted";
}

// The account goes (the user switches account): its channel is left as on a logout, the channel
// bar goes, and neither the guest who follows nor the account's next login joins it again.
TEST_F(ChannelNavTest, LeavingTheAccountLeavesItsChannelAndNoLaterLoginJoinsItAgain) {
  imLogin(500, false);
  enterChannel();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  root->showCurrentChannelView();
  ASSERT_NE(root->currentChannelContentView(), nullptr);
  nav->leaveWithAccount();
  EXPECT_EQ(port->journal, kLeaveAndReset);
  EXPECT_EQ(nav->room(), nullptr);
  EXPECT_EQ(model->topSid(), 0);
  EXPECT_EQ(root->currentChannelContentView(), nullptr) << "no channel bar";
  EXPECT_EQ(nav->viewControllers().size(), 1u) << "no room";
  for (const auto& [uid, guest] : std::vector<std::pair<std::int32_t, bool>>{{9001, true}, {500, false}}) {
    SCOPED_TRACE(uid);
    port->journal.clear();
    imLogin(uid, guest);
    Journal joins;
    std::copy_if(port->journal.begin(), port->journal.end(), std::back_inserter(joins),
                 [](const std::string& call) { return call.rfind("join", 0) == 0; });
    EXPECT_EQ(joins, Journal{}) << "nothing joined";
    EXPECT_EQ(nav->room(), nullptr);
  }
}

// The channel bar's close button forgets the channel with the leave: the next login of the same
// account joins nothing (a re-join would bring the user back into the channel he closed).
TEST_F(ChannelNavTest, TheBarsCloseButtonLeavesTheChannelAndNoLaterLoginJoinsItAgain) {
  auto* root = inChannelOnTheHomeView();
  ASSERT_NE(root, nullptr);
  MUser::sharedUser()->setAttr(std::make_shared<BasketballModel>(BasketballModel::fromPlaybill(BasketballPlaybill{})),
                               "NewJoinChannel_basketballModel");
  root->showCurrentChannelView();
  ui::Button* close = nullptr;
  std::function<void(ui::View&)> walk = [&](ui::View& v) {
    if (auto* b = dynamic_cast<ui::Button*>(&v);
        b && b->imageForState(ui::ControlState::Normal) == ui::Image::named("icon_channel_close.png")) {
      close = b;
    }
    for (const auto& child : v.subviews()) walk(*child);
  };
  walk(*root);
  ASSERT_NE(close, nullptr);
  close->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_EQ(model->topSid(), 0);
  for (const char* key : {"NewJoinChannel_topSid", "NewJoinChannel_currentSid", "NewJoinChannel_basketballModel"}) {
    EXPECT_FALSE(MUser::sharedUser()->attr(key)) << key;
  }
  port->journal.clear();
  imLogin(500, false);
  Journal joins;
  std::copy_if(port->journal.begin(), port->journal.end(), std::back_inserter(joins),
               [](const std::string& call) { return call.rfind("join", 0) == 0; });
  EXPECT_EQ(joins, Journal{}) << "nothing joined";
  EXPECT_EQ(nav->lastTopSid(), 0);
}

// A memory warning is written to the log by the navigator, the list page and the search screen.
// The list page lets its home view go only under the room, and builds it again when it shows; a
// search screen the home view holds keeps its views and matches, a loose one lets them go.
TEST_F(ChannelNavTest, MemoryWarningsAreLoggedAndFreeOnlyWhatIsNotShown) {
  zorva::test::LogTrap log{dir.path() / "log"};
  auto* root = inChannelOnTheHomeView();
  ASSERT_NE(root, nullptr);
  root->clickInputChannelIDButton();
  auto* search = nav->listPage().searchC();
  ASSERT_NE(search, nullptr);
  search->searchFor("870");
  ASSERT_FALSE(search->results().empty());

  nav->didReceiveMemoryWarning();
  search->didReceiveMemoryWarning();
  EXPECT_EQ(nav->listPage().myRealContentView(), root) << "the page on top keeps its home view";
  EXPECT_EQ(nav->listPage().searchC(), search);
  EXPECT_TRUE(search->isViewLoaded()) << "the home view holds the search screen";
  EXPECT_FALSE(search->results().empty());

  auto loose = std::make_shared<ChannelSearchController>(nav);
  loose->setShouldShowKeyboardAtLoad(false);
  loose->searchFor("870");
  ASSERT_FALSE(loose->results().empty());
  loose->didReceiveMemoryWarning();
  EXPECT_FALSE(loose->isViewLoaded());
  EXPECT_TRUE(loose->results().empty());
  EXPECT_EQ(loose->inputField().text(), "") << "the views come again when asked for";

  nav->goSingleController();
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  nav->listPage().didReceiveMemoryWarning();
  EXPECT_EQ(nav->listPage().myRealContentView(), nullptr);
  EXPECT_EQ(nav->listPage().searchC(), nullptr);
  nav->popToRootViewControllerAnimated(false);
  nav->listPage().viewWillAppear(false);
  auto* again = nav->listPage().myRealContentView();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->currentChannelContentView(), nullptr) << "the channel bar is back";

  const auto text = log.everything();
  for (const char* line : {"ChannelNavController didReceiveMemoryWarning", "ChannelSearchController didReceiveMemoryWarning",
                           "ChannelViewController didReceiveMemoryWarning", "ChannelViewController viewDidUnload"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// The grid's row leaves room for the channel bar while the user is in a channel, and carries the
// rule between its second and third rows.
TEST_F(ChannelNavTest, TheGridsRowIsShorterInAChannelAndCarriesItsRule) {
  imLogin(500, false);
  (void)nav->listPage().view();
  auto& grid = nav->listPage().myRealContentView()->grid();
  (void)grid.view();
  const ui::IndexPath first{0, 0};
  EXPECT_EQ(grid.heightForRowAtIndexPath(grid.table(), first), 323.0);
  enterChannel();
  EXPECT_EQ(grid.heightForRowAtIndexPath(grid.table(), first), 319.0);
  const auto cell = grid.cellForRowAtIndexPath(grid.table(), first);
  const ui::ImageView* rule = nullptr;
  for (const auto& view : cell->contentView().subviews()) {
    if (const auto* image = dynamic_cast<const ui::ImageView*>(view.get());
        image && image->image() == ui::Image::named("bg_yuyin_line2.png")) {
      rule = image;
    }
  }
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->frame(), ui::Rect::make(0, 216, 320, 2));
}

TEST_F(ChannelNavTest, ForgettingTheLastChannelStopsTheReJoin) {
  imLogin(500, false);
  enterChannel();
  nav->recordCurrentChannelInfo();
  EXPECT_EQ(nav->lastTopSid(), kNavTop);
  nav->resetAllChannelSid();
  port->journal.clear();
  nav->reLoginChannel();
  EXPECT_EQ(port->journal, Journal{});
  // Not logged in: nothing either.
  nav->recordCurrentChannelInfo();
  port->logined = false;
  nav->reLoginChannel();
  EXPECT_EQ(port->journal, Journal{});
}

// The room's delayed work on the main run loop, as the program's room port puts it there.
class LoopRoomPort : public test::FakeRoomPort {
 public:
  using FakeRoomPort::FakeRoomPort;
  void performAfter(const std::string& name, double seconds, std::function<void()> work) override {
    RunLoop::main()->cancel(this, name);
    RunLoop::main()->performAfter(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)),
                                  std::move(work), this, name);
  }
  void cancelPerform(const std::string& name) override { RunLoop::main()->cancel(this, name); }
};

// The room's join answer as it arrives, with the list page hearing the result too.
void answerJoin(ChannelNavController& nav, std::int32_t result) {
  pb::JoinSessionAck ack;
  ack.set_result(result == 0 ? pb::JoinSessionAck_Result_ResultJoined : static_cast<pb::JoinSessionAck_Result>(1));
  ack.set_topsid(static_cast<std::uint32_t>(kNavTop));
  nav.room()->BizNotificationToUI(result, pb::ZProto_TypeJoinSessionAck, {ack});
  nav.listPage().joinAnswer(result);
}

// The media server refuses the channel's voice login: the media facade hands the refusal to the
// installed room, whose navigation tells the person on the list page, as for a refused join.
TEST_F(ChannelNavTest, TheMediaServersRefusalReachesTheListPageThroughTheInstalledRoom) {
  imLogin(500, false);
  AudioMiddleBizParts parts;
  parts.channel = model;
  const auto facade = std::make_shared<AudioMiddleBiz>(parts);
  AudioMiddleBiz::setShared(facade);
  const std::shared_ptr<void> uninstall(nullptr, [](void*) {
    AudioMiddleBiz::setShared(nullptr);
    ImBiz::reset();  // it was made on this test's run loop
  });
  auto& page = nav->listPage();
  const std::vector<std::pair<int, const char*>> refusals = {
      {6, "频道人数达到上限，请稍候再试"}, {3, "频道不存在"}, {42, "进入频道失败"}};
  for (const auto& [code, text] : refusals) {
    SCOPED_TRACE(code);
    page.joinChannel(kNavTop);
    const auto room = port->created.lock();
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(page.joining());
    const auto before = port->warnings.size();
    {
      InstalledRoom installed(room);
      facade->loginFail(code);
      EXPECT_FALSE(page.joining()) << "the joining overlay goes";
      ASSERT_EQ(port->warnings.size(), before + 1);
      EXPECT_EQ(port->warnings.back(), text);
    }
    facade->loginFail(code);  // no room installed: nobody to tell
    EXPECT_EQ(port->warnings.size(), before + 1);
    nav->leaveChannel();
  }
}

// A re-join refused after the room once joined is not told to the person: the navigation joins the
// last channel again ten seconds later on the main run loop, and again after each refusal.
TEST_F(ChannelNavTest, ARefusedReJoinIsAskedAgainTenSecondsLater) {
  port->roomPort = std::make_shared<LoopRoomPort>(clock);
  imLogin(500, false);
  enterChannel();
  ASSERT_NE(nav->room(), nullptr);
  answerJoin(*nav, 0);
  imLogin(500, false);  // the link came back: the channel is joined again
  ASSERT_EQ(nav->lastTopSid(), kNavTop);
  const auto warnings = port->warnings.size();
  const auto joins = [&] {
    return std::count(port->journal.begin(), port->journal.end(), fmt::format("join {}", kNavTop));
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    port->journal.clear();
    answerJoin(*nav, 1);
    tick(9);
    EXPECT_EQ(joins(), 0) << "not before ten seconds";
    tick(1);
    EXPECT_EQ(joins(), 1);
    EXPECT_EQ(port->warnings.size(), warnings) << "a later refusal shows no toast";
  }
  // Joined at last: nothing more is asked.
  answerJoin(*nav, 0);
  port->journal.clear();
  tick(20);
  EXPECT_EQ(joins(), 0);

  // A link that comes back before the ten seconds joins at once, and once: the pending re-join goes.
  answerJoin(*nav, 1);
  port->journal.clear();
  tick(4);
  imLogin(500, false);
  EXPECT_EQ(joins(), 1);
  tick(10);
  EXPECT_EQ(joins(), 1) << "the refused join's re-join was cancelled";
}

TEST_F(ChannelNavTest, IdleClockTextsAndTheSlowerTimerAfterTheFirstMinute) {
  imLogin(500, false);
  enterChannel();
  auto* room = nav->room();
  ASSERT_NE(room, nullptr);
  std::vector<std::string> shown;
  ChannelNavController::setGuajiTextSink([&](const std::string& text) { shown.push_back(text); });
  room->enterGuaji();
  nav->startGuajiTimer(1);
  const std::vector<std::tuple<std::chrono::seconds, const char*, double>> steps = {
      {0s, "0秒", 1}, {59s, "59秒", 1}, {60s, "1分钟", 60}, {3599s, "59分钟", 60}, {3600s, "1小时0分钟", 60}, {7322s, "2小时2分钟", 60},
  };
  std::chrono::seconds at{0};
  for (const auto& [when, text, interval] : steps) {
    SCOPED_TRACE(text);
    clock->advance(when - at);
    at = when;
    nav->refreshGuaji();
    EXPECT_EQ(nav->guajiText(), text);
    EXPECT_EQ(nav->guajiInterval(), interval);
  }
  port->logined = false;
  nav->refreshGuaji();
  EXPECT_EQ(nav->guajiText(), "目前处于离线状态");
  EXPECT_GT(room->startOffline(), 0);
  EXPECT_EQ(shown.back(), "目前处于离线状态");
  ChannelNavController::setGuajiTextSink(nullptr);
  nav->releaseTimer();
  EXPECT_FALSE(nav->timerRunning("guaji"));
}

// The navigator's idle and flower clocks keep the rules every room's clocks keep (the table a room
// screen of its own runs too).
TEST_F(ChannelNavTest, TheRoomsIdleAndFlowerClocksKeepTheSharedRules) {
  auto view = roomWithQueue(0);
  auto* room = nav->room();
  ASSERT_NE(room, nullptr);
  test::RoomClockRig rig;
  rig.advance = [&](int seconds) {
    for (int i = 0; i < seconds; ++i) tick(1);
  };
  rig.guajiInterval = [&] { return nav->guajiInterval(); };
  rig.guajiText = [&] { return view->idleText; };
  rig.setSignedIn = [&](bool on) { port->logined = on; };
  test::expectFlowerClockRules(*room, rig);
  test::expectIdleClockRules(*room, rig);
  nav->releaseTimer();
}

// The idle clock redraws its text by itself, second by second.
TEST_F(ChannelNavTest, TheIdleClockTicksByItself) {
  imLogin(500, false);
  enterChannel();
  auto* room = nav->room();
  ASSERT_NE(room, nullptr);
  room->enterGuaji();
  nav->startGuajiTimer(1);
  for (const char* text : {"1秒", "2秒", "3秒"}) {
    clock->advance(1s);
    loop.runUntilIdle();
    EXPECT_EQ(nav->guajiText(), text);
  }
  nav->releaseTimer();
}

TEST_F(ChannelNavTest, TheRoomsClocksDrawTheCountdownKeepTheSpeakerAndAskForQueueMembersOnlyWhileOpen) {
  // The room's screens as the clocks reach them; the queue: seven members, none of them speaking.
  auto view = roomWithQueue(7);
  auto* room = nav->room();
  ASSERT_NE(room, nullptr);
  auto& store = *port->roomPort;
  nav->startRefreshSingleViewTimer();
  EXPECT_FALSE(nav->timerRunning("selfSpeaking")) << "only while the user speaks";
  tick(1);
  EXPECT_EQ(view->countdowns, 1) << "the once-a-second tick draws the seconds left";
  tick(5);
  EXPECT_EQ(port->journal, Journal{}) << "the queue list is folded: no member records asked";
  room->unfoldMaixu = true;
  tick(5);
  EXPECT_EQ(port->journal, Journal{"userInfo 4"}) << "entries 2 to 5 of the open list";
  // The user speaks: the own entry joins the speakers while voice is heard from the microphone.
  store.speakingNow = true;
  store.voiceHeard = true;
  nav->startSelfSpeakTimer();
  tick(1);
  EXPECT_EQ(room->foundUidInMaixuArray(500), 0);
  EXPECT_TRUE(room->alreadyAddSelfToMike);
  EXPECT_TRUE(room->maixuArray()[0].isSpeaking);
  // The microphone stays open but silent: the own entry goes, the clock keeps running.
  store.voiceHeard = false;
  tick(1);
  EXPECT_LT(room->foundUidInMaixuArray(500), 0);
  EXPECT_FALSE(room->alreadyAddSelfToMike);
  EXPECT_TRUE(nav->timerRunning("selfSpeaking"));
  // Voice again: back among the speakers.
  store.voiceHeard = true;
  tick(1);
  EXPECT_EQ(room->foundUidInMaixuArray(500), 0);
  // Channel voice off for a recording: the entries stay as they are, silent or not.
  store.channelVoiceOff = true;
  store.voiceHeard = false;
  tick(1);
  EXPECT_EQ(room->foundUidInMaixuArray(500), 0);
  EXPECT_TRUE(room->maixuArray()[0].isSpeaking);
  store.channelVoiceOff = false;
  // The microphone closed: the entry goes and the clock stops.
  store.voiceHeard.reset();
  store.speakingNow = false;
  tick(1);
  EXPECT_LT(room->foundUidInMaixuArray(500), 0);
  EXPECT_FALSE(nav->timerRunning("selfSpeaking"));
  // The idle clock writes into the room's cover.
  room->enterGuaji();
  nav->refreshGuaji();
  EXPECT_EQ(view->idleText, "0秒");
  nav->releaseTimer();
}

// Each of the room's clocks starts and stops on its own: stopping one leaves the others ticking,
// the details clock takes its period from its caller, and releasing the room's clocks stops all.
TEST_F(ChannelNavTest, EachRoomClockStartsAndStopsOnItsOwn) {
  auto view = roomWithQueue(3);
  auto* room = nav->room();
  ASSERT_NE(room, nullptr);
  room->unfoldMaixu = true;

  nav->initTimer();
  for (const char* name : {"mike", "currMikeInfo", "geci"}) EXPECT_TRUE(nav->timerRunning(name)) << name;
  nav->stopCurrMikeInfoTimer();
  EXPECT_FALSE(nav->timerRunning("currMikeInfo"));
  EXPECT_TRUE(nav->timerRunning("mike"));
  tick(1);
  EXPECT_EQ(view->countdowns, 0) << "the countdown's clock is stopped";
  nav->startCurrMikeInfoTimer();
  tick(1);
  EXPECT_EQ(view->countdowns, 1);

  // The details clock at 3 s: asked at 3 s, not at 2 s.
  nav->startGeCiTimer(3);
  port->journal.clear();
  tick(2);
  EXPECT_EQ(port->journal, Journal{});
  tick(1);
  EXPECT_EQ(port->journal, Journal{"userInfo 2"}) << "entries 2 and 3 of the open list";
  nav->stopGeCiTimer();
  port->journal.clear();
  tick(6);
  EXPECT_EQ(port->journal, Journal{}) << "the details clock is stopped";

  nav->stopMikeBabyTimer();
  EXPECT_FALSE(nav->timerRunning("mike"));
  nav->startMikeBabyTimer();
  nav->startGeCiTimer(5);
  nav->releaseRefreshSingleViewTimer();
  for (const char* name : {"mike", "currMikeInfo", "geci", "selfSpeaking", "flower"}) {
    EXPECT_FALSE(nav->timerRunning(name)) << name;
  }
}

// The queue's two-second merge does not force a reload: a forced one scrolls the open queue list
// back to the user's own row every tick.
TEST_F(ChannelNavTest, TwoSecondQueueMergeDoesNotForceAReload) {
  auto view = roomWithQueue(3);
  ASSERT_NE(nav->room(), nullptr);
  nav->startMikeBabyTimer();
  view->mikeBabyForces.clear();
  tick(1);
  EXPECT_EQ(view->mikeBabyForces, std::vector<bool>{}) << "not before two seconds";
  tick(1);
  tick(2);
  EXPECT_EQ(view->mikeBabyForces, (std::vector<bool>{false, false}));
  nav->releaseRefreshSingleViewTimer();
}

// A channel's logo in a list row and in the current-channel bar: the default picture until the
// channel's logo is downloaded, then the logo; a channel without a logo address fetches nothing.
TEST_F(ChannelNavTest, ChannelRowsAndTheBarShowTheChannelsLogo) {
  const std::string url = "http://logos.example/8701.png";
  DBTChannel channel = *port->directory()->GetChannel(kNavTop);
  channel.logoUrl = url;
  port->directory()->UpdateChannel(channel);
  ui::Bitmap picture(6, 5);
  picture.fill(0xFF0000FFu);
  const auto file = dir.path() / "8701.png";
  ASSERT_TRUE(picture.savePng(file));
  const auto defaultPicture = ui::Image::named(ZorvaImageView::kDefaultPicture);
  auto logoShown = [](const ChannelItemContentView& row) {
    const auto shown = row.imageView().imageView->image();
    return shown && shown->size().width == 6 && shown->size().height == 5;
  };

  // A list row.
  auto row = std::make_shared<ChannelItemContentView>();
  row->setNav(nav);
  row->setNewData(channel);
  EXPECT_EQ(row->imageView().imageView->image(), defaultPicture) << "the default meanwhile";
  ASSERT_EQ(port->logos->fetches.size(), 1u);
  EXPECT_EQ(port->logos->fetches[0].first, url);
  port->logos->files[url] = file;
  port->logos->fetches[0].second(true);
  EXPECT_TRUE(logoShown(*row));

  // The bar of the channel the user is in finds the downloaded file at once.
  auto* root = inChannelOnTheHomeView();
  ASSERT_NE(root, nullptr);
  root->showCurrentChannelView();
  ASSERT_NE(root->currentChannelContentView(), nullptr);
  EXPECT_TRUE(logoShown(*root->currentChannelContentView()));

  // Without an address nothing is fetched.
  port->logos->fetches.clear();
  DBTChannel bare;
  bare.sid = 87100;
  bare.asid = 8710;
  auto plain = std::make_shared<ChannelItemContentView>();
  plain->setNav(nav);
  plain->setNewData(bare);
  EXPECT_TRUE(port->logos->fetches.empty());
  EXPECT_EQ(plain->imageView().imageView->image(), defaultPicture);
}

// A channel row's labels as the current-channel bar and the lists reach them directly: the count
// shows in a list row until hidden, and never in the bar's row.
TEST_F(ChannelNavTest, ChannelRowLabelsReachedDirectly) {
  ChannelItemContentView row;
  DBTChannel channel;
  channel.sid = kNavTop;
  channel.asid = kNavAsid;
  channel.title = "语音大厅";
  row.setNewData(channel);
  EXPECT_EQ(row.getCurrentDesText(), "语音大厅");
  EXPECT_EQ(row.idLabel().text(), std::to_string(kNavAsid));
  row.setDescriptionText("说明");
  EXPECT_EQ(row.getCurrentDesText(), "说明");
  row.setIdLabelText("球迷俱乐部");
  EXPECT_EQ(row.idLabel().text(), "球迷俱乐部");
  EXPECT_FALSE(row.countLabel().hidden());
  row.hideCountLabel();
  EXPECT_TRUE(row.countLabel().hidden());
  row.refreshViewWithData();
  EXPECT_FALSE(row.countLabel().hidden()) << "a list row shows its count again when redrawn";
  EXPECT_EQ(row.idLabel().text(), std::to_string(kNavAsid)) << "a redrawn row shows its own short id";
  row.isBottomView = true;
  row.refreshViewWithData();
  EXPECT_TRUE(row.countLabel().hidden()) << "the bar's row has no count";
  EXPECT_EQ(row.getCurrentDesText(), "麦上无人");
}

TEST_F(ChannelNavTest, JoinErrorsAndChannelEventsBecomeToasts) {
  const std::vector<std::pair<int, const char*>> errors = {
      {1, "进入频道失败"}, {2, "无效的请求"}, {3, "频道不存在"}, {4, "频道被删除"}, {5, "频道被冻结"},
      {6, "频道人数达到上限，请稍候再试"}, {7, "同时进频道人数过多，请稍候重试"}, {42, "进入频道失败"},
  };
  auto& page = nav->listPage();
  for (const auto& [code, text] : errors) {
    page.joinChannel(99000 + code);
    EXPECT_TRUE(page.joining());
    page.loginFail(code);
    EXPECT_FALSE(page.joining());
    EXPECT_EQ(port->warnings.back(), text) << code;
  }
  const std::vector<std::pair<int, const char*>> events = {
      {1, "发生未知错误"}, {2, "被踢出频道"}, {3, "你被禁止进入此频道"}, {4, "你所在的网段被禁止进入此频道"}, {5, "被踢出子频道"}, {9, "频道服务器错误"},
  };
  for (const auto& [event, text] : events) {
    page.sessionEvent(event);
    EXPECT_EQ(port->warnings.back(), text) << event;
  }
  // Inside the room the room shows the event; a cancelled join hears nothing.
  const auto before = port->warnings.size();
  imLogin(500, false);
  enterChannel();
  nav->goSingleController();
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  page.sessionEvent(2);
  EXPECT_EQ(port->warnings.size(), before);
  nav->leaveChannel();
  page.joinChannel(87004);
  MUser::sharedUser()->setAttr(true, "clickCancelJoinChannelButton");
  page.joinAnswer(0);
  page.sessionEvent(2);
  EXPECT_TRUE(page.joining());
  EXPECT_EQ(port->warnings.size(), before);
}

// A kick out of the channel while the list page is on top: the page says it at once and not again
// when it next appears, whichever of the page and the room hears the event first.
TEST_F(ChannelNavTest, AKickWhileTheListIsOnTopIsSaidOnce) {
  for (const bool roomFirst : {false, true}) {
    SCOPED_TRACE(roomFirst ? "the room hears it first" : "the list hears it first");
    imLogin(500, false);
    enterChannel();
    ASSERT_NE(nav->room(), nullptr);
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    const auto room = nav->room()->shared_from_this();
    const auto before = port->warnings.size();
    const auto roomHears = [&] { room->BizNotificationToUI(2, pb::ZProto_TypeSessionEvent, {}); };
    const auto listHears = [&] { nav->BizNotificationToUI(2, pb::ZProto_TypeSessionEvent, {}); };
    if (roomFirst) {
      roomHears();
      listHears();
    } else {
      listHears();
      roomHears();
    }
    EXPECT_EQ(port->warnings.size(), before + 1) << "said at once";
    nav->listPage().viewWillAppear(false);
    nav->listPage().viewDidAppear(false);
    EXPECT_EQ(std::count(port->warnings.begin() + static_cast<std::ptrdiff_t>(before), port->warnings.end(), "被踢出频道"), 1);
  }
}

TEST_F(ChannelNavTest, JoiningTheChannelTheUserIsInOpensItsRoom) {
  imLogin(500, false);
  enterChannel();
  for (const std::int32_t number : {kNavTop, kNavAsid}) {
    SCOPED_TRACE(number);
    nav->popToRootViewControllerAnimated(false);
    nav->listPage().joinChannel(number);
    EXPECT_EQ(port->journal, Journal{"stopSounds"}) << "every join silences the audio manager";
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    port->journal.clear();
  }
  nav->listPage().joinChannel(0);
  EXPECT_EQ(port->journal, Journal{"stopSounds"});
  port->journal.clear();
  // Another channel: the current one is left first.
  nav->popToRootViewControllerAnimated(false);
  nav->listPage().joinChannel(87004);
  EXPECT_EQ(port->journal, (Journal{"stopSounds", "usedTime", "leaveMedia", "removeBuffer", "leave 87001", "dropRoom", "initBuffer",
                                    "createRoom", "join 87004"}));
  // Cancelling the pending join leaves the channel it asked for (the model names none yet: the
  // service has not answered) and drops the room; once the box is gone it leaves once more.
  port->journal.clear();
  nav->listPage().cancelJoinChannel();
  EXPECT_FALSE(nav->listPage().joining());
  EXPECT_EQ(port->journal, (Journal{"leaveMedia", "removeBuffer", "leave 87004", "dropRoom", "leaveMedia", "removeBuffer",
                                    "leave 87004"}));
}

// Channel 1 is a channel like any other: a join of another channel and the room menu's quit leave
// it, as they leave any channel.
TEST_F(ChannelNavTest, ChannelOneIsLeftLikeAnyOther) {
  imLogin(500, false);
  for (const std::int32_t top : {std::int32_t{1}, kNavTop}) {
    SCOPED_TRACE(top);
    const auto in = [&] {
      nav->listPage().joinChannel(top);
      model->setTopSid(top);
      model->setCurrentSid(top);
      port->journal.clear();
    };
    in();
    nav->popToRootViewControllerAnimated(false);
    nav->listPage().joinChannel(87004);
    const auto left = fmt::format("leave {}", top);
    EXPECT_NE(std::find(port->journal.begin(), port->journal.end(), left), port->journal.end()) << "a join elsewhere";
    EXPECT_EQ(port->journal.back(), "join 87004");
    nav->listPage().cancelJoinChannel();
    in();
    ASSERT_NE(nav->room(), nullptr);
    nav->room()->quitChannel();
    EXPECT_NE(std::find(port->journal.begin(), port->journal.end(), left), port->journal.end()) << "the menu's quit";
    EXPECT_EQ(model->topSid(), 0);
  }
}

// The recommended channels are list 3: asking for it fetches them from the directory host, signed
// in or not, each time it is asked, and the grid shows what came.
TEST_F(ChannelNavTest, AskingForListThreeFetchesTheRecommendedChannels) {
  zorva::test::LoopbackHttpServer server;
  std::atomic<int> served{0};
  server.server().Get("/recommendcell1", [&served](const httplib::Request&, httplib::Response& response) {
    ++served;
    response.set_content(R"([{"sid":87004,"nick":"午夜K歌房","logoUrl":null,"asid":8704,"users":56}])",
                         "application/json");
  });
  server.start();
  nav.reset();
  loop.runUntilIdle();
  nav = std::make_shared<ChannelNavController>(port, server.url(""));
  nav->attach(nullptr);
  port->logined = false;
  (void)nav->listPage().view();
  ASSERT_NE(nav->listPage().myRealContentView(), nullptr);
  for (int asked = 1; asked <= 2; ++asked) {
    nav->listPage().getArrayFromNetworkOfIndex(3);
    nav->httpQueue().waitUntilAllFinished();
    loop.runUntilIdle();
    EXPECT_EQ(served.load(), asked);
  }
  std::vector<std::int32_t> shown;
  for (const auto& c : nav->listPage().myRealContentView()->grid().recommended()) shown.push_back(c.sid);
  EXPECT_EQ(shown, std::vector<std::int32_t>{87004});
  EXPECT_TRUE(MUser::sharedUser()->attr("macro_RecommendListGetFlag"));
  nav.reset();
  loop.runUntilIdle();
  server.stop();
}

// 查找 on the grid opens the one search screen over the home view, emptied (a number typed on the
// grid stays there), and it searches what the directory holds when it is shown, also channels
// stored after the screen was made.
TEST_F(ChannelNavTest, FindOnTheGridOpensTheKeptSearchScreenOverTheHomeView) {
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  (void)root->grid().view();
  root->grid().searchField().setText("870");
  ui::Button* find = nullptr;
  std::function<void(ui::View&)> walk = [&](ui::View& v) {
    if (auto* b = dynamic_cast<ui::Button*>(&v); b && b->currentTitle() == "查找") find = b;
    for (const auto& child : v.subviews()) walk(*child);
  };
  walk(root->grid().view());
  ASSERT_NE(find, nullptr);
  find->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_EQ(root->contentNavController().viewControllers().size(), 1u) << "no page pushed on the inner stack";
  auto* search = nav->listPage().searchC();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->view().superview(), root);
  EXPECT_FALSE(search->view().hidden());
  EXPECT_EQ(search->inputField().text(), "870") << "the number typed in the grid's bar goes along";
  EXPECT_EQ(search->searchButton().currentTitle(), "进入");
  EXPECT_FALSE(search->resultsTable().hidden());
  EXPECT_EQ(search->results().size(), 1u) << "语音大厅, short id 8701, is listed";
  nav->listPage().hideSearchController();
  EXPECT_TRUE(search->view().hidden());
  DBTChannel later;
  later.sid = 87009;
  later.asid = 8709;
  later.title = "新频道";
  port->directory()->AddChannel(later);
  find->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_EQ(nav->listPage().searchC(), search) << "the same screen";
  search->inputField().setText("870");
  search->valueChanged();
  EXPECT_EQ(search->results().size(), 2u) << "the channel stored since is found too";
}

// A channel picked from the search results while the keys are up: the joining box goes up to
// y 76, above the keys, keeping its left edge and size. The box moves only to a top above 0, and the
// rectangle handed along is not used.
TEST_F(ChannelNavTest, TheJoiningBoxGoesUpForTheSearchScreen) {
  (void)nav->listPage().view();
  nav->listPage().suitForSearch();  // no box: nothing to move
  nav->listPage().joinChannel(kNavTop);
  auto* box = nav->listPage().joinAlertView();
  ASSERT_NE(box, nullptr);
  const ui::Rect before = box->contentView->frame();
  ASSERT_NE(before.origin.y, 76);
  nav->listPage().suitForSearch();
  EXPECT_EQ(box->contentView->frame(), ui::Rect::make(before.origin.x, 76, before.size.width, before.size.height));

  const struct {
    double y;
    double top;  // the box's top afterwards
  } cases[] = {{0, 76}, {-20, 76}, {0.5, 0.5}, {200, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    box->changeContentFrame(ui::Rect::make(7, 9, 11, 13), c.y);
    EXPECT_EQ(box->contentView->frame(), ui::Rect::make(before.origin.x, c.top, before.size.width, before.size.height));
  }
}

// The search screen's result rows show the service's online-count answer (uri 42) as the list
// rows do, without another keystroke.
TEST_F(ChannelNavTest, SearchResultRowsShowTheOnlineCountAnswer) {
  (void)nav->listPage().view();
  imLogin(500, false);
  nav->listPage().clickInputChannelIDButton();
  auto* search = nav->listPage().searchC();
  ASSERT_NE(search, nullptr);
  search->inputField().setText("870");
  search->valueChanged();
  ASSERT_EQ(search->results().size(), 1u);
  search->view().layoutIfNeeded();
  auto* row = test::rowOf(search->view(), kNavTop);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->countLabel().text(), "");

  MUser::sharedUser()->setAttr(Value(33), fmt::format("onLineCount_{}", kNavTop));
  nav->BizNotificationToUI(0, 42, {});
  EXPECT_EQ(row->countLabel().text(), "在线: 33");
}

TEST_F(ChannelNavTest, TheGridRedrawsItsOnlineCountsWhenAListArrives) {
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  (void)root->grid().view();
  root->grid().viewWillAppear(false);
  auto* cell = root->grid().cell(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->countLabel().text(), "0人");
  // The first category's list as the directory answers it (the grid's first cell).
  const int cid = ChannelCategoryLists::actualIndex(0);
  ChCustomAnswer answer;
  answer.real = Value::parse(R"([{"sid":87001,"nick":"语音大厅","asid":8701,"users":128},)"
                             R"({"sid":87004,"nick":"午夜K歌房","asid":8704,"users":56}])");
  nav->lists().customCallBack(answer, std::nullopt, nav->lists().categoryUrl(cid));
  EXPECT_EQ(cell->countLabel().text(), "184人") << "drawn at once, not when the grid appears again";
}

// The community messages' badge on the grid: hidden at 0, the count, "99+" on a wider badge.
TEST_F(ChannelNavTest, TheCommunityBadgeShowsTheUnreadCount) {
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  (void)root->grid().view();
  auto* cell = root->grid().cell(6);
  ASSERT_NE(cell, nullptr);
  struct Case {
    std::int64_t unread;
    const char* text;  // null: hidden
    double width;
  };
  for (const auto& c : {Case{7, "7", 18}, Case{100, "99+", 30}, Case{0, nullptr, 18}}) {
    SCOPED_TRACE(c.unread);
    cell->refreshUnreadMessageCount(c.unread);
    const auto& badge = cell->badge();
    EXPECT_EQ(badge.bgView->hidden(), c.text == nullptr);
    EXPECT_EQ(badge.label->hidden(), c.text == nullptr);
    if (!c.text) continue;
    EXPECT_EQ(badge.label->text(), c.text);
    EXPECT_EQ(badge.frame().size.width, c.width);
    EXPECT_EQ(badge.bgView->frame().size.width, c.width) << "the badge's picture widens with it";
  }
}

// A guest's status line has the login button, which opens the login screen; the spinner turns only
// while a member's status says the login is under way.
TEST_F(ChannelNavTest, TheGridOffersAGuestTheLoginAndTurnsTheSpinnerOnlyWhileAMemberLogsIn) {
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  auto& grid = root->grid();
  (void)grid.view();
  struct Case {
    const char* name;
    bool guest;
    const char* status;  // null: none written yet
    const char* shown;
    bool button, spinner;
  };
  const Case cases[] = {
      {"guest", true, nullptr, "游客身份: 登录后可收藏频道", true, false},
      {"guest, login under way", true, "正在登录....", "正在登录....", true, false},
      {"member, login under way", false, "正在登录....", "正在登录....", false, true},
      {"member, online", false, "iPhone在线", "iPhone在线", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port->guest = c.guest;
    if (c.status) grid.setNewStatusTitle(c.status);
    grid.viewWillAppear(false);
    EXPECT_EQ(grid.loginStatusLabel().text(), c.shown);
    EXPECT_EQ(!grid.dengluButton().hidden(), c.button);
    EXPECT_EQ(grid.indicatorView().isAnimating(), c.spinner);
    EXPECT_EQ(!grid.indicatorView().hidden(), c.spinner);
  }
  // The status changes under a member's eyes: the spinner follows it.
  grid.setNewStatusTitle("正在登录....");
  EXPECT_TRUE(grid.indicatorView().isAnimating());
  grid.setNewStatusTitle("iPhone在线");
  EXPECT_FALSE(grid.indicatorView().isAnimating());

  port->guest = true;
  grid.viewWillAppear(false);
  port->journal.clear();
  grid.dengluButton().sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_EQ(port->journal, Journal{"loginScreen"});
}

// The grid's cover is over the grid only while the channel number is typed.
TEST_F(ChannelNavTest, TheGridsCoverShowsWhileTheNumberIsTyped) {
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  auto& grid = root->grid();
  (void)grid.view();
  ASSERT_NE(grid.bgClickButton(), nullptr);
  EXPECT_TRUE(grid.bgClickButton()->hidden());
  grid.textFieldDidBeginEditing(grid.searchField());
  EXPECT_FALSE(grid.bgClickButton()->hidden());
  EXPECT_EQ(grid.bgClickButton()->frame(), ui::Rect::make(0, 44, 320, 323));
  grid.textFieldDidEndEditing(grid.searchField());
  EXPECT_TRUE(grid.bgClickButton()->hidden());
}

// Back on the grid in a channel after a room was made (the channel bar shows), as out of a channel,
// the grid's first row is whole at the table's top: the search bar and status line stand above the
// table, and a scroll by the bar's height would cut the row under the status line. The room's mark
// is used once: the user's own scrolling stays after that.
TEST_F(ChannelNavTest, TheGridsFirstRowIsWholeInAChannelAndOut) {
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  auto& grid = root->grid();
  auto user = MUser::sharedUser();
  const auto offset = [&] { return grid.table().contentOffset().y; };
  // The first row of cells lies in the table's content at the grid's own place in its row.
  const auto firstRowWhole = [&] {
    const double rowTop = grid.table().rectForRowAtIndexPath(ui::IndexPath{0, 0}).minY() + NineGridView::kFrame.minY();
    return offset() <= rowTop;
  };

  // A grid first made in a channel.
  model->setTopSid(kNavTop);
  (void)grid.view();
  EXPECT_TRUE(firstRowWhole()) << "made in a channel: offset " << offset();

  model->setTopSid(0);
  user->setAttr(std::any(), "9grid_should_setNewOffset");
  grid.viewWillAppear(false);
  EXPECT_EQ(offset(), 0) << "not in a channel";
  EXPECT_TRUE(user->attr("9grid_should_setNewOffset")) << "kept for the grid in a channel";

  model->setTopSid(kNavTop);
  grid.table().setContentOffset(ui::Point{0, 120});
  grid.viewWillAppear(false);
  EXPECT_TRUE(firstRowWhole()) << "back from the room: offset " << offset();
  EXPECT_FALSE(user->attr("9grid_should_setNewOffset"));
  grid.table().setContentOffset(ui::Point{0, 120});
  grid.viewWillAppear(false);
  EXPECT_EQ(offset(), 120) << "once per room: the user's own scrolling stays";

  model->setTopSid(0);
  grid.viewWillAppear(false);
  EXPECT_EQ(offset(), 0);
}

TEST_F(ChannelNavTest, AnEmptyChannelPageSaysWhy) {
  struct Case {
    const char* name;
    int index;
    bool guest;
    bool visited;
    const char* text;
  };
  const Case cases[] = {
      {"my channels of a guest", 7, true, false, "登录后，你加入和收藏的频道会在这里"},
      {"my channels of an account", 7, false, false, "你还没有加入或收藏频道"},
      {"recent, none yet", 5, false, false, "还没有进过频道，去频道分类里看看吧"},
      {"recent, one", 5, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port->guest = c.guest;
    if (c.visited) port->directory()->addChannelToRecent(kNavTop);
    auto page = std::make_shared<ChannelCategoryController>(c.index, nav);
    (void)page->view();
    page->viewWillAppear(false);
    EXPECT_EQ(page->emptyText(), c.text);
  }
}

// The recent list holds every recent channel, most recent first: one whose name never came (the
// service's face named none) is listed too, by its number.
TEST_F(ChannelNavTest, TheRecentListHoldsEveryRecentChannelNamedOrNot) {
  DBTChannel unnamed;
  unnamed.sid = 87077;
  unnamed.asid = 8777;
  port->directory()->AddChannel(unnamed);
  port->directory()->addChannelToRecent(kNavTop);
  port->directory()->addChannelToRecent(unnamed.sid);
  auto page = std::make_shared<ChannelCategoryController>(5, nav);
  (void)page->view();
  page->viewWillAppear(false);
  EXPECT_EQ(page->channels(), (std::vector<std::int32_t>{87077, kNavTop}));
  EXPECT_EQ(page->emptyText(), "");
}

// A channel swiped off the recent list leaves the store's list too; with the last one gone the page
// says why it is empty, as it does when it opens empty.
TEST_F(ChannelNavTest, ARecentChannelDeletedLeavesTheListAndTheEmptyPageSaysWhy) {
  port->directory()->addChannelToRecent(kNavTop);
  auto page = std::make_shared<ChannelCategoryController>(5, nav);
  (void)page->view();
  page->viewWillAppear(false);
  ASSERT_EQ(page->channels(), std::vector<std::int32_t>{kNavTop});
  const auto emptyLabelShown = [&] {
    std::function<bool(const ui::View&)> walk = [&](const ui::View& view) {
      if (view.hidden()) return false;
      if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && label->text() == "还没有进过频道，去频道分类里看看吧")
        return true;
      for (const auto& child : view.subviews())
        if (walk(*child)) return true;
      return false;
    };
    return walk(page->view());
  };
  EXPECT_FALSE(emptyLabelShown());

  ui::TableView* table = nullptr;
  std::function<void(ui::View&)> findTable = [&](ui::View& view) {
    if (auto* t = dynamic_cast<ui::TableView*>(&view)) table = t;
    for (const auto& child : view.subviews()) findTable(*child);
  };
  findTable(page->view());
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(page->canEditRowAtIndexPath(*table, {0, 0}));
  page->commitEditingStyle(*table, ui::CellEditingStyle::Delete, {0, 0});
  EXPECT_TRUE(page->channels().empty());
  EXPECT_TRUE(emptyLabelShown()) << "an empty page without its text";
  const auto recent = port->directory()->getRecent();
  EXPECT_TRUE(!recent || recent->empty()) << "the deleted channel is still in the store's list";
}

// The "new" mark on the recordings entry follows the own recordings' news each time the
// recordings service answers the followed list, and whenever the grid recounts.
TEST_F(ChannelNavTest, TheNewRecordingMarkFollowsTheFollowedListAnswersAndEachRecount) {
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  auto& grid = root->grid();
  (void)grid.view();
  ASSERT_TRUE(port->followListAnswered) << "the grid does not watch the followed list's answers";
  EXPECT_FALSE(grid.newRecordingTipShown());
  port->recordingNews = true;
  port->followListAnswered();
  EXPECT_TRUE(grid.newRecordingTipShown()) << "an answer with news";
  port->recordingNews = false;
  grid.viewWillAppear(false);
  EXPECT_FALSE(grid.newRecordingTipShown()) << "the recount redraws the mark";
  port->recordingNews = true;
  grid.refreshAll();
  EXPECT_TRUE(grid.newRecordingTipShown());
}

// The recommended channels the store kept from the last fetch show at once, and stay when the
// next fetch fails (the directory host of this test answers nothing).
TEST_F(ChannelNavTest, TheRecommendedChannelsOfTheStoreShowWhenTheFetchFails) {
  DBTChannel kept;
  kept.sid = 87004;
  kept.asid = 8704;
  kept.title = "午夜K歌房";
  port->directory()->AddChannel(kept);
  ASSERT_TRUE(port->directory()->UpdateRecommend({kept}));
  const auto shown = [&] {
    std::vector<std::int32_t> sids;
    for (const auto& c : nav->listPage().myRealContentView()->grid().recommended()) sids.push_back(c.sid);
    return sids;
  };
  nav->listPage().viewWillAppear(false);
  ASSERT_NE(nav->listPage().myRealContentView(), nullptr);
  EXPECT_EQ(shown(), std::vector<std::int32_t>{87004}) << "before the fetch answers";
  nav->httpQueue().waitUntilAllFinished();
  loop.runUntilIdle();
  EXPECT_EQ(shown(), std::vector<std::int32_t>{87004}) << "after the fetch failed";
  EXPECT_FALSE(MUser::sharedUser()->attr("macro_RecommendListGetFlag"));
}

// The grid's cells and the category pages draw the entry the store defines (a changed cell
// included).
TEST_F(ChannelNavTest, TheGridDrawsTheStoresEntries) {
  port->directory()->setDicOf9Grid(
      2, Value{{"title", "深夜电台区"}, {"bgName", "icon_channel_mc.png"}, {"bgHighName", ""}, {"countNum", 42}});
  (void)nav->listPage().view();
  auto& grid = nav->listPage().myRealContentView()->grid();
  (void)grid.view();
  const auto* changed = grid.cell(2);
  const auto* usual = grid.cell(7);
  ASSERT_TRUE(changed && usual);
  EXPECT_EQ(changed->titleLabel().text(), "深夜电台区");
  EXPECT_EQ(usual->titleLabel().text(), "我的频道");
  ASSERT_TRUE(changed->imageButton().imageForState(ui::ControlState::Normal));
  EXPECT_EQ(changed->imageButton().imageForState(ui::ControlState::Normal)->resourceName(), "icon_channel_mc.png");
  EXPECT_EQ(gridTitle(port->directory(), 2), "深夜电台区");
  EXPECT_EQ(gridTitle(nullptr, 2), "互动聊吧") << "the store's defaults without a store";
  EXPECT_EQ(gridCategoryCode(2), 6);
  EXPECT_EQ(gridCategoryCode(8), -1);
}

// The service's login answer (uri 8) redraws the room's input bar as well as the grid.
TEST_F(ChannelNavTest, TheLoginAnswerRedrawsTheRoomsInputBar) {
  imLogin(500, false);
  enterChannel();
  ASSERT_NE(nav->room(), nullptr);
  auto view = std::make_shared<test::FakeView>();
  nav->room()->setView(view);
  nav->BizNotificationToUI(0, 8, {});
  EXPECT_EQ(view->loginRedraws, 1);
  nav->BizNotificationToUI(1, 8, {});
  EXPECT_EQ(view->loginRedraws, 2) << "whatever the result";
}

// The service's first flower notice switches flowers on in the room the navigation made, and that
// starts the navigation's flower clock, whose ticks grow the flowers and pick the bubble; leaving
// the channel stops it.
TEST_F(ChannelNavTest, FlowersSwitchedOnByTheServiceStartTheFlowerClock) {
  imLogin(500, false);
  enterChannel();
  ASSERT_NE(nav->room(), nullptr);
  EXPECT_FALSE(nav->timerRunning("flower"));
  nav->room()->BizNotificationToUI(0, pb::ZProto_TypeFlowerGiftNotify, {});
  auto& flowers = nav->room()->flowerModel();
  EXPECT_EQ(flowers.flowerFunctionEnable, ChannelFlowerModel::kFlowersOn);
  ASSERT_TRUE(nav->timerRunning("flower"));
  flowers.levelImageStr.clear();
  clock->advance(10s);
  loop.runUntilIdle();
  EXPECT_FALSE(flowers.levelImageStr.empty()) << "the clock's tick picked the bubble";
  // The room's idle mode stops the refresh clocks and starts them again: the flowers keep growing.
  nav->releaseRefreshSingleViewTimer();
  EXPECT_FALSE(nav->timerRunning("flower"));
  nav->startRefreshSingleViewTimer();
  EXPECT_TRUE(nav->timerRunning("flower"));
  nav->leaveChannel();
  EXPECT_FALSE(nav->timerRunning("flower"));
}

// The room that goes off screen stops all its refresh clocks; when it shows again, the user still
// speaking and the flowers on, the own-speaking and flower clocks run again with the queue's: the
// own entry among the speakers keeps following the voice, and the flowers keep growing.
TEST_F(ChannelNavTest, TheRoomShownAgainRunsItsOwnSpeakingAndFlowerClocksAgain) {
  auto view = roomWithQueue(0);
  auto* room = nav->room();
  ASSERT_NE(room, nullptr);
  room->BizNotificationToUI(0, pb::ZProto_TypeFlowerGiftNotify, {});
  auto& store = *port->roomPort;
  store.speakingNow = true;
  store.voiceHeard = true;
  room->viewDidAppear(1.0);
  room->viewDidDisappear();
  for (const char* name : {"mike", "currMikeInfo", "geci", "selfSpeaking", "flower"}) {
    EXPECT_FALSE(nav->timerRunning(name)) << name << " runs with the room off screen";
  }
  room->viewDidAppear(1.0);
  for (const char* name : {"mike", "currMikeInfo", "geci", "selfSpeaking", "flower"}) {
    EXPECT_TRUE(nav->timerRunning(name)) << name;
  }
  tick(1);
  EXPECT_EQ(room->foundUidInMaixuArray(500), 0) << "the own entry follows the voice";
  store.voiceHeard.reset();
  store.speakingNow = false;
  tick(1);
  EXPECT_LT(room->foundUidInMaixuArray(500), 0) << "and goes when the microphone closes";
  nav->releaseTimer();
}

// The community messages cell pushes the group-invitation list on the home view's own stack: the
// tab's stack keeps only the list page, so no room is taken to be on show, the channel bar stays
// on the page, and the room is shown when a join's answer asks for it. The recordings cell only
// switches tabs.
TEST_F(ChannelNavTest, TheCommunityMessagesOpenOnTheHomeViewsOwnStackOverTheChannelBar) {
  auto* root = inChannelOnTheHomeView();
  ASSERT_NE(root, nullptr);
  root->showCurrentChannelView();
  nav->pushIndexCategory(6);
  EXPECT_EQ(port->journal, Journal{"communityMessages"});
  EXPECT_EQ(root->contentNavController().viewControllers().size(), 2u);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_FALSE(nav->roomShown());
  ASSERT_NE(root->currentChannelContentView(), nullptr) << "the channel bar stays";
  EXPECT_EQ(root->currentChannelContentView()->idLabel().text(), "[8701]语音大厅");
  nav->roomNavigation()->pushRoom();  // what the room does when the service lets it in again
  EXPECT_TRUE(nav->roomShown());
  nav->popToRootViewControllerAnimated(false);

  port->journal.clear();
  nav->pushIndexCategory(8);
  EXPECT_EQ(port->journal, Journal{"recordingsTab"});
  EXPECT_EQ(root->contentNavController().viewControllers().size(), 2u);
}

// Idle mode draws the channel bar anew on its own background and says so; back from idle the bar is
// drawn anew on the ordinary background.
TEST_F(ChannelNavTest, IdleModeRedrawsTheChannelBarOnItsOwnBackground) {
  auto* root = inChannelOnTheHomeView();
  ASSERT_NE(root, nullptr);
  auto* room = nav->room();
  ASSERT_NE(room, nullptr);
  struct Step {
    const char* name;
    std::function<void()> run;
    const char* background;
    bool idleWords;
  };
  const Step steps[] = {
      {"in the channel", [] {}, "bg_channel_currentChannel.png", false},
      {"idle", [&] { room->enterGuaji(); }, "bg_channel_guaji_bg.png", true},
      {"back from idle", [&] { room->clickCancelGuaji(); }, "bg_channel_currentChannel.png", false},
  };
  const ChannelItemContentView* before = nullptr;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    root->showCurrentChannelView();
    const auto* row = root->currentChannelContentView();
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row, before) << "the bar's row is drawn anew";
    before = row;
    EXPECT_EQ(root->barImage().image(), ui::Image::named(step.background));
    EXPECT_EQ(row->descriptionLabel().text() == "正在挂机", step.idleWords) << row->descriptionLabel().text();
  }
}

// A typed channel number is read by one rule on the grid's bar and on the search screen: the
// leading digits; past the largest channel number nothing is joined (neither wrapped around nor
// clamped to another channel) and the person is told there is no such channel.
TEST_F(ChannelNavTest, ATypedNumberIsReadByOneRuleOnTheGridAndInTheSearch) {
  struct Case {
    const char* text;
    std::int32_t joined;  // 0: nothing is joined
    bool refused = false;  // the warning that no such channel exists
  };
  const std::vector<Case> cases = {
      {"87004", 87004},
      {"4294967297", 0, true},
      {"2147483648", 0, true},
      {"2417483448", 0, true},
      {"2147483647", 2147483647},
      {"99999999999999999999", 0, true},
      {"999999999999999999999999999999", 0, true},
      {"12ab", 12},
      {"abc", 0},
      {"-5", 0},
      {"0", 0},
  };
  const std::vector<std::string> refusal = {"频道不存在"};
  const auto joins = [&] {
    Journal found;
    for (const auto& line : port->journal)
      if (line.rfind("join ", 0) == 0) found.push_back(line);
    return found;
  };
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  (void)root->grid().view();
  auto search = std::make_shared<ChannelSearchController>(nav);
  (void)search->view();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Journal expected = c.joined ? Journal{fmt::format("join {}", c.joined)} : Journal{};
    const auto warned = c.refused ? refusal : std::vector<std::string>{};
    EXPECT_EQ(CustomSearchBarView::channelNumber(c.text), c.refused ? std::nullopt : std::optional(c.joined));
    port->journal.clear();
    port->warnings.clear();
    auto& bar = root->grid().searchBarView();
    bar.textField->setText(c.text);
    bar.clickEnterButton();
    EXPECT_EQ(joins(), expected) << "the grid's bar";
    EXPECT_EQ(port->warnings, warned) << "the grid's bar";
    nav->listPage().cancelJoinChannel();
    port->journal.clear();
    port->warnings.clear();
    search->inputField().setText(c.text);
    search->clickJoinChannel();
    EXPECT_EQ(joins(), expected) << "the search screen, its return key";
    EXPECT_EQ(port->warnings, warned) << "the search screen, its return key";
    nav->listPage().cancelJoinChannel();
    port->journal.clear();
    port->warnings.clear();
    search->valueChanged();  // the button beside the field reads 进入 with text
    search->searchBarButtonClicked();
    EXPECT_EQ(joins(), expected) << "the search screen, its 进入 button";
    EXPECT_EQ(port->warnings, warned) << "the search screen, its 进入 button";
    nav->listPage().cancelJoinChannel();
  }
}

// The number typed in the grid's bar stays until it is used or its user goes: a join (with 进入
// or the search key) and 查找, which takes it to the search screen, empty the bar; a refused number or
// one that names no channel stays to be mended, as it does over the same user's relogin; the account
// leaving, another account or the guest's sign-in empty it.
TEST_F(ChannelNavTest, TheGridsTypedNumberGoesOnceUsedAndWithItsUser) {
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  auto& grid = root->grid();
  (void)grid.view();
  ui::Button* find = nullptr;
  std::function<void(ui::View&)> walk = [&](ui::View& v) {
    if (auto* b = dynamic_cast<ui::Button*>(&v); b && b->currentTitle() == "查找") find = b;
    for (const auto& child : v.subviews()) walk(*child);
  };
  walk(grid.view());
  ASSERT_NE(find, nullptr);
  struct Case {
    const char* name;
    std::pair<std::int32_t, bool> before;  // who is signed in when the number is typed
    const char* typed;
    std::function<void()> act;
    bool kept;
  };
  const Case cases[] = {
      {"joined with 进入", {500, false}, "8701", [&] { grid.searchBarCancelButtonClicked(); }, false},
      {"joined with the search key", {500, false}, "8701", [&] { grid.searchBarSearchButtonClicked(); }, false},
      {"taken along by 查找", {500, false}, "8701",
       [&] {
         find->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
         nav->listPage().hideSearchController();
       },
       false},
      {"refused", {500, false}, "2417483448", [&] { grid.searchBarCancelButtonClicked(); }, true},
      {"no channel", {500, false}, "abc", [&] { grid.searchBarSearchButtonClicked(); }, true},
      {"the same account's relogin", {500, false}, "8701", [&] { imLogin(500, false); }, true},
      {"the account leaves", {500, false}, "8701", [&] { nav->leaveWithAccount(); }, false},
      {"another account signs in", {500, false}, "8701", [&] { imLogin(600, false); }, false},
      {"the guest signs in", {9001, true}, "8701", [&] { imLogin(500, false); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    imLogin(c.before.first, c.before.second);
    nav->listPage().cancelJoinChannel();
    grid.searchField().setText(c.typed);
    grid.searchBarView().valueChanged();
    ASSERT_EQ(grid.searchBarView().buttonToEnter->currentTitle(), CustomSearchBarView::kEnterTitle);
    c.act();
    EXPECT_EQ(grid.searchField().text(), c.kept ? c.typed : "");
    if (!c.kept) {
      EXPECT_TRUE(grid.searchResultsTableView().hidden()) << "no matches of the number gone";
    }
    nav->listPage().cancelJoinChannel();
    grid.searchField().setText("");
  }
}

TEST_F(ChannelNavTest, SearchMatchesShortIdsAndGridTexts) {
  std::vector<DBTChannel> all;
  for (const std::int32_t asid : {1234, 8812, 5555, 120}) {
    DBTChannel channel;
    channel.sid = asid * 10;
    channel.asid = asid;
    all.push_back(channel);
  }
  const auto asids = [](const std::vector<DBTChannel>& found) {
    std::vector<std::int32_t> out;
    for (const auto& c : found) out.push_back(c.asid);
    return out;
  };
  EXPECT_EQ(asids(ChannelSearchController::match(all, "12")), (std::vector<std::int32_t>{1234, 8812, 120}));
  EXPECT_EQ(asids(ChannelSearchController::match(all, "9")), std::vector<std::int32_t>{});
  EXPECT_EQ(asids(ChannelSearchController::match({}, "1")), std::vector<std::int32_t>{});
  // Every number contains the empty text (an empty field hides the results anyway).
  EXPECT_EQ(asids(ChannelSearchController::match(all, "")), (std::vector<std::int32_t>{1234, 8812, 5555, 120}));
  const std::vector<std::pair<std::int64_t, const char*>> badges = {{0, ""}, {-3, ""}, {1, "1"}, {99, "99"}, {100, "99+"}};
  for (const auto& [count, text] : badges) EXPECT_EQ(badgeText(count), text) << count;
  EXPECT_EQ(gridCountText(0), "0人");
  EXPECT_FALSE(nav->shouldJoinChannelSid(96));
  EXPECT_FALSE(nav->shouldJoinChannelSid(ChannelNavController::kClubTopSid));
  EXPECT_TRUE(nav->shouldJoinChannelSid(97));
}

}  // namespace
}  // namespace zorva::channel

namespace zorva::channel {
namespace {

// The service's answer to a list request (uri 12 favourites, 14 guild), stored first as the
// messaging core stores it.
void answerList(ChannelNavController& nav, FakeNavPort& port, std::int32_t uri, const std::vector<std::int32_t>& sids,
                std::int32_t result = 0) {
  std::vector<DBTChannel> channels;
  for (const auto sid : sids) {
    DBTChannel channel;
    channel.sid = sid;
    channel.asid = sid / 10;
    channel.title = fmt::format("频道{}", sid);
    port.directory()->AddChannel(channel);
    channels.push_back(channel);
  }
  if (result == 0) {
    if (uri == 12) port.directory()->UpdateMyFavorite(channels);
    else port.directory()->UpdateGuild(channels);
  }
  nav.BizNotificationToUI(result, uri, {});
}

TEST_F(ChannelNavTest, TheOwnListsAreAskedUntilTheyArriveForThisAccount) {
  (void)nav->listPage().view();
  struct Step {
    const char* name;
    std::function<void()> act;
    Journal asked;
  };
  const std::vector<Step> steps = {
      {"the first login asks for both", [&] { imLogin(500, false); }, {"favorites?", "guild?"}},
      {"a refused favourite list stays unmarked", [&] { answerList(*nav, *port, 12, {}, 1); }, {}},
      {"the guild list arrives", [&] { answerList(*nav, *port, 14, {870}); }, {}},
      {"the next login asks only for what has not arrived", [&] { imLogin(500, false); }, {"favorites?"}},
      {"the favourites arrive", [&] { answerList(*nav, *port, 12, {880}); }, {}},
      {"the same account again asks for nothing", [&] { imLogin(500, false); }, {}},
      {"another account asks for both again", [&] { imLogin(600, false); }, {"deleteFavGuild", "favorites?", "guild?"}},
      {"nothing is asked while not logged in",
       [&] {
         port->logined = false;
         nav->listPage().getArrayFromNetworkOfIndex(1);
         nav->listPage().getArrayFromNetworkOfIndex(2);
       },
       {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    port->journal.clear();
    step.act();
    Journal asked;
    for (const auto& entry : port->journal) {
      if (entry == "favorites?" || entry == "guild?" || entry == "deleteFavGuild") asked.push_back(entry);
    }
    EXPECT_EQ(asked, step.asked);
  }
}

// The guest's lists handed over only after an account has started to sign in (a busy queue) are
// still the guest's: the account's login asks for its own.
TEST_F(ChannelNavTest, AGuestsListsAnsweredLateAreNotTakenForTheAccountsOwn) {
  (void)nav->listPage().view();
  imLogin(25001, true);
  port->uid = 10001;  // the account's sign-in has begun
  port->guest = false;
  answerList(*nav, *port, 12, {});
  answerList(*nav, *port, 14, {});
  port->journal.clear();
  imLogin(10001, false);
  Journal asked;
  for (const auto& entry : port->journal) {
    if (entry == "favorites?" || entry == "guild?") asked.push_back(entry);
  }
  EXPECT_EQ(asked, (Journal{"favorites?", "guild?"}));
}

TEST_F(ChannelNavTest, MyChannelsShowsTheGuildFirstThenTheOtherFavouritesOfThisAccountOnly) {
  (void)nav->listPage().view();
  imLogin(500, false);
  answerList(*nav, *port, 14, {870, 871});
  answerList(*nav, *port, 12, {880, 870});
  MUser::sharedUser()->setAppAttr(Value(200), "uid_sid_role_0_871");  // the user's role in 871
  nav->pushIndexCategory(7);
  auto& inner = nav->listPage().myRealContentView()->contentNavController();
  auto* page = dynamic_cast<ChannelCategoryController*>(inner.topViewController());
  ASSERT_NE(page, nullptr);
  (void)page->view();
  EXPECT_EQ(page->channels(), (std::vector<std::int32_t>{870, 871, 880})) << "870 is both: listed once, as a guild row";
  ui::TableView table(ui::Rect::make(0, 0, 320, 300));
  struct Row {
    std::int32_t sid;
    bool fav;
    std::string icon;
  };
  const std::vector<Row> rows = {
      {870, false, "icon_channel_shoucang.png"},  // no role known: the favourite mark
      {871, false, MajiaType::getMajia24ImageName(200, 0)},
      {880, true, "icon_channel_shoucang.png"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].sid);
    auto cell = std::dynamic_pointer_cast<ChannelItemCell>(page->cellForRowAtIndexPath(table, ui::IndexPath{0, static_cast<int>(i)}));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->row().isGuild);
    EXPECT_EQ(cell->row().isFav, rows[i].fav);
    ASSERT_NE(cell->row().roleImageView(), nullptr);
    // The 16-point mark in front of the short id, which starts 3 points after it.
    EXPECT_EQ(cell->row().roleImageView()->frame(), ui::Rect::make(51, 6, 16, 16));
    EXPECT_EQ(cell->row().idLabel().frame().origin.x, 51 + 16 + 3);
    EXPECT_EQ(cell->row().guildIconName(), rows[i].icon);
    EXPECT_EQ(cell->row().descriptionLabel().text(), fmt::format("频道{}", rows[i].sid));
  }

  // Another account signs in: the lists stored for the first are not shown and are asked for again;
  // its own (empty) answers then show an empty page.
  port->journal.clear();
  imLogin(600, false);
  page->reloadOfIndex(7);
  EXPECT_TRUE(page->channels().empty());
  answerList(*nav, *port, 14, {});
  answerList(*nav, *port, 12, {});
  EXPECT_TRUE(page->channels().empty());
  EXPECT_EQ(page->emptyText(), "你还没有加入或收藏频道");
}

// A list row asks the service for its channel's online count while the user is logged in, once per
// channel however often it is drawn, and the answer (stored count, then uri 42) shows in its row.
TEST_F(ChannelNavTest, ListRowsAskForTheirChannelsOnlineCountOnceAndShowTheAnswer) {
  (void)nav->listPage().view();
  imLogin(500, false);
  answerList(*nav, *port, 14, {870, 871});
  answerList(*nav, *port, 12, {});
  port->logined = false;  // the link is down: rows drawn now ask nothing
  nav->pushIndexCategory(7);
  auto* page = nav->listPage().myRealContentView()->contentNavController().topViewController();
  ASSERT_NE(page, nullptr);
  page->view().layoutIfNeeded();
  auto* row = test::rowOf(page->view(), 871);
  ASSERT_NE(row, nullptr);
  const auto asked = [&] {
    Journal questions;
    for (const auto& line : port->journal) {
      if (line.starts_with("count ")) questions.push_back(line);
    }
    std::sort(questions.begin(), questions.end());
    return questions;
  };
  EXPECT_TRUE(asked().empty());
  EXPECT_EQ(row->countLabel().text(), "");

  // Logged in again: the rows redrawn three times ask once each.
  port->logined = true;
  for (int i = 0; i < 3; ++i) nav->BizNotificationToUI(0, 42, {});
  EXPECT_EQ(asked(), (Journal{"count 870?", "count 871?"}));

  // The service's answer for 871.
  MUser::sharedUser()->setAttr(Value(21), "onLineCount_871");
  nav->BizNotificationToUI(0, 42, {});
  EXPECT_EQ(row->countLabel().text(), "在线: 21");
  EXPECT_EQ(test::rowOf(page->view(), 870)->countLabel().text(), "");
  EXPECT_EQ(asked().size(), 2u);
}

// ---- the basketball entries

class BasketballNavTest : public ChannelNavTest {
 protected:
  BasketballNavTest() {
    BasketballListController::resetShared();
    pages.server().Get("/basketball/gamelist", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex);
      asked.push_back(request.get_header_value("If-Modified-Since"));
      response.set_header("Last-Modified", "Sun, 13 Dec 2026 08:00:00 GMT");
      response.set_content(page, "application/json");
    });
    pages.start();
    UserDefaults::standard().set(kDirectoryHostSetting, Value(pages.url("")));
    bill.sid = 88001;
    bill.subsid = 88002;
    bill.mid = 501;
    bill.h_name = "猛龙";
    bill.g_name = "飞鹰";
  }
  ~BasketballNavTest() override { BasketballListController::resetShared(); }

  // The join answer of the game's channel, as the room hears it.
  void gameJoined(int appType = 1) {
    model->setTopSid(bill.sid);
    model->setCurrentSid(bill.subsid);
    pb::JoinSessionAck ack;
    ack.set_result(pb::JoinSessionAck_Result_ResultJoined);
    ack.set_topsid(static_cast<std::uint32_t>(bill.sid));
    ack.set_apptype(static_cast<pb::JoinSessionAck_AppType>(appType));
    nav->room()->BizNotificationToUI(0, pb::ZProto_TypeJoinSessionAck, {ack});
    nav->listPage().joinAnswer(0);
  }
  ChannelItemContentView& bar() { return *nav->listPage().myRealContentView()->currentChannelContentView(); }

  zorva::test::LoopbackHttpServer pages;
  std::mutex mutex;
  std::vector<std::string> asked;
  std::string page = R"({"playfill":[88009],"club":{"sid":31673686,"subsid":929903519},
    "games":[{"sid":88001,"subsid":88002,"mid":501,"status":0,"h_name":"猛龙","g_name":"飞鹰"}]})";
  BasketballPlaybill bill;
};

TEST_F(BasketballNavTest, TheSportsCellAndTheEntryChannelsOpenTheGameListWhoseRowsJoin) {
  nav->pushIndexCategory(4);
  auto& inner = nav->listPage().myRealContentView()->contentNavController();
  auto* list = dynamic_cast<BasketballListController*>(inner.topViewController());
  ASSERT_NE(list, nullptr);
  (void)list->view();
  EXPECT_EQ(list->emptyText(), "正在载入赛程...");
  ASSERT_TRUE(loop.runUntil([] { return BasketballListController::share()->isDownloadPlayFill(); }, 10s));
  EXPECT_EQ(list->emptyText(), "");
  EXPECT_EQ(list->getPlayFillArray(), std::vector<std::int32_t>{88009});

  // Row 0 is the fans' club, row 1 the game.
  list->openRow(1);
  EXPECT_EQ(port->journal.back(), "join 88001/88002");
  ASSERT_NE(nav->room(), nullptr);
  ASSERT_NE(nav->room()->myBasketballModel(), nullptr);
  EXPECT_EQ(nav->room()->myBasketballModel()->matchId(), 501);
  // The directory had no name for the game's channel: the room's title names the game.
  EXPECT_EQ(port->directory()->GetChannel(88001)->title, "猛龙 vs 飞鹰");
  list->openRow(0);
  EXPECT_EQ(port->journal.back(), "join 31673686/929903519");
  EXPECT_EQ(nav->room()->myBasketballModel(), nullptr);

  // The entry channels open the list instead of joining.
  inner.popToRootViewControllerAnimated(false);
  for (const std::int32_t sid : {96, 31673686}) {
    MUser::sharedUser()->removeAttr("macro_channelCategoryString");
    EXPECT_FALSE(nav->shouldJoinChannelSid(sid));
    EXPECT_NE(dynamic_cast<BasketballListController*>(inner.topViewController()), nullptr);
    const auto category = MUser::sharedUser()->attr("macro_channelCategoryString");
    ASSERT_TRUE(category.has_value()) << "as a tap on the games' cell";
    EXPECT_EQ(std::any_cast<std::int32_t>(*category), 10);
  }
  EXPECT_TRUE(nav->shouldJoinChannelSid(97));
}

// A game's join is told on the console with the channel and sub-channel it asks for, and the list
// page tells of the join answer there too, also of one it ignores; neither line goes into the log file.
TEST_F(BasketballNavTest, AGameJoinAndItsAnswerAreToldOnTheConsole) {
  const zorva::test::TempDir logs;
  std::string traces;
  std::string file;
  {
    zorva::test::ConsoleAndFile console(logs.path());
    nav->joinBasketballChannel(bill);
    EXPECT_NE(console.traces().find("join sid = 88001   subsid = 88002\n"), std::string::npos) << console.traces();
    EXPECT_EQ(console.traces().find("channelViewController"), std::string::npos) << console.traces();
    gameJoined();
    MUser::sharedUser()->setAttr(true, "clickCancelJoinChannelButton");
    nav->listPage().joinAnswer(0);
    MUser::sharedUser()->removeAttr("clickCancelJoinChannelButton");
    traces = console.traces();
    file = console.file();
  }
  const std::string answer = "channelViewController ZProto_TypeJoinSessionAck\n";
  const auto first = traces.find(answer);
  ASSERT_NE(first, std::string::npos) << traces;
  EXPECT_NE(traces.find(answer, first + answer.size()), std::string::npos) << "the ignored answer too: " << traces;
  EXPECT_EQ(file.find("join sid ="), std::string::npos) << file;
  EXPECT_EQ(file.find("channelViewController ZProto_TypeJoinSessionAck"), std::string::npos) << file;
}

TEST_F(BasketballNavTest, TheSameGameOpensItsRoomAgainAnotherGameLeavesAndJoins) {
  nav->joinBasketballChannel(bill);
  gameJoined();
  port->journal.clear();
  nav->joinBasketballChannel(bill);
  EXPECT_TRUE(port->journal.empty()) << port->journal.front();
  bill.mid = 502;
  nav->joinBasketballChannel(bill);
  EXPECT_EQ(port->journal.back(), "join 88001/88002");
  EXPECT_NE(std::find(port->journal.begin(), port->journal.end(), "leave 88001"), port->journal.end());
  EXPECT_EQ(nav->room()->myBasketballModel()->matchId(), 502);
}

TEST_F(BasketballNavTest, TheChannelBarReadsTheScoreAndTheTeams) {
  nav->joinBasketballChannel(bill);
  gameJoined();
  EXPECT_EQ(bar().descriptionLabel().text(), "-- : --");
  EXPECT_EQ(bar().idLabel().text(), "猛龙 vs 飞鹰");
  pb::ApplicationDownLink down;
  down.set_pkg(R"({"text":"两分","status":1,"home_score":2,"visiting_score":0})");
  nav->room()->BizNotificationToUI(0, pb::ZProto_TypeApplicationDownLink, {down});
  EXPECT_EQ(bar().descriptionLabel().text(), "2 : 0");
  EXPECT_EQ(bar().idLabel().text(), "猛龙 vs 飞鹰");
}

// The game list's row of the game the user is in reads the score and state the room follows, and
// is drawn again as they move, as the channel bar is.
TEST_F(BasketballNavTest, TheRowOfTheGameTheUserIsInFollowsItsScore) {
  nav->pushIndexCategory(4);
  auto& inner = nav->listPage().myRealContentView()->contentNavController();
  auto* list = dynamic_cast<BasketballListController*>(inner.topViewController());
  ASSERT_NE(list, nullptr);
  list->view().setFrame(ui::Rect::make(0, 0, 320, 400));
  ASSERT_TRUE(loop.runUntil([] { return BasketballListController::share()->isDownloadPlayFill(); }, 10s));
  std::function<ui::TableView*(ui::View&)> findTable = [&](ui::View& view) -> ui::TableView* {
    if (auto* table = dynamic_cast<ui::TableView*>(&view)) return table;
    for (const auto& sub : view.subviews()) {
      if (auto* found = findTable(*sub)) return found;
    }
    return nullptr;
  };
  auto* table = findTable(list->view());
  ASSERT_NE(table, nullptr);
  table->layoutIfNeeded();
  const auto gameRow = [&] {
    auto* cell = table->cellForRowAtIndexPath({0, 1});
    return cell ? cell->detailTextLabel()->text() : std::string("(no row)");
  };
  EXPECT_EQ(gameRow(), "未开始   -- : --");

  list->openRow(1);
  gameJoined();
  pb::ApplicationDownLink down;
  down.set_pkg(R"({"text":"两分","status":1,"home_score":10,"visiting_score":8})");
  nav->room()->BizNotificationToUI(0, pb::ZProto_TypeApplicationDownLink, {down});
  EXPECT_EQ(bar().descriptionLabel().text(), "10 : 8");
  EXPECT_EQ(gameRow(), "直播中   10 : 8");

  // Left, the game's row keeps where the game stood, not what the list's page said when it loaded.
  nav->leaveChannel();
  ASSERT_EQ(nav->room(), nullptr);
  list->viewWillAppear(false);
  table->layoutIfNeeded();
  EXPECT_EQ(gameRow(), "直播中   10 : 8");
}

TEST_F(BasketballNavTest, TheClubsBarNamesTheClub) {
  nav->joinBasketballClub(31673686, 929903519);
  bill.sid = 31673686;
  bill.subsid = 929903519;
  gameJoined(2);
  EXPECT_EQ(bar().idLabel().text(), "球迷俱乐部");
}

TEST_F(BasketballNavTest, AReJoinAfterTheLinkComesBackJoinsTheGameOrTheClubWithItsSubChannel) {
  nav->joinBasketballChannel(bill);
  gameJoined();
  MUser::sharedUser()->setAttr(std::int64_t{bill.sid}, "NewJoinChannel_topSid");
  MUser::sharedUser()->setAttr(std::int64_t{bill.subsid}, "NewJoinChannel_currentSid");
  nav->room()->myBasketballModel()->addPushData(Value{{"text", "跳球"}});
  const auto game = nav->room()->myBasketballModel();
  port->journal.clear();
  nav->loginSuccessDo();
  EXPECT_EQ(nav->lastBasketballModel(), game);
  EXPECT_EQ(port->journal.back(), "join 88001/88002");
  EXPECT_TRUE(game->liveLines().empty());  // the live text comes again
  EXPECT_EQ(nav->room()->myBasketballModel(), game);

  // The fans' club: its pair, through the club's own entry.
  nav->resetAllChannelSid();
  MUser::sharedUser()->removeAttr("NewJoinChannel_basketballModel");
  MUser::sharedUser()->setAttr(std::int64_t{31673686}, "NewJoinChannel_topSid");
  MUser::sharedUser()->setAttr(std::int64_t{929903519}, "NewJoinChannel_currentSid");
  port->journal.clear();
  nav->loginSuccessDo();
  EXPECT_EQ(nav->lastBasketballModel(), nullptr);
  EXPECT_EQ(port->journal.back(), "join 31673686/929903519");
}

}  // namespace
}  // namespace zorva::channel

namespace zorva::channel {
namespace {

// A cell set up with its definition recounts at once (the definition's count is only a start), and
// the community-message entry reads its badge from the store then and there.
TEST_F(ChannelNavTest, ACellSetUpRecountsAndTheCommunityEntryReadsItsBadgeFromTheStore) {
  auto store = std::make_shared<DBCenter>(dir.path() / "Documents", zorva::test::storeDataDir(),
                                          std::make_shared<zorva::test::FakeStorePort>());
  ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  for (const std::int32_t uid : {7, 8}) {
    DBColonyInvite invite;
    invite.uid = uid;
    invite.colony_id = 3;
    invite.inviteMsg = "let me in";
    invite.time = 10;
    ASSERT_TRUE(store->addColonyInvite(invite));
  }
  DBCenter::setShared(store);
  const auto unread = fmt::format("{}", store->getUnReadColonyInviteCount() + store->getUnReadCommunityMessageCount());
  ASSERT_NE(unread, "0");
  struct Reset {
    ~Reset() { DBCenter::setShared(nullptr); }
  } reset;
  // The first category's channels hold 184 listeners.
  ChCustomAnswer answer;
  answer.real = Value::parse(R"([{"sid":87001,"nick":"语音大厅","asid":8701,"users":128},)"
                             R"({"sid":87004,"nick":"午夜K歌房","asid":8704,"users":56}])");
  nav->lists().customCallBack(answer, std::nullopt, nav->lists().categoryUrl(ChannelCategoryLists::actualIndex(0)));

  struct Case {
    int index;
    std::int64_t countNum;
    const char* count;  // the count label after the set-up
    const char* badge;  // null: hidden
  };
  for (const auto& c : {Case{0, 42, "184人", nullptr}, Case{0, -1, "184人", nullptr}, Case{6, 42, "", unread.c_str()}}) {
    SCOPED_TRACE(::testing::Message() << c.index << " " << c.countNum);
    SingleNineGridView cell(c.index, nav);
    cell.setDic(Value{{"title", "t"}, {"bgName", "icon_channel_kgwt.png"}, {"bgHighName", ""}, {"countNum", c.countNum}});
    EXPECT_EQ(cell.countLabel().text(), c.count);
    EXPECT_EQ(cell.badge().label->hidden(), c.badge == nullptr);
    if (c.badge) {
      EXPECT_EQ(cell.badge().label->text(), c.badge);
    }
  }
}

// The page's four lists: empty when the view is made, the first shown is the recent list when there
// is one; each index reloads its own list from the store, and a list the store does not have
// leaves the held one.
TEST_F(ChannelNavTest, ThePagesFourListsComeFromTheStoreByIndex) {
  auto& page = nav->listPage();
  auto* directory = port->directory();
  struct Channel {
    std::int32_t sid;
    const char* title;
  };
  for (const auto& c : {Channel{87002, "二"}, Channel{87003, "三"}, Channel{87004, "四"}, Channel{87005, "五"}}) {
    DBTChannel channel;
    channel.sid = c.sid;
    channel.asid = c.sid % 10000;  // the recent list keeps only channels with a short id
    channel.title = c.title;
    directory->AddChannel(channel);
  }
  const auto channelOf = [&](std::int32_t sid) { return directory->GetChannel(sid).value_or(DBTChannel{}); };
  (void)page.view();
  EXPECT_EQ(page.currentCategory(), 3) << "no recent channels";
  for (const auto& list : page.categoryAry()) EXPECT_TRUE(list.empty());
  for (const double offset : page.offsetAry()) EXPECT_EQ(offset, 0.0);

  directory->addChannelToRecent(87002);
  ASSERT_TRUE(directory->UpdateMyFavorite({channelOf(87003)}));
  ASSERT_TRUE(directory->UpdateGuild({channelOf(87004)}));
  ASSERT_TRUE(directory->UpdateRecommend({channelOf(87005), channelOf(kNavTop)}));
  const auto sids = [&](int index) {
    std::vector<std::int32_t> found;
    for (const auto& channel : page.categoryAry()[static_cast<std::size_t>(index)]) found.push_back(channel.sid);
    return found;
  };
  struct Case {
    int index;
    std::vector<std::int32_t> held;
  };
  for (const auto& c : {Case{0, {87002}}, Case{1, {87003}}, Case{2, {87004}}, Case{3, {87005, kNavTop}}}) {
    SCOPED_TRACE(c.index);
    page.getArrayFromDBOfIndex(c.index);
    EXPECT_EQ(sids(c.index), c.held);
  }
  page.getArrayFromDBOfIndex(4);  // no such list: nothing changes
  EXPECT_EQ(sids(0), std::vector<std::int32_t>{87002});

  // A page made with recent channels shows them first.
  auto again = std::make_shared<ChannelViewController>(nav);
  (void)again->view();
  EXPECT_EQ(again->currentCategory(), 0);
}

// A successful join answer puts the channel at the head of the page's recent list.
TEST_F(ChannelNavTest, AJoinAnswerReloadsTheRecentList) {
  imLogin(500, false);
  nav->listPage().joinChannel(kNavTop);
  model->setTopSid(kNavTop);
  EXPECT_TRUE(nav->listPage().categoryAry()[0].empty());
  nav->BizNotificationToUI(0, 18, {});
  ASSERT_EQ(nav->listPage().categoryAry()[0].size(), 1u);
  EXPECT_EQ(nav->listPage().categoryAry()[0][0].sid, kNavTop);
}

// The clocks may be started and stopped from any thread: the change is made on the main thread,
// and the caller goes on only once it is made.
TEST_F(ChannelNavTest, TimersStartedAndStoppedOnAnotherThreadChangeOnTheMainThread) {
  // In a channel, so that the own-speaking clock has a room to ask whether the user speaks. The
  // room and its speaking state are the main thread's: they are read there only.
  imLogin(500, false);
  enterChannel();
  ASSERT_NE(nav->room(), nullptr);
  auto& store = *port->roomPort;
  const auto mainThread = std::this_thread::get_id();
  std::mutex askedLock;
  std::vector<std::thread::id> askedOn;
  store.onSpeakingAsked = [&] {
    std::lock_guard lock(askedLock);
    askedOn.push_back(std::this_thread::get_id());
  };
  struct Case {
    const char* what;
    bool speaking;
    std::function<void()> call;
    const char* timer;
    bool running;
    bool looksAtSpeaking;
  };
  const auto startSpeak = [&] { nav->startSelfSpeakTimer(); };
  const std::vector<Case> cases = {
      {"start the idle clock", false, [&] { nav->startGuajiTimer(5); }, "guaji", true, false},
      {"stop the idle clock", false, [&] { nav->stopGuajiTimer(); }, "guaji", false, false},
      {"start the own-speaking clock while the user speaks", true, startSpeak, "selfSpeaking", true, true},
      {"stop the own-speaking clock", true, [&] { nav->stopSelfSpeakTimer(); }, "selfSpeaking", false, false},
      {"start the own-speaking clock in silence", false, startSpeak, "selfSpeaking", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store.speakingNow = c.speaking;
    loop.runUntilIdle();  // nothing of the set-up is left for the main thread to run
    {
      std::lock_guard lock(askedLock);
      askedOn.clear();
    }
    std::atomic<bool> done{false};
    std::thread caller([&] {
      c.call();
      done = true;
    });
    std::size_t ranOnMain = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a hang fails; it never passes
    while (!done && std::chrono::steady_clock::now() < giveUp) {
      ranOnMain += loop.runUntilIdle();
      std::this_thread::yield();
    }
    caller.join();
    ASSERT_TRUE(done);
    EXPECT_GE(ranOnMain, 1u) << "the change was made on the caller's thread";
    EXPECT_EQ(nav->timerRunning(c.timer), c.running);
    std::lock_guard lock(askedLock);
    if (c.looksAtSpeaking) {
      EXPECT_FALSE(askedOn.empty()) << "the start looks at the speaking state";
    }
    for (const auto& id : askedOn) EXPECT_EQ(id, mainThread) << "the speaking state was read on the caller's thread";
  }
  store.onSpeakingAsked = nullptr;
  nav->releaseTimer();
}

// The page hears the join answer and channel events from its first join on, and the favourite and
// guild lists from its first list request on.
TEST_F(ChannelNavTest, ThePageListensForItsAnswersFromItsFirstAsk) {
  auto biz = std::make_shared<ImBiz>(loop);
  nav->attach(biz);
  imLogin(500, false);
  auto& page = nav->listPage();
  (void)page.view();
  const auto deliver = [&](std::int32_t uri, std::int32_t result) {
    NotificationTaskData task;
    task.uri = uri;
    task.result = result;
    task.pro = std::make_shared<pb::ZProto>();
    biz->DispatchNotification(task);
  };
  auto user = MUser::sharedUser();
  deliver(12, 0);
  deliver(40, 2);
  EXPECT_FALSE(user->attr("macro_FavoriteListGetFlag").has_value()) << "heard before the page asked";
  EXPECT_TRUE(port->warnings.empty()) << "heard before the page joined";

  page.getArrayFromNetworkOfIndex(1);
  deliver(12, 0);
  EXPECT_TRUE(user->attr("macro_FavoriteListGetFlag").has_value());
  page.getArrayFromNetworkOfIndex(2);
  deliver(14, 0);
  EXPECT_TRUE(user->attr("macro_guildListGetFlag").has_value());

  page.joinChannel(87004);
  ASSERT_TRUE(page.joining());
  deliver(18, 7);
  EXPECT_FALSE(page.joining()) << "the join answer took the overlay away";
  deliver(40, 2);
  EXPECT_EQ(port->warnings, std::vector<std::string>{"被踢出频道"});
}

// The channel bar's row is made again when the speaker it shows changes and kept on a redraw that
// changes nothing, with or without a name (made anew each time, it would ask for the channel's logo
// over and over); the bar's picture shows through the row, its subviews and theirs.
TEST_F(ChannelNavTest, TheChannelBarsRowIsMadeAgainOnlyForAnotherSpeaker) {
  auto* root = inChannelOnTheHomeView();
  ASSERT_NE(root, nullptr);
  auto* room = nav->room();
  ASSERT_NE(room, nullptr);
  root->showCurrentChannelView();
  for (const char* speaker : {"小明", "小雨", ""}) {
    SCOPED_TRACE(speaker);
    ASSERT_NE(root->currentChannelContentView(), nullptr);
    // Held, so that a new row cannot take the old one's place in memory.
    const auto before = root->currentChannelContentView()->shared_from_this();
    room->setNewMikeBaby(speaker);
    const auto* row = root->currentChannelContentView();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mikeBabyName, speaker);
    EXPECT_NE(row, before.get()) << "another speaker, a new row";
    root->showCurrentChannelView();
    EXPECT_EQ(root->currentChannelContentView(), row) << "nothing changed, the row stays";
  }
  const auto* row = root->currentChannelContentView();
  EXPECT_TRUE(row->backgroundColor().isClear());
  for (const auto& sub : row->subviews()) {
    EXPECT_TRUE(sub->backgroundColor().isClear());
    for (const auto& inner : sub->subviews()) EXPECT_TRUE(inner->backgroundColor().isClear());
  }
}

// The channel tab in a window, as a person meets its screens: the search screen over the home view
// and the grid's search bar, on the manual clock.
class ChannelTabScreensTest : public ChannelNavTest {
 protected:
  ChannelTabScreensTest() {
    window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(nav);
    driver.settle();
  }
  ~ChannelTabScreensTest() override {
    driver.settle();
    window->setRootViewController(nullptr);
    driver.settle();
    window.reset();
  }
  ChannelRootView& root() { return *nav->listPage().myRealContentView(); }
  // A key of the on-screen keys by name.
  static ui::KeyView* keyNamed(const std::string& name) { return ui::Keyboard::shared().findKeyView(name); }
  // The buttons titled so over the keys (the pad's laid-over keys).
  static std::vector<ui::Button*> padButtons(const std::string& title) {
    std::vector<ui::Button*> found;
    const ui::KeyView* empty = keyNamed(ui::KBCustomTextField::EmptyKey);
    if (!empty || !empty->superview()) return found;
    for (const auto& child : empty->superview()->subviews()) {
      if (auto* button = dynamic_cast<ui::Button*>(child.get()); button && button->currentTitle() == title) found.push_back(button);
    }
    return found;
  }
  Journal joins() const {
    Journal found;
    for (const auto& line : port->journal)
      if (line.rfind("join ", 0) == 0) found.push_back(line);
    return found;
  }
  void typeInto(ui::TextField& field, const std::string& text) {
    field.setText(text);
    field.sendActionsForControlEvents(ui::ControlEvent::EditingChanged);
  }

  std::shared_ptr<ui::Window> window;
  ui::UiDriver driver{ui::Application::shared(), *clock, loop};
};

TEST_F(ChannelTabScreensTest, TheSearchScreenIsOneKeptViewItsCancelKeyComesALittleLater) {
  auto& page = nav->listPage();
  EXPECT_EQ(page.searchC(), nullptr) << "made when first asked for";
  root().clickInputChannelIDButton();
  driver.settle();
  auto* search = page.searchC();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->view().superview(), &root()) << "a view over the home view, not a page of its stack";
  EXPECT_EQ(root().contentNavController().viewControllers().size(), 1u);
  EXPECT_FALSE(search->view().hidden());
  EXPECT_TRUE(search->inputField().isFirstResponder());
  EXPECT_NE(keyNamed("NumberPad-7"), nullptr) << "the number pad";
  EXPECT_EQ(keyNamed("Letter-a"), nullptr);
  EXPECT_TRUE(padButtons("取消").empty()) << "the pad's cancel key comes later";
  driver.advanceSeconds(0.15);
  EXPECT_TRUE(padButtons("取消").empty());
  driver.advanceSeconds(0.02);
  ASSERT_EQ(padButtons("取消").size(), 1u);
  EXPECT_EQ(padButtons("取消").front()->frame(), keyNamed(ui::KBCustomTextField::EmptyKey)->frame());

  // Digits on the pad: the button beside the field reads 进入, and the matches are listed.
  EXPECT_EQ(search->searchButton().currentTitle(), "取消");
  for (const char* key : {"NumberPad-8", "NumberPad-7"}) {
    ASSERT_NE(keyNamed(key), nullptr);
    EXPECT_TRUE(driver.tap(*keyNamed(key))) << driver.lastError();
  }
  EXPECT_EQ(search->inputField().text(), "87");
  EXPECT_EQ(search->searchButton().currentTitle(), "进入");
  EXPECT_EQ(search->results().size(), 1u) << "语音大厅, short id 8701";
  EXPECT_FALSE(search->resultsTable().hidden());
  // The keys go while 87 stays in the field: the button reads 取消 again, and hides the screen.
  search->inputField().resignFirstResponder();
  driver.settle();
  EXPECT_EQ(search->inputField().text(), "87");
  EXPECT_EQ(search->searchButton().currentTitle(), "取消");
  EXPECT_TRUE(driver.tap(search->searchButton())) << driver.lastError();
  EXPECT_TRUE(search->view().hidden());
  EXPECT_TRUE(joins().empty());

  // Asked for twice: the same screen, emptied, and one cancel key on the pad.
  root().clickInputChannelIDButton();
  driver.advanceSeconds(0.2);
  root().clickInputChannelIDButton();
  driver.advanceSeconds(0.2);
  EXPECT_EQ(page.searchC(), search);
  EXPECT_EQ(search->inputField().text(), "");
  EXPECT_EQ(search->searchButton().currentTitle(), "取消");
  ASSERT_EQ(padButtons("取消").size(), 1u);
  // The pad's 取消: the keys go, the key is bare again, and the screen hides.
  EXPECT_TRUE(driver.tap(*padButtons("取消").front())) << driver.lastError();
  driver.settle();
  EXPECT_TRUE(search->view().hidden());
  EXPECT_FALSE(search->inputField().isFirstResponder());
  EXPECT_TRUE(padButtons("取消").empty());
}

TEST_F(ChannelTabScreensTest, AJoinFromTheSearchScreenAndTheRoomOverItPutTheScreenAway) {
  root().clickInputChannelIDButton();
  driver.advanceSeconds(0.2);
  auto* search = nav->listPage().searchC();
  ASSERT_NE(search, nullptr);
  typeInto(search->inputField(), "87004");
  EXPECT_TRUE(search->textFieldShouldReturn(search->inputField()));
  EXPECT_EQ(joins(), Journal{"join 87004"});
  const double height = ui::Application::shared().applicationFrame().size.height;
  EXPECT_EQ(search->resultsTable().frame(),
            ui::Rect::make(0, ChannelSearchController::kResultsTop, 320, height - ChannelSearchController::kResultsTop))
      << "the results reach the bottom of the application's frame under the joining box";
  // The service let the user in: the room comes over the page, and the search is put away.
  model->setTopSid(87004);
  nav->roomNavigation()->pushRoom();
  driver.advanceSeconds(1);  // the push's animation
  ASSERT_TRUE(nav->roomShown());
  EXPECT_TRUE(search->view().hidden());
  EXPECT_FALSE(search->inputField().isFirstResponder());
  nav->popToRootViewControllerAnimated(false);
  driver.advanceSeconds(1);
  EXPECT_TRUE(search->view().hidden()) << "back from the room: the grid";
}

// A tap on the grid's cover while the number field has the keys (nothing typed yet, so no result
// row lies over it) takes the keyboard away, and the cover with it; nothing is joined.
TEST_F(ChannelTabScreensTest, ATapOnTheCoveredGridTakesTheKeyboardAway) {
  auto& grid = root().grid();
  auto& field = grid.searchField();
  ASSERT_TRUE(field.focus());
  ASSERT_NE(grid.bgClickButton(), nullptr);
  ASSERT_FALSE(grid.bgClickButton()->hidden());
  EXPECT_TRUE(driver.tap(*grid.bgClickButton())) << driver.lastError();
  EXPECT_FALSE(field.isFirstResponder());
  EXPECT_TRUE(grid.bgClickButton()->hidden());
  driver.advanceSeconds(0.1);
  EXPECT_FALSE(grid.searchActive()) << "the search ends with the edit";
  EXPECT_TRUE(joins().empty());
}

TEST_F(ChannelTabScreensTest, TheGridsSearchBarItsRightButtonSearchKeyAndEnd) {
  auto& grid = root().grid();
  auto& bar = grid.searchBarView();
  auto& field = *bar.textField;
  EXPECT_TRUE(bar.buttonToEnter->hidden());
  // Editing begins the search: the right button reads 取消 and ends it, joining nothing.
  ASSERT_TRUE(field.focus());
  EXPECT_TRUE(grid.searchActive());
  EXPECT_FALSE(bar.buttonToEnter->hidden());
  EXPECT_EQ(bar.buttonToEnter->currentTitle(), "取消");
  EXPECT_TRUE(grid.loginStatusLabel().hidden());
  EXPECT_TRUE(driver.tap(*bar.buttonToEnter)) << driver.lastError();
  EXPECT_FALSE(grid.searchActive());
  EXPECT_FALSE(field.isFirstResponder());
  EXPECT_TRUE(bar.buttonToEnter->hidden());
  EXPECT_FALSE(grid.loginStatusLabel().hidden());

  // Digits: 进入, and one dark row over the grid, whose touch ends the search.
  ASSERT_TRUE(field.focus());
  typeInto(field, "8701");
  EXPECT_EQ(bar.buttonToEnter->currentTitle(), "进入");
  auto& results = grid.searchResultsTableView();
  EXPECT_FALSE(results.hidden());
  ASSERT_EQ(grid.numberOfRowsInSection(results, 0), 1);
  EXPECT_EQ(grid.heightForRowAtIndexPath(results, ui::IndexPath{0, 0}), Channel9GridController::kSearchResultsRowHeight);
  auto row = grid.cellForRowAtIndexPath(results, ui::IndexPath{0, 0});
  ui::Button* black = nullptr;
  for (const auto& child : row->contentView().subviews()) {
    if (auto* button = dynamic_cast<ui::Button*>(child.get())) black = button;
  }
  ASSERT_NE(black, nullptr);
  black->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_FALSE(grid.searchActive());
  EXPECT_TRUE(results.hidden());
  EXPECT_TRUE(joins().empty());

  // The keyboard's search key: with an empty field it only ends the search; with digits it joins them.
  ASSERT_TRUE(field.focus());
  typeInto(field, "");
  EXPECT_TRUE(grid.textFieldShouldReturn(field));
  EXPECT_FALSE(grid.searchActive());
  EXPECT_TRUE(joins().empty());
  ASSERT_TRUE(field.focus());
  typeInto(field, "87004");
  EXPECT_TRUE(grid.textFieldShouldReturn(field));
  EXPECT_FALSE(grid.searchActive());
  EXPECT_EQ(joins(), Journal{"join 87004"});
  nav->listPage().cancelJoinChannel();
  port->journal.clear();

  // An edit that ends (the keys taken away) ends the search 0.05 s later, not at once.
  typeInto(field, "");
  ASSERT_TRUE(field.focus());
  field.resignFirstResponder();
  EXPECT_TRUE(grid.searchActive());
  driver.advanceSeconds(0.04);
  EXPECT_TRUE(grid.searchActive());
  driver.advanceSeconds(0.02);
  EXPECT_FALSE(grid.searchActive());
  EXPECT_TRUE(bar.buttonToEnter->hidden());
}

// The keyboard's search key joins the typed number and nothing more: the re-join record stays (a
// typed join that fails still lets a relogin return to the channel); the right button reading 进入
// clears the record before it joins.
TEST_F(ChannelTabScreensTest, TheSearchKeyJoinsAndKeepsTheReJoinRecordTheRightButtonClearsIt) {
  auto& grid = root().grid();
  auto& bar = grid.searchBarView();
  auto& field = *bar.textField;
  auto user = MUser::sharedUser();
  struct Case {
    const char* how;
    bool searchKey;
    bool recordKept;
  };
  for (const auto& c : {Case{"search key", true, true}, Case{"right button", false, false}}) {
    SCOPED_TRACE(c.how);
    user->setAttr(std::int64_t{kNavTop}, "NewJoinChannel_topSid");
    user->setAttr(std::int64_t{kNavSub}, "NewJoinChannel_currentSid");
    port->journal.clear();
    ASSERT_TRUE(field.focus());
    typeInto(field, "87004");
    if (c.searchKey) {
      EXPECT_TRUE(grid.textFieldShouldReturn(field));
    } else {
      EXPECT_TRUE(driver.tap(*bar.buttonToEnter)) << driver.lastError();
    }
    EXPECT_FALSE(grid.searchActive());
    EXPECT_EQ(joins(), Journal{"join 87004"});
    EXPECT_EQ(user->attr("NewJoinChannel_topSid").has_value(), c.recordKept);
    EXPECT_EQ(user->attr("NewJoinChannel_currentSid").has_value(), c.recordKept);
    nav->listPage().cancelJoinChannel();
    typeInto(field, "");
    driver.settle();
  }
}

// A category page's back button takes the person back to the grid, which redraws its counts.
TEST_F(ChannelTabScreensTest, ACategoryPagesBackButtonReturnsToTheRedrawnGrid) {
  auto& grid = root().grid();
  auto* cell = grid.cell(0);
  ASSERT_NE(cell, nullptr);
  cell->clickButton();
  driver.settle();
  auto& stack = root().contentNavController();
  auto* page = dynamic_cast<ChannelCategoryController*>(stack.topViewController());
  ASSERT_NE(page, nullptr);
  // Counts changed while the page was open.
  ChCustomAnswer answer;
  answer.real = Value::parse(R"([{"sid":87001,"nick":"语音大厅","asid":8701,"users":128}])");
  nav->lists().customCallBack(answer, std::nullopt, nav->lists().categoryUrl(ChannelCategoryLists::actualIndex(0)));
  MUser::sharedUser()->setAttr(true, ChannelCategoryLists::kRefreshMarker);
  ui::Button* back = nullptr;
  std::function<void(ui::View&)> walk = [&](ui::View& v) {
    if (auto* b = dynamic_cast<ui::Button*>(&v); b && b->currentTitle() == "返回") back = b;
    for (const auto& child : v.subviews()) walk(*child);
  };
  walk(page->view());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(driver.tap(*back)) << driver.lastError();
  driver.settle();
  EXPECT_EQ(stack.topViewController(), &grid);
  EXPECT_EQ(cell->countLabel().text(), "128人");
  EXPECT_FALSE(MUser::sharedUser()->attr(ChannelCategoryLists::kRefreshMarker).has_value());
}

TEST_F(ChannelTabScreensTest, TheGridTableKeepsItsContentWidthAndTheGridsHeight) {
  auto& grid = root().grid();
  auto& table = grid.table();
  table.reloadData();
  table.layoutIfNeeded();
  table.setContentSize(ui::Size{400, 200});
  EXPECT_EQ(table.contentSize(), NineTableView::kContentSize);
  table.setContentSize(ui::Size{320, 900});
  EXPECT_EQ(table.contentSize(), NineTableView::kContentSize) << "whatever size is asked";
  // The recommended channels below the grid stay within reach.
  std::vector<DBTChannel> recommended(6);
  for (std::size_t i = 0; i < recommended.size(); ++i) recommended[i].sid = 88000 + static_cast<std::int32_t>(i);
  grid.setRecommended(recommended);
  table.layoutIfNeeded();
  grid.setNewContentSize();
  const auto last = table.rectForRowAtIndexPath(ui::IndexPath{1, 5});
  EXPECT_GT(last.maxY(), NineTableView::kContentSize.height);
  EXPECT_EQ(table.contentSize(), (ui::Size{320, last.maxY()}));
}

TEST_F(ChannelTabScreensTest, BecomingActiveLaysTheTabOutAgain) {
  auto& page = nav->listPage();
  page.view().setFrame(ui::Rect::make(0, 0, 320, 100));
  root().grid().table().setContentOffset(ui::Point{0, 0});
  nav->frameHasBeenChangedSize();
  const double height = ui::Application::shared().applicationFrame().size.height - 49;
  EXPECT_EQ(page.view().frame().size.height, height);
  EXPECT_EQ(root().contentNavController().view().frame().size.height, height) << "the list area, without a channel bar";
}

// With the channel bar showing, the grid's table ends above the bar: the first row of cells stands
// whole at the table's top, and every row below it (the third row's names, the 推荐频道 header, the
// last recommended channel) scrolls into view above the bar, where a touch reaches it.
TEST_F(ChannelTabScreensTest, InAChannelEveryRowOfTheGridScrollsIntoViewAboveTheBar) {
  imLogin(500, false);
  enterChannel();
  nav->popToRootViewControllerAnimated(false);
  driver.settle();
  std::vector<DBTChannel> recommended(4);
  for (std::size_t i = 0; i < recommended.size(); ++i) recommended[i].sid = 88000 + static_cast<std::int32_t>(i);
  auto& grid = root().grid();
  grid.setRecommended(recommended);
  root().showCurrentChannelView();
  driver.settle();
  ASSERT_NE(root().currentChannelContentView(), nullptr);
  const ui::View* bar = root().barImage().superview();
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->hidden());
  const double barTop = bar->convertRectToView(bar->bounds(), nullptr).minY();
  auto& table = grid.table();
  const auto inWindow = [&](ui::Rect rect) { return table.convertRectToView(rect, nullptr); };
  EXPECT_LE(inWindow(table.bounds()).maxY(), barTop) << "the table's visible area ends above the bar";

  // At the top: the first row of cells whole under the search bar and status line.
  table.setContentOffset(table.minimumContentOffset());
  driver.settle();
  auto* first = grid.cell(0);
  ASSERT_NE(first, nullptr);
  EXPECT_GE(first->convertRectToView(first->bounds(), nullptr).minY(), inWindow(table.bounds()).minY());

  // Scrolled as far as a drag goes: the last cell's name, the header and the last recommended
  // channel stand above the bar, where a touch reaches them.
  table.setContentOffset(table.maximumContentOffset());
  driver.settle();
  auto* last = grid.cell(8);
  ASSERT_NE(last, nullptr);
  const auto lastCell = last->convertRectToView(last->bounds(), nullptr);
  const auto header = inWindow(table.rectForHeaderInSection(1));
  const auto lastRow = inWindow(table.rectForRowAtIndexPath(ui::IndexPath{1, 3}));
  for (const auto& [what, rect] : std::vector<std::pair<std::string, ui::Rect>>{
           {"the third row's last cell", lastCell}, {"推荐频道", header}, {"the last recommended channel", lastRow}}) {
    SCOPED_TRACE(what);
    EXPECT_LE(rect.maxY(), barTop);
    const ui::Point middle{rect.midX(), rect.midY()};
    ui::View* hit = ui::Application::shared().hitTest(middle);
    ASSERT_NE(hit, nullptr);
    EXPECT_FALSE(hit->isDescendantOfView(bar)) << "under the channel bar";
  }
}

}  // namespace
}  // namespace zorva::channel
