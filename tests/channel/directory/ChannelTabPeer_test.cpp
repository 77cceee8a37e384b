// The channel tab against the local service peer's channel world: joins through the list page
// with the real messaging core, room controller and store, the join errors, the leave on a login
// event and the re-join after a login of the same account.
#include <gtest/gtest.h>

#include <algorithm>

#include "channel/controller/RoomController.h"
#include "channel/directory/ChannelCategoryLists.h"
#include "channel/directory/ChannelDirectoryViews.h"
#include "channel/directory/ChannelListPage.h"
#include "channel/directory/ChannelNavController.h"
#include "channel/model/CurrentChannelInfo.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "service/contacts/MUser.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/channel/ChannelDirectory.h"
#include "tests/channel/directory/DirectoryRows.h"
#include "tests/service/support/AttributeOnlyStorePort.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tools/servicepeer/ChannelListsWorld.h"
#include "tools/servicepeer/ChannelWorld.h"
#include "tools/servicepeer/RoomWorld.h"

namespace zorva::channel {
namespace {

using servicepeer::ChannelWorld;

// The standard port, with the toasts noted.
class NotingPort : public ChannelNavPort {
 public:
  explicit NotingPort(std::shared_ptr<ChannelNavPort> real) : real_(std::move(real)) {}
  std::vector<std::string> warnings;
  std::vector<std::int32_t> leaves;  // the leave requests, by top channel
  int joins = 0;

  bool loginedSuccess() override { return real_->loginedSuccess(); }
  bool isGuest() override { return real_->isGuest(); }
  std::int32_t myUid() override { return real_->myUid(); }
  bool isOnline() override { return real_->isOnline(); }
  void checkFilter() override {}
  void joinChannel(std::int32_t sid) override {
    ++joins;
    real_->joinChannel(sid);
  }
  void joinChannelSubChannel(std::int32_t sid, std::int32_t sub) override { real_->joinChannelSubChannel(sid, sub); }
  void leaveChannelOnService(std::int32_t top) override {
    leaves.push_back(top);
    real_->leaveChannelOnService(top);
  }
  void queryChannelUserInfo(const std::vector<std::int32_t>& uids) override { real_->queryChannelUserInfo(uids); }
  void queryFavoriteList() override { real_->queryFavoriteList(); }
  void queryGuildList() override { real_->queryGuildList(); }
  void queryChannelOnlineCount(std::int32_t sid) override { real_->queryChannelOnlineCount(sid); }
  std::int32_t topSid() override { return real_->topSid(); }
  std::int32_t currentSid() override { return real_->currentSid(); }
  void sendUsedTimeInChannel() override { real_->sendUsedTimeInChannel(); }
  void resetChannelModel() override { real_->resetChannelModel(); }
  void leaveChannelInMedia() override { real_->leaveChannelInMedia(); }
  void removeBuffer() override { real_->removeBuffer(); }
  void initBuffer() override { real_->initBuffer(); }
  void stopAllPreviousSound() override { real_->stopAllPreviousSound(); }
  void deleteUserFavoriteAndGuild() override { real_->deleteUserFavoriteAndGuild(); }
  ChannelDirectory* directory() override { return real_->directory(); }
  std::shared_ptr<LogoSource> logoSource() override { return real_->logoSource(); }
  std::shared_ptr<RoomController> createRoom(std::shared_ptr<RoomNavigation> nav) override {
    return real_->createRoom(std::move(nav));
  }
  void dropRoom() override { real_->dropRoom(); }
  void showWarning(const std::string& text) override { warnings.push_back(text); }
  void openLoginScreen() override { ++loginScreens; }
  std::shared_ptr<ui::ViewController> makeCommunityMessagesScreen() override { return real_->makeCommunityMessagesScreen(); }
  void openRecordingsTab() override { real_->openRecordingsTab(); }
  int loginScreens = 0;
  std::int64_t uptimeMs() override { return real_->uptimeMs(); }
  bool ownRecordingsHaveNews() override { return real_->ownRecordingsHaveNews(); }
  std::shared_ptr<void> watchRecordingFollowList(std::function<void()> answered) override {
    return real_->watchRecordingFollowList(std::move(answered));
  }

 private:
  std::shared_ptr<ChannelNavPort> real_;
};

const servicepeer::MediaProxy kProxy{"127.0.0.1", {4001}, {4002, 4003}};

class ChannelTabPeerTest : public zorva::testing::PeerBizTest {
 protected:
  ChannelTabPeerTest() {
    UserDefaults::setStandard(std::make_shared<UserDefaults>(dir.path() / "defaults.json"));
    MUser::setShared(std::make_shared<MUser>());
    ImBiz::setShared(biz);
    CurrentChannelInfo::setShared(model);
    IncomingServices services;
    services.channel = model;
    services.channelNav = makeDirectoryOnlineCounts();  // as the program's start-up fills it
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));
    nav = std::make_shared<ChannelNavController>(port, "http://127.0.0.1:" + std::to_string(zorva::test::unusedLoopbackPort()));
    nav->attach(biz);
    biz->login("alice", std::string("secret"));
    EXPECT_TRUE(runUntil([&] { return biz->state.loginedSuccess; }));
    settle();
  }
  ~ChannelTabPeerTest() override {
    nav->leaveChannel();
    settle();
    nav.reset();
    loop.runUntilIdle();
    ui::Application::setShared(nullptr);
    CurrentChannelInfo::setShared(nullptr);
    ImBiz::setShared(nullptr);
    MUser::setShared(nullptr);
    UserDefaults::setStandard(nullptr);
  }
  // Joined: the room controller took the service's yes (the room's screen follows once the media
  // opens, which needs the media facade this test does not run).
  bool joined() { return nav->room() && nav->room()->joinEverSucceeded() && model->topSid() != 0; }
  void join(std::int32_t sid) {
    nav->showNotLoginSuccess(sid);
    loop.runUntil([&] { return joined() || !port->warnings.empty(); }, std::chrono::seconds(10));
    settle();
  }

  zorva::test::TempDir dir;
  std::shared_ptr<CurrentChannelInfo> model = std::make_shared<CurrentChannelInfo>();
  std::shared_ptr<NotingPort> port = std::make_shared<NotingPort>(makeStandardChannelNavPort(
      [] { return false; }, [](std::function<void()>) { return std::shared_ptr<void>(); },
      [] { return std::make_shared<ui::ViewController>(); }));
  ChannelWorld world{&peer, ChannelWorld::Options{{kProxy}, {ChannelWorld::kDemoChannel}}};
  // The peer's account logins are uid 10001: the demo account's own channels.
  servicepeer::ChannelListsWorld lists{
      peer, {{servicepeer::ChannelListsWorld::kDemoUid, servicepeer::ChannelListsWorld::demoAccountLists()}}};
  std::shared_ptr<ChannelNavController> nav;
};

TEST_F(ChannelTabPeerTest, JoinsOpenTheRoomOrShowTheServicesReason) {
  struct Case {
    const char* name;
    std::int32_t sid;
    bool opens;
    const char* warning;
    std::int32_t top = 0;  // the channel joined
  };
  const std::vector<Case> cases = {
      {"a channel the service does not have", 4242, false, "频道不存在"},
      {"the demo channel", 87001, true, nullptr, 87001},
      {"the demo channel by the short id people type", 8701, true, nullptr, 87001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port->warnings.clear();
    join(c.sid);
    EXPECT_EQ(joined(), c.opens);
    EXPECT_FALSE(nav->listPage().joining());
    if (c.warning) {
      ASSERT_EQ(port->warnings.size(), 1u);
      EXPECT_EQ(port->warnings[0], c.warning);
      EXPECT_EQ(model->topSid(), 0);
    } else {
      EXPECT_EQ(model->topSid(), c.top);
      const auto recent = port->directory()->getRecent();
      ASSERT_TRUE(recent);
      ASSERT_FALSE(recent->empty());
      EXPECT_EQ(recent->front().sid, c.top);
      nav->leaveChannel();
      settle();
    }
  }
}

// The room the tab makes for a join leaves the grid its mark: shown again in the channel, the grid
// is put back at its top once, its first row whole under the search bar and status line, and the
// user's own scrolling stays after that.
TEST_F(ChannelTabPeerTest, TheGridShownAgainAfterAJoinIsAtItsTopOnce) {
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  auto& grid = root->grid();
  (void)grid.view();
  grid.viewWillAppear(false);
  EXPECT_EQ(grid.table().contentOffset().y, 0);
  grid.table().setContentOffset(ui::Point{0, 90});
  join(ChannelWorld::kDemoChannel.topSid);
  ASSERT_TRUE(joined());
  grid.viewWillAppear(false);
  EXPECT_EQ(grid.table().contentOffset().y, 0);
  grid.table().setContentOffset(ui::Point{0, 90});
  grid.viewWillAppear(false);
  EXPECT_EQ(grid.table().contentOffset().y, 90);
}

TEST_F(ChannelTabPeerTest, ASameAccountLoginReJoinsAndALoginEventLeaves) {
  join(ChannelWorld::kDemoChannel.topSid);
  ASSERT_TRUE(joined());
  auto* room = nav->room();
  ASSERT_NE(room, nullptr);
  // The link came back and the same account logged in again: left and joined again, same room.
  const auto joinsBefore = port->joins;
  nav->BizNotificationToUI(0, 51, {});
  ASSERT_TRUE(loop.runUntil([&] { return model->topSid() == 87001 && port->joins == joinsBefore + 1; }, std::chrono::seconds(10)));
  settle();
  EXPECT_EQ(nav->room(), room);
  EXPECT_TRUE(joined());
  EXPECT_EQ(nav->lastTopSid(), 87001);
  // Logged in elsewhere: the channel is left and forgotten.
  nav->BizNotificationToUI(4, 15, {});
  settle();
  EXPECT_EQ(nav->room(), nullptr);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(model->topSid(), 0);
  EXPECT_EQ(port->joins, joinsBefore + 1);
}

TEST_F(ChannelTabPeerTest, AJoinCancelledWhileUnderWayIsUndoneWhenTheServiceConfirmsIt) {
  auto& page = nav->listPage();
  page.joinChannel(ChannelWorld::kDemoChannel.topSid);
  ASSERT_TRUE(page.joining());
  // The overlay's cancel, before the service has answered.
  MUser::sharedUser()->setAttr(true, "clickCancelJoinChannelButton");
  page.cancelJoinChannel();
  EXPECT_FALSE(page.joining());
  const auto leftOf87001 = [&] { return std::count(port->leaves.begin(), port->leaves.end(), 87001); };
  EXPECT_EQ(leftOf87001(), 2) << "left at once, and once more after the box went";
  // The service's yes comes afterwards: the channel model hands it back to the list page, which
  // leaves the channel on the service.
  ASSERT_TRUE(loop.runUntil([&] { return !MUser::sharedUser()->attr("cancelJoinChannel").has_value(); },
                            std::chrono::seconds(10)))
      << "the service's yes came";
  settle();
  EXPECT_EQ(leftOf87001(), 4) << "the confirmed join is left";
  EXPECT_EQ(model->topSid(), 0);
  EXPECT_EQ(nav->room(), nullptr);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_FALSE(MUser::sharedUser()->attr("cancelJoinChannel").has_value());
}

TEST_F(ChannelTabPeerTest, AGuestWhoSignsInStaysInTheChannel) {
  biz->logout();
  settle();
  biz->login("guest", std::nullopt);
  ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess && biz->state.is_guest; }));
  settle();
  join(ChannelWorld::kDemoChannel.topSid);
  ASSERT_TRUE(joined());
  const auto joinsBefore = port->joins;
  biz->login("alice", std::string("secret"));
  ASSERT_TRUE(loop.runUntil([&] { return !biz->state.is_guest && port->joins == joinsBefore + 1 && joined(); },
                            std::chrono::seconds(10)))
      << "the signed-in user joins the guest's channel again";
  settle();
  EXPECT_EQ(model->topSid(), 87001);
  EXPECT_EQ(nav->lastTopSid(), 87001);
}

TEST_F(ChannelTabPeerTest, MyChannelsAsksTheServiceForTheOwnListsAndAGuestGetsItsOwnEmptyOnes) {
  // The tab has not been shown at the login: "我的频道" asks for the lists when it opens.
  EXPECT_EQ(lists.favouriteRequests(), 0);
  (void)nav->listPage().view();
  nav->pushIndexCategory(7);
  auto& inner = nav->listPage().myRealContentView()->contentNavController();
  auto* page = dynamic_cast<ChannelCategoryController*>(inner.topViewController());
  ASSERT_NE(page, nullptr);
  (void)page->view();
  ASSERT_TRUE(loop.runUntil([&] { return page->channels().size() == 3; }, std::chrono::seconds(10)))
      << "the world's answers shown: " << page->channels().size();
  EXPECT_EQ(lists.lastAskedBy(), servicepeer::ChannelListsWorld::kDemoUid);
  // The guild's two channels, then the favourite that is not one of them.
  EXPECT_EQ(page->channels(), (std::vector<std::int32_t>{87001, 87006, 87004}));
  ui::TableView table(ui::Rect::make(0, 0, 320, 300));
  std::vector<std::string> titles;
  for (int row = 0; row < 3; ++row) {
    auto cell = std::dynamic_pointer_cast<ChannelItemCell>(page->cellForRowAtIndexPath(table, ui::IndexPath{0, row}));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->row().isGuild);
    titles.push_back(cell->row().descriptionLabel().text());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"语音大厅", "深夜电台", "午夜K歌房"}));

  // A guest signs in on the same client: its IM login asks again, and its lists are empty.
  const auto asked = lists.favouriteRequests();
  const auto askedGuild = lists.guildRequests();
  biz->logout();
  settle();
  biz->login("guest", std::nullopt);
  ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess && biz->state.is_guest && port->myUid() != 10001; }));
  nav->BizNotificationToUI(0, 51, {});  // the guest's IM login answer, as the core hands it on
  ASSERT_TRUE(loop.runUntil([&] { return lists.favouriteRequests() > asked && lists.guildRequests() > askedGuild; },
                            std::chrono::seconds(10)));
  EXPECT_NE(lists.lastAskedBy(), servicepeer::ChannelListsWorld::kDemoUid);
  ASSERT_TRUE(loop.runUntil([&] { return page->channels().empty() && channelListGotFor(1, port->myUid()) &&
                                         channelListGotFor(2, port->myUid()); },
                            std::chrono::seconds(10)));
  EXPECT_EQ(page->emptyText(), "登录后，你加入和收藏的频道会在这里");
}

using test::rowOf;

// The directory's list gives a count; once the service answers with its own, the category page's
// row and the grid's count show the service's, the one count of the channel.
TEST_F(ChannelTabPeerTest, TheServicesOnlineCountIsTheOneTheRowsAndTheGridShow) {
  servicepeer::RoomWorld::Options roomOptions;
  roomOptions.speak = [](std::uint32_t, std::uint32_t, std::uint32_t) {};
  roomOptions.write = [](std::uint32_t, std::uint32_t, const std::string&) {};
  servicepeer::RoomWorld room(peer, roomOptions);
  // The store keeps the service's counts in the attribute store, as in the program.
  store.store->setPort(std::make_shared<zorva::test::AttributeOnlyStorePort>());
  auto& page = nav->listPage();
  (void)page.view();
  auto* root = page.myRealContentView();
  ASSERT_NE(root, nullptr);
  (void)root->grid().view();
  root->grid().viewWillAppear(false);
  // A category whose counts the service's answers keep on disk for the grid.
  constexpr int kCategory = 2;
  const int cid = ChannelCategoryLists::actualIndex(kCategory);
  ChCustomAnswer answer;
  answer.real = Value::parse(R"([{"sid":87001,"nick":"语音大厅","asid":8701,"users":128},)"
                             R"({"sid":87004,"nick":"午夜K歌房","asid":8704,"users":56}])");
  nav->lists().customCallBack(answer, std::nullopt, nav->lists().categoryUrl(cid));
  auto* cell = root->grid().cell(kCategory);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->countLabel().text(), "184人");
  nav->pushIndexCategory(kCategory);
  settle();
  auto* category = root->contentNavController().topViewController();
  ASSERT_NE(category, nullptr);
  category->view().layoutIfNeeded();
  auto* row = rowOf(category->view(), 87001);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->countLabel().text(), "在线: 128");

  // In the room the service counts its people, the user among them.
  join(87001);
  ASSERT_TRUE(joined());
  biz->queryChannelOnlineCount(87001);
  const auto people = roomOptions.members.size() + roomOptions.listeners.size() + 1;
  ASSERT_TRUE(loop.runUntil([&] { return row->countLabel().text() == "在线: " + std::to_string(people); }, std::chrono::seconds(10)))
      << row->countLabel().text();
  EXPECT_EQ(cell->countLabel().text(), std::to_string(people + 56) + "人") << "the grid counts what the row shows";
}


// The rows of "我的频道" ask the service how many are in their channels: the room answers for its
// own channel, the world for the directory's others, and each row reads its own channel's count.
TEST_F(ChannelTabPeerTest, MyChannelsRowsShowTheCountsTheServiceTellsThem) {
  servicepeer::RoomWorld::Options roomOptions;
  roomOptions.speak = [](std::uint32_t, std::uint32_t, std::uint32_t) {};
  roomOptions.write = [](std::uint32_t, std::uint32_t, const std::string&) {};
  servicepeer::RoomWorld room(peer, roomOptions);
  ChannelWorld directoryChannels{&peer, ChannelWorld::Options{{kProxy}, {{87006, 8706, 0, 21}, {87004, 8704, 0, 56}}}};
  store.store->setPort(std::make_shared<zorva::test::AttributeOnlyStorePort>());
  (void)nav->listPage().view();
  nav->pushIndexCategory(7);
  auto* page = dynamic_cast<ChannelCategoryController*>(nav->listPage().myRealContentView()->contentNavController().topViewController());
  ASSERT_NE(page, nullptr);
  (void)page->view();
  ASSERT_TRUE(loop.runUntil([&] { return page->channels().size() == 3; }, std::chrono::seconds(10)));
  page->view().layoutIfNeeded();
  const auto roomCount = static_cast<std::uint32_t>(roomOptions.members.size() + roomOptions.listeners.size());
  const std::vector<std::pair<std::int32_t, std::uint32_t>> expected = {{87001, roomCount}, {87006, 21}, {87004, 56}};
  const auto countOf = [&](std::int32_t sid) {
    auto* row = rowOf(page->view(), sid);
    return row ? row->countLabel().text() : std::string("no row");
  };
  ASSERT_TRUE(loop.runUntil([&] {
    return std::all_of(expected.begin(), expected.end(),
                       [&](const auto& e) { return countOf(e.first) == "在线: " + std::to_string(e.second); });
  }, std::chrono::seconds(10))) << countOf(87001) << " / " << countOf(87006) << " / " << countOf(87004);
  for (const auto& [sid, count] : expected) {
    EXPECT_TRUE(peer.did(servicepeer::onlineCountDeed(static_cast<std::uint32_t>(sid), servicepeer::ChannelListsWorld::kDemoUid, count)))
        << sid;
  }
}


// The joining box a person sees while the join is under way: its cancel button undoes the join, on
// the service too, once the service has confirmed it.
TEST_F(ChannelTabPeerTest, TheJoiningBoxsCancelButtonUndoesTheJoin) {
  auto& page = nav->listPage();
  page.joinChannel(ChannelWorld::kDemoChannel.topSid);
  auto* box = page.joinAlertView();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->contentView->frame().size, (ui::Size{ShowAlertView::kBoxWidth, ShowAlertView::kBoxHeight}));
  box->cancelButton->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_FALSE(page.joining());
  EXPECT_TRUE(MUser::sharedUser()->attr("clickCancelJoinChannelButton").has_value());
  const auto leftOf87001 = [&] { return std::count(port->leaves.begin(), port->leaves.end(), 87001); };
  EXPECT_EQ(leftOf87001(), 2) << "left at once, and once more after the box went";
  ASSERT_TRUE(loop.runUntil([&] { return !MUser::sharedUser()->attr("cancelJoinChannel").has_value(); },
                            std::chrono::seconds(10)))
      << "the service's yes came";
  settle();
  EXPECT_EQ(leftOf87001(), 4) << "the join the service confirms afterwards is left";
  EXPECT_EQ(model->topSid(), 0);
}

// The number typed into the grid's search bar: the enter button shows with text and joins it.
TEST_F(ChannelTabPeerTest, TheGridsSearchBarJoinsTheTypedNumber) {
  (void)nav->listPage().view();
  auto* root = nav->listPage().myRealContentView();
  ASSERT_NE(root, nullptr);
  (void)root->grid().view();
  auto& bar = root->grid().searchBarView();
  EXPECT_TRUE(bar.buttonToEnter->hidden());
  bar.textField->focus();  // typed with the keys up
  bar.textField->setText("8701");
  bar.textField->sendActionsForControlEvents(ui::ControlEvent::EditingChanged);
  ASSERT_FALSE(bar.buttonToEnter->hidden());
  bar.buttonToEnter->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  ASSERT_TRUE(loop.runUntil([&] { return joined(); }, std::chrono::seconds(10)));
  EXPECT_EQ(model->topSid(), 87001) << "the short id joins its channel";
  const auto way = MUser::sharedUser()->attr("macro_channelCategoryString");
  ASSERT_TRUE(way.has_value());
  EXPECT_EQ(std::any_cast<std::int32_t>(*way), 9) << "the way in: a number typed";
}

// Queue notices that come without a required field are refused on the link: the room's queue, its
// speaker, its turn and its hold stay as the last complete notice left them (a turn without its user
// would put user 0 at the head, a list without its state would empty the queue, a hold without its
// value would lift it).
TEST_F(ChannelTabPeerTest, IncompleteQueueNoticesLeaveTheRoomsQueueAsItWas) {
  join(87001);
  ASSERT_TRUE(joined());
  const auto sid = static_cast<std::uint32_t>(model->currentSid());
  const auto queue = [&] {
    const auto& info = nav->room()->micqueueInfo();
    return info ? info->mutableUidsList : std::vector<std::int32_t>{};
  };
  pb::ZProto full;
  full.set_uri(pb::ZProto_TypeSessionMicqueueNotify);
  full.mutable_sessionmicqueuelistnotify()->set_channelid(sid);
  auto* state = full.mutable_sessionmicqueuelistnotify()->mutable_micqueueinfo();
  state->set_ismute(true);
  state->set_isdisable(false);
  state->set_spendtime(10);
  state->set_totaltime(60);
  state->add_uids(101);
  state->add_uids(102);
  peer.sendEnvelope(full);
  ASSERT_TRUE(loop.runUntil([&] { return queue() == std::vector<std::int32_t>{101, 102}; }, std::chrono::seconds(10)));

  pb::ZProto turn;
  turn.set_uri(pb::ZProto_TypeSessionMicqueueTurn);
  turn.mutable_sessionmicqueueturn()->set_channelid(sid);
  turn.mutable_sessionmicqueueturn()->set_time(60);
  pb::ZProto bare;
  bare.set_uri(pb::ZProto_TypeSessionMicqueueNotify);
  bare.mutable_sessionmicqueuelistnotify()->set_channelid(sid);
  pb::ZProto release;
  release.set_uri(pb::ZProto_TypeSessionMicqueueMute);
  release.mutable_sessionmicqueuemute()->set_channelid(sid);
  release.mutable_sessionmicqueuemute()->set_uid(1);
  release.mutable_sessionmicqueuemute()->set_time(0);
  for (const auto& incomplete : {turn, bare, release}) peer.sendEnvelope(incomplete);
  // A complete notice after them: once the room has it, it has had every one before it.
  pb::ZProto joinedQueue;
  joinedQueue.set_uri(pb::ZProto_TypeSessionMicqueueJoin);
  joinedQueue.mutable_sessionmicqueuejoin()->set_channelid(sid);
  joinedQueue.mutable_sessionmicqueuejoin()->add_uids(103);
  peer.sendEnvelope(joinedQueue);
  ASSERT_TRUE(loop.runUntil([&] { return queue().size() >= 3; }, std::chrono::seconds(10)));
  EXPECT_EQ(queue(), (std::vector<std::int32_t>{101, 102, 103}));
  const auto& info = nav->room()->micqueueInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_TRUE(info->isMute) << "the hold stays";
  EXPECT_EQ(info->totalTime, 60);
  EXPECT_EQ(info->sid, static_cast<std::int32_t>(sid));
}

}  // namespace
}  // namespace zorva::channel
