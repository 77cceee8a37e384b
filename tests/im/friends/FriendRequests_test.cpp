// The friend-request list and the find-friends page: the order of the rows, their hints and
// heights, agreeing and ignoring against the local service peer, the notice line and the check of
// the phone binding.
#include <gtest/gtest.h>

#include "foundation/files/MediaFiles.h"
#include "im/friends/SearchNewFriendViewController.h"
#include "service/contacts/FriendInvite.h"
#include "store/DBCenter.h"
#include "tests/im/friends/FriendScreensFixture.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::im::test {
namespace {

using namespace std::chrono_literals;

class FriendRequestsTest : public FriendScreensTest {
 protected:
  explicit FriendRequestsTest(servicepeer::FriendsWorld::Options options = quietWorld())
      : FriendScreensTest(std::move(options)) {}
  std::shared_ptr<FriendRequestRow> row(std::int32_t uid, const std::string& text, std::int32_t read, std::int32_t dealt,
                                        bool invited = true) {
    auto made = std::make_shared<FriendRequestRow>();
    made->user = DBTUser_UI::getDBTUser_UI(friendRow(uid, "u" + std::to_string(uid)), std::nullopt, *biz);
    if (invited) {
      DBInviteInfo invite;
      invite.uid = uid;
      invite.inviteMsg = text;
      invite.read_status = read;
      invite.deal_status = dealt;
      made->inviteInfo = invite;
    }
    return made;
  }
  static std::vector<std::int32_t> uids(const std::vector<std::shared_ptr<FriendRequestRow>>& rows) {
    std::vector<std::int32_t> out;
    for (const auto& r : rows) out.push_back(r->uid());
    return out;
  }
  void invite(std::int32_t uid, const std::string& nickname, const std::string& code, const std::string& text,
              std::int32_t time) {
    store.store->AddUser(friendRow(uid, nickname));
    store.store->AddInvite(uid, friendInviteText(code, text), time);
    store.store->AddStrangerIfNeeded(uid);
  }
  SearchNewFriendViewController& openPage() {
    return open(std::make_shared<SearchNewFriendViewController>(services()));
  }
};

TEST_F(FriendRequestsTest, TheFourPartitionsDecideInTurn) {
  const std::string marked = std::string("c:hi") + kPhoneBookMarker;
  // In the order of the rebuild (read status, then newest first).
  std::vector<std::shared_ptr<FriendRequestRow>> rows = {
      row(1, "c:plain", 0, 0),      row(2, marked, 0, 0),      row(3, "c:contact", 0, 0),
      row(4, "c:handled", 0, 1),    row(5, "c:buddy", 0, 0),   row(6, marked, 1, 0),
      row(7, "c:read", 1, 0),       row(8, "", 0, 0, false),  row(9, "c:contact read", 1, 1),
  };
  const std::vector<PhoneBookContact> contacts = {phoneContact("甲", "13900000003", 3, 1),
                                                  phoneContact("乙", "13900000009", 9, 1),
                                                  phoneContact("丙", "13900000093", 3, 1)};
  sortFriendList(rows, &contacts, [](std::int32_t uid) { return uid == 5; });
  // Unread first whatever else; among them unhandled first (the buddy-list user counts as handled);
  // then contacts, then those who have the number; a row without an invitation is read and handled.
  EXPECT_EQ(uids(rows), (std::vector<std::int32_t>{3, 2, 1, 4, 5, 6, 7, 9, 8}));
  EXPECT_EQ(rows[0]->inviteInfo->sortReasonForDebug, "在通讯录里未处理未读");
  EXPECT_EQ(rows[1]->inviteInfo->sortReasonForDebug, "有我号码未处理未读");
  EXPECT_EQ(rows[4]->inviteInfo->deal_status, 1);
  EXPECT_EQ(rows[4]->inviteInfo->sortReasonForDebug, "已处理未读");
  // Without a phone book the contact test does not run.
  sortFriendList(rows, nullptr, {});
  EXPECT_EQ(uids(rows), (std::vector<std::int32_t>{2, 3, 1, 4, 5, 6, 7, 9, 8}));
}

TEST_F(FriendRequestsTest, HintsHeightsAndTheVerificationText) {
  const std::int32_t now = 1'600'000'000;
  invite(31, "Tony", "c1", std::string("周末唱歌") + kPhoneBookMarker, now - 10);
  invite(32, "小鹿", "c2", std::string("有号码也在通讯录") + kPhoneBookMarker, now - 20);
  invite(33, "老李", "c:3", "a:b", now - 30);
  store.store->AddInvite(34, "no colon at all", now - 40);
  store.store->AddUser(friendRow(34, "Ann"));
  store.store->AddStrangerIfNeeded(34);
  givePhoneBook({phoneContact("鹿鹿", "13900000032", 32, 1), phoneContact("小鹿同学", "13900000320", 32, 1)});
  auto& page = openPage();
  auto& table = page.tableViewInController();
  ASSERT_EQ(page.strangerUserInfoUIArray().size(), 4u);
  EXPECT_EQ(page.strangerUserInfoUIArray()[0]->uid(), 32);  // the contact, then the one with the number
  EXPECT_EQ(page.strangerUserInfoUIArray()[1]->uid(), 31);
  struct Expect {
    std::int32_t uid;
    const char* hint;  // "" for none
    double height;
    const char* name;
    const char* text;
  };
  const Expect expected[] = {
      {32, "TA是你的手机联系人小鹿同学", 145, "小鹿同学", "有号码也在通讯录\x01"},
      {31, "TA有你的手机号", 145, "Tony", "周末唱歌\x01"},
      {33, "", 115, "老李", "a:b"},
      {34, "", 115, "Ann", "no colon at all"},
  };
  for (int i = 0; i < 4; ++i) {
    const auto& e = expected[i];
    SCOPED_TRACE(e.uid);
    EXPECT_EQ(page.heightForRowAtIndexPath(table, {0, i}), e.height);
    auto cell = std::dynamic_pointer_cast<AddBuddyRequestCustomCell>(page.cellForRowAtIndexPath(table, {0, i}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->row()->uid(), e.uid);
    EXPECT_EQ(cell->phoneBookFriendStatusLabel().text(), e.hint);
    EXPECT_EQ(cell->phoneBookFriendStatusLabel().hidden(), !*e.hint);
    EXPECT_EQ(cell->isPhoneBookUserView().frame().origin.y, *e.hint ? 95 : 65);
    EXPECT_EQ(cell->nameLabel().text(), e.name);
    EXPECT_EQ(cell->inviteMsgLabel().text(), e.text);
    EXPECT_EQ(cell->agreeButton().titleForState(ui::ControlState::Normal), std::optional<std::string>("同意"));
    EXPECT_EQ(cell->inviteStatusLabel().text(), "请求加你为好友");
  }
  EXPECT_EQ(page.heightForHeaderInSection(table, 0), 30);
  EXPECT_EQ(page.viewForHeaderInSection(table, 0)->frame().size.height, 30);
  // Ignoring deletes the row at once and tells the service nothing.
  for (std::int32_t uid : {31, 32, 33, 34}) {
    auto& rows = page.strangerUserInfoUIArray();
    auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r->uid() == uid; });
    ASSERT_NE(found, rows.end());
    page.ignore(**found);
  }
  EXPECT_TRUE(page.strangerUserInfoUIArray().empty());
  EXPECT_EQ(page.heightForHeaderInSection(table, 0), 30);
  EXPECT_EQ(page.viewForHeaderInSection(table, 0)->frame().size.height, 0);
  EXPECT_TRUE(sent(pb::ZProto_TypeImAddBuddyResponseAck).empty());
}

// A requester known only by his uid when his row is drawn: when his record arrives the row shows
// his name, and the portrait it names (already in the picture cache) follows into the row.
TEST_F(FriendRequestsTest, ARowRedrawsWhenTheRequestersRecordAndPortraitArrive) {
  invite(31, "", "c1", "hi", 1'600'000'000);
  auto& page = openPage();
  ASSERT_EQ(page.strangerUserInfoUIArray().size(), 1u);
  auto& table = page.tableViewInController();
  const auto shownRow = [&] { return dynamic_cast<AddBuddyRequestCustomCell*>(table.cellForRowAtIndexPath({0, 0})); };
  auto* cell = shownRow();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->nameLabel().text(), "");
  const auto placeholder = cell->userImageImageView().image();
  ASSERT_NE(placeholder, nullptr);
  ASSERT_FALSE(placeholder->resourceName().empty());

  const std::string address = "http://pictures.invalid/tony.png";
  const auto file = Utils::getLocalImageFilePath(address);
  ASSERT_TRUE(file);
  ASSERT_TRUE(files::writeAtomically(*file, servicepeer::sunsetPng(40, 40)));
  // The detail answer: the row's fetcher holds the record it brought and tells the screens.
  auto& user = *page.strangerUserInfoUIArray().front()->user;
  user.userInfo.nickname = "Tony";
  user.userInfo.portraitUrl = address;
  user.callDetailFetchedDelegate();
  driver->settle();
  cell = shownRow();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->nameLabel().text(), "Tony");
  const auto shown = cell->userImageImageView().image();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, placeholder);
  EXPECT_TRUE(shown->resourceName().empty()) << "the requester's own picture";
  EXPECT_EQ(shown->size(), (ui::Size{40, 40}));
}

// The world sends its friend request as soon as the login is answered.
class WorldRequestTest : public FriendRequestsTest {
 protected:
  static servicepeer::FriendsWorld::Options requesting() {
    auto options = quietWorld();
    options.requester = servicepeer::FriendsWorld::kRequester;
    options.requestAfter = Duration::zero();
    return options;
  }
  WorldRequestTest() : FriendRequestsTest(requesting()) {}
};

TEST_F(WorldRequestTest, AgreeingToTheWorldsRequestSendsTheCodeWholeAndMakesABuddy) {
  login();
  ASSERT_TRUE(waitFor([&] { return store.store->GetInviteInfoForUser(servicepeer::FriendsWorld::kRequester).has_value(); }));
  auto& page = openPage();
  ASSERT_EQ(page.strangerUserInfoUIArray().size(), 1u);
  auto& table = page.tableViewInController();
  auto cell = std::dynamic_pointer_cast<AddBuddyRequestCustomCell>(page.cellForRowAtIndexPath(table, {0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->inviteMsgLabel().text(), servicepeer::FriendsWorld::kRequestText);
  // A stranger's row: agree or ignore.
  EXPECT_EQ(cell->agreeButton().titleForState(ui::ControlState::Normal), std::optional<std::string>("同意"));
  EXPECT_EQ(cell->rejectButton().titleForState(ui::ControlState::Normal), std::optional<std::string>("忽略"));
  EXPECT_EQ(cell->inviteStatusLabel().text(), "请求加你为好友");
  cell->okButtonPressed();
  EXPECT_EQ(page.spinner().text(), "发送中");
  ASSERT_TRUE(waitFor([&] { return store.store->IsFriend(servicepeer::FriendsWorld::kRequester); }));
  const auto answers = sent(pb::ZProto_TypeImAddBuddyResponseAck);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].imaddbuddyresponseack().invitecode(), "inv:30005");  // the colon and all
  EXPECT_TRUE(answers[0].imaddbuddyresponseack().isaccepted());
  EXPECT_FALSE(page.spinner().shown());
  EXPECT_GT(badgeRefreshes, 0);
  // Now a buddy: the row greets and agreeing opens the chat, sending nothing more.
  cell->refreshData();
  EXPECT_EQ(cell->agreeButton().titleForState(ui::ControlState::Normal), std::optional<std::string>("打个招呼"));
  EXPECT_EQ(cell->rejectButton().titleForState(ui::ControlState::Normal), std::optional<std::string>("删除此消息"));
  EXPECT_EQ(cell->inviteStatusLabel().text(), "已经成为你的好友");
  cell->okButtonPressed();
  EXPECT_EQ(facade.opened.back(), "talk 30005");
  settle();
  EXPECT_EQ(sent(pb::ZProto_TypeImAddBuddyResponseAck).size(), 1u);
  // Leaving marks every invitation read.
  page.backToFriendListView();
  EXPECT_EQ(facade.opened.back(), "tabs");
  EXPECT_EQ(store.store->GetUnReadInvitesCount(), 0);
}

TEST_F(FriendRequestsTest, AgreeingLoggedOutAlertsAndSendsNothingAndTheOverlayEndsAfterASecond) {
  invite(31, "Tony", "c1", "hi", 1'600'000'000);
  auto& page = openPage();
  auto& first = *page.strangerUserInfoUIArray().front();
  page.agree(first);  // never logged in
  ASSERT_EQ(driver->alerts().size(), 1u);
  EXPECT_EQ(driver->alerts().front()->title(), "你未登录，请登录后再试！");
  EXPECT_FALSE(page.spinner().shown());
  driver->alerts().front()->dismissWithClickedButtonIndex(0, false);
  login();
  world.setSilent(pb::ZProto_TypeImAddBuddyResponseAck, true);
  page.agree(first);
  EXPECT_TRUE(page.spinner().shown());
  EXPECT_EQ(first.inviteInfo->deal_status, 1);
  advance(1s);
  EXPECT_FALSE(page.spinner().shown());
  ASSERT_TRUE(waitFor([&] { return sent(pb::ZProto_TypeImAddBuddyResponseAck).size() == 1; }));
}

// Each phone-book contact of the requester answers, named after itself.
TEST_F(FriendRequestsTest, SeveralContactsOfOneRequesterSendAnAnswerEach) {
  login();
  invite(30005, "陈晓雨", "x", "hi", 1'600'000'000);
  givePhoneBook({phoneContact("晓雨", "13912340005", 30005, 1), phoneContact("小雨同事", "13912340050", 30005, 1)});
  biz->acceptAddBuddyRequest(30005, true);
  ASSERT_TRUE(waitFor([&] { return store.store->IsFriend(30005); }));
  ASSERT_TRUE(waitFor([&] { return sent(pb::ZProto_TypeImAddBuddyResponseAck).size() == 2; }));
  const auto answers = sent(pb::ZProto_TypeImAddBuddyResponseAck);
  EXPECT_EQ(answers[0].imaddbuddyresponseack().remark(), "晓雨");
  EXPECT_EQ(answers[1].imaddbuddyresponseack().remark(), "小雨同事");
}

TEST_F(FriendRequestsTest, TheNoticeNamesTheLastUnseenJoiner) {
  struct Case {
    const char* name;
    std::vector<PhoneBookContact> contacts;
    const char* text;
    ui::Color color;
  };
  const auto orange = ui::Color::rgb255(243, 128, 51), gray = ui::Color::rgb255(160, 160, 160);
  const Case cases[] = {
      {"two unseen joiners", {phoneContact("甲", "13900000001", 1, 1), phoneContact("乙", "13900000002", 2, 1)},
       "乙安装了手机Zorva，点击查看", orange},
      {"seen or a buddy or not a user",
       {phoneContact("甲", "13900000001", 1, 1, 1), phoneContact("乙", "13900000002", 2, 2),
        phoneContact("丙", "13900000003", 0, 0)},
       "查看你的通讯录里谁装了Zorva", gray},
      {"none", {}, "查看你的通讯录里谁装了Zorva", gray},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    givePhoneBook(c.contacts);
    auto& page = openPage();
    EXPECT_EQ(page.hasNewZorvaNotFriendNoticeLabel().text(), c.text);
    EXPECT_EQ(page.hasNewZorvaNotFriendNoticeLabel().textColor(), c.color);
  }
}

// A memory warning while another screen covers the page drops its entries, login button and notice
// line and stops it listening: a new buddy then leaves the tab badges alone. Shown again, the page
// is whole and listens anew.
TEST_F(FriendRequestsTest, AnUnloadedPageGivesUpItsViewsAndListensAgainWhenShown) {
  login();
  givePhoneBook({phoneContact("甲", "13900000001", 1, 1)});
  auto probe = std::make_shared<HeardProbe>();
  biz->addProtocolListener(probe, {pb::ZProto_TypeImBuddyAdded});
  const auto buddyAdded = [&](std::uint32_t uid) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeImBuddyAdded);
    auto* info = envelope.mutable_imbuddyadded()->mutable_buddyinfo();
    info->mutable_userinfo()->set_uid(uid);
    info->mutable_userinfo()->set_nickname("u" + std::to_string(uid));
    peer.sendEnvelope(envelope);
  };
  auto page = std::make_shared<SearchNewFriendViewController>(services());
  open(page);
  const std::weak_ptr<ui::View> views[] = {page->searchNewByZorvaButton().sharedFromThis(),
                                           page->searchNewByPhoneButton().sharedFromThis(),
                                           page->loginButton().sharedFromThis(),
                                           page->hasNewZorvaNotFriendNoticeLabel().sharedFromThis()};
  ASSERT_NO_FATAL_FAILURE(coverAndWarn(*page));
  for (const auto& view : views) EXPECT_TRUE(view.expired());
  const int badges = badgeRefreshes;
  buddyAdded(30004);
  ASSERT_TRUE(waitFor([&] { return probe->heard == 1; }));
  EXPECT_EQ(badgeRefreshes, badges) << "the page did not hear it";

  ASSERT_NO_FATAL_FAILURE(uncover(*page));
  EXPECT_EQ(page->hasNewZorvaNotFriendNoticeLabel().text(), "甲安装了手机Zorva，点击查看");
  EXPECT_TRUE(page->loginButton().hidden());
  facade.opened.clear();
  ASSERT_TRUE(driver->tap(page->searchNewByZorvaButton())) << driver->lastError();
  EXPECT_EQ(facade.opened, std::vector<std::string>{"by number"});
  buddyAdded(30002);
  ASSERT_TRUE(waitFor([&] { return probe->heard == 2; }));
  EXPECT_GT(badgeRefreshes, badges);
  biz->removeListener(probe.get());
}

// The page's one overlay: asked for again while it shows, it changes nothing, not even the text;
// closing it also ends its pending time-out, whose toast then never comes.
TEST_F(FriendRequestsTest, TheOverlayShowsOnceAndClosingItEndsItsTimeOut) {
  login();
  world.setSilent(pb::ZProto_TypeGetBindMobileReq, true);
  store.store->WriteParam("PhoneBindToZorva", std::string());
  auto& page = openPage();
  page.startReadPhoneBook();
  ASSERT_TRUE(page.spinner().shown());
  page.showWaitCyleTip("发送中");
  EXPECT_EQ(page.spinner().text(), "正在查询手机状态...");
  EXPECT_TRUE(page.spinner().timer().running());
  page.closeWaiterCyleTip();
  EXPECT_FALSE(page.spinner().shown());
  EXPECT_FALSE(page.spinner().timer().running());
  advance(SearchNewFriendViewController::kBindQueryTimeout);
  EXPECT_FALSE(hasToast("查询是否绑定手机超时"));
  page.showWaitCyleTip("发送中");
  EXPECT_EQ(page.spinner().text(), "发送中") << "once closed, the next overlay takes its own text";
  page.closeWaiterCyleTip();
}

// Rows are carried over by uid: a kept row takes the user's new record and keeps its portrait (its
// invitation is given out afresh), a new requester gets a row of his own, and one no longer listed
// is left behind.
TEST_F(FriendRequestsTest, CopyingTheRowsKeepsThemByUid) {
  auto& page = openPage();
  auto kept = row(5, "c:hi", 0, 0);
  kept->user->iconImage = std::string("portrait bytes");
  auto gone = row(9, "c:yo", 0, 0);
  const SearchNewFriendViewController::RowDictionary old{{5, kept}, {9, gone}};
  SearchNewFriendViewController::RowArray rows;
  SearchNewFriendViewController::RowDictionary now;
  page.copyFriendArray({friendRow(7, "新人"), friendRow(5, "改了名")}, rows, old, now);
  ASSERT_EQ(uids(rows), (std::vector<std::int32_t>{7, 5}));
  EXPECT_EQ(rows[1], kept);
  EXPECT_EQ(kept->user->userInfo.nickname, "改了名");
  EXPECT_EQ(kept->user->iconImage, std::optional<std::string>("portrait bytes"));
  EXPECT_FALSE(kept->inviteInfo);
  EXPECT_NE(rows[0], gone);
  EXPECT_EQ(rows[0]->user->userInfo.nickname, "新人");
  EXPECT_EQ(now.at(5), kept);
  EXPECT_EQ(now.at(7), rows[0]);
  EXPECT_FALSE(now.contains(9));
}

TEST_F(FriendRequestsTest, TheBindingCheckByItsAnswer) {
  struct Case {
    const char* name;
    const char* known;  // the bound number already stored
    int answer;         // the world's answer; -1: none
    const char* opened;
    const char* toast;
    const char* alert;
  };
  const Case cases[] = {
      {"known number: at once", "13800000000", 0, "by phone", "", ""},
      {"bound", "", 0, "by phone", "", ""},
      {"not bound", "", 1, "bind mobile", "", ""},
      {"server error", "", 2, "", "", "错误！"},
      {"no answer in 5 s", "", -1, "", "查询是否绑定手机超时", ""},
  };
  login();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.store->WriteParam("PhoneBindToZorva", std::string(c.known));
    world.setSilent(pb::ZProto_TypeGetBindMobileReq, c.answer < 0);
    world.setBindResult(std::max(c.answer, 0));
    auto& page = openPage();
    facade.opened.clear();
    toasts->texts.clear();
    const auto queries = sent(pb::ZProto_TypeGetBindMobileReq).size();
    ASSERT_TRUE(driver->tap(page.searchNewByPhoneButton())) << driver->lastError();
    EXPECT_EQ(store.store->ReadParam("NeedPhoneBookAlert"), std::optional<std::string>("1"));
    if (*c.known) {
      EXPECT_FALSE(page.spinner().shown());
      settle();
      EXPECT_EQ(sent(pb::ZProto_TypeGetBindMobileReq).size(), queries);
    } else {
      if (c.answer >= 0) {
        ASSERT_TRUE(waitFor([&] { return !page.spinner().shown(); }));
      } else {
        EXPECT_EQ(page.spinner().text(), "正在查询手机状态...");
        ASSERT_TRUE(waitFor([&] { return sent(pb::ZProto_TypeGetBindMobileReq).size() > queries; }));
        advance(4900ms);
        EXPECT_TRUE(page.spinner().shown());
        advance(100ms);
        EXPECT_FALSE(page.spinner().shown());
      }
    }
    EXPECT_EQ(facade.opened, *c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
    EXPECT_EQ(toasts->texts, *c.toast ? std::vector<std::string>{c.toast} : std::vector<std::string>{});
    EXPECT_EQ(driver->alerts().size(), *c.alert ? 1u : 0u);
    for (auto* alert : driver->alerts()) {
      EXPECT_EQ(alert->title(), c.alert);
      EXPECT_EQ(alert->message(), "服务器错误，请稍后再试");
      alert->dismissWithClickedButtonIndex(0, false);
    }
    if (c.answer == 0 && !*c.known) {
      EXPECT_EQ(store.store->ReadParam("PhoneBindToZorva"), std::optional<std::string>("13800000000"));
    }
  }
}

TEST_F(FriendRequestsTest, AGuestIsAskedToLogIn) {
  biz->state.is_guest = true;
  auto& page = openPage();
  EXPECT_FALSE(page.loginButton().hidden());
  page.searchFriendByPhone();
  auto sheets = ui::ActionSheet::visibleSheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0]->title(), "此功能需要登录后使用");
  sheets[0]->dismissWithClickedButtonIndex(sheets[0]->firstOtherButtonIndex() + 1, false);
  driver->settle();
  EXPECT_EQ(facade.opened, std::vector<std::string>{"login"});
  EXPECT_TRUE(sent(pb::ZProto_TypeGetBindMobileReq).empty());
}

}  // namespace
}  // namespace zorva::im::test
