#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <tuple>

#include "foundation/files/MediaFiles.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "im/chat/UIMsgCell.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "store/DBCenter.h"
#include "tests/im/group/GroupFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tools/servicepeer/ChatMediaServer.h"
#include "widgets/DBUserIcon.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::im::test {
namespace {

using namespace std::chrono_literals;
using servicepeer::GroupWorld;
constexpr std::int64_t kSince2001 = 978307200;

// The world's applicant asks to join the group ("求加入").
void storeRequest(DBCenter& store, std::int32_t colony, std::int32_t requestTime) {
  DBColonyInvite invite;
  invite.uid = GroupWorld::kApplicant;
  invite.colony_id = colony;
  invite.inviteMsg = "求加入";
  invite.time = requestTime;
  store.addColonyInvite(invite);
}

// The applicant's request, and the community sends a notice.
void storeRequestAndNotice(DBCenter& store, std::int32_t colony, std::int32_t requestTime, const std::string& content,
                           std::int32_t noticeTime) {
  storeRequest(store, colony, requestTime);
  DBCommunityMessage notice;
  notice.title = "社区消息";
  notice.content = content;
  notice.time = noticeTime;
  store.addCommunityMessage(notice);
}

// ---- sending

// The throttle counts whole seconds on the clock that starts in 2001, shared by every group screen.
// The group chat's pull-to-refresh header is told that the list is as new as the moment it asks.
TEST_F(GroupScreenTest, TheChatAnswersItsLastUpdateAsTheMomentAsked) {
  auto& chat = openGroup();
  ui::EGORefreshTableHeaderView header(ui::Rect::make(0, -460, 320, 460));
  EXPECT_TRUE(chat.egoRefreshTableHeaderProvidesLastUpdated());
  const auto before = std::chrono::system_clock::now();
  const auto answered = chat.egoRefreshTableHeaderDataSourceLastUpdated(header);
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(answered);
  EXPECT_LE(before, *answered);
  EXPECT_LE(*answered, after);
}

TEST_F(GroupScreenTest, LeavingEditModeOffersNoCall) {
  auto& chat = openGroup();
  chat.mRemoveAllButton->setHidden(false);
  chat.mCancelEditButton->setHidden(false);
  chat.mBackButton->setHidden(true);
  chat.mDlgTable->setEditing(true, false);
  chat.onCancelEdit();  // the group's own bar button sits over it on this screen
  driver->settle();
  EXPECT_FALSE(chat.mBackButton->hidden());
  EXPECT_TRUE(chat.mPhoneCallButton->hidden());
}

TEST_F(GroupScreenTest, SendThrottleRefusesWithinTwoWholeSecondsAndKeepsTheText) {
  auto& chat = openGroup();
  struct Case {
    std::int32_t lastSendAgo;  // whole seconds between the previous send and now
    bool sent;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{30, true}}) {
    SCOPED_TRACE(c.lastSendAgo);
    toasts->texts.clear();
    const auto before = chat.colonyModel().size();
    biz->send_colony_msg_time = static_cast<std::int32_t>(now() - kSince2001) - c.lastSendAgo;
    chat.mMsgEdit->setText("一起唱");
    chat.onSend();
    EXPECT_EQ(chat.colonyModel().size(), before + (c.sent ? 1 : 0));
    EXPECT_EQ(chat.mMsgEdit->text(), c.sent ? "" : "一起唱") << "a refused text stays in the input";
    EXPECT_EQ(toasts->texts, c.sent ? std::vector<std::string>{}
                                    : std::vector<std::string>{"您回复得太快了，请休息一会再发"});
  }
  // 1.5 s apart can still pass when the two sends fall into whole seconds that differ by 2.
  clock->setWallTime(WallTime(std::chrono::seconds(1'700'000'000)) + 900ms);
  biz->send_colony_msg_time = 0;
  ASSERT_TRUE(chat.canSendMessage());
  clock->advance(1500ms);
  EXPECT_TRUE(chat.canSendMessage());
}

TEST_F(GroupScreenTest, TailTextAfterAnHourOrOnceOutOfTheLastNineRows) {
  struct Case {
    const char* name;
    std::int32_t sendStampAgo;  // -1: never
    int ownRowsWithTailBack;    // an own row with the tail this many rows from the end (0: none)
    int rows;
    bool tail;
  };
  const Case cases[] = {
      {"never sent with the tail", -1, 0, 0, true},
      {"a minute ago, fewer than ten rows", 60, 0, 5, false},
      {"an hour and a second ago", 3601, 3, 12, true},
      {"within the hour, tail in the last nine", 600, 9, 12, false},
      {"within the hour, tail scrolled out of the last nine", 600, 10, 12, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.store->exeSql("delete from t_colony_msg");
    store.store->updateSendTimestamp(c.sendStampAgo < 0 ? 0 : now() - c.sendStampAgo, kGroup);
    for (int i = 0; i < c.rows; ++i) {
      const bool tailed = c.ownRowsWithTailBack != 0 && i == c.rows - c.ownRowsWithTailBack;
      storedLine(tailed ? kOwn : 1001, "小明", tailed ? std::string("唱") + kTail : "听", now() - 100 + i);
    }
    auto& chat = openGroup();
    EXPECT_EQ(chat.showAddColonyTailText(), c.tail);
    EXPECT_EQ(store.store->GetColonyById(kGroup)->sendtimestamp,
              c.tail ? now() : (c.sendStampAgo < 0 ? 0 : now() - c.sendStampAgo));
  }
}

TEST_F(GroupScreenTest, SentTextGoesOutAndIsAnsweredAndGreeted) {
  login();
  auto& chat = openGroup();
  biz->send_colony_msg_time = 0;
  chat.mMsgEdit->setText("大家好/{wx");
  chat.onSend();
  ASSERT_EQ(chat.colonyModel().size(), 1u);
  const auto own = chat.colonyModel().back();
  EXPECT_EQ(own.state, MessageState::kWaitingSend);
  EXPECT_EQ(own.text, std::string("大家好/{wx") + kTail) << "the first message ever carries the tail";
  ASSERT_TRUE(runUntil([&] { return !sent(pb::ZProto_TypeImForumMsgSendReq).empty(); }));
  const auto request = sent(pb::ZProto_TypeImForumMsgSendReq).front().imforummsgsendreq();
  EXPECT_EQ(request.forumid(), static_cast<std::uint32_t>(kGroup));
  EXPECT_EQ(static_cast<std::int32_t>(request.seqid()), own.msgId);
  // The world's answer marks it sent; a member's greeting arrives as a row.
  ASSERT_TRUE(runUntil([&] { return chat.colonyModel().size() == 2; }));
  const auto stored = store.store->getColonyMsgFromSql("select * from t_colony_msg where sender_uid=?", {own.fromUid});
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ(stored->front().state, 1);
  EXPECT_NE(chat.colonyModel().back().fromUid, own.fromUid);
  EXPECT_EQ(chat.colonyModel().back().state, 1) << "an arrival shown on the open screen is read";
}

// ---- rows

TEST_F(GroupScreenTest, RowFramesForOwnAndOthersMessages) {
  const auto t = now();
  storedLine(1001, "小明", "你好", t - 600);
  storedLine(kOwn, "我", "晚上好", t - 590);
  storedLine(4242, "", "没有名字的人", t - 580);
  storedLine(1001, "小明", "看这个 http://www.example.com/a/very/long/path/that/goes/on/and/on/index.html 好玩", t - 570);
  auto& chat = openGroup();
  ASSERT_EQ(chat.colonyModel().size(), 4u);
  struct Case {
    int row;
    bool mine;
    bool timeLine;
  };
  for (const Case c : {Case{0, false, true}, Case{1, true, false}, Case{2, false, false}, Case{3, false, false}}) {
    SCOPED_TRACE(c.row);
    auto* cell = chat.mDlgTable->cellForRowAtIndexPath({0, c.row});
    ASSERT_NE(cell, nullptr);
    auto* row = dynamic_cast<UIMsgCell*>(cell->viewWithTag(UIMsgCell::kCellTag));
    ASSERT_NE(row, nullptr);
    const auto text = row->mBubbleText().frame();
    const auto bubble = row->mBubbleImageView().frame();
    const double t0 = c.timeLine ? 20 : 0;
    EXPECT_EQ(text.minY(), c.timeLine ? t0 + 10 : 20);
    EXPECT_EQ(bubble.minY(), text.minY() - 5);
    EXPECT_EQ(bubble.size.width, text.size.width + 25);
    EXPECT_EQ(bubble.size.height, text.size.height + 15);
    EXPECT_TRUE(row->mStatusText().hidden());
    EXPECT_EQ(row->mTimeText().hidden(), !c.timeLine);
    const auto portrait = row->mPortraitImgView().frame();
    if (c.mine) {
      EXPECT_EQ(text.minX(), std::floor(320 - 70 - text.size.width));
      EXPECT_EQ(bubble.minX(), text.minX() - 10);
      EXPECT_EQ(portrait, ui::Rect::make(270, bubble.minY(), 40, 40));
    } else {
      EXPECT_EQ(text.minX(), 70);
      EXPECT_EQ(bubble.minX(), 55);
      EXPECT_EQ(portrait, ui::Rect::make(10, bubble.minY(), 40, 40));
    }
    EXPECT_EQ(row->frame(), ui::Rect::make(0, 0, 320, t0 + text.size.height + 35));
    // Measured as drawn (a web address is a link run in both).
    EXPECT_EQ(*chat.heightForRowAtIndexPath(*chat.mDlgTable, {0, c.row}),
              std::max(60.0, std::floor(text.size.height) + 22 + (c.timeLine ? 20 : 10)));
  }
  // Others' rows start with the sender's name; one without a name or buddy record gets an empty one.
  auto* unnamed = chat.mDlgTable->cellForRowAtIndexPath({0, 2});
  auto& rich = dynamic_cast<UIMsgCell*>(unnamed->viewWithTag(UIMsgCell::kCellTag))->mBubbleText();
  EXPECT_EQ(rich.text(), "\r\n没有名字的人");
  // A group row's pictures wait behind the group's placeholders.
  EXPECT_EQ(rich.getClickToLoadImage(), ui::Image::named("icon_qun_loadimage"));
  EXPECT_EQ(rich.getLoadingImage(), ui::Image::named("icon_qun_loadingimage.png"));
  EXPECT_TRUE(store.store->GetUserByUid(4242).has_value()) << "a bare record is made for an unknown sender";
  // A sender without a portrait, and the user without a signed-in record, show the group's
  // placeholder face (not the buddy list's face of the gender).
  const auto placeholder = ui::Image::named("icon_conv_qun_face.png");
  auto& face = dynamic_cast<UIMsgCell*>(unnamed->viewWithTag(UIMsgCell::kCellTag))->mPortraitImgView();
  EXPECT_EQ(face.imageForState(static_cast<std::uint32_t>(ui::ControlState::Normal)), placeholder);
  EXPECT_NE(placeholder, ui::DBUserIcon::defaultPortrait(store.store->GetUserByUid(4242)->gender));
  auto* own = chat.mDlgTable->cellForRowAtIndexPath({0, 1});
  auto& ownFace = dynamic_cast<UIMsgCell*>(own->viewWithTag(UIMsgCell::kCellTag))->mPortraitImgView();
  for (const auto state : {ui::ControlState::Normal, ui::ControlState::Highlighted})
    EXPECT_EQ(ownFace.imageForState(static_cast<std::uint32_t>(state)), placeholder);
}

// A tap on a row's portrait: another member's opens his profile, the user's own does nothing. A
// member's portrait that comes in after his rows were drawn replaces the placeholder in his rows
// only, and once the screen is gone a late portrait reaches no row.
TEST_F(GroupScreenTest, PortraitsOpenProfilesAndALatePortraitReplacesThePlaceholder) {
  const auto t = now();
  storedLine(4242, "阿强", "先到", t - 600);
  storedLine(kOwn, "我", "我的", t - 590);
  storedLine(1001, "小明", "小明的", t - 580);
  storedLine(4242, "阿强", "又来", t - 570);
  auto& chat = openGroup();
  ASSERT_EQ(chat.colonyModel().size(), 4u);
  const auto portraitOf = [&](int row) -> ui::Button& {
    auto* cell = chat.mDlgTable->cellForRowAtIndexPath({0, row});
    EXPECT_NE(cell, nullptr) << row;
    return dynamic_cast<UIMsgCell*>(cell->viewWithTag(UIMsgCell::kCellTag))->mPortraitImgView();
  };
  const auto shown = [&](int row) { return portraitOf(row).imageForState(static_cast<std::uint32_t>(ui::ControlState::Normal)); };
  const auto placeholder = ui::Image::named("icon_conv_qun_face.png");

  ASSERT_TRUE(driver->tap(portraitOf(1))) << driver->lastError();
  EXPECT_TRUE(facade.profiles.empty()) << "the own portrait opens nothing";
  ASSERT_TRUE(driver->tap(portraitOf(0))) << driver->lastError();
  EXPECT_EQ(facade.profiles, std::vector<std::int32_t>{4242});

  EXPECT_EQ(shown(0), placeholder);
  EXPECT_EQ(shown(3), placeholder);
  const auto before = shown(2);
  DBTUser record;
  record.uid = 4242;
  auto late = DBTUser_UI::getDBTUser_UI(record, servicepeer::sunsetPng(40, 40), *biz);
  late->callPortraitFetchedDelegate();
  settle();
  for (const int row : {0, 3}) {
    SCOPED_TRACE(row);
    ASSERT_NE(shown(row), nullptr);
    EXPECT_NE(shown(row), placeholder);
    EXPECT_TRUE(shown(row)->resourceName().empty()) << "the member's own picture";
    EXPECT_EQ(shown(row)->size(), (ui::Size{40, 40}));
  }
  EXPECT_EQ(shown(2), before) << "another member's row keeps its portrait";

  // The screen goes; a portrait coming in later finds no row (a freed row would be a crash here).
  window->setRootViewController(nullptr);
  group.reset();
  facade.top.reset();
  driver->settle();
  late->callPortraitFetchedDelegate();
  settle();
}

// Buddies in the group are drawn from the buddy list's own records: the portrait it has already
// fetched shows at once (held in memory, no second request to the service). A buddy without a
// picture, like a member who is no buddy, shows the group's placeholder while his is asked for.
TEST_F(GroupScreenTest, ABuddysPortraitIsTheOneTheBuddyListShows) {
  class BuddyHost : public StandaloneGroupHost {
   public:
    std::map<std::int32_t, std::shared_ptr<DBTUser_UI>> buddies;
    std::shared_ptr<DBTUser_UI> buddyRecord(std::int32_t uid) const override {
      const auto found = buddies.find(uid);
      return found == buddies.end() ? nullptr : found->second;
    }
  };
  auto buddies = std::make_shared<BuddyHost>();
  DBTUser withPortrait;
  withPortrait.uid = 1001;
  withPortrait.nickname = "小明";
  withPortrait.portraitUrl = "http://portraits.example/1001.png";
  withPortrait.gender = 1;
  buddies->buddies[1001] = DBTUser_UI::getDBTUser_UI(withPortrait, servicepeer::sunsetPng(48, 48), *biz);
  for (const auto& [uid, name, gender] : {std::tuple{1002, "小红", 0}, std::tuple{1003, "老王", 1}}) {
    DBTUser row;
    row.uid = uid;
    row.nickname = name;
    row.gender = gender;
    buddies->buddies[uid] = DBTUser_UI::getDBTUser_UI(row, std::nullopt, *biz);
  }
  host = buddies;
  login();
  const auto t = now();
  storedLine(1001, "小明", "小明的", t - 600);
  storedLine(1002, "小红", "小红的", t - 590);
  storedLine(1003, "老王", "老王的", t - 580);
  storedLine(4242, "阿强", "阿强的", t - 570);
  const auto asked = sent(pb::ZProto_TypeImUserPortrait1X1Req).size();
  auto& chat = openGroup();
  ASSERT_EQ(chat.colonyModel().size(), 4u);
  const auto shown = [&](int row) {
    auto* cell = chat.mDlgTable->cellForRowAtIndexPath({0, row});
    EXPECT_NE(cell, nullptr) << row;
    return dynamic_cast<UIMsgCell*>(cell->viewWithTag(UIMsgCell::kCellTag))
        ->mPortraitImgView()
        .imageForState(static_cast<std::uint32_t>(ui::ControlState::Normal));
  };
  ASSERT_NE(shown(0), nullptr);
  EXPECT_TRUE(shown(0)->resourceName().empty()) << "小明's own picture, not " << shown(0)->resourceName();
  EXPECT_EQ(shown(0)->size(), (ui::Size{48, 48}));
  EXPECT_EQ(shown(1), ui::Image::named("icon_conv_qun_face.png"));
  EXPECT_EQ(shown(2), ui::Image::named("icon_conv_qun_face.png"));
  EXPECT_EQ(shown(3), ui::Image::named("icon_conv_qun_face.png"));
  // The service is asked for the portraits still missing (老王's is the last row's), not for 小明's.
  const auto askedSince = [&] {
    std::vector<std::uint32_t> uids;
    const auto requests = sent(pb::ZProto_TypeImUserPortrait1X1Req);
    for (std::size_t i = asked; i < requests.size(); ++i)
      for (const auto uid : requests[i].imuserportrait1x1req().uidlist()) uids.push_back(uid);
    return uids;
  };
  ASSERT_TRUE(runUntil([&] {
    const auto uids = askedSince();
    return std::find(uids.begin(), uids.end(), 1003u) != uids.end();
  }));
  const auto uids = askedSince();
  EXPECT_EQ(std::find(uids.begin(), uids.end(), 1001u), uids.end()) << "小明's portrait was fetched already";
}

// A deleted group message's picture goes only when no other stored message, group or one-to-one,
// still shows it.
TEST_F(GroupScreenTest, DeletingAMessageKeepsAPictureAnotherMessageShows) {
  const std::string address = "http://p.example/img_shared.jpg";
  const auto file = *Utils::getLocalImageFilePath(address);
  ASSERT_TRUE(files::writeAtomically(file, servicepeer::sunsetPng(16, 16)));
  const std::string text = "[dyimg]" + address + "[/dyimg]";
  storedLine(1001, "小明", text, now() - 600);
  storedLine(1002, "小红", text, now() - 500);
  stored(kPeer, 1, text, 1, now() - 400);
  auto& chat = openGroup();
  chat.deleteColonyRow(0);
  EXPECT_TRUE(std::filesystem::exists(file)) << "the other group message shows it";
  chat.deleteColonyRow(0);
  EXPECT_TRUE(std::filesystem::exists(file)) << "the one-to-one message shows it";
  store.store->DelFriendMsg(kPeer);
  storedLine(1001, "小明", text, now() - 300);
  auto& again = openGroup();
  ASSERT_EQ(again.colonyModel().size(), 1u);
  again.deleteColonyRow(0);
  EXPECT_FALSE(std::filesystem::exists(file)) << "the last message took it along";
}

TEST_F(GroupScreenTest, CopyDropsAnEndingTailAndNamesOthers) {
  const auto t = now();
  storedLine(kOwn, "我", std::string("唱一首") + kTail, t - 30);
  storedLine(kOwn, "我", std::string("前") + kTail + "后", t - 20);
  storedLine(1002, "小红", "好听", t - 10);
  auto& chat = openGroup();
  struct Case {
    int row;
    std::string shown;  // the row's text as the copy button gives it
    std::string copied;
  };
  const Case cases[] = {
      {0, "唱一首\r\n—— 来自Zorva群聊", "唱一首"},
      {1, "前\r\n—— 来自Zorva群聊后", "前\r\n—— 来自Zorva群聊后"},
      {2, "好听", "小红\r\n好听"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    chat.showCopyButtonOnCell(c.row);
    EXPECT_EQ(chat.customizeCopyText(c.shown), c.copied);
  }
}

// ---- pages

TEST_F(GroupScreenTest, PullToRefreshKeepsTheRowsInPlace) {
  const auto t = now();
  for (int i = 0; i < 60; ++i) storedLine(1001 + i % 2, i % 2 ? "小红" : "小明", "第" + std::to_string(i) + "条", t - 6000 + i * 90);
  auto& chat = openGroup();
  ASSERT_EQ(chat.colonyModel().size(), 25u);
  EXPECT_TRUE(chat.mHasMoreSeg());
  EXPECT_EQ(chat.colonyModel().front().text, "第35条");
  for (const int page : {1, 2}) {
    SCOPED_TRACE(page);
    chat.mDlgTable->setContentOffset(ui::Point{0, 0});
    const double before = chat.mDlgTable->contentSize().height;
    chat.doneLoadingTableViewData();
    const double after = chat.mDlgTable->contentSize().height;
    const double kept = std::floor(after - before - chat.mDlgTable->contentInset().top);
    // The second older page adds 20 points; the first does not.
    EXPECT_EQ(chat.mDlgTable->contentOffset().y, kept + (page == 2 ? 20 : 0));
    EXPECT_EQ(chat.mCurrentSegNo(), page + 1);
  }
  EXPECT_EQ(chat.colonyModel().size(), 60u);
  EXPECT_EQ(chat.mLastPageRowId(), 10);
  EXPECT_FALSE(chat.mHasMoreSeg());
  EXPECT_EQ(chat.colonyModel().front().text, "第0条");
}

// ---- arrivals

// Lines that arrive while the chat is open: a reader at the newest line (or with nothing to read
// yet) keeps seeing the newest line, however many come in one notice; one who scrolled up to older
// lines stays where they were.
TEST_F(GroupScreenTest, ArrivalsFollowTheReaderAtTheNewestLineOnly) {
  struct Case {
    const char* name;
    int shown;        // lines stored before the chat opens
    bool scrolledUp;  // the reader scrolled to the top before the lines come
    int burst;        // lines stored before the screen hears of them
    int notices;      // notices they come with, without the screen drawing in between
    bool follows;
  };
  const Case cases[] = {
      {"an empty chat, a burst of twenty", 0, false, 20, 1, true},
      {"an empty chat, twenty in two notices", 0, false, 20, 2, true},
      {"a few lines, a burst of twenty", 3, false, 20, 1, true},
      {"a full page at its foot, one line", 30, false, 1, 1, true},
      {"a full page at its foot, a burst of twenty", 30, false, 20, 1, true},
      {"a full page scrolled to the top, a burst of twenty", 30, true, 20, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.store->exeSql("delete from t_colony_msg");
    const auto t = now();
    for (int i = 0; i < c.shown; ++i) storedLine(1001, "小明", "旧" + std::to_string(i), t - 600 + i);
    auto& chat = openGroup();
    auto& table = *chat.mDlgTable;
    if (c.scrolledUp) table.setContentOffset(ui::Point{0, 0});
    driver->settle();
    const double before = table.contentOffset().y;

    int stored = 0;
    for (int notice = 0; notice < c.notices; ++notice) {
      for (; stored < c.burst * (notice + 1) / c.notices; ++stored)
        storedLine(1002, "小红", "新" + std::to_string(stored), t + stored, MessageState::kUnread);
      chat.BizNotificationToUI(0, pb::ZProto_TypeImForumMsgReceivedReq, {});
    }
    driver->advanceSeconds(1);
    ASSERT_EQ(chat.rowCount(), std::min(c.shown, 25) + c.burst);
    ASSERT_EQ(chat.colonyModel().back().text, "新" + std::to_string(c.burst - 1));
    const int last = chat.rowCount() - 1;
    const ui::Rect newest = table.rectForRowAtIndexPath({0, last});
    const double top = table.contentOffset().y, bottom = top + table.bounds().size.height;
    const bool newestShows = newest.minY() >= top && newest.maxY() <= bottom && table.cellForRowAtIndexPath({0, last});
    EXPECT_EQ(newestShows, c.follows) << "newest row " << newest.minY() << ".." << newest.maxY() << ", shown " << top
                                      << ".." << bottom;
    if (!c.follows) {
      EXPECT_EQ(top, before) << "the reader's place is kept";
    }
  }
}

// ---- the window state and the block switch

TEST_F(GroupScreenTest, BlockSwitchStoresTheModeMovesTheTableAndTellsTheService) {
  login();
  store.store->updateTimestamp(now(), kGroup);
  auto& chat = openGroup();
  EXPECT_TRUE(chat.mIsAutoReceive());
  EXPECT_EQ(chat.mDlgTable->frame(), ui::Rect::make(0, 44, 320, 383));
  EXPECT_TRUE(chat.mTopChannelBar->hidden());
  // The switch's pictures stretch with caps of 5 in both states, as drawn first and after each change.
  const auto switchStretches = [&] {
    for (const auto state : {ui::ControlState::Normal, ui::ControlState::Highlighted}) {
      const auto image = chat.mColonySwitch->backgroundImageForState(state);
      if (!image || !image->isStretchable() || image->leftCapWidth() != 5 || image->topCapHeight() != 5) return false;
    }
    return true;
  };
  chat.refreshAutoReceiveUI(true);
  EXPECT_TRUE(switchStretches());
  ASSERT_TRUE(driver->tap(*chat.mColonySwitch)) << driver->lastError();
  EXPECT_FALSE(chat.mIsAutoReceive());
  EXPECT_TRUE(switchStretches()) << "the blocked group's switch";
  const auto colony = store.store->GetColonyById(kGroup);
  EXPECT_EQ(colony->receive_msg_flag & 1, 0);
  EXPECT_EQ(colony->timestamp, 0);
  EXPECT_FALSE(chat.mTopChannelBar->hidden());
  EXPECT_EQ(chat.mJoinChannelButton->titleForState(ui::ControlState::Normal).value_or(""), "群消息已经屏蔽，不进入此界面不再接收此群消息");
  EXPECT_EQ(chat.mDlgTable->frame(), ui::Rect::make(0, 77, 320, 350)) << "33 points down, 350 high";
  ASSERT_TRUE(runUntil([&] { return !sent(pb::ZProto_TypeSaveForumDisplayModeReq).empty(); }));
  EXPECT_FALSE(sent(pb::ZProto_TypeSaveForumDisplayModeReq).back().saveforumdisplaymodereq().autodisplay());
  ASSERT_TRUE(driver->tap(*chat.mColonySwitch));
  EXPECT_EQ(store.store->GetColonyById(kGroup)->receive_msg_flag & 1, 1);
  EXPECT_EQ(chat.mDlgTable->frame(), ui::Rect::make(0, 44, 320, 383));
  ASSERT_TRUE(runUntil([&] { return sent(pb::ZProto_TypeSaveForumDisplayModeReq).size() == 2; }));
  EXPECT_TRUE(sent(pb::ZProto_TypeSaveForumDisplayModeReq).back().saveforumdisplaymodereq().autodisplay());
}

// The service's display mode answered after the chat opened (a loaded login's answer comes late):
// the chat drawn from the store's older mode follows the answer.
TEST_F(GroupScreenTest, TheSwitchFollowsADisplayModeAnsweredAfterTheChatOpened) {
  login();
  store.store->updateFlag(0, kGroup);
  auto& chat = openGroup();
  const auto switchImage = [&] {
    const auto image = chat.mColonySwitch->backgroundImageForState(ui::ControlState::Normal);
    return image ? image->resourceName() : std::string();
  };
  ASSERT_EQ(switchImage(), "icon_conv_qun_guanbi.png");
  ASSERT_FALSE(chat.mTopChannelBar->hidden());

  pb::ZProto answer;
  answer.set_uri(pb::ZProto_TypeGetForumDisplayModeAck);
  answer.mutable_getforumdisplaymodeack()->set_result(pb::GetForumDisplayModeAck_Result_Result0);
  answer.mutable_getforumdisplaymodeack()->add_forumlist(static_cast<std::uint32_t>(kGroup));
  answer.mutable_getforumdisplaymodeack()->add_displaylist(true);
  peer.sendEnvelope(answer);
  ASSERT_TRUE(runUntil([&] { return switchImage() == "icon_conv_qun_kaiqi.png"; })) << switchImage();
  EXPECT_TRUE(chat.mIsAutoReceive());
  EXPECT_TRUE(chat.mTopChannelBar->hidden());
  EXPECT_EQ(chat.mDlgTable->frame(), ui::Rect::make(0, 44, 320, 383));
}

// Opening tells the service the window is open (and fetches unread lines of a blocked group);
// any group's unread count and closing tell it the window is closed.
TEST_F(GroupScreenTest, WindowStateRequests) {
  login();
  store.store->updateFlag(0, kGroup);
  auto& chat = openGroup();
  ASSERT_TRUE(runUntil([&] { return !sent(pb::ZProto_TypeUpdateForumChatWindowStateReq).empty(); }));
  EXPECT_TRUE(sent(pb::ZProto_TypeUpdateForumChatWindowStateReq).back().updateforumchatwindowstatereq().open());
  ASSERT_TRUE(runUntil([&] { return !sent(pb::ZProto_TypeImForumGetUnreadMsgReq).empty(); }));
  EXPECT_EQ(host->activeColonyId(), kGroup);

  pb::ZProto count;
  count.set_uri(pb::ZProto_TypeImForumUnreadMsgCountNotify);
  count.mutable_imforumunreadmsgcountnotify()->set_forumid(9999);  // another group
  count.mutable_imforumunreadmsgcountnotify()->set_msgcount(0);
  peer.sendEnvelope(count);
  ASSERT_TRUE(runUntil([&] { return sent(pb::ZProto_TypeUpdateForumChatWindowStateReq).size() == 2; }));
  const auto closed = sent(pb::ZProto_TypeUpdateForumChatWindowStateReq).back().updateforumchatwindowstatereq();
  EXPECT_FALSE(closed.open());
  EXPECT_EQ(closed.forumid(), static_cast<std::uint32_t>(kGroup));
  (void)chat;

  // Leaving the chat tells the service the window closed, though the notice already did.
  window->setRootViewController(std::make_shared<ui::ViewController>());
  facade.top.reset();
  group.reset();
  driver->settle();
  ASSERT_TRUE(runUntil([&] { return sent(pb::ZProto_TypeUpdateForumChatWindowStateReq).size() == 3; }));
  const auto released = sent(pb::ZProto_TypeUpdateForumChatWindowStateReq).back().updateforumchatwindowstatereq();
  EXPECT_FALSE(released.open());
  EXPECT_EQ(released.forumid(), static_cast<std::uint32_t>(kGroup));
}

// A memory warning drops the view of a group chat under another screen; back on top, the chat's
// reloaded table has its pull-to-refresh header.
TEST_F(GroupScreenTest, AChatReloadedAfterAMemoryWarningKeepsItsPullToRefresh) {
  const auto t = now();
  for (int i = 0; i < 30; ++i) storedLine(1001, "小红", "第" + std::to_string(i) + "条", t - 6000 + i * 90);
  auto& chat = openGroup();
  auto* nav = chat.navigationController();
  ASSERT_NE(nav, nullptr);
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  driver->settle();
  driver->memoryWarning();
  ASSERT_FALSE(chat.isViewLoaded());
  nav->popViewControllerAnimated(false);
  driver->settle();
  ASSERT_TRUE(chat.isViewLoaded());
  ASSERT_NE(chat.mRefreshHeaderView, nullptr);
  EXPECT_EQ(chat.mRefreshHeaderView->superview(), chat.mDlgTable.get()) << "the header sits on the new table";
  EXPECT_EQ(chat.mRefreshHeaderView->frame().origin.y, -chat.mDlgTable->bounds().size.height);
  EXPECT_EQ(chat.mRefreshHeaderView->statusLabel().text(), "下拉获取更多...");
  EXPECT_EQ(chat.mRefreshHeaderView->mTextReleaseToUpdate, "松开获取更多...");
  EXPECT_EQ(chat.mRefreshHeaderView->mTextFetchingUpdate, "正在获取...");
}

// Coming back to the top changes nothing on a group chat: the one-to-one return steps (the header
// decided by the buddy rule, the list emptied when its conversation has no stored message) would
// offer to add user 0 as a buddy over the group.
TEST_F(GroupScreenTest, AGroupChatBackOnTopKeepsItsHeaderAndItsRows) {
  const auto t = now();
  for (int i = 0; i < 3; ++i) storedLine(1001, "小红", "第" + std::to_string(i) + "条", t - 600 + i * 90);
  auto& chat = openGroup();
  const int rows = chat.mDlgTable->numberOfRowsInSection(0);
  ASSERT_EQ(rows, 3);
  ASSERT_TRUE(chat.mAddFriendButton->hidden());
  ASSERT_TRUE(chat.mPhoneCallButton->hidden());
  auto* nav = chat.navigationController();
  ASSERT_NE(nav, nullptr);
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  driver->settle();
  nav->popViewControllerAnimated(false);
  driver->settle();
  chat.viewDidActive();
  driver->settle();
  EXPECT_TRUE(chat.mAddFriendButton->hidden());
  EXPECT_TRUE(chat.mPhoneCallButton->hidden());
  EXPECT_EQ(chat.mDlgTable->numberOfRowsInSection(0), rows);
}

// A fetched picture redraws the chat only when it is one of this group's and it arrived.
TEST_F(GroupScreenTest, AFetchedPictureOfThisGroupRedrawsTheChat) {
  storedLine(1001, "小红", "see http://a.example/p", now() - 60);
  auto& chat = openGroup();
  const auto linkView = [&] { return firstRowLinkView(*chat.mDlgTable); };
  struct Case {
    const char* what;
    std::int32_t group;
    const char* result;
    bool redrawn;
  };
  const Case cases[] = {{"another group's picture", 9999, "result_ok", false},
                        {"a failed fetch of this group's", kGroup, "result_fail", false},
                        {"this group's picture", kGroup, "result_ok", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = linkView();
    ASSERT_NE(before, nullptr);
    NotificationCenter::defaultCenter().post(BaseConversationController::kDownloadImImageNotification, nullptr,
                                             Value{{"key_user_id", c.group}, {"key_task_id", 1}, {"key_result", c.result}});
    driver->settle();
    EXPECT_EQ(linkView() != before, c.redrawn);
  }
}

// ---- notices

TEST_F(GroupScreenTest, BarredAlertOnlyForThisGroupsRefusal) {
  login();
  auto& chat = openGroup();
  struct Case {
    std::uint32_t forum;
    pb::ImForumMsgSendAck_Result result;
    bool alert;
  };
  for (const Case c : {Case{9999, pb::ImForumMsgSendAck_Result_Result3, false},
                       Case{static_cast<std::uint32_t>(kGroup), pb::ImForumMsgSendAck_Result_Result0, false},
                       Case{static_cast<std::uint32_t>(kGroup), pb::ImForumMsgSendAck_Result_Result4, true}}) {
    SCOPED_TRACE(c.result);
    pb::ZProto answer;
    answer.set_uri(pb::ZProto_TypeImForumMsgSendAck);
    answer.mutable_imforummsgsendack()->set_result(c.result);
    answer.mutable_imforummsgsendack()->set_forumid(c.forum);
    answer.mutable_imforummsgsendack()->set_seqid(1);
    peer.sendEnvelope(answer);
    receivePeerSends();
    EXPECT_EQ(alertTexts(), c.alert ? std::vector<std::string>{"群通知|发送消息失败，您涉嫌扰乱平台秩序，暂被禁言。"}
                                    : std::vector<std::string>{});
  }
  // The world's scripted bar: the next send is refused with result 3, and the alert tells it.
  for (auto* alert : ui::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
  world.fire(GroupWorld::EventKind::Bar);
  biz->send_colony_msg_time = 0;
  chat.sendMessage("还能发吗", 0);
  ASSERT_TRUE(runUntil([&] { return !alertTexts().empty(); }));
  EXPECT_EQ(alertTexts().front(), "群通知|发送消息失败，您涉嫌扰乱平台秩序，暂被禁言。");
}

TEST_F(GroupScreenTest, KickAndDissolveCloseTheScreenAndMarkTheGroupsNoticesRead) {
  struct Case {
    GroupWorld::EventKind kind;
    std::string text;
  };
  login();
  for (const auto& c : {Case{GroupWorld::EventKind::Kick, std::string("您已被请出") + kName + "群"},
                        Case{GroupWorld::EventKind::Dissolve, std::string(kName) + "群已被解散"}}) {
    SCOPED_TRACE(c.text);
    DBColony colony;
    colony.colony_id = kGroup;
    colony.colony_name = kName;
    colony.receive_msg_flag = 1;
    store.store->addColony(colony);
    DBColony twin = colony;  // another group of the same name stays
    twin.colony_id = 4004;
    store.store->addColony(twin);
    openGroup();
    const int closedBefore = facade.closedChats;
    world.fire(c.kind);
    ASSERT_TRUE(runUntil([&] { return facade.closedChats == closedBefore + 1; }));
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"群通知|" + c.text});
    EXPECT_FALSE(store.store->GetColonyById(kGroup));
    EXPECT_TRUE(store.store->GetColonyById(4004)) << "only the group named by id goes";
    for (const auto& notice : store.store->GetCommunityMessageList())
      if (notice.reserve1 == kGroup) {
        EXPECT_EQ(notice.read_status, 1) << notice.title;
      }
    for (auto* alert : ui::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
    group.reset();
    settle();
  }
}

// ---- the join-request and notice list

TEST(ColonyInviteMerge, NoticesGoBeforeTheFirstOlderEntryRequestsFirstOnTies) {
  const auto request = [](std::int32_t uid, std::int32_t time) {
    DBColonyInvite invite;
    invite.uid = uid;
    invite.time = time;
    return invite;
  };
  const auto notice = [](std::int32_t id, std::int32_t time) {
    DBCommunityMessage message;
    message.messageid = id;
    message.time = time;
    return message;
  };
  const auto order = [](const std::vector<ColonyInviteEntry>& list) {
    std::string text;
    for (const auto& entry : list) {
      if (const auto* r = std::get_if<DBColonyInvite>(&entry)) text += "r" + std::to_string(r->uid) + " ";
      else text += "n" + std::to_string(std::get<DBCommunityMessage>(entry).messageid) + " ";
    }
    return text;
  };
  struct Case {
    std::vector<DBColonyInvite> requests;  // newest first, as the store gives them
    std::vector<DBCommunityMessage> notices;
    std::string expected;
  };
  const Case cases[] = {
      {{}, {}, ""},
      {{}, {notice(1, 50), notice(2, 40)}, "n1 n2 "},
      {{request(7, 100), request(8, 50)}, {notice(1, 50)}, "r7 r8 n1 "},
      {{request(7, 100), request(8, 50)}, {notice(1, 120), notice(2, 70), notice(3, 10)}, "n1 r7 n2 r8 n3 "},
  };
  for (const auto& c : cases) EXPECT_EQ(order(mergeInvitesAndNotices(c.requests, c.notices)), c.expected);
}

TEST_F(GroupScreenTest, RequestRowWaitsForTheApplicantsNameThenShowsIt) {
  storeRequestAndNotice(*store.store, kGroup, now() - 10, "短", now() - 20);
  auto& screen = openList();
  // A new account's store starts with its welcome notice, long enough for a taller row.
  ASSERT_EQ(screen.colonyInviteArray().size(), 3u);
  EXPECT_EQ(store.store->getUnReadColonyInviteCount(), 0) << "opening marks everything read";
  EXPECT_EQ(store.store->getUnReadCommunityMessageCount(), 0);
  // A one-line notice stays at 76; a request adds the strip of its buttons (50) to its text.
  for (int row = 0; row < 3; ++row) {
    const auto& entry = screen.colonyInviteArray()[static_cast<std::size_t>(row)];
    const auto* notice = std::get_if<DBCommunityMessage>(&entry);
    const double height = *screen.heightForRowAtIndexPath(*screen.tableViewInController, {0, row});
    if (!notice) {
      EXPECT_GT(height, 85 + 10);
      EXPECT_LT(height, 85 + 30) << "one line: the bare message, no name yet";
    } else if (notice->content == "短") {
      EXPECT_EQ(height, 76);
    } else {
      EXPECT_GT(height, 76) << "the welcome text takes lines";
    }
  }
  auto* cell = dynamic_cast<ColonyInviteCell*>(screen.tableViewInController->cellForRowAtIndexPath({0, requestRow(screen)}));
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->isColonyInviteView->hidden());
  EXPECT_EQ(cell->colonyNameLabel->text(), std::string("[群通知]") + kName);
  EXPECT_EQ(cell->inviteMsgLabel->text(), "申请人信息获取中...");
  // Signed in, the world answers the fetch of the applicant's information.
  login();
  cell = dynamic_cast<ColonyInviteCell*>(screen.tableViewInController->cellForRowAtIndexPath({0, requestRow(screen)}));
  ASSERT_NE(cell, nullptr);
  // The world's notices after the login reload the list: the request's cell is looked up each time.
  ASSERT_TRUE(runUntil([&] {
    cell = dynamic_cast<ColonyInviteCell*>(screen.tableViewInController->cellForRowAtIndexPath({0, requestRow(screen)}));
    const auto* shown = cell ? std::get_if<DBColonyInvite>(&cell->toShowObject) : nullptr;
    return shown && cell->inviteMsgLabel->text() == std::string(GroupWorld::kApplicantName) + "申请加入群：" + shown->inviteMsg;
  })) << (cell ? cell->inviteMsgLabel->text() : std::string("no cell"));
  auto* noticeCell = dynamic_cast<ColonyInviteCell*>(
      screen.tableViewInController->cellForRowAtIndexPath({0, requestRow(screen) == 0 ? 1 : 0}));
  ASSERT_NE(noticeCell, nullptr);
  EXPECT_TRUE(noticeCell->isColonyInviteView->hidden());
  noticeCell->agreeButtonPressed();
  EXPECT_TRUE(noticeCell->agreeIndicator->hidden()) << "a notice row's agree does nothing";
}

// The applicant's portrait comes in after his request's row was drawn with the placeholder: the row
// shows his picture.
TEST_F(GroupScreenTest, RequestRowShowsTheApplicantsPortraitWhenItArrives) {
  storeRequestAndNotice(*store.store, kGroup, now() - 10, "短", now() - 20);
  auto& screen = openList();
  const auto requestCell = [&] {
    return dynamic_cast<ColonyInviteCell*>(screen.tableViewInController->cellForRowAtIndexPath({0, requestRow(screen)}));
  };
  auto* cell = requestCell();
  ASSERT_NE(cell, nullptr);
  const auto placeholder = cell->colonyIconImageView->image();
  ASSERT_NE(placeholder, nullptr);
  ASSERT_FALSE(placeholder->resourceName().empty()) << "no picture of the applicant yet";

  // The applicant's picture is fetched (under another fetcher than the row's), and the fetcher
  // tells everyone who waits for him.
  DBTUser record;
  record.uid = GroupWorld::kApplicant;
  auto fetched = DBTUser_UI::getDBTUser_UI(record, servicepeer::sunsetPng(40, 40), *biz);
  fetched->callPortraitFetchedDelegate();
  settle();
  cell = requestCell();
  ASSERT_NE(cell, nullptr);
  const auto shown = cell->colonyIconImageView->image();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, placeholder);
  EXPECT_TRUE(shown->resourceName().empty()) << "the applicant's own picture";
  EXPECT_EQ(shown->size(), (ui::Size{40, 40}));
}

// Going into the channel tab while the list is open marks what arrived since it opened as read.
TEST_F(GroupScreenTest, EnteringTheChannelTabMarksTheListsNewEntriesRead) {
  auto& screen = openList();
  storeRequestAndNotice(*store.store, kGroup, now() - 10, "新", now() - 5);
  ASSERT_EQ(store.store->getUnReadColonyInviteCount(), 1);
  ASSERT_EQ(store.store->getUnReadCommunityMessageCount(), 1);
  NotificationCenter::defaultCenter().post(ColonyInviteViewController::kEnterChannelNavController);
  EXPECT_EQ(store.store->getUnReadColonyInviteCount(), 0);
  EXPECT_EQ(store.store->getUnReadCommunityMessageCount(), 0);
  EXPECT_EQ(screen.colonyInviteArray().size(), 1u) << "the list itself is not reloaded";
}

// A notice to the list reloads it; it marks everything read only while the channel tab (index 1) is
// the one selected, where the person sees the list.
TEST_F(GroupScreenTest, ANoticeMarksTheListReadOnlyWhileTheChannelTabIsSelected) {
  struct TabbedHost : StandaloneGroupHost {
    int tab = 0;
    int selectedTabIndex() const override { return tab; }
  };
  auto tabs = std::make_shared<TabbedHost>();
  host = tabs;
  auto& screen = openList();
  for (const int tab : {0, 1}) {
    SCOPED_TRACE(tab);
    tabs->tab = tab;
    storeRequestAndNotice(*store.store, kGroup + tab, now() - 10 + tab, "新" + std::to_string(tab), now() - 5 + tab);
    ASSERT_EQ(store.store->getUnReadColonyInviteCount(), 1 + (tab == 0 ? 0 : 1));
    const auto before = screen.colonyInviteArray().size();
    NotificationTaskData task;
    task.uri = pb::ZProto_TypeImRejectAddForumNotify;
    task.pro = std::make_shared<pb::ZProto>();
    biz->DispatchNotification(task);
    driver->settle();
    EXPECT_EQ(screen.colonyInviteArray().size(), before + 2) << "the list is loaded again";
    EXPECT_EQ(store.store->getUnReadColonyInviteCount(), tab == 1 ? 0 : 1);
    EXPECT_EQ(store.store->getUnReadCommunityMessageCount(), tab == 1 ? 0 : 1);
  }
  // Covered by another screen, the list is reloaded but marks nothing read: the grid counts the
  // notice nobody saw.
  screen.navigationController()->pushViewController(std::make_shared<ui::ViewController>(), false);
  driver->settle();
  ASSERT_FALSE(screen.isVisible());
  storeRequestAndNotice(*store.store, kGroup + 2, now() - 8, "新2", now() - 3);
  NotificationTaskData task;
  task.uri = pb::ZProto_TypeImRejectAddForumNotify;
  task.pro = std::make_shared<pb::ZProto>();
  biz->DispatchNotification(task);
  driver->settle();
  EXPECT_EQ(store.store->getUnReadColonyInviteCount(), 1);
  EXPECT_EQ(store.store->getUnReadCommunityMessageCount(), 1);
}

// The applicant's name arrives after the row was measured and drawn: with it the message takes a
// second line, so the row grows and its buttons move below that line.
TEST_F(GroupScreenTest, RequestRowMakesRoomForTheTextWhenTheNameArrives) {
  DBColonyInvite invite;
  invite.uid = GroupWorld::kApplicant;
  invite.colony_id = kGroup;
  invite.inviteMsg = "我也喜欢唱歌，求加入~";  // one line alone, two with the name before it
  invite.time = now() + 60;                  // the newest entry: the first row
  store.store->addColonyInvite(invite);
  auto& screen = openList();
  auto& table = *screen.tableViewInController;
  const auto requestCell = [&] {
    return dynamic_cast<ColonyInviteCell*>(table.cellForRowAtIndexPath({0, requestRow(screen)}));
  };
  // The text ends above the buttons, and the buttons end inside the row the table gave the cell.
  const auto expectTextClearOfButtons = [&](const char* when) {
    auto* cell = requestCell();
    ASSERT_NE(cell, nullptr) << when;
    const ui::Rect text = cell->inviteMsgLabel->frame();
    const ui::Rect strip = cell->isColonyInviteView->frame();
    const double buttonsTop = strip.minY() + cell->agreeButton->frame().minY();
    const double buttonsBottom = strip.minY() + cell->agreeButton->frame().maxY();
    const ui::Rect row = table.rectForRowAtIndexPath({0, requestRow(screen)});
    EXPECT_LE(text.maxY(), buttonsTop) << when << ": " << cell->inviteMsgLabel->text();
    EXPECT_LE(buttonsBottom, row.size.height) << when << ": " << cell->inviteMsgLabel->text();
    EXPECT_EQ(cell->frame().size.height, row.size.height) << when;
  };
  expectTextClearOfButtons("before the name");
  const std::string withName = std::string(GroupWorld::kApplicantName) + "申请加入群：" + invite.inviteMsg;
  login();
  ASSERT_TRUE(runUntil([&] {
    auto* cell = requestCell();
    return cell && cell->inviteMsgLabel->text() == withName;
  }));
  const double twoLines = table.rectForRowAtIndexPath({0, requestRow(screen)}).size.height;
  EXPECT_GT(requestCell()->inviteMsgLabel->frame().size.height, 20) << "the name pushes the message onto a second line";
  expectTextClearOfButtons("after the name");
  EXPECT_GT(twoLines, 85 + 30) << "the row grew with its text";
}

// The applicant's name already known: however many lines name and message take, the buttons sit
// below the text and inside the row.
TEST_F(GroupScreenTest, RequestRowsFitTheirTextWithKnownNamesOfAnyLength) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"小K", "求加入~"},
      {"小K", "我也喜欢唱歌，求加入~"},
      {"一个名字特别特别长的唱歌爱好者", "我也喜欢唱歌，求加入~"},
      {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "我也喜欢唱歌，每个周末都会来频道里唱几首歌，求加入~/{wx"},
  };
  std::int32_t uid = 5000;
  for (const auto& [name, message] : cases) {
    DBTUser applicant;
    applicant.uid = ++uid;
    applicant.nickname = name;
    store.store->AddUser(applicant);
    DBColonyInvite invite;
    invite.uid = uid;
    invite.colony_id = kGroup;
    invite.inviteMsg = message;
    invite.time = now() - uid;
    store.store->addColonyInvite(invite);
  }
  auto& screen = openList();
  auto& table = *screen.tableViewInController;
  int checked = 0;
  for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
    const auto* request = std::get_if<DBColonyInvite>(&screen.colonyInviteArray()[static_cast<std::size_t>(row)]);
    if (!request || request->uid <= 5000) continue;
    table.scrollToRowAtIndexPath({0, row}, ui::ScrollPosition::Top, false);
    table.layoutIfNeeded();
    auto* cell = dynamic_cast<ColonyInviteCell*>(table.cellForRowAtIndexPath({0, row}));
    ASSERT_NE(cell, nullptr) << row;
    SCOPED_TRACE(cell->inviteMsgLabel->text());
    const ui::Rect text = cell->inviteMsgLabel->frame();
    const ui::Rect strip = cell->isColonyInviteView->frame();
    EXPECT_LE(text.maxY(), strip.minY() + cell->agreeButton->frame().minY());
    EXPECT_LE(strip.minY() + cell->agreeButton->frame().maxY(), table.rectForRowAtIndexPath({0, row}).size.height);
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

// An agree the service never answers stops its spinner after ten seconds, so that the user can
// try again.
TEST_F(GroupScreenTest, AnAgreeWithoutAnAnswerStopsItsSpinnerAfterTenSeconds) {
  auto& screen = openList();
  storeRequest(*store.store, kGroup, now());
  screen.loadArrayFromDB();
  screen.tableViewInController->reloadData();
  ASSERT_GE(requestRow(screen), 0);
  auto* cell = dynamic_cast<ColonyInviteCell*>(screen.tableViewInController->cellForRowAtIndexPath({0, requestRow(screen)}));
  ASSERT_NE(cell, nullptr);
  // Signed in as far as the screen can tell, but with no link: no answer can come.
  biz->state.loginedSuccess = true;
  cell->agreeButtonPressed();
  EXPECT_FALSE(cell->agreeIndicator->hidden());
  clock->advance(ColonyInviteCell::kAgreeTimeout - std::chrono::seconds(1));
  driver->settle();
  EXPECT_FALSE(cell->agreeIndicator->hidden());
  clock->advance(std::chrono::seconds(1));
  driver->settle();
  EXPECT_TRUE(cell->agreeIndicator->hidden());
  EXPECT_TRUE(cell->rejectIndicator->hidden());
  biz->state.loginedSuccess = false;
}

TEST_F(GroupScreenTest, AgreeSendsTheAnswerRejectStaysLocal) {
  auto& screen = openList();
  // Logged out: the alert and nothing sent.
  storeRequest(*store.store, kGroup, now());
  screen.loadArrayFromDB();
  screen.tableViewInController->reloadData();
  auto* cell = dynamic_cast<ColonyInviteCell*>(screen.tableViewInController->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  cell->agreeButtonPressed();
  EXPECT_EQ(alertTexts(), std::vector<std::string>{std::string("你未登录，请登录后再试！") +
                                                   "|你未登录，请登录后再试"});
  for (auto* alert : ui::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);

  // Logged in: the world's join request arrives and lists itself; agreeing sends uri 267.
  login();
  ASSERT_TRUE(runUntil([&] { return requestRow(screen) >= 0; }));
  cell = dynamic_cast<ColonyInviteCell*>(screen.tableViewInController->cellForRowAtIndexPath({0, requestRow(screen)}));
  ASSERT_NE(cell, nullptr);
  cell->agreeButtonPressed();
  EXPECT_FALSE(cell->agreeIndicator->hidden());
  ASSERT_TRUE(runUntil([&] { return !sent(pb::ZProto_TypeImForumAddForumAck).empty(); }));
  const auto answer = sent(pb::ZProto_TypeImForumAddForumAck).front().imforumaddforumack();
  EXPECT_EQ(answer.forumid(), static_cast<std::uint32_t>(kGroup));
  EXPECT_EQ(answer.requestoruid(), GroupWorld::kApplicant);
  EXPECT_TRUE(answer.approved());
  // The service's answer (268) stops the spinner and the agreed request leaves the list.
  ASSERT_TRUE(runUntil([&] { return cell->agreeIndicator->hidden(); }));
  ASSERT_TRUE(runUntil([&] { return requestRow(screen) < 0; }));

  // Rejecting drops the request here and sends nothing.
  storeRequest(*store.store, kGroup, now());
  screen.loadArrayFromDB();
  screen.tableViewInController->reloadData();
  cell = dynamic_cast<ColonyInviteCell*>(screen.tableViewInController->cellForRowAtIndexPath({0, requestRow(screen)}));
  ASSERT_NE(cell, nullptr);
  const auto answers = sent(pb::ZProto_TypeImForumAddForumAck).size();
  cell->rejectButtonPressed();
  settle();
  EXPECT_LT(requestRow(screen), 0);
  EXPECT_FALSE(store.store->GetColonyInviteByUid(GroupWorld::kApplicant, kGroup));
  EXPECT_EQ(sent(pb::ZProto_TypeImForumAddForumAck).size(), answers);
}

}  // namespace
}  // namespace zorva::im::test

namespace zorva::im::test {
namespace {

// A notice's own icon is fetched once however often its rows are drawn, into the picture folder
// under the digest of its address; an address that names no file is never fetched.
TEST_F(GroupScreenTest, NoticeIconsAreFetchedOncePerAddressUnderTheirDigest) {
  zorva::test::LoopbackHttpServer http;
  std::atomic<int> hits{0};
  ui::Bitmap icon(45, 45);
  icon.fill(0xE08030FF);
  const std::string png = icon.encodePng().value_or(std::string());
  http.server().Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& response) {
    ++hits;
    response.set_content(png, "image/png");
  });
  http.start();
  NetworkTaskMgr2::setShared(std::make_shared<NetworkTaskMgr2>());
  const std::string address = http.url("/notice-icon.png");
  for (const auto& [logo, time] : {std::pair{address, now() - 10}, std::pair{address, now() - 20},
                                   std::pair{http.url("/.."), now() - 30}}) {
    DBCommunityMessage notice;
    notice.title = "社区消息";
    notice.content = "活动";
    notice.reserve3 = logo;
    notice.time = time;
    store.store->addCommunityMessage(notice);
  }
  auto& screen = openList();
  const auto file = Utils::getLocalImageFilePath(address);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->filename().string(), *Utils::mediaFileNameForAddress(address));
  ASSERT_TRUE(runUntil([&] { return files::exists(*file); }));
  settle();
  for (int i = 0; i < 3; ++i) {
    screen.tableViewInController->reloadData();
    settle();
  }
  EXPECT_EQ(hits.load(), 1);
  // The rows of that address now show the fetched icon; the others keep the default one.
  const auto& rows = screen.colonyInviteArray();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const auto* notice = std::get_if<DBCommunityMessage>(&rows[row]);
    ASSERT_NE(notice, nullptr);
    auto* cell = dynamic_cast<ColonyInviteCell*>(screen.tableViewInController->cellForRowAtIndexPath({0, static_cast<int>(row)}));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->colonyIconImageView->image(), nullptr);
    EXPECT_EQ(cell->colonyIconImageView->image()->resourceName(),
              notice->reserve3 == address ? std::string() : std::string("icon_yuyin_tongzhi.png"))
        << row;
  }
  loop.runUntil([&] { return NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount() == 0; }, 5s);
  NetworkTaskMgr2::setShared(nullptr);
}

}  // namespace
}  // namespace zorva::im::test
