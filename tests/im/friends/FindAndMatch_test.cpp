// Finding a user by number and the phone-book matching screen against the local service peer's
// world, and the SMS invitation screen with and without a composer.
#include <gtest/gtest.h>

#include "im/friends/InvitePhonbookFriend.h"
#include "im/friends/SearchNewFriendViewController.h"
#include "im/friends/SearchNewFriendByPhoneViewController.h"
#include "im/friends/SearchNewFriendByZorvaViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Style.h"
#include "service/biz/BizNotifications.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "tests/im/friends/FriendScreensFixture.h"

namespace zorva::im::test {
namespace {

using namespace std::chrono_literals;

class FindAndMatchTest : public FriendScreensTest {
 protected:
  SearchNewFriendByZorvaViewController& openByNumber() {
    facade.opened.clear();
    return open(std::make_shared<SearchNewFriendByZorvaViewController>(services()));
  }
  void search(SearchNewFriendByZorvaViewController& screen, const std::string& text) {
    screen.zorvaNumberInputTextField().setText(text);
    screen.startSearchFriendButtonPressed();
  }
};

TEST(LeadingIntegerTest, LeadingDigitsAfterSpacesAndASign) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"30002", 30002}, {"  42abc", 42}, {"-7", -7}, {"+8", 8}, {"abc", 0}, {"", 0}, {"1*", 1}, {"99999999999", 2147483647},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(leadingInteger(text), value) << text;
}

TEST_F(FindAndMatchTest, SearchTextsThatNeverReachTheService) {
  login();
  host->putUser(DBTUser_UI::getDBTUser_UI(friendRow(1001, "小明", 71001), std::nullopt, *biz));
  struct Case {
    const char* text;
    const char* status;  // "" when a user shows
  };
  const Case cases[] = {
      {"", "请输入对方Zorva号"},      {"0", "Zorva号不存在"}, {"1", "Zorva号不存在"},
      {"1*", "Zorva号不存在"},        {"88500", "无法搜索你自己。"},
      {"71001", ""},  // a buddy: shown at once
  };
  auto& screen = openByNumber();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    search(screen, c.text);
    if (*c.status) {
      EXPECT_EQ(screen.statusLabel().text(), c.status);
      EXPECT_FALSE(screen.statusLabel().hidden());
      EXPECT_TRUE(screen.friendInfoView().hidden());
    } else {
      EXPECT_TRUE(screen.statusLabel().hidden());
      EXPECT_EQ(screen.nickNameLabel().text(), "小明");
      EXPECT_EQ(screen.searchResultUID(), 1001);
    }
    EXPECT_FALSE(screen.tickerRunning());
  }
  settle();
  EXPECT_TRUE(sent(pb::ZProto_TypeImUserInfoFromImidReq).empty());
  // A buddy found is not asked again.
  screen.addBuddyButtonPressed();
  EXPECT_EQ(screen.statusLabel().text(), "已经是你的好友，无需再次添加该好友。");
}

TEST_F(FindAndMatchTest, AWorldUserIsFoundThenAddedAndAnUnknownNumberIsNot) {
  auto& screen = openByNumber();
  search(screen, "30002");
  EXPECT_EQ(screen.statusLabel().text(), "你未登录，请登录后再试");
  login();
  search(screen, "30002");
  EXPECT_EQ(screen.statusLabel().text(), "正在查找");
  ASSERT_TRUE(waitFor([&] { return !screen.friendInfoView().hidden(); }));
  EXPECT_EQ(screen.nickNameLabel().text(), "小雪");
  EXPECT_EQ(screen.signatureLabel().text(), "加我请说明来意");
  EXPECT_EQ(screen.searchResultUID(), 30002);
  EXPECT_FALSE(screen.tickerRunning());
  // The details of another user change nothing.
  biz->QueryUserDetail(30001);
  settle();
  EXPECT_EQ(screen.nickNameLabel().text(), "小雪");
  screen.addBuddyButtonPressed();
  EXPECT_EQ(facade.opened, std::vector<std::string>{"add buddy 30002"});
  search(screen, "99999");
  ASSERT_TRUE(waitFor([&] { return screen.statusLabel().text() == "Zorva号不存在"; }));
  // A text that does not start with digits searches for 0.
  search(screen, "abc");
  ASSERT_TRUE(waitFor([&] { return sent(pb::ZProto_TypeImUserInfoFromImidReq).size() == 3; }));
  EXPECT_EQ(sent(pb::ZProto_TypeImUserInfoFromImidReq).back().imuserinfofromimidreq().imid(), 0u);
}

// A number changed after a user was found puts his card away (加为好友 would add him beside another
// number); the computer's Return searches the number now in the field.
TEST_F(FindAndMatchTest, AnEditedNumberPutsTheFoundUserAwayAndReturnSearchesIt) {
  auto& screen = openByNumber();
  login();
  search(screen, "30002");
  ASSERT_TRUE(waitFor([&] { return !screen.friendInfoView().hidden(); }));
  ASSERT_EQ(screen.searchResultUID(), 30002);
  ASSERT_TRUE(input().focus(screen.zorvaNumberInputTextField()));
  ASSERT_TRUE(input().type("1"));  // 300021
  driver->settle();
  EXPECT_TRUE(screen.friendInfoView().hidden());
  EXPECT_EQ(screen.searchResultUID(), 0);
  screen.addBuddyButtonPressed();
  EXPECT_TRUE(facade.opened.empty()) << "nobody to add";

  screen.zorvaNumberInputTextField().setText("30003");
  const auto before = sent(pb::ZProto_TypeImUserInfoFromImidReq).size();
  ASSERT_TRUE(input().pressReturn());
  ASSERT_TRUE(waitFor([&] { return sent(pb::ZProto_TypeImUserInfoFromImidReq).size() == before + 1; }));
  EXPECT_EQ(sent(pb::ZProto_TypeImUserInfoFromImidReq).back().imuserinfofromimidreq().imid(), 30003u);
  ASSERT_TRUE(waitFor([&] { return screen.searchResultUID() == 30003; }));
}

// The number is found and the user's details are still to come.
TEST_F(FindAndMatchTest, AFoundNumberSaysItsDetailsAreOnTheirWay) {
  login();
  world.setSilent(pb::ZProto_TypeImUserDetailReq, true);
  auto& screen = openByNumber();
  search(screen, "30002");
  ASSERT_TRUE(waitFor([&] { return !sent(pb::ZProto_TypeImUserDetailReq).empty(); }));
  EXPECT_EQ(screen.statusLabel().text(), "查找到用户，获取详情中...");
  EXPECT_EQ(screen.searchResultUID(), 30002);
}

TEST_F(FindAndMatchTest, SilenceTimesOutAtTheSixteenthSecond) {
  login();
  world.setSilent(pb::ZProto_TypeImUserInfoFromImidReq, true);
  auto& screen = openByNumber();
  search(screen, "30002");
  for (int tick = 1; tick < 16; ++tick) {
    advance(1s);
    EXPECT_EQ(screen.statusLabel().text(), "正在查找...") << tick;
  }
  advance(1s);
  EXPECT_EQ(screen.statusLabel().text(), "查询超时，请检查网络连接！");
  EXPECT_FALSE(screen.tickerRunning());
}

// Neither the background nor the field's end of editing stops a search, clears the number or takes
// the keyboard away; the search still times out on its own.
TEST_F(FindAndMatchTest, TheBackgroundAndTheEndOfEditingLeaveASearchAlone) {
  login();
  world.setSilent(pb::ZProto_TypeImUserInfoFromImidReq, true);
  auto& screen = openByNumber();
  search(screen, "30002");
  ASSERT_TRUE(screen.tickerRunning());
  const bool focused = screen.zorvaNumberInputTextField().isFirstResponder();
  screen.backgroundTap();
  screen.didEndEdit();
  EXPECT_EQ(screen.zorvaNumberInputTextField().text(), "30002");
  EXPECT_EQ(screen.zorvaNumberInputTextField().isFirstResponder(), focused);
  EXPECT_EQ(screen.statusLabel().text(), "正在查找");
  EXPECT_TRUE(screen.tickerRunning());
  for (int tick = 0; tick < 16; ++tick) advance(1s);
  EXPECT_EQ(screen.statusLabel().text(), "查询超时，请检查网络连接！");
}

// The service's refusals of a number search, each with its own text; the search is over with it.
// An answer without a result, or with one outside its set, is a failed search too, not one that
// waits for ever.
TEST_F(FindAndMatchTest, ASearchAnswerWithoutAUserSaysWhy) {
  login();
  world.setSilent(pb::ZProto_TypeImUserInfoFromImidReq, true);
  auto& screen = openByNumber();
  struct Case {
    const char* name;
    std::string ack;  // the answer's own bytes
    const char* text;
  };
  const Case cases[] = {
      {"0", std::string("\x08\x00", 2), "没有匹配的结果"}, {"1", "\x08\x01", "查找用户失败"},
      {"2", "\x08\x02", "查找用户失败"},                 {"5", "\x08\x05", "查找用户失败"},
      {"4", "\x08\x04", "查找过于频繁"},                 {"no result", "", "查找用户失败"},
      {"9, outside the set", "\x08\x09", "查找用户失败"},
  };
  for (const auto& [name, ack, text] : cases) {
    SCOPED_TRACE(name);
    search(screen, "30002");
    ASSERT_TRUE(screen.tickerRunning());
    pb::ZProto answer;
    answer.set_uri(pb::ZProto_TypeImUserInfoFromImidAck);
    ASSERT_TRUE(answer.mutable_imuserinfofromimidack()->ParsePartialFromString(ack));
    peer.sendEnvelope(answer);
    ASSERT_TRUE(waitFor([&] { return screen.statusLabel().text() == text; })) << screen.statusLabel().text();
    EXPECT_FALSE(screen.tickerRunning());
    EXPECT_TRUE(screen.friendInfoView().hidden());
    EXPECT_EQ(screen.searchResultUID(), 0);
  }
  for (const auto& asked : sent(pb::ZProto_TypeImUserDetailReq))
    EXPECT_NE(asked.imuserdetailreq().uid(), 30002u) << "nobody found, no details asked";
}

// A found user whose own request waits: the sheet offers to agree ("同意", drawn as the sheet's
// destructive button); agreeing answers the request and leaves, "取消" goes on to the add-buddy
// screen to send the user's own request.
TEST_F(FindAndMatchTest, AUserWhoAlreadyAskedIsAgreedToAtOnceOrAskedAnew) {
  login();
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree);
    store.store->AddInvite(30002, "c:hi", 1'600'000'000);
    auto& screen = openByNumber();
    search(screen, "30002");
    ASSERT_TRUE(waitFor([&] { return !screen.friendInfoView().hidden(); }));
    screen.addBuddyButtonPressed();
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->title(), "该用户已经向你提出添加好友的邀请，是否同意？");
    const int agreeIndex = sheets[0]->destructiveButtonIndex();
    ASSERT_NE(agreeIndex, -1);
    EXPECT_EQ(sheets[0]->buttonTitleAtIndex(agreeIndex), "同意");
    EXPECT_EQ(sheets[0]->buttonAtIndex(agreeIndex)->backgroundColor(), ui::style::color::negative);
    EXPECT_EQ(sheets[0]->buttonTitleAtIndex(sheets[0]->cancelButtonIndex()), "取消");
    sheets[0]->dismissWithClickedButtonIndex(agree ? agreeIndex : sheets[0]->cancelButtonIndex(), false);
    driver->settle();
    EXPECT_EQ(facade.opened, agree ? std::vector<std::string>{"leave by number"} : std::vector<std::string>{"add buddy 30002"});
  }
  ASSERT_TRUE(waitFor([&] { return sent(pb::ZProto_TypeImAddBuddyResponseAck).size() == 1; }));
  EXPECT_TRUE(sent(pb::ZProto_TypeImAddBuddyResponseAck).front().imaddbuddyresponseack().isaccepted());
}

// A buddy found by number shows like anyone else, add button included; pressing it says the user is
// a buddy already and opens nothing. The service adding the found user while the result shows
// changes nothing on the screen; the next press says so.
TEST_F(FindAndMatchTest, ABuddyFoundByNumberIsToldToBeABuddyWhenAdded) {
  login();
  auto& screen = openByNumber();
  screen.showSearchResultUserInfo(friendRow(1001, "小明"));
  EXPECT_FALSE(screen.addButton().hidden());
  ASSERT_TRUE(driver->tap(screen.addButton()));
  driver->settle();
  EXPECT_FALSE(screen.statusLabel().hidden());
  EXPECT_EQ(screen.statusLabel().text(), "已经是你的好友，无需再次添加该好友。");
  EXPECT_TRUE(facade.opened.empty());

  search(screen, "30002");
  ASSERT_TRUE(waitFor([&] { return screen.searchResultUID() == 30002 && !screen.friendInfoView().hidden(); }));
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeImBuddyAdded);
  auto* info = envelope.mutable_imbuddyadded()->mutable_buddyinfo();
  info->mutable_userinfo()->set_uid(30002);
  info->mutable_userinfo()->set_nickname("小雪");
  peer.sendEnvelope(envelope);
  ASSERT_TRUE(waitFor([&] { return store.store->IsFriend(30002); }));
  EXPECT_FALSE(screen.friendInfoView().hidden());
  EXPECT_TRUE(screen.statusLabel().hidden());
  EXPECT_FALSE(screen.addButton().hidden());
  EXPECT_EQ(screen.nickNameLabel().text(), "小雪");
  ASSERT_TRUE(driver->tap(screen.addButton()));
  driver->settle();
  EXPECT_EQ(screen.statusLabel().text(), "已经是你的好友，无需再次添加该好友。");
  EXPECT_TRUE(facade.opened.empty());
}

// A memory warning while another screen covers the search drops its view and stops it listening:
// an answer then goes unheard and the search waits on. Shown again, the screen listens anew and
// the next search's answer shows.
TEST_F(FindAndMatchTest, AnUnloadedSearchHearsNoAnswerUntilItsViewLoadsAgain) {
  login();
  world.setSilent(pb::ZProto_TypeImUserInfoFromImidReq, true);
  auto probe = std::make_shared<HeardProbe>();
  biz->addProtocolListener(probe, {pb::ZProto_TypeImUserInfoFromImidAck});
  const auto answer = [&](const std::string& bytes) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeImUserInfoFromImidAck);
    ASSERT_TRUE(envelope.mutable_imuserinfofromimidack()->ParsePartialFromString(bytes));
    peer.sendEnvelope(envelope);
  };
  auto screen = std::make_shared<SearchNewFriendByZorvaViewController>(services());
  open(screen);
  search(*screen, "30002");
  ASSERT_TRUE(screen->tickerRunning());
  ASSERT_NO_FATAL_FAILURE(coverAndWarn(*screen));
  answer("\x08\x03");
  ASSERT_TRUE(waitFor([&] { return probe->heard == 1; }));
  EXPECT_TRUE(screen->tickerRunning()) << "the answer was not heard";

  ASSERT_NO_FATAL_FAILURE(uncover(*screen));
  search(*screen, "30002");
  answer("\x08\x04");
  ASSERT_TRUE(waitFor([&] { return probe->heard == 2; }));
  EXPECT_EQ(screen->statusLabel().text(), "查找过于频繁");
  EXPECT_FALSE(screen->statusLabel().hidden());
  EXPECT_FALSE(screen->tickerRunning());
  biz->removeListener(probe.get());
}

TEST_F(FindAndMatchTest, AGuestPressingAddIsAskedToLogIn) {
  auto& screen = openByNumber();
  screen.showSearchResultUserInfo(friendRow(30002, "小雪"));
  biz->state.is_guest = true;
  screen.addBuddyButtonPressed();
  auto sheets = ui::ActionSheet::visibleSheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0]->title(), "此功能需要登录后使用");
  sheets[0]->dismissWithClickedButtonIndex(sheets[0]->firstOtherButtonIndex(), false);
  driver->settle();
  EXPECT_EQ(facade.opened, std::vector<std::string>{"one-key registration"}) << "over this screen";
}

// The number field's × shows once something is typed and empties the field when tapped.
TEST_F(FindAndMatchTest, TheCancelButtonEmptiesTheNumberField) {
  auto& screen = openByNumber();
  EXPECT_TRUE(screen.searchCancelButton().hidden()) << "nothing typed yet";
  ASSERT_TRUE(input().focus(screen.zorvaNumberInputTextField()));
  ASSERT_TRUE(input().type("30002"));
  driver->settle();
  EXPECT_FALSE(screen.searchCancelButton().hidden());
  driver->tap(screen.searchCancelButton());
  driver->settle();
  EXPECT_EQ(screen.zorvaNumberInputTextField().text(), "");
  EXPECT_TRUE(sent(pb::ZProto_TypeImUserInfoFromImidReq).empty()) << "clearing is no search";
}

// After × the field holds the focus, so the next number typed lands in it: also when the keyboard
// had been put away before the tap.
TEST_F(FindAndMatchTest, TheNextNumberAfterTheCancelButtonGoesIntoTheField) {
  auto& screen = openByNumber();
  auto& field = screen.zorvaNumberInputTextField();
  for (const bool keyboardPutAway : {false, true}) {
    SCOPED_TRACE(keyboardPutAway ? "keyboard put away" : "while typing");
    ASSERT_TRUE(input().focus(field));
    ASSERT_TRUE(input().type("30002"));
    driver->settle();
    if (keyboardPutAway) {
      ASSERT_TRUE(field.resignFirstResponder());
    }
    driver->tap(screen.searchCancelButton());
    driver->settle();
    EXPECT_EQ(field.text(), "");
    EXPECT_TRUE(field.isFirstResponder());
    EXPECT_TRUE(input().type("71001"));
    EXPECT_EQ(field.text(), "71001");
    field.setText("");
  }
}

// A guest sees 登录 on the find-friends screens; it opens the login over them. A signed-in user
// does not see it.
TEST_F(FindAndMatchTest, AGuestsLoginButtonOpensTheLogin) {
  for (const bool guest : {true, false}) {
    SCOPED_TRACE(guest ? "a guest" : "signed in");
    biz->state.is_guest = guest;
    const std::function<ui::Button&()> screens[] = {
        [&]() -> ui::Button& { return openByNumber().loginButton(); },
        [&]() -> ui::Button& {
          facade.opened.clear();
          return open(std::make_shared<SearchNewFriendViewController>(services())).loginButton();
        },
    };
    for (const auto& openScreen : screens) {
      auto& login = openScreen();
      EXPECT_EQ(login.hidden(), !guest);
      if (!guest) continue;
      driver->tap(login);
      driver->settle();
      EXPECT_EQ(facade.opened, std::vector<std::string>{"login"});
    }
  }
}

// ---- the phone-book matching screen

class MatchingTest : public FindAndMatchTest {
 protected:
  // Records the status line after the screen handled each event.
  struct StatusLog : ImBizNotificationToUIDelegate {
    SearchNewFriendByPhoneViewController* screen = nullptr;
    std::vector<std::string> lines;
    void serviceEventNotificationHandler(std::int32_t code) override {
      if (code >= BizEvent::kPhoneBookReadingStarted && code <= BizEvent::kNoBoundPhone && screen)
        lines.push_back(std::to_string(code) + " " + screen->phoneBookNumberLabel().text());
    }
  };

  SearchNewFriendByPhoneViewController& openMatching() {
    auto screen = std::make_shared<SearchNewFriendByPhoneViewController>(services());
    (void)screen->view();  // registered before the log
    log->screen = screen.get();
    biz->addProtocolListener(log, {pb::ZProto_TypeSearchContactAck});
    return open(screen);
  }
  void writeAddressBook() {
    ASSERT_TRUE(files::writeAtomically(home.path() / "contacts.vcf", servicepeer::FriendsWorld::contactsVCard()));
  }
  // What each row shows: "added", "add <uid>", "invite" (a disclosure indicator).
  std::vector<std::string> rowStates(SearchNewFriendByPhoneViewController& screen) {
    auto& table = screen.tableViewInController();
    std::vector<std::string> states;
    const int rows = screen.numberOfRowsInSection(table, 0);
    for (int i = 0; i < rows; ++i) {
      auto cell = screen.cellForRowAtIndexPath(table, {0, i});
      std::string state;
      for (const auto& view : cell->contentView().subviews()) {
        if (auto* label = dynamic_cast<ui::Label*>(view.get()); label && label->text() == "已添加" && !label->hidden())
          state = "added";
        if (auto* button = dynamic_cast<ui::Button*>(view.get())) state = "add " + std::to_string(button->tag());
      }
      if (cell->accessoryType() == ui::CellAccessory::DisclosureIndicator) state = "invite";
      states.push_back(screen.shownContacts()[static_cast<std::size_t>(i)].name + " " + state);
    }
    return states;
  }

  std::shared_ptr<StatusLog> log = std::make_shared<StatusLog>();
};

// The matching list's pull-to-refresh header is told that the list is as new as the moment it asks.
TEST_F(MatchingTest, TheListAnswersItsLastUpdateAsTheMomentAsked) {
  auto screen = std::make_shared<SearchNewFriendByPhoneViewController>(services());
  ui::EGORefreshTableHeaderView header(ui::Rect::make(0, -460, 320, 460));
  EXPECT_TRUE(screen->egoRefreshTableHeaderProvidesLastUpdated());
  const auto before = std::chrono::system_clock::now();
  const auto answered = screen->egoRefreshTableHeaderDataSourceLastUpdated(header);
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(answered);
  EXPECT_LE(before, *answered);
  EXPECT_LE(*answered, after);
}

TEST_F(MatchingTest, AFirstOpeningReadsUploadsAndMatchesWithItsStatusPerEvent) {
  login();
  writeAddressBook();
  store.store->AddFriendHistory(30006, "hi", 1'600'000'000, 1);  // asked before, not yet a buddy
  auto& screen = openMatching();
  EXPECT_EQ(screen.spinner().text(), "正在刷新通讯录...");
  ASSERT_TRUE(waitFor([&] {
    return std::any_of(log->lines.begin(), log->lines.end(), [](const auto& l) { return l.starts_with("10018"); });
  }));
  EXPECT_EQ(log->lines, (std::vector<std::string>{"10010 ", "10012 通讯录:6人", "10013 通讯录:6人 刷新进度:1",
                                                  "10015 通讯录:6 上传结束", "10017 通讯录:6 开始搜索Z友",
                                                  "10018 通讯录:6 搜索Z友结束"}));
  driver->settle();
  EXPECT_FALSE(screen.spinner().shown());
  EXPECT_TRUE(screen.noPhoneView().hidden());
  // The users of the world first (the last matched on top, the one asked before behind them), the
  // others after.
  EXPECT_EQ(rowStates(screen), (std::vector<std::string>{"陈晓雨 add 30005", "小雪 add 30002", "阿杰 add 30001",
                                                          "花花 added", "刘老师 invite", "王阿姨 invite"}));
  // Every user is seen.
  for (const auto& contact : biz->phoneBook().contactsCopy()) {
    if (contact.uid == 30006) {
      EXPECT_EQ(contact.userStatus, 2);
    }
    EXPECT_EQ(contact.isNewZorvaReaded, contact.uid != 0 ? 1 : 0) << contact.name;
  }
  // Choosing: the add button, a user, one not on the service.
  auto& table = screen.tableViewInController();
  screen.addFriendButtonPressed(30005);
  EXPECT_FALSE(screen.willSelectRowAtIndexPath(table, {0, 1}).has_value());
  EXPECT_FALSE(screen.willSelectRowAtIndexPath(table, {0, 4}).has_value());
  EXPECT_EQ(facade.opened, (std::vector<std::string>{"add buddy 30005", "profile 30002", "invite 13700002222"}));
}

// A refused matching leaves no contact matched: the request reset every status.
TEST_F(MatchingTest, AFilledCacheMatchesAtOnceAndAFailureLeavesNoMatch) {
  login();
  const std::int32_t own = DBMyInfo::ShareDBCenter()->uid();
  givePhoneBook({phoneContact("花花", "13912340006", 30006, 1, 1), phoneContact("自己", "13900000500", own, 1),
                 phoneContact("王阿姨", "13700001111", 0, 0), phoneContact("阿杰", "13912340001", 30001, 1, 1)});
  store.store->AddUser(friendRow(30001, "阿杰"));
  store.store->AddFriendHistory(30001, "hi", 1'600'000'000, 1);  // asked before, not yet a buddy
  world.setMatchResult(1);
  auto& screen = openMatching();
  EXPECT_FALSE(screen.spinner().shown());
  ASSERT_TRUE(waitFor([&] { return log->lines.size() >= 2; }));
  EXPECT_EQ(log->lines, (std::vector<std::string>{"10017 通讯录:4 开始搜索Z友", "10019 通讯录:4 搜索Z友失败"}));
  EXPECT_TRUE(hasToast("搜索安装Zorva的通讯录好友失败"));
  EXPECT_EQ(rowStates(screen),
            (std::vector<std::string>{"花花 invite", "自己 invite", "王阿姨 invite", "阿杰 invite"}));
  for (const auto& contact : biz->phoneBook().contactsCopy()) EXPECT_EQ(contact.userStatus, 0) << contact.name;
  EXPECT_EQ(biz->phoneBook().contactsCopy()[1].uid, own) << "the uids found before stay";
  EXPECT_FALSE(screen.reloading());
}

// The own account among the matched contacts is not offered as a buddy.
TEST_F(MatchingTest, TheOwnAccountAmongTheMatchesIsToldApart) {
  login();
  const std::int32_t own = DBMyInfo::ShareDBCenter()->uid();
  givePhoneBook({phoneContact("花花", "13912340006", 30006, 1, 1), phoneContact("自己", "13900000500", own, 1)});
  auto& screen = openMatching();
  ASSERT_TRUE(waitFor([&] { return log->lines.size() >= 2; }));
  screen.willSelectRowAtIndexPath(screen.tableViewInController(), {0, 1});
  EXPECT_TRUE(hasToast("该用户为你自己")) << ::testing::PrintToString(rowStates(screen));
}

// The service refuses the upload of the address book: the user is told, the status line says so and
// the loading box goes.
TEST_F(MatchingTest, ARefusedUploadSaysSoAndClosesTheLoadingBox) {
  login();
  writeAddressBook();
  world.setSilent(pb::ZProto_TypeUpdateContactReq, true);
  auto& screen = openMatching();
  EXPECT_TRUE(screen.spinner().shown());
  ASSERT_TRUE(waitFor([&] { return !sent(pb::ZProto_TypeUpdateContactReq).empty(); }));
  pb::ZProto refusal;
  refusal.set_uri(pb::ZProto_TypeUpdateContactAck);
  refusal.mutable_updatecontactack()->set_result(static_cast<pb::UpdateContactAck_Result>(1));
  peer.sendEnvelope(refusal);
  ASSERT_TRUE(waitFor([&] { return !log->lines.empty() && log->lines.back().starts_with("10014"); }));
  EXPECT_EQ(log->lines.back(), "10014 通讯录:6 上传失败");
  EXPECT_TRUE(hasToast("更新通讯录失败"));
  driver->settle();
  EXPECT_FALSE(screen.spinner().shown());

  // A pull-to-refresh whose upload is refused ends there too.
  screen.reloadTableViewDataSource();
  EXPECT_TRUE(screen.reloading());
  ASSERT_TRUE(waitFor([&] { return sent(pb::ZProto_TypeUpdateContactReq).size() == 2; }));
  peer.sendEnvelope(refusal);
  ASSERT_TRUE(waitFor([&] { return !screen.reloading(); }));
  EXPECT_EQ(log->lines.back(), "10014 通讯录:6 上传失败");
}

TEST_F(MatchingTest, PullToRefreshReadsAgainAndEndsWithTheMatching) {
  login();
  writeAddressBook();
  givePhoneBook({phoneContact("花花", "13912340006", 30006, 1, 1)});
  auto& screen = openMatching();
  ASSERT_TRUE(waitFor([&] { return log->lines.size() >= 2; }));
  log->lines.clear();
  screen.reloadTableViewDataSource();
  EXPECT_TRUE(screen.reloading());
  ASSERT_TRUE(waitFor([&] { return !screen.reloading(); }));
  EXPECT_EQ(log->lines.back(), "10018 通讯录:6 搜索Z友结束");
}

// A memory warning while another screen covers the list drops its views, header included; the
// phone book's events meanwhile find no view to draw on. Shown again, the list loads anew with a
// pull-to-refresh header of its own: pulling it down reads the phone book again.
TEST_F(MatchingTest, AListLoadedAgainAfterAMemoryWarningPullsToRefresh) {
  login();
  writeAddressBook();
  givePhoneBook({phoneContact("花花", "13912340006", 30006, 1, 1)});
  auto screen = std::make_shared<SearchNewFriendByPhoneViewController>(services());
  open(screen);
  ASSERT_TRUE(waitFor([&] { return screen->phoneBookNumberLabel().text() == "通讯录:1 搜索Z友结束"; }));
  ASSERT_NO_FATAL_FAILURE(coverAndWarn(*screen));
  auto probe = std::make_shared<HeardProbe>();
  biz->addProtocolListener(probe, {pb::ZProto_TypeSearchContactAck});
  biz->phoneBook().startSearchContact();
  ASSERT_TRUE(waitFor([&] { return probe->heard == 1; }));
  driver->settle();

  ASSERT_NO_FATAL_FAILURE(uncover(*screen));
  ASSERT_TRUE(waitFor([&] { return probe->heard == 2; }));  // the matching the loading starts
  auto& table = screen->tableViewInController();
  const ui::EGORefreshTableHeaderView* header = nullptr;
  for (const auto& view : table.subviews())
    if (auto* found = dynamic_cast<const ui::EGORefreshTableHeaderView*>(view.get())) header = found;
  ASSERT_NE(header, nullptr) << "the new list has a pull-to-refresh header";
  EXPECT_FALSE(screen->reloading());
  ASSERT_TRUE(input().drag(table, ui::Point{0, 300}));
  EXPECT_TRUE(screen->reloading());
  EXPECT_EQ(header->state(), ui::EGORefreshTableHeaderView::Loading);
  ASSERT_TRUE(waitFor([&] { return !screen->reloading(); }));
  EXPECT_EQ(screen->phoneBookNumberLabel().text(), "通讯录:6 搜索Z友结束") << "the address book was read again";
  EXPECT_EQ(header->state(), ui::EGORefreshTableHeaderView::Normal);
  biz->removeListener(probe.get());
}

TEST_F(MatchingTest, LosingTheBindingEmptiesTheCacheLeavesAndOpensTheBinding) {
  login();
  givePhoneBook({phoneContact("花花", "13912340006", 30006, 1, 1)});
  store.store->WriteParam("PhoneBindToZorva", std::string("13800000000"));
  world.setMatchResult(6);
  auto& screen = openMatching();
  ASSERT_TRUE(waitFor([&] { return facade.count("bind mobile") == 1; }));
  EXPECT_EQ(facade.opened, (std::vector<std::string>{"leave by phone", "bind mobile"}));
  EXPECT_FALSE(biz->phoneBook().hasContacts());
  EXPECT_EQ(store.store->ReadParam("PhoneBindToZorva").value_or(""), "");
  EXPECT_EQ(screen.numberOfRowsInSection(screen.tableViewInController(), 0), 0);
  EXPECT_FALSE(screen.noPhoneView().hidden());
}

// ---- the SMS invitation

class FakeComposer : public SmsComposer {
 public:
  bool canSendText() const override { return can; }
  void present(ui::ViewController&, const std::vector<std::string>& recipients, const std::string& body,
               std::function<void(int)> finished) override {
    this->recipients = recipients;
    this->body = body;
    done = std::move(finished);
  }
  void dismiss() override { ++dismissed; }
  bool can = true;
  std::vector<std::string> recipients;
  std::string body;
  std::function<void(int)> done;
  int dismissed = 0;
};

TEST_F(FindAndMatchTest, TheInvitationShowsTheContactAndSendsThroughTheComposer) {
  struct Status {
    std::int32_t userStatus;
    const char* text;
  };
  for (const auto& s : {Status{0, "尚未安装手机Zorva"}, Status{1, "已经安装手机Zorva"}, Status{2, "已经成为好友"},
                        Status{3, "尚未安装手机Zorva"}}) {
    SCOPED_TRACE(s.userStatus);
    auto screen = std::make_shared<InvitePhonbookFriend>(services());
    if (s.userStatus == 3) {
      // Another value keeps what the label had.
      screen->setContact(phoneContact("王阿姨", "13700001111", 0, 0));
      open(screen);
      screen->setContact(phoneContact("王阿姨", "13700001111", 0, 3));
      screen->viewWillAppear(false);
    } else {
      screen->setContact(phoneContact("王阿姨", "13700001111", 0, s.userStatus));
      open(screen);
    }
    EXPECT_EQ(screen->friendNameLabel().text(), "王阿姨");
    EXPECT_EQ(screen->friendMobileLabel().text(), "13700001111");
    EXPECT_EQ(screen->friendStatusLabel().text(), s.text);
  }
  auto& screen = dynamic_cast<InvitePhonbookFriend&>(*shown);
  // The desktop has no composer.
  screen.sendSMSButtonPressed();
  EXPECT_EQ(toasts->texts, std::vector<std::string>{"终端不支持短信"});
  auto composer = std::make_shared<FakeComposer>();
  SmsComposer::setShared(composer);
  composer->can = false;
  screen.sendSMSButtonPressed();
  EXPECT_EQ(toasts->texts.back(), "终端不支持短信");
  composer->can = true;
  struct Outcome {
    int result;
    const char* text;
    ui::ToastKind kind;
  };
  for (const auto& [result, text, kind] : {Outcome{1, "短信发送成功", ui::ToastKind::Warning},
                                           Outcome{0, "短信发送失败", ui::ToastKind::Warning},
                                           Outcome{2, "短信发送失败", ui::ToastKind::Warning}}) {
    screen.sendSMSButtonPressed();
    EXPECT_EQ(composer->recipients, std::vector<std::string>{"13700001111"});
    EXPECT_EQ(composer->body, "发现个好东西，手机Zorva，可以不花钱打电话。点此安装并加我为好友：http://m.zorva.example "
                              "装完给我打个Zorva电话啊！");
    composer->done(result);
    EXPECT_EQ(toasts->texts.back(), text);
    EXPECT_EQ(toasts->kinds.back(), kind) << text;
  }
  EXPECT_EQ(composer->dismissed, 3);
  SmsComposer::setShared(nullptr);
}

}  // namespace
}  // namespace zorva::im::test
