#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/im/chat/ChatFixture.h"
#include "im/chat/VoiceNoteAdapters.h"
#include "im/chat/ConversationImgPreview.h"
#include "im/chat/PictureSaving.h"
#include "im/chat/UIMsgCell.h"
#include "im/buddy/Secretary.h"
#include "foundation/transfer/UpdateHost.h"
#include "foundation/device/DisplayText.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/qt/WindowHost.h"
#include "foundation/ports/ImBizPort.h"
#include "foundation/ports/TransferPorts.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "tests/media/support/DeviceAudioPorts.h"
#include "media/client/AudioMgr.h"
#include "media/device/AudioDevice.h"
#include "media/device/Wav.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/client/AudioMgrFakes.h"
#include "tools/mediapeer/PeerSpeech.h"
#include "tests/foundation/transfer/TransferFakes.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TaggedJpeg.h"
#include "tools/servicepeer/BuddyResponder.h"
#include "tools/servicepeer/ChatMediaServer.h"
#include "tools/servicepeer/ChatWorld.h"
#include "widgets/SmileIconViewController.h"
#include "widgets/richtext/LinkViews.h"
#include "widgets/richtext/VoiceNoteViews.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::im::test {
namespace {

using namespace std::chrono_literals;
using servicepeer::BuddyResponder;
constexpr std::int32_t kT0 = 1'700'000'000;

// The service's answer to a sign-out time query: the peer signed out at that time.
void answerLastLogout(servicepeer::ServicePeer& peer, std::int32_t uid, std::uint32_t time) {
  pb::ZProto answer;
  answer.set_uri(pb::ZProto_TypeLastLogoutQueryAck);
  auto* log = answer.mutable_lastlogoutqueryack()->add_logs();
  log->set_uid(static_cast<std::uint32_t>(uid));
  log->set_logout(time);
  peer.sendEnvelope(answer);
}

// Stands for the buddy list, which hears the status notices before any chat opened after it and
// writes them into the buddy cache the chat's header reads.
class ListedStatuses : public ImBizNotificationToUIDelegate {
 public:
  explicit ListedStatuses(std::shared_ptr<MemoryBuddyListHost> buddies) : buddies_(std::move(buddies)) {}
  void BizNotificationToUI(std::int32_t, std::int32_t, const BizDataArray& data) override {
    for (const auto& item : data)
      if (const auto* status = std::any_cast<pb::UserStatus>(&item))
        if (auto user = buddies_->getUserByUID(static_cast<std::int32_t>(status->uid()))) user->status = *status;
  }

 private:
  std::shared_ptr<MemoryBuddyListHost> buddies_;
};

// ---- history pages

// moveView shifts a view's origin by the deltas and keeps its size.
TEST(ConversationMoveView, TheOriginMovesByTheDeltasAndTheSizeStays) {
  struct Case {
    double dx, dy;
    ui::Rect after;
  };
  const Case cases[] = {{-50, 0, ui::Rect::make(-40, 20, 30, 40)},
                        {50, 0, ui::Rect::make(60, 20, 30, 40)},
                        {0, -7.5, ui::Rect::make(10, 12.5, 30, 40)},
                        {0, 0, ui::Rect::make(10, 20, 30, 40)}};
  for (const auto& c : cases) {
    ui::View view(ui::Rect::make(10, 20, 30, 40));
    BaseConversationController::moveView(view, c.dx, c.dy);
    EXPECT_EQ(view.frame(), c.after) << c.dx << "," << c.dy;
  }
}

// The profile opens from the profile button only; onViewDetail leaves the screen where it is.
TEST_F(ChatScreenTest, OnlyTheProfileButtonOpensTheProfile) {
  auto& chat = open();
  chat.onViewDetail();
  EXPECT_TRUE(facade.profiles.empty());
  EXPECT_TRUE(facade.pushed.empty());
  chat.onCheckDetail();
  EXPECT_EQ(facade.profiles, std::vector<std::int32_t>{kPeer});
}

TEST_F(ChatScreenTest, FirstPageAndTheShowHistoryButton) {
  struct Case {
    int stored;
    std::size_t firstPage;
    bool button;
  };
  for (const Case c : {Case{25, 25, false}, Case{26, 25, true}, Case{3, 3, false}}) {
    SCOPED_TRACE(c.stored);
    store.store->DelFriendMsg(kPeer);
    for (int i = 0; i < c.stored; ++i) stored(kOwn, 100 + i, "m" + std::to_string(i), 3, kT0 + i * 600);
    auto& chat = open();
    EXPECT_EQ(chat.mModel().size(), c.firstPage);
    EXPECT_EQ(chat.mHasMoreSeg(), c.button);
    EXPECT_EQ(!chat.mDisplayMoreButton->hidden(), c.button);
    EXPECT_EQ(chat.mDlgTable->tableHeaderView()->frame().size.height, c.button ? 92 : 56);
    EXPECT_EQ(chat.mModel().back().text, "m" + std::to_string(c.stored - 1)) << "the newest row is at the bottom";
  }
}

TEST_F(ChatScreenTest, TheScreenKeepsASecretaryWithItselfAsTheDelegate) {
  auto& chat = open();
  ASSERT_NE(chat.secy(), nullptr);
  EXPECT_EQ(chat.secy()->delegate.lock().get(), static_cast<SECYDelegate*>(&chat));
  chat.secy()->sendMsg(*store.store);  // the screen has nothing to do with the line
  EXPECT_EQ(store.store->GetLastMessageForUser(10)->text, "你好啊！Zorva小秘书为你服务！");
}

TEST_F(ChatScreenTest, OlderPageGoesOnTopWithAFullDateTimeLine) {
  for (int i = 0; i < 26; ++i) stored(kOwn, 100 + i, "m" + std::to_string(i), 3, kT0 + i * 600);
  auto& chat = open();
  chat.mDlgTable->setContentOffset(ui::Point{0, 0});  // scrolled up to the header
  ASSERT_TRUE(driver->tap(*chat.mDisplayMoreButton)) << driver->lastError();
  ASSERT_EQ(chat.mModel().size(), 26u);
  EXPECT_EQ(chat.mModel().front().text, "m0");
  EXPECT_EQ(chat.mLastPageRowId(), 1);
  EXPECT_FALSE(chat.mHasMoreSeg());
  EXPECT_TRUE(chat.mDisplayMoreButton->hidden());
  EXPECT_EQ(chat.convertTimestampWhenNeededForRow(1), getFormattedTimeFromTimestamp(kT0 + 600));
  EXPECT_EQ(chat.convertTimestampWhenNeededForRow(0), getFormattedTimeFromTimestamp(kT0));
}

// Pages are keyed by message: what arrives, is sent or deleted while pages are shown neither
// repeats nor hides an older row.
TEST_F(ChatScreenTest, PagingStaysWholeAcrossArrivalsSendsAndDeletes) {
  login();
  for (int i = 0; i < 30; ++i) stored(i % 2 ? kPeer : kOwn, 100 + i, "m" + std::to_string(i), i % 2 ? 1 : 3, kT0 + i);
  auto& chat = open();
  ASSERT_EQ(chat.mModel().size(), 25u);
  chat.sendMessage("new", 0);
  responder.pushMessages({BuddyResponder::message(kPeer, 900, "arrived")}, false);
  ASSERT_TRUE(runUntil([&] { return chat.mModel().size() == 27; }));
  chat.deleteRow(3);
  chat.onLoadMoreMsg();
  std::vector<std::string> expected;
  for (int i = 0; i < 30; ++i)
    if (i != 8) expected.push_back("m" + std::to_string(i));  // row 3 of the first page was m8
  expected.push_back("new");
  expected.push_back("arrived");
  EXPECT_EQ(rowTexts(), expected);
}

TEST_F(ChatScreenTest, TimeLinesFromSixtySecondsApart) {
  stored(kOwn, 1, "a", 3, kT0);
  stored(kOwn, 2, "b", 3, kT0 + 59);
  stored(kOwn, 3, "c", 3, kT0 + 119);
  auto& chat = open();
  EXPECT_EQ(chat.convertTimestampWhenNeededForRow(0), getFormattedTimeFromTimestamp(kT0));
  EXPECT_FALSE(chat.convertTimestampWhenNeededForRow(1)) << "59 s after the row before";
  EXPECT_TRUE(chat.convertTimestampWhenNeededForRow(2)) << "60 s after the row before";
  EXPECT_FALSE(chat.convertTimestampWhenNeededForRow(3));
  // The rows' heights follow: a time line adds 30 points.
  const double withLine = *chat.heightForRowAtIndexPath(*chat.mDlgTable, {0, 0});
  const double without = *chat.heightForRowAtIndexPath(*chat.mDlgTable, {0, 1});
  EXPECT_EQ(withLine - without, 30);
}

// ---- unread accounting and read marks

TEST_F(ChatScreenTest, OpeningMarksTextsReadAndVoiceNotesShown) {
  login();
  stored(kPeer, 1, "t1", 0, kT0);
  stored(kPeer, 2, voiceNote("a"), 0, kT0 + 1);
  stored(kPeer, 3, "t2", 0, kT0 + 2);
  stored(kPeer, 4, voiceNote("b"), 0, kT0 + 3);
  stored(kPeer, 5, "t3", 0, kT0 + 4);
  store.store->UpdateUnreadMsgCount(5, kPeer);
  open();
  ASSERT_TRUE(runUntil([&] { return readMarks().size() == 3; }));
  settle();
  EXPECT_EQ(readMarks(), (std::vector<std::int32_t>{1, 3, 5}));
  EXPECT_EQ(stateOf(2, kPeer), 2);
  EXPECT_EQ(stateOf(4, kPeer), 2);
  EXPECT_EQ(store.store->GetUserByUid(kPeer)->unreadMessageCount, 2);
  // The unplayed marks show on the two voice rows.
  for (int row : {1, 3}) {
    auto* cell = screen->mDlgTable->cellForRowAtIndexPath({0, row});
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->viewWithTag(UIMsgCell::kUnplayedTag)->hidden());
  }
}

TEST_F(ChatScreenTest, UnreadBeyondTheFirstPageAreCountedOnTheButton) {
  for (int i = 0; i < 5; ++i) stored(kOwn, 50 + i, "old", 3, kT0 + i);
  for (int i = 0; i < 30; ++i) stored(kPeer, 100 + i, "u" + std::to_string(i), 0, kT0 + 100 + i);
  auto& chat = open();
  EXPECT_EQ(chat.mDisplayMoreButton->titleForState(ui::ControlState::Normal), "查看历史消息(还有5条未读消息)");
  EXPECT_EQ(store.store->GetUnreadMsgCountForUser(kPeer), 5);
  chat.onLoadMoreMsg();
  EXPECT_EQ(chat.mModel().size(), 35u);
  EXPECT_EQ(store.store->GetUnreadMsgCountForUser(kPeer), 0) << "older unread rows are marked once, when shown";
}

// ---- arrivals

TEST_F(ChatScreenTest, ArrivalsAreAddedWhileActiveAndOnBecomingActive) {
  login();
  auto& chat = open();
  responder.pushMessages({BuddyResponder::message(kPeer, 7, "hello")}, false);
  ASSERT_TRUE(runUntil([&] { return chat.mModel().size() == 1; }));
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"hello"}));
  ASSERT_TRUE(runUntil([&] { return readMarks() == std::vector<std::int32_t>{7}; }));

  shell->active = false;
  responder.pushMessages({BuddyResponder::message(kPeer, 8, "later")}, false);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImMsgReceivedAck) == 2; }));
  settle();
  EXPECT_EQ(chat.mModel().size(), 1u) << "nothing is added in the background";
  EXPECT_EQ(stateOf(8, kPeer), 0);
  shell->active = true;
  NotificationCenter::defaultCenter().post(BaseConversationController::kBecomeActiveNotification);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"hello", "later"}));
  EXPECT_EQ(stateOf(8, kPeer), 1);
  // Another peer's message and a repeat of a shown one add nothing.
  responder.pushMessages({BuddyResponder::message(1002, 9, "other"), BuddyResponder::message(kPeer, 8, "later")}, false);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImMsgReceivedAck) == 3; }));
  settle();
  EXPECT_EQ(chat.mModel().size(), 2u);
}

// A picture or voice note is stored when it comes and turns unread on the same row once its media
// is in, which can be after a later message is already on show, or after another picture's media
// that came later. The open chat shows every such row once, where its row puts it, marks it read,
// and the peer's unread count goes back to nothing.
TEST_F(ChatScreenTest, MediaWhoseDownloadEndsLateShowsInPlaceAndIsRead) {
  enum Kind { kText, kMediaComes, kVoiceComes, kMediaIn, kOpen };
  struct Step {
    Kind kind;
    std::int32_t msgId = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::int32_t> rows;  // the message ids shown, top to bottom
  };
  const std::vector<Case> cases = {
      {"a picture, then a text before the picture is in",
       {{kOpen}, {kMediaComes, 10}, {kText, 11}, {kMediaIn, 10}},
       {10, 11}},
      {"two pictures whose downloads end out of order",
       {{kOpen}, {kMediaComes, 10}, {kMediaComes, 11}, {kMediaIn, 11}, {kMediaIn, 10}},
       {10, 11}},
      {"a picture on show, still downloading, when the chat opened",
       {{kText, 9}, {kMediaComes, 10}, {kOpen}, {kMediaIn, 10}, {kText, 11}},
       {9, 10, 11}},
      {"a voice note, then a picture, then a text, their media in backwards",
       {{kOpen}, {kVoiceComes, 10}, {kMediaComes, 11}, {kText, 12}, {kMediaIn, 11}, {kMediaIn, 10}},
       {10, 11, 12}},
  };
  login();
  const std::string picture = "[dyimg]http://p.example/late.png[/dyimg]";
  files::writeAtomically(*Utils::getLocalImageFilePath("http://p.example/late.png"),
                         *files::read(AppFolders::shared().resource("male_zorva_bear.png")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.store->DelFriendMsg(kPeer);
    store.store->UpdateUnreadMsgCount(0, kPeer);
    const auto marksBefore = readMarks().size();
    // What the incoming handlers and the media downloader do, then the notice that reaches the screen.
    const auto announce = [&] { screen->BizNotificationToUI(0, pb::ZProto_TypeImMsgReceivedReq, {}); };
    const auto count = [&] {
      store.store->UpdateUnreadMsgCount(store.store->GetUnreadMsgCountForUser(kPeer), kPeer);
    };
    std::int32_t time = kT0;
    for (const auto& step : c.steps) {
      switch (step.kind) {
        case kOpen:
          open();
          break;
        case kText:
          stored(kPeer, step.msgId, "t" + std::to_string(step.msgId), 0, ++time);
          count();
          if (screen) announce();
          break;
        case kMediaComes:
        case kVoiceComes:
          stored(kPeer, step.msgId, step.kind == kVoiceComes ? voiceNote("late") : picture, -1, ++time);
          break;
        case kMediaIn:
          store.store->UpdateIncomingMsgState(step.msgId, "", 0, kPeer, kOwn);
          count();
          if (screen) announce();
          break;
      }
    }
    std::vector<std::int32_t> shown;
    for (const auto& row : screen->mModel()) shown.push_back(row.msgId);
    EXPECT_EQ(shown, c.rows);
    ASSERT_EQ(screen->mDlgTable->numberOfRowsInSection(0), static_cast<int>(c.rows.size()));
    for (const auto id : c.rows) EXPECT_GT(stateOf(id, kPeer), 0) << id << " is still unread";
    // Each text or picture is marked read with the peer once; a voice note is marked when played,
    // and counts on the badge until then.
    const auto voiceNotes = static_cast<std::size_t>(
        std::count_if(c.steps.begin(), c.steps.end(), [](const Step& step) { return step.kind == kVoiceComes; }));
    EXPECT_EQ(store.store->GetUserByUid(kPeer)->unreadMessageCount, static_cast<std::int32_t>(voiceNotes))
        << "the peer's badge";
    ASSERT_TRUE(runUntil([&] { return readMarks().size() - marksBefore == c.rows.size() - voiceNotes; }))
        << readMarks().size() - marksBefore;
    // Nothing more on a repeated notice.
    announce();
    EXPECT_EQ(screen->mModel().size(), c.rows.size());
    facade.top = nullptr;
    window->setRootViewController(nullptr);
    screen.reset();
    driver->settle();
  }
}

// ---- deleting and copying

// While the chat is open: a message the client stores itself (a call record, say) joins the end of
// the list when it belongs to this chat, and a fetched picture redraws the list when it is this
// peer's; the other conversations' leave it as it is.
TEST_F(ChatScreenTest, LocalMessagesAndFetchedPicturesReachOnlyTheirOwnChat) {
  login();
  stored(kPeer, 1, "see http://a.example/p", 1, kT0);
  auto& chat = open();
  const auto linkView = [&] { return firstRowLinkView(*chat.mDlgTable); };
  struct Case {
    const char* what;
    std::function<void()> act;
    std::size_t rows;
    bool redrawn;
  };
  const std::vector<Case> cases = {
      {"a call record stored for another peer",
       [&] { ImBiz::addLocalMessage(*store.store, "[dyset]0[/dyset]@ 未接通", 4242, kOwn, 4242, 2); }, 1, false},
      {"a call record stored for this peer",
       [&] { ImBiz::addLocalMessage(*store.store, "[dyset]3[/dyset]@ 通话 00:10", kPeer, kOwn, kPeer, 2); }, 2, false},
      {"another peer's picture fetched",
       [&] {
         NotificationCenter::defaultCenter().post(BaseConversationController::kDownloadImImageNotification, nullptr,
                                                  Value{{"key_user_id", 4242}, {"key_task_id", 1}, {"key_result", "result_ok"}});
       },
       2, false},
      {"this peer's picture fetched",
       [&] {
         NotificationCenter::defaultCenter().post(BaseConversationController::kDownloadImImageNotification, nullptr,
                                                  Value{{"key_user_id", kPeer}, {"key_task_id", 1}, {"key_result", "result_ok"}});
       },
       2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = linkView();
    ASSERT_NE(before, nullptr);
    c.act();
    driver->settle();
    EXPECT_EQ(chat.mModel().size(), c.rows);
    EXPECT_EQ(chat.mDlgTable->numberOfRowsInSection(0), static_cast<int>(c.rows));
    EXPECT_EQ(linkView() != before, c.redrawn);
  }
  EXPECT_EQ(chat.mModel().back().text, "[dyset]3[/dyset]@ 通话 00:10");
  EXPECT_EQ(chat.mModel().back().conversationId, kPeer);
}

// A list that refuses the sent message's row is reloaded whole, and the log says so; the message
// is stored and shown all the same.
TEST_F(ChatScreenTest, ARefusedRowIsLoggedAndTheListReloaded) {
  login();
  auto& chat = open();
  // A data source that does not grow, so the table refuses the new row.
  struct Frozen : ui::TableViewDataSource {
    int numberOfRowsInSection(ui::TableView&, int) override { return 0; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath) override {
      return std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "frozen");
    }
  };
  auto frozen = std::make_shared<Frozen>();
  chat.mDlgTable->setDataSource(frozen);
  {
    zorva::test::LogTrap log(home.path() / "logs");
    chat.sendMessage("你好", 0);
    const std::string written = log.everything();
    EXPECT_NE(written.find("[CONVERSATION:WARNING] baseConversationController.sendMessage:TMsgType: call "
                           "insertRowsAtIndexPaths:withRowAnimation: at [0, 0] except, mModel.count=1, using reloadData."),
              std::string::npos)
        << written;
  }
  chat.mDlgTable->setDataSource(screen);
  chat.reloadView();
  driver->settle();
  ASSERT_EQ(chat.mModel().size(), 1u);
  EXPECT_EQ(chat.mDlgTable->numberOfRowsInSection(0), 1);
  EXPECT_EQ(store.store->GetMsgCountByConversationId(kPeer), 1) << "stored all the same";
}

TEST_F(ChatScreenTest, DeletingAnUnreadVoiceNoteLowersTheCountAndKeepsSharedFiles) {
  login();
  const std::string shared = voiceNote("shared");
  const std::string own = voiceNote("own");
  stored(kPeer, 1, shared, 0, kT0);
  stored(kPeer, 2, shared, 0, kT0 + 1);
  stored(kPeer, 3, own, 0, kT0 + 2);
  store.store->UpdateUnreadMsgCount(3, kPeer);
  auto& chat = open();  // the three become state 2: still unread
  EXPECT_EQ(store.store->GetUserByUid(kPeer)->unreadMessageCount, 3);
  const auto fileOf = [](const std::string& text) {
    return *Utils::getLocalAudioFilePath(Utils::substringForRange(text, Utils::parseAudioUrl(text)));
  };
  ASSERT_TRUE(input().swipeToDelete(*chat.mDlgTable, {0, 0})) << driver->lastError();
  EXPECT_EQ(store.store->GetUserByUid(kPeer)->unreadMessageCount, 2);
  EXPECT_TRUE(std::filesystem::exists(fileOf(shared))) << "another message still uses the file";
  chat.deleteRow(1);  // the own note
  EXPECT_FALSE(std::filesystem::exists(fileOf(own)));
  EXPECT_EQ(store.store->GetMsgCountByConversationId(kPeer), 1);
  store.store->UpdateUnreadMsgCount(0, kPeer);
  chat.deleteRow(0);
  EXPECT_EQ(store.store->GetUserByUid(kPeer)->unreadMessageCount, 0) << "never below 0";
  EXPECT_FALSE(std::filesystem::exists(fileOf(shared)));
}

TEST_F(ChatScreenTest, DeleteAllEmptiesTheConversation) {
  for (int i = 0; i < 30; ++i) stored(kOwn, 100 + i, "m", 3, kT0 + i);
  auto& chat = open();
  // Edit mode's delete-all button in the header.
  chat.mRemoveAllButton->setHidden(false);
  chat.mBackButton->setHidden(true);
  ASSERT_TRUE(driver->tap(*chat.mRemoveAllButton)) << driver->lastError();
  ASSERT_NE(driver->actionSheet(), nullptr);
  EXPECT_EQ(driver->actionSheet()->title(), "删除全部历史消息？");
  ASSERT_TRUE(driver->pressSheetButton("删除"));
  EXPECT_TRUE(chat.mModel().empty());
  EXPECT_EQ(store.store->GetMsgCountByConversationId(kPeer), 0);
  EXPECT_TRUE(chat.mDisplayMoreButton->hidden());
  EXPECT_EQ(chat.mDlgTable->tableHeaderView()->frame().size.height, 56);
}

// The header's clear button asks first; cancelling keeps every message.
TEST_F(ChatScreenTest, TheClearButtonAsksAndCancelKeepsTheConversation) {
  stored(kOwn, 100, "m", 3, kT0);
  auto& chat = open();
  ASSERT_FALSE(chat.mEditAll->hidden());
  ASSERT_TRUE(driver->tap(*chat.mEditAll)) << driver->lastError();
  ASSERT_NE(driver->actionSheet(), nullptr);
  EXPECT_EQ(driver->actionSheet()->title(), "删除全部历史消息？");
  ASSERT_TRUE(driver->pressSheetButton("取消"));
  EXPECT_EQ(chat.mModel().size(), 1u);
  EXPECT_EQ(store.store->GetMsgCountByConversationId(kPeer), 1);
  EXPECT_FALSE(chat.mEditAll->hidden());
}

TEST_F(ChatScreenTest, CopyGivesSmileyNamesTrimmed) {
  stored(kPeer, 1, "  你好/{wx  ", 1, kT0);
  auto& chat = open();
  auto* text = chat.mDlgTable->cellForRowAtIndexPath({0, 0})->viewWithTag(UIMsgCell::kTextTag);
  ASSERT_NE(text, nullptr);
  driver->longPress(*text);
  ASSERT_FALSE(chat.mCopyButton->hidden());
  EXPECT_GE(chat.mCopyButton->frame().minY(), 1 - chat.view().convertRectToView(chat.view().bounds(), nullptr).minY());
  ASSERT_TRUE(driver->tap(*chat.mCopyButton)) << driver->lastError();
  EXPECT_EQ(ui::Pasteboard::general().string(), "你好[微笑]");
  EXPECT_TRUE(chat.mCopyButton->hidden());
}

// ---- composing

TEST_F(ChatScreenTest, SendKeySendsTrimmedTextWithSmileyCodesAndIgnoresBlanks) {
  login();
  auto& chat = open();
  auto& field = chat.mMsgEdit->internalTextView();
  ASSERT_TRUE(input().focus(field));
  for (const char* blank : {"  \n ", "\u3000\u3000", " \u00a0\t\u3000\r\n"}) {  // full-width spaces from Chinese input
    chat.mMsgEdit->setText(blank);
    ASSERT_TRUE(input().pressReturn());
    EXPECT_TRUE(chat.mModel().empty()) << blank;
    EXPECT_EQ(chat.mMsgEdit->text(), blank) << "a blank text stays in the field";
  }

  chat.mMsgEdit->setText("");
  ASSERT_TRUE(input().type("你好"));
  chat.onPickSmiley();
  ASSERT_TRUE(chat.mSmileIconView);
  EXPECT_EQ(field.inputView, chat.mSmileIconView);
  chat.mMsgEdit->setSelectedRange({1, 1});
  chat.keyboardInputSmile("[微笑]");
  EXPECT_EQ(chat.mMsgEdit->text(), "你[微笑]好") << "at the selection's start, the selection kept";
  chat.mMsgEdit->setText("\u3000你好[微笑]\u3000");
  EXPECT_EQ(field.inputView, nullptr) << "a chosen smiley brings the keyboard back";
  ASSERT_TRUE(input().pressReturn());
  ASSERT_EQ(chat.mModel().size(), 1u);
  EXPECT_EQ(chat.mModel()[0].text, "你好/{wx");
  EXPECT_EQ(chat.mMsgEdit->text(), "");
  EXPECT_TRUE(store.store->GetUserByUid(kPeer)->latestMessage.ends_with("你好[微笑]"));
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImMsgSendReq) >= 1; }));
  EXPECT_EQ(peer.received().back().immsgsendreq().msglist(0).msgtext(), "你好/{wx");
}

// The bar and the list follow the keyboard in its own animation when it comes, and in one of 0.3 s
// ("Curl") when it goes: drawn where they were at first, where the keyboard leaves room at the end.
TEST_F(ChatScreenTest, TheBarAndTheListMoveWithTheKeyboardAnimated) {
  auto& chat = open();
  auto& animator = ui::Animator::shared();
  const ui::Rect barBefore = chat.mToolBar->frame();
  const ui::Rect listBefore = chat.mDlgTable->frame();
  ASSERT_EQ(barBefore.minY(), 460 - 40 - 44);
  ASSERT_EQ(listBefore.maxY(), barBefore.minY());

  auto& field = chat.mMsgEdit->internalTextView();
  ASSERT_TRUE(input().focus(field));
  const ui::Rect barUp = chat.mToolBar->frame();
  const ui::Rect listUp = chat.mDlgTable->frame();
  EXPECT_LT(barUp.minY(), barBefore.minY()) << "the bar sits on the keyboard";
  EXPECT_EQ(barUp.size, barBefore.size);
  EXPECT_EQ(listUp.minY(), listBefore.minY());
  EXPECT_EQ(listUp.maxY(), barUp.minY()) << "the list ends at the bar";
  EXPECT_TRUE(chat.mBottomBar->hidden());
  ASSERT_TRUE(animator.isAnimating(*chat.mToolBar)) << "the bar jumped";
  ASSERT_TRUE(animator.isAnimating(*chat.mDlgTable)) << "the list jumped";
  EXPECT_EQ(chat.mToolBar->presentation(clock->now()).frame(), barBefore) << "drawn where it was at first";
  driver->advanceSeconds(ui::Keyboard::AnimationDuration);
  EXPECT_FALSE(animator.isAnimating(*chat.mToolBar)) << "with the keyboard's own duration";
  EXPECT_EQ(chat.mToolBar->presentation(clock->now()).frame(), barUp);

  field.resignFirstResponder();
  EXPECT_EQ(chat.mToolBar->frame(), barBefore);
  EXPECT_EQ(chat.mDlgTable->frame(), listBefore);
  EXPECT_FALSE(chat.mBottomBar->hidden());
  ASSERT_TRUE(animator.isAnimating(*chat.mToolBar));
  EXPECT_EQ(chat.mToolBar->presentation(clock->now()).frame(), barUp);
  driver->advanceSeconds(0.25);
  EXPECT_TRUE(animator.isAnimating(*chat.mToolBar)) << "0.3 s, not the keyboard's 0.25";
  driver->advanceSeconds(0.06);
  EXPECT_FALSE(animator.isAnimating(*chat.mToolBar));
  EXPECT_FALSE(animator.isAnimating(*chat.mDlgTable));
}

// A keyboard that comes for another screen's field leaves the chat as it is: neither a screen
// pushed over the chat nor one shown after the chat was left moves its bar or its list.
TEST_F(ChatScreenTest, AKeyboardForAnotherScreenLeavesTheChatAsItIs) {
  for (int i = 0; i < 20; ++i) stored(kPeer, 100 + i, "m" + std::to_string(i), 1, kT0 + i * 600);
  for (const bool left : {false, true}) {
    SCOPED_TRACE(left ? "the chat was left" : "a screen over the chat");
    auto& chat = open();
    auto* nav = chat.navigationController();
    ASSERT_NE(nav, nullptr);
    const ui::Rect bar = chat.mToolBar->frame();
    const ui::Rect list = chat.mDlgTable->frame();
    chat.mDlgTable->setContentOffset(ui::Point{0, 0});  // the reader went up to the oldest lines
    auto other = std::make_shared<ui::ViewController>();
    auto field = std::make_shared<ui::TextField>(ui::Rect::make(10, 10, 200, 30));
    other->view().addSubview(field);
    if (left) chat.onReturnDlg();
    nav->pushViewController(other, false);
    driver->settle();
    ASSERT_TRUE(input().focus(*field));
    driver->advanceSeconds(ui::Keyboard::AnimationDuration);
    EXPECT_EQ(chat.mToolBar->frame(), bar);
    EXPECT_EQ(chat.mDlgTable->frame(), list);
    EXPECT_FALSE(chat.mBottomBar->hidden());
    EXPECT_TRUE(chat.mBackgroundButton->hidden()) << "a cover over the messages on coming back";
    field->resignFirstResponder();
    driver->settle();
    nav->popViewControllerAnimated(false);
    driver->settle();
    EXPECT_EQ(chat.mToolBar->frame(), bar);
    EXPECT_EQ(chat.mDlgTable->contentOffset().y, 0) << "the list kept its place";
    input_.reset();
  }
}

// The field grown to two lines moves the bar up and shortens the list by the growth; a message sent
// then leaves the list where it is (the field's change scrolled it); the next send scrolls again.
TEST_F(ChatScreenTest, AFieldGrownToTwoLinesThenSendDoesNotScroll) {
  for (int i = 0; i < 20; ++i) stored(kOwn, 100 + i, "第" + std::to_string(i) + "条", 3, kT0 + i);
  auto& chat = open();
  auto& field = chat.mMsgEdit->internalTextView();
  ASSERT_TRUE(input().focus(field));
  driver->advanceSeconds(1);
  const ui::Rect bar = chat.mToolBar->frame();
  const ui::Rect list = chat.mDlgTable->frame();
  const double oneLine = chat.mMsgEdit->frame().size.height;
  ASSERT_TRUE(input().type("这是一条很长很长的消息，长到输入框放不下一行，只好长成两行"));
  driver->advanceSeconds(1);
  const double grown = chat.mMsgEdit->frame().size.height - oneLine;
  ASSERT_GT(grown, 0) << "the field did not grow";
  EXPECT_EQ(chat.mToolBar->frame().minY(), bar.minY() - grown);
  EXPECT_EQ(chat.mToolBar->frame().size.height, bar.size.height + grown);
  EXPECT_EQ(chat.mDlgTable->frame().size.height, list.size.height - grown);
  EXPECT_EQ(chat.mDlgTable->frame().maxY(), chat.mToolBar->frame().minY());

  const double offset = chat.mDlgTable->contentOffset().y;
  chat.sendMessage("长消息", 0);
  driver->advanceSeconds(1);
  ASSERT_EQ(chat.mModel().size(), 21u);
  EXPECT_EQ(chat.mDlgTable->contentOffset().y, offset) << "the send after the growth scrolled";
  chat.sendMessage("短消息", 0);
  driver->advanceSeconds(1);
  EXPECT_GT(chat.mDlgTable->contentOffset().y, offset) << "the next send scrolls to its row";
}

// The layout of a row on either side: the bubble around the text, the status left of an outgoing
// bubble, the unplayed mark right of an incoming voice note, the time line's room.
TEST_F(ChatScreenTest, RowLayoutOnEitherSide) {
  stored(kPeer, 1, "你好", 1, kT0);
  stored(kOwn, 2, "晚上好，今天过得怎么样", 3, kT0 + 10);
  stored(kPeer, 3, voiceNote("late"), 2, kT0 + 20);
  auto& chat = open();
  ASSERT_EQ(chat.mModel().size(), 3u);
  const auto rowView = [&](int row) -> UIMsgCell& {
    auto* cell = chat.mDlgTable->cellForRowAtIndexPath({0, row});
    EXPECT_NE(cell, nullptr) << row;
    return *dynamic_cast<UIMsgCell*>(cell->viewWithTag(UIMsgCell::kCellTag));
  };
  {
    SCOPED_TRACE("incoming, with the time line");
    auto& row = rowView(0);
    const auto text = row.mBubbleText().frame();
    const auto bubble = row.mBubbleImageView().frame();
    ASSERT_FALSE(row.mTimeText().hidden());
    const double d = row.mTimeText().frame().size.height;
    EXPECT_EQ(text.origin, (ui::Point{25, d + 10}));
    EXPECT_GE(text.size.height, 24);
    EXPECT_EQ(bubble, ui::Rect::make(25 - 15, text.minY() - 5, text.size.width + 25, text.size.height + 15));
    EXPECT_EQ(row.mStatusText().frame(), ui::Rect{});
    EXPECT_TRUE(row.mStatusText().hidden());
    EXPECT_TRUE(row.mUnplayedAudioView().hidden());
    EXPECT_TRUE(row.mPortraitImgView().hidden());
    EXPECT_EQ(row.frame(), ui::Rect::make(0, 0, 320, d + bubble.size.height + 20));
  }
  {
    SCOPED_TRACE("outgoing, without a time line");
    auto& row = rowView(1);
    const auto text = row.mBubbleText().frame();
    const auto bubble = row.mBubbleImageView().frame();
    EXPECT_TRUE(row.mTimeText().hidden());
    EXPECT_EQ(text.origin, (ui::Point{320 - 20 - text.size.width, 20}));
    EXPECT_EQ(bubble, ui::Rect::make(text.minX() - 10, 15, text.size.width + 25, text.size.height + 15));
    const auto status = row.mStatusText().frame();
    EXPECT_FALSE(row.mStatusText().hidden());
    EXPECT_EQ(row.mStatusText().text(), "送达");
    EXPECT_EQ(status.maxX(), bubble.minX() - 10);
    EXPECT_DOUBLE_EQ(status.midY(), bubble.midY());
    EXPECT_TRUE(row.mUnplayedAudioView().hidden());
    EXPECT_EQ(row.frame(), ui::Rect::make(0, 0, 320, bubble.size.height + 20));
  }
  {
    SCOPED_TRACE("incoming voice note not played");
    auto& row = rowView(2);
    const auto bubble = row.mBubbleImageView().frame();
    EXPECT_FALSE(row.mUnplayedAudioView().hidden());
    EXPECT_EQ(row.mUnplayedAudioView().frame(), ui::Rect::make(bubble.maxX() + 6, bubble.minY() + 6, 10, 10));
  }
}

// A message view before it is given a message: the status "未发送" and the placeholder time.
TEST_F(ChatScreenTest, ANewMessageViewShowsItsFirstTexts) {
  const auto cell = UIMsgCell::initWithMinWidth(24, 220);
  EXPECT_EQ(cell->mStatusText().text(), "未发送");
  EXPECT_EQ(cell->mTimeText().text(), "2010-06-09 10:23");
}

// A swiped outgoing row's text, status, bubble and portrait make room for the delete button: 50 to
// the left in 0.2 s, and back as much when the swipe ends; an incoming row stays.
TEST_F(ChatScreenTest, ASwipedOutgoingRowMovesItsPartsAsideAnimated) {
  stored(kPeer, 1, "你好", 1, kT0);
  stored(kOwn, 2, "晚上好", 3, kT0 + 10);
  auto& chat = open();
  auto& table = *chat.mDlgTable;
  auto& animator = ui::Animator::shared();
  const std::vector<int> tags{UIMsgCell::kTextTag, UIMsgCell::kStatusTag, UIMsgCell::kBubbleTag, UIMsgCell::kPortraitTag};
  const auto framesOf = [&](int row) {
    std::vector<ui::Rect> frames;
    for (const int tag : tags) frames.push_back(table.cellForRowAtIndexPath({0, row})->viewWithTag(tag)->frame());
    return frames;
  };
  const auto partsAnimating = [&](int row) {
    int count = 0;
    for (const int tag : tags) count += animator.isAnimating(*table.cellForRowAtIndexPath({0, row})->viewWithTag(tag));
    return count;
  };
  const auto incoming = framesOf(0);
  const auto outgoing = framesOf(1);

  chat.willBeginEditingRowAtIndexPath(table, {0, 1});
  auto moved = framesOf(1);
  for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(moved[i], outgoing[i].offsetBy(-50, 0)) << tags[i];
  EXPECT_EQ(partsAnimating(1), 4) << "the parts jumped";
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->viewWithTag(UIMsgCell::kBubbleTag)->presentation(clock->now()).frame(),
            outgoing[2]);
  driver->advanceSeconds(0.19);
  EXPECT_EQ(partsAnimating(1), 4);
  driver->advanceSeconds(0.02);
  EXPECT_EQ(partsAnimating(1), 0);
  chat.didEndEditingRowAtIndexPath(table, {0, 1});
  EXPECT_EQ(framesOf(1), outgoing);
  EXPECT_EQ(partsAnimating(1), 4);
  driver->advanceSeconds(0.21);

  chat.willBeginEditingRowAtIndexPath(table, {0, 0});
  EXPECT_EQ(framesOf(0), incoming);
  EXPECT_EQ(partsAnimating(0), 0);
  chat.didEndEditingRowAtIndexPath(table, {0, 0});
  EXPECT_EQ(framesOf(0), incoming);
}

TEST_F(ChatScreenTest, TheMessagesCoverGoesWithTheKeyboardHoweverItGoes) {
  auto& chat = open();
  auto& field = chat.mMsgEdit->internalTextView();
  ASSERT_TRUE(input().focus(field));
  EXPECT_FALSE(chat.mBackgroundButton->hidden()) << "with the keyboard up, a tap on the messages puts it away";
  field.resignFirstResponder();  // as Esc does
  EXPECT_TRUE(chat.mBackgroundButton->hidden()) << "the cover stayed and takes the next tap on a message";
  EXPECT_FALSE(chat.mBackgroundButton->enabled());
  // A tap on the messages with the keyboard up still puts it away, and the cover with it.
  ASSERT_TRUE(input().focus(field));
  ASSERT_TRUE(driver->tap(*chat.mBackgroundButton)) << driver->lastError();
  EXPECT_FALSE(field.isFirstResponder());
  EXPECT_TRUE(chat.mBackgroundButton->hidden());
}

TEST_F(ChatScreenTest, StatusLabelOnlyRises) {
  login();
  auto& chat = open();
  chat.sendMessage("hi", 0);
  const auto msgId = chat.mModel()[0].msgId;
  auto* status = dynamic_cast<ui::Label*>(chat.mDlgTable->cellForRowAtIndexPath({0, 0})->viewWithTag(UIMsgCell::kStatusTag));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "待发");
  const auto notice = [&](pb::ZProto_Type uri) {
    pb::ZProto envelope;
    envelope.set_uri(uri);
    pb::ImMsgIdentifier* id = uri == pb::ZProto_TypeImMsgPeerRead ? envelope.mutable_immsgpeerread()->add_msglist()
                                                                  : envelope.mutable_immsgreachedserver()->add_msglist();
    id->set_msgid(static_cast<std::uint32_t>(msgId));
    id->set_peerid(kPeer);
    peer.sendEnvelope(envelope);
  };
  notice(pb::ZProto_TypeImMsgPeerRead);
  ASSERT_TRUE(runUntil([&] { return chat.mModel()[0].state == 4; }));
  EXPECT_EQ(status->text(), "已读");
  notice(pb::ZProto_TypeImMsgReachedServer);
  settle();
  EXPECT_EQ(chat.mModel()[0].state, 4);
  EXPECT_EQ(status->text(), "已读");
}

TEST_F(ChatScreenTest, StrangerIsRefusedAndSecretaryMessagesStayOnTheDevice) {
  login();
  auto& stranger = open(4242);
  EXPECT_TRUE(stranger.mIsStranger);
  EXPECT_FALSE(stranger.mAddFriendButton->hidden());
  EXPECT_TRUE(stranger.mPhoneCallButton->hidden());
  stranger.mMsgEdit->setText("hi");
  stranger.onSend();
  EXPECT_EQ(toasts->texts, (std::vector<std::string>{"你还未成为Ta的好友"}));
  EXPECT_EQ(stranger.mMsgEdit->text(), "hi");
  EXPECT_EQ(store.store->GetMsgCountByConversationId(4242), 0);

  auto& secretary = open(BaseConversationController::kSecretaryUid);
  EXPECT_TRUE(secretary.mAddFriendButton->hidden());
  EXPECT_TRUE(secretary.mPhoneCallButton->hidden());
  secretary.sendMessage("hello", 0);
  EXPECT_EQ(secretary.mModel()[0].state, 2);
  EXPECT_EQ(secretary.mModel()[0].getStringFromState(), "已发");
}

// ---- voice notes

TEST_F(ChatScreenTest, RecordingLimitsAndTheStoredVoiceText) {
  login();
  auto& chat = open();
  // 0.8 s: a toast and nothing sent.
  ASSERT_TRUE(driver->press(*chat.mTalkButton)) << driver->lastError();
  ASSERT_TRUE(chat.mRecordView);
  driver->advance(800ms);
  driver->release(*chat.mTalkButton);
  EXPECT_EQ(toasts->texts, (std::vector<std::string>{"录音时长不能小于一秒"}));
  EXPECT_TRUE(chat.mModel().empty());
  EXPECT_FALSE(chat.mRecordView);

  // 75 s held: sent when 60 s have passed; the later release does nothing.
  ASSERT_TRUE(driver->press(*chat.mTalkButton));
  audio->recorder()->recordInfo(5, 59'400);
  driver->advance(60s);
  ASSERT_EQ(chat.mModel().size(), 1u);
  EXPECT_FALSE(chat.isRecording());
  driver->advance(15s);
  driver->release(*chat.mTalkButton);
  EXPECT_EQ(chat.mModel().size(), 1u);
  EXPECT_EQ(recorder->stops, 2);

  const auto& text = chat.mModel()[0].text;
  const auto range = Utils::parseAudioUrl(text);
  ASSERT_GT(range.length, 0u);
  const std::string address = Utils::substringForRange(text, range);
  EXPECT_EQ(text, "  00:59  [dyimg][dysnd]" + address + "[/dysnd][/dyimg]");
  EXPECT_EQ(chat.mModel()[0].state, -10);
  EXPECT_TRUE(std::filesystem::exists(*Utils::getLocalAudioFilePath(address)))
      << "the file is where the send queue and the bubble look for it";
  EXPECT_TRUE(store.store->GetUserByUid(kPeer)->latestMessage.ends_with("语音留言"));
}

TEST_F(ChatScreenTest, RecordingThatCannotStartShowsAToast) {
  login();
  auto& chat = open();
  recorder->works = false;
  chat.onStartRecord();
  EXPECT_EQ(toasts->texts, (std::vector<std::string>{"初始化录音设备失败"}));
  EXPECT_FALSE(chat.mRecordView);
  EXPECT_FALSE(chat.isRecording());
}

TEST_F(ChatScreenTest, LeavingTheAppEndsAndSendsTheRecording) {
  login();
  auto& chat = open();
  chat.onStartRecord();
  driver->advance(3s);
  NotificationCenter::defaultCenter().post(BaseConversationController::kBecomeInactiveNotification);
  EXPECT_FALSE(chat.isRecording());
  EXPECT_EQ(chat.mModel().size(), 1u);
}

// Playing a note to its end marks that note (found by its message id) and starts the next one.
TEST_F(ChatScreenTest, PlayToTheEndMarksTheNoteAndPlaysTheNext) {
  login();
  stored(kPeer, 21, voiceNote("first"), 0, kT0);
  stored(kPeer, 22, voiceNote("second"), 0, kT0 + 1);
  auto& chat = open();
  auto* first = dynamic_cast<ui::ZRichEdit*>(chat.mDlgTable->cellForRowAtIndexPath({0, 0})->viewWithTag(UIMsgCell::kTextTag));
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->isAudio());
  first->playAudio();
  ASSERT_EQ(audio->started.size(), 1u);
  // A row added above while it plays does not confuse which note ended.
  stored(kPeer, 5, "older", 1, kT0 - 100);
  auto player = audio->player();
  ASSERT_TRUE(player);
  player->playDidStopped(true);
  driver->settle();
  EXPECT_EQ(stateOf(21, kPeer), 3);
  EXPECT_EQ(chat.mModel()[0].state, 3);
  ASSERT_EQ(audio->started.size(), 2u) << "the next unplayed note starts";
  ASSERT_TRUE(runUntil([&] { return readMarks().size() == 2; }));
  settle();
  EXPECT_EQ(readMarks(), (std::vector<std::int32_t>{21, 22})) << "one read mark per note, each when it starts";
  EXPECT_NE(audio->started[1], audio->started[0]);
  EXPECT_EQ(stateOf(22, kPeer), 3) << "starting it marks it played";
  EXPECT_EQ(store.store->GetUnreadMsgCountForUser(kPeer), 0);
}

// The user's own note played to its end starts the peer's unplayed note under it; the peer's older
// note with the same message id (each side numbers its own) is neither marked nor played.
TEST_F(ChatScreenTest, TheOwnNotePlayedToItsEndStartsThePeersNextNote) {
  login();
  stored(kPeer, 21, voiceNote("his-older"), 0, kT0);
  stored(kOwn, 21, voiceNote("mine"), 3, kT0 + 1);
  stored(kPeer, 22, voiceNote("his-next"), 0, kT0 + 2);
  auto& chat = open();
  const auto textOf = [&](int row) {
    return dynamic_cast<ui::ZRichEdit*>(chat.mDlgTable->cellForRowAtIndexPath({0, row})->viewWithTag(UIMsgCell::kTextTag));
  };
  auto* mine = textOf(1);
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(mine->isAudio());
  mine->playAudio();
  ASSERT_EQ(audio->started.size(), 1u);
  audio->player()->playDidStopped(true);
  driver->settle();
  ASSERT_EQ(audio->started.size(), 2u) << "the peer's next note starts";
  EXPECT_EQ(audio->started[1], *Utils::getLocalAudioFilePath("http://v.example/snd_his-next.aud"));
  ASSERT_TRUE(runUntil([&] { return !readMarks().empty(); }));
  settle();
  EXPECT_EQ(readMarks(), std::vector<std::int32_t>{22});
  EXPECT_EQ(stateOf(21, kPeer), 2) << "his older note stays unplayed";
  EXPECT_EQ(chat.mModel()[0].state, 2);
  auto* mark = chat.mDlgTable->cellForRowAtIndexPath({0, 0})->viewWithTag(UIMsgCell::kUnplayedTag);
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->hidden());
  EXPECT_EQ(stateOf(21, kOwn), 3);
}

// A voice note whose file the media server holds back until the test lets it go. The gate is
// opened when the holder ends, before the server stops, so the server's thread never waits on it.
struct HeldVoiceFile {
  HeldVoiceFile() {
    http.server().Get("/m/late.aud", [gate = gate, asked = asked](const httplib::Request&, httplib::Response& response) {
      ++*asked;
      gate->wait();
      response.set_content(std::string(ui::test::FakeVoiceAudio::kHeader) + "late", "application/octet-stream");
    });
    http.start();
  }
  ~HeldVoiceFile() { gate->open(); }
  std::string text() const { return "  00:05  " + Utils::formatAudioTag(address()); }
  std::string address() const { return http.url("/m/late.aud"); }

  zorva::test::LoopbackHttpServer http;
  std::shared_ptr<zorva::test::Gate> gate = std::make_shared<zorva::test::Gate>();
  std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);
};

// The next unplayed note whose file is not here yet is fetched, not played: it stays unplayed in the
// store and on its row (a redraw shows its mark and keeps its read mark to send), and plays with its
// read mark once the file comes.
TEST_F(ChatScreenTest, TheNextNoteWithoutItsFileStaysUnplayedUntilItArrives) {
  HeldVoiceFile late;
  login();
  stored(kPeer, 21, voiceNote("first"), 0, kT0);
  stored(kPeer, 22, late.text(), 0, kT0 + 1);
  auto& chat = open();
  ASSERT_TRUE(runUntil([&] { return *late.asked == 1; })) << "drawing the row asks for its file";
  const auto textOf = [&](int row) {
    return dynamic_cast<ui::ZRichEdit*>(chat.mDlgTable->cellForRowAtIndexPath({0, row})->viewWithTag(UIMsgCell::kTextTag));
  };
  const auto markShown = [&](int row) {
    chat.mDlgTable->reloadData();
    driver->settle();
    auto* mark = chat.mDlgTable->cellForRowAtIndexPath({0, row})->viewWithTag(UIMsgCell::kUnplayedTag);
    return mark && !mark->hidden();
  };
  ASSERT_NE(textOf(0), nullptr);
  textOf(0)->playAudio();
  ASSERT_EQ(audio->started.size(), 1u);
  audio->player()->playDidStopped(true);
  driver->settle();
  ASSERT_TRUE(runUntil([&] { return !readMarks().empty(); }));
  settle();
  EXPECT_EQ(audio->started.size(), 1u) << "nothing to play yet";
  EXPECT_EQ(readMarks(), std::vector<std::int32_t>{21});
  EXPECT_EQ(stateOf(22, kPeer), 2);
  EXPECT_EQ(chat.mModel()[1].state, 2);
  EXPECT_TRUE(markShown(1)) << "a redraw still shows the note unplayed";

  late.gate->open();
  ASSERT_TRUE(runUntil([&] { return audio->started.size() == 2; })) << "the note plays as its file arrives";
  EXPECT_EQ(audio->started[1], *Utils::getLocalAudioFilePath(late.address()));
  ASSERT_TRUE(runUntil([&] { return readMarks().size() == 2; }));
  settle();
  EXPECT_EQ(readMarks(), (std::vector<std::int32_t>{21, 22}));
  EXPECT_EQ(stateOf(22, kPeer), 3);
  EXPECT_EQ(chat.mModel()[1].state, 3);
  EXPECT_FALSE(markShown(1)) << "a redraw keeps it played";
}

// A voice note the user tapped while its file was missing plays as soon as the file arrives, once,
// and counts as played from then on.
TEST_F(ChatScreenTest, ATappedNoteWithoutItsFilePlaysWhenTheFileArrives) {
  HeldVoiceFile late;
  login();
  stored(kPeer, 31, late.text(), 0, kT0);
  auto& chat = open();
  ASSERT_TRUE(runUntil([&] { return *late.asked == 1; }));
  auto* note = dynamic_cast<ui::ZRichEdit*>(chat.mDlgTable->cellForRowAtIndexPath({0, 0})->viewWithTag(UIMsgCell::kTextTag));
  ASSERT_NE(note, nullptr);
  ASSERT_TRUE(driver->tap(*note)) << driver->lastError();
  settle();
  EXPECT_TRUE(audio->started.empty());
  EXPECT_TRUE(readMarks().empty());
  EXPECT_EQ(*late.asked, 1) << "the fetch under way is not asked for again";

  late.gate->open();
  ASSERT_TRUE(runUntil([&] { return !audio->started.empty(); }));
  EXPECT_EQ(audio->started, std::vector<std::filesystem::path>{*Utils::getLocalAudioFilePath(late.address())});
  ASSERT_TRUE(runUntil([&] { return !readMarks().empty(); }));
  settle();
  EXPECT_EQ(readMarks(), std::vector<std::int32_t>{31});
  EXPECT_EQ(stateOf(31, kPeer), 3);
  EXPECT_EQ(chat.mModel()[0].state, 3);
  EXPECT_EQ(store.store->GetUnreadMsgCountForUser(kPeer), 0);
}

// ---- header

TEST_F(ChatScreenTest, PresenceLineFollowsStatusNoticesWithOneLogoutQuery) {
  login();
  auto cached = cachePeer(pb::ImState0);
  auto list = std::make_shared<ListedStatuses>(buddies);
  biz->addProtocolListener(list, {pb::ZProto_TypeImUserStatusChange, pb::ZProto_TypeImUserStatusAck});
  auto& chat = open();
  const auto status = [&](std::optional<int> imState, int platform, std::optional<int> net) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeImUserStatusChange);
    auto* s = envelope.mutable_imuserstatuschange()->mutable_newstatus();
    s->set_uid(kPeer);
    if (imState) s->set_imstate(static_cast<pb::ImState>(*imState));
    s->set_platform(static_cast<pb::UserStatus_Platform>(platform));
    if (net) s->set_net(static_cast<pb::UserStatus_Net>(*net));
    peer.sendEnvelope(envelope);
  };
  status(0, 2, 3);
  ASSERT_TRUE(runUntil([&] { return chat.mOnlineState->text() == "Android 3G 在线"; })) << chat.mOnlineState->text();
  EXPECT_FALSE(chat.mOnlineState->hidden());
  EXPECT_EQ(chat.mTitle_->frame().size.height, 18);
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeLastLogoutQueryReq), 0u);

  status(1, 3, std::nullopt);
  ASSERT_TRUE(runUntil([&] { return chat.mOnlineState->text() == "离线"; }));
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeLastLogoutQueryReq) == 1; }));
  const auto logout = [&](std::uint32_t time) { answerLastLogout(peer, kPeer, time); };
  const auto now = static_cast<std::uint32_t>(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
  logout(now - 7200);
  ASSERT_TRUE(runUntil([&] { return cached->lastLoginTime != 0; }));
  EXPECT_EQ(chat.mOnlineState->text(),
            "上次在线:" + Utils::getDisplayTime(static_cast<std::int32_t>(now - 7200), true, clock->wallNow()));
  logout(now - 90000);
  receivePeerSends();
  EXPECT_EQ(cached->lastLoginTime, static_cast<std::int32_t>(now - 7200)) << "an older time leaves the newer";
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeLastLogoutQueryReq), 1u);
  biz->removeListener(list.get());
  settle();
}

// The bar follows the peer's channel as the buddy cache holds it when the notice comes.
TEST_F(ChatScreenTest, ChannelBarShowsAndHidesWithTheListFrame) {
  auto cached = cachePeer(pb::ImState0);
  auto& chat = open();
  const double top = chat.mDlgTable->frame().minY();
  const double height = chat.mDlgTable->frame().size.height;
  const auto moved = [&](std::int32_t sid) {
    cached->curChannelId = sid;
    cached->curChannelName = "频道";
    pb::ImUserChannelChanged notice;
    notice.set_uid(kPeer);
    notice.set_sid(static_cast<std::uint32_t>(sid));
    notice.set_description("频道");
    chat.BizNotificationToUI(0, pb::ZProto_TypeImUserChannelChanged, {notice});
  };
  moved(96);
  EXPECT_FALSE(chat.mTopChannelBar->hidden());
  EXPECT_EQ(chat.mJoinChannelButton->titleForState(ui::ControlState::Normal), "正在听体育直播");
  EXPECT_EQ(chat.mDlgTable->frame().minY(), top + 30);
  EXPECT_EQ(chat.mDlgTable->frame().size.height, height - 30);
  moved(1234);
  EXPECT_EQ(chat.mJoinChannelButton->titleForState(ui::ControlState::Normal), "正在频道1234里Happy!");
  EXPECT_EQ(chat.mDlgTable->frame().minY(), top + 30) << "a second show moves nothing";
  chat.onJoinChannel();
  EXPECT_EQ(facade.joined, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1234, kPeer}}));
  moved(0);
  EXPECT_TRUE(chat.mTopChannelBar->hidden());
  EXPECT_EQ(chat.mDlgTable->frame().minY(), top);
  EXPECT_EQ(chat.mDlgTable->frame().size.height, height);
  moved(0);
  EXPECT_EQ(chat.mDlgTable->frame().minY(), top);
}

// The channel id alone tells whether the buddy is in a channel: a channel without a name (a notice
// without description leaves the cached name empty) still shows the bar and can be followed.
TEST_F(ChatScreenTest, TheChannelBarGoesByTheChannelIdWhateverTheName) {
  auto cached = cachePeer(pb::ImState0);
  cached->curChannelId = 300;
  cached->curChannelName = "";
  auto& chat = open();
  EXPECT_FALSE(chat.mTopChannelBar->hidden()) << "cached channel without a name";
  EXPECT_EQ(chat.mJoinChannelButton->titleForState(ui::ControlState::Normal), "正在频道300里Happy!");

  struct Case {
    std::int32_t id;
    const char* name;
    bool shown;
  } const cases[] = {
      {0, "频道", false},  // a notice without sid
      {301, "", true},
      {-1, "频道", false},
      {-1, "", false},
      {302, "频道", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " / \"" << c.name << "\"");
    // As the buddy list writes a channel notice into the buddy cache before the chat hears of it.
    cached->curChannelId = c.id;
    cached->curChannelName = c.name;
    pb::ImUserChannelChanged notice;
    notice.set_uid(kPeer);
    notice.set_sid(static_cast<std::uint32_t>(c.id));
    if (*c.name) notice.set_description(c.name);
    chat.BizNotificationToUI(0, pb::ZProto_TypeImUserChannelChanged, {notice});
    EXPECT_EQ(chat.mTopChannelBar->hidden(), !c.shown);
    facade.joined.clear();
    chat.onJoinChannel();
    if (c.shown) {
      EXPECT_EQ(chat.mJoinChannelButton->titleForState(ui::ControlState::Normal),
                "正在频道" + std::to_string(c.id) + "里Happy!");
      EXPECT_EQ(facade.joined, (std::vector<std::pair<std::int32_t, std::int32_t>>{{c.id, kPeer}}));
    }
  }
}

// A buddy already online and in a channel when the chat opens: the buddy cache gives the presence
// line and the channel bar at once, before any notice.
TEST_F(ChatScreenTest, HeaderStartsFromTheBuddyCache) {
  auto cached = cachePeer(pb::ImState0);
  cached->status->set_platform(pb::UserStatus_Platform_Platform3);
  cached->status->set_net(pb::UserStatus_Net_Net1);
  cached->curChannelId = 1234;
  cached->curChannelName = "欢乐K歌频道";
  auto& chat = open();
  EXPECT_FALSE(chat.mTopChannelBar->hidden());
  EXPECT_EQ(chat.mJoinChannelButton->titleForState(ui::ControlState::Normal), "正在频道1234里Happy!");
  EXPECT_FALSE(chat.mOnlineState->hidden());
  EXPECT_EQ(chat.mOnlineState->text(), "iPhone WiFi 在线");
  chat.onJoinChannel();
  EXPECT_EQ(facade.joined, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1234, kPeer}}));
}

// A partner the buddy cache does not hold: no presence line and no channel bar, whatever the
// notices say, and the join button does nothing.
TEST_F(ChatScreenTest, APartnerOutsideTheBuddyCacheHasNoPresenceLineNorChannelBar) {
  login();
  auto& chat = open(4242);
  const double height = chat.mDlgTable->frame().size.height;
  pb::UserStatus status;
  status.set_uid(4242);
  status.set_imstate(pb::ImState0);
  status.set_platform(pb::UserStatus_Platform_Platform3);
  chat.BizNotificationToUI(0, pb::ZProto_TypeImUserStatusChange, {status});
  pb::ImUserChannelChanged channel;
  channel.set_uid(4242);
  channel.set_sid(1234);
  channel.set_description("频道");
  chat.BizNotificationToUI(0, pb::ZProto_TypeImUserChannelChanged, {channel});
  EXPECT_TRUE(chat.mOnlineState->hidden());
  EXPECT_EQ(chat.mTitle_->frame().size.height, 30);
  EXPECT_TRUE(chat.mTopChannelBar->hidden());
  EXPECT_EQ(chat.mDlgTable->frame().size.height, height);
  chat.onJoinChannel();
  EXPECT_TRUE(facade.joined.empty());
}

// A buddy offline since before the login: the sign-out time the service tells the open chat goes
// into the buddy cache, so the chat opened again reads it at once; an older answer lowers nothing.
TEST_F(ChatScreenTest, TheSignOutTimeStaysInTheBuddyCacheForTheNextOpening) {
  login();
  auto cached = cachePeer(pb::ImState1);
  const auto logout = [&](std::uint32_t time) { answerLastLogout(peer, kPeer, time); };
  const auto now = static_cast<std::uint32_t>(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
  {
    auto& chat = open();
    EXPECT_EQ(chat.mOnlineState->text(), "离线");
    logout(now - 7200);
    ASSERT_TRUE(runUntil([&] { return cached->lastLoginTime != 0; }));
    logout(now - 90000);
    settle();
  }
  EXPECT_EQ(cached->lastLoginTime, static_cast<std::int32_t>(now - 7200));
  const auto line = "上次在线:" + Utils::getDisplayTime(static_cast<std::int32_t>(now - 7200), true, clock->wallNow());
  auto& again = open();
  EXPECT_EQ(again.mOnlineState->text(), line) << "before any answer";
}

TEST_F(ChatScreenTest, HeaderButtonsCallAndProfile) {
  login();
  store.store->AddInvite(kPeer, "code:hi", kT0);
  // The chat asks for its buddy's presence alone; the login's own query (for every buddy) may
  // reach the peer before or after the chat opens, so only queries naming the buddy are counted.
  const auto queriesForPeer = [&] {
    std::size_t count = 0;
    for (const auto& envelope : peer.received())
      if (envelope.uri() == pb::ZProto_TypeImUserStatusReq && envelope.imuserstatusreq().uidlist_size() == 1 &&
          envelope.imuserstatusreq().uidlist(0) == static_cast<std::uint32_t>(kPeer))
        ++count;
    return count;
  };
  const auto queries = queriesForPeer();
  auto& chat = open();
  EXPECT_TRUE(chat.mAddFriendButton->hidden()) << "a buddy with an invitation: the buddy rule first";
  EXPECT_FALSE(chat.mPhoneCallButton->hidden());
  ASSERT_TRUE(runUntil([&] { return queriesForPeer() > queries; }));
  chat.onStartRecord();
  ASSERT_TRUE(driver->tap(*chat.mPhoneCallButton)) << driver->lastError();
  EXPECT_EQ(facade.calls, (std::vector<std::pair<std::int32_t, bool>>{{kPeer, true}}));
  EXPECT_FALSE(chat.isRecording()) << "the call ends the recording";
  ASSERT_TRUE(driver->tap(*chat.mCheckDetailButton)) << driver->lastError();
  EXPECT_EQ(facade.profiles, (std::vector<std::int32_t>{kPeer}));
  ASSERT_TRUE(driver->tap(*chat.mBackButton));
  EXPECT_EQ(facade.closedChats, 1);
}

// The add button of a stranger's chat: without an invitation from him it opens the add-buddy screen;
// with one (it may arrive while the chat is open) it offers to agree, and agreeing answers it.
TEST_F(ChatScreenTest, AddFriendAgreesToHisInvitationOrOpensTheAddBuddyScreen) {
  login();
  auto& stranger = open(4242);
  ASSERT_TRUE(driver->tap(*stranger.mAddFriendButton)) << driver->lastError();
  EXPECT_EQ(facade.addBuddy, std::vector<std::int32_t>{4242});
  EXPECT_EQ(driver->actionSheet(), nullptr);

  store.store->AddInvite(4242, "code7:hi", kT0);
  ASSERT_TRUE(driver->tap(*stranger.mAddFriendButton)) << driver->lastError();
  ASSERT_NE(driver->actionSheet(), nullptr);
  EXPECT_EQ(driver->actionSheet()->title(), "该用户已经向你提出添加好友的邀请，是否同意？");
  const auto& sheet = *driver->actionSheet();
  ASSERT_GE(sheet.destructiveButtonIndex(), 0) << "agreeing is the sheet's destructive button";
  EXPECT_EQ(sheet.buttonTitleAtIndex(sheet.destructiveButtonIndex()), "同意");
  EXPECT_EQ(sheet.numberOfButtons(), 2) << "同意 and 取消 only";
  EXPECT_EQ(facade.addBuddy.size(), 1u) << "no add-buddy screen beside the sheet";
  ASSERT_TRUE(driver->pressSheetButton("同意"));
  const auto answered = [&] {
    for (const auto& envelope : peer.received())
      if (envelope.uri() == pb::ZProto_TypeImAddBuddyResponseAck && envelope.imaddbuddyresponseack().requesteruid() == 4242u)
        return envelope.imaddbuddyresponseack().isaccepted();
    return false;
  };
  EXPECT_TRUE(runUntil(answered));
}

// Coming back to the top decides the header again, edit mode hiding both buttons, and a
// conversation cleared meanwhile on another screen leaves the list empty. The secretary keeps both
// hidden: neither it nor the buddy rule offers to call the built-in contact.
TEST_F(ChatScreenTest, TheReturnRulesOfTheHeaderAndTheList) {
  login();
  struct Case {
    const char* name;
    std::int32_t peer;
    std::function<void(ConversationController&)> whileCovered;
    bool addShown, callShown;
    std::size_t rows;
  };
  const auto editMode = [](ConversationController& chat) {
    chat.mRemoveAllButton->setHidden(false);
    chat.mCancelEditButton->setHidden(false);
    chat.mBackButton->setHidden(true);
  };
  const Case cases[] = {
      {"a buddy", kPeer, [](ConversationController&) {}, false, true, 3},
      {"a buddy in edit mode", kPeer, editMode, false, false, 3},
      {"a buddy's conversation cleared elsewhere", kPeer,
       [&](ConversationController&) { ASSERT_TRUE(store.store->DelFriendMsg(kPeer)); }, false, true, 0},
      {"a stranger whose invitation came meanwhile", 4242,
       [&](ConversationController&) { store.store->AddInvite(4242, "code7:hi", kT0); }, false, false, 0},
      {"the secretary", 10, [](ConversationController&) {}, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.store->DelFriendMsg(kPeer);
    for (int i = 0; i < 3; ++i) stored(kPeer, 300 + i, "m" + std::to_string(i), 4, kT0 + i * 600);
    store.store->DelFriendMsg(10);
    auto& chat = open(c.peer);
    auto* nav = chat.navigationController();
    ASSERT_NE(nav, nullptr);
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    driver->settle();
    c.whileCovered(chat);
    nav->popViewControllerAnimated(false);
    driver->settle();
    EXPECT_EQ(!chat.mAddFriendButton->hidden(), c.addShown);
    EXPECT_EQ(!chat.mPhoneCallButton->hidden(), c.callShown);
    EXPECT_EQ(chat.mModel().size(), c.rows);
    EXPECT_EQ(chat.mDlgTable->numberOfRowsInSection(0), static_cast<int>(c.rows));
  }
}

// Leaving edit mode gives the header its buttons back and the list its next older page.
TEST_F(ChatScreenTest, LeavingEditModeRestoresTheHeaderAndLoadsTheNextOlderPage) {
  for (int i = 0; i < 30; ++i) stored(kOwn, 100 + i, "m" + std::to_string(i), 3, kT0 + i * 600);
  auto& chat = open();
  const auto firstPage = chat.mModel().size();
  // Edit mode as it shows: delete-all and done instead of back and call, the list editing.
  chat.mRemoveAllButton->setHidden(false);
  chat.mCancelEditButton->setHidden(false);
  chat.mBackButton->setHidden(true);
  chat.mPhoneCallButton->setHidden(true);
  chat.mDlgTable->setEditing(true, false);
  ASSERT_TRUE(driver->tap(*chat.mCancelEditButton)) << driver->lastError();
  driver->settle();
  EXPECT_TRUE(chat.mRemoveAllButton->hidden());
  EXPECT_TRUE(chat.mCancelEditButton->hidden());
  EXPECT_FALSE(chat.mBackButton->hidden());
  EXPECT_FALSE(chat.mPhoneCallButton->hidden());
  EXPECT_FALSE(chat.mDlgTable->isEditing());
  EXPECT_EQ(chat.mModel().size(), 30u) << "the next older page above the " << firstPage << " shown";
  EXPECT_EQ(chat.mModel().front().text, "m0");
}

// Leaving edit mode gives a buddy's chat its call button back; the secretary's chat stays without
// one, as whenever its header is decided: calling the built-in contact reaches no one.
TEST_F(ChatScreenTest, LeavingEditModeOffersNoCallInTheSecretarysChat) {
  login();
  struct Case {
    const char* name;
    std::int32_t peer;
    bool callShown;
  };
  const Case cases[] = {{"a buddy", kPeer, true}, {"the secretary", 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& chat = open(c.peer);
    chat.mRemoveAllButton->setHidden(false);
    chat.mCancelEditButton->setHidden(false);
    chat.mBackButton->setHidden(true);
    chat.mPhoneCallButton->setHidden(true);
    chat.mDlgTable->setEditing(true, false);
    ASSERT_TRUE(driver->tap(*chat.mCancelEditButton)) << driver->lastError();
    driver->settle();
    EXPECT_FALSE(chat.mBackButton->hidden());
    EXPECT_FALSE(chat.mDlgTable->isEditing());
    EXPECT_EQ(!chat.mPhoneCallButton->hidden(), c.callShown);
    EXPECT_TRUE(chat.mAddFriendButton->hidden());
  }
}

// ---- pictures

TEST_F(ChatScreenTest, AlbumPictureGoesThroughThePreviewScaledThenUploadedAndSent) {
  zorva::test::LoopbackHttpServer http;
  std::string uploaded;
  http.server().Post("/upload", [&](const httplib::Request& request, httplib::Response& response) {
    for (const auto& [name, file] : request.files)
      if (!file.filename.empty()) uploaded = file.content;
    response.set_content("ok", "text/plain");
  });
  http.start();
  // The account's upload server is the loopback one; the upload's end reaches the send queue.
  struct UploadAccount : MyInfoPort {
    explicit UploadAccount(std::string server) : server_(std::move(server)) {}
    std::int32_t uid() const override { return DBMyInfo::ShareDBCenter()->uid(); }
    std::int64_t imid() const override { return 0; }
    std::string name() const override { return "alice"; }
    std::string password() const override { return {}; }
    std::string cookie() const override { return {}; }
    std::vector<std::string> imageDownloadUrlList() const override { return {}; }
    std::vector<std::string> voiceDownloadUrlList() const override { return {}; }
    std::vector<std::string> pictureDownloadUrlList() const override { return {}; }
    std::vector<std::string> imageUploadUrlList() const override { return {server_}; }
    std::vector<std::string> voiceUploadUrlList() const override { return {server_}; }
    std::vector<std::string> recordUploadUrlList() const override { return {}; }
    std::vector<std::string> pictureUploadUrlList() const override { return {}; }
    std::string server_;
  };
  struct Ports {
    Ports(ImBiz& biz, const std::string& server, RunLoop& loop) : loop(loop) {
      MyInfoPort::setShared(std::make_shared<UploadAccount>(server));
      NetworkTaskMgr2::setShared(std::make_shared<NetworkTaskMgr2>());
      biz.installPorts();
    }
    ~Ports() {
      loop.runUntil([&] { return NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount() == 0; }, 5s);
      NetworkTaskMgr2::setShared(nullptr);
      MyInfoPort::setShared(nullptr);
      OutgoingMessagePort::setShared(nullptr);
      ImBizPort::setShared(nullptr);
    }
    RunLoop& loop;
  } ports(*biz, http.url("/upload"), loop);
  login();
  ui::Bitmap big(1600, 1200);
  big.fill(0x3366CCFF);
  const auto albumFile = ui::PhotoAlbum::save(big);
  ASSERT_TRUE(albumFile);

  auto& chat = open();
  chat.doActionSheet();
  ASSERT_NE(driver->actionSheet(), nullptr);
  EXPECT_EQ(driver->actionSheet()->title(), "发送图片");
  ASSERT_TRUE(driver->pressSheetButton("选择相册图片"));
  auto* picker = dynamic_cast<ui::ImagePickerController*>(driver->top());
  ASSERT_NE(picker, nullptr) << driver->dump();
  ASSERT_TRUE(picker->pick(*albumFile));
  driver->settle();
  ASSERT_EQ(facade.pushed.size(), 1u);
  auto preview = std::dynamic_pointer_cast<ConversationImgPreview>(facade.pushed[0]);
  ASSERT_TRUE(preview);
  EXPECT_TRUE(chat.mModel().empty()) << "nothing is sent before the use button";
  preview->view();
  preview->onUse();
  EXPECT_EQ(facade.pops, 1);
  EXPECT_TRUE(chat.mModel().empty()) << "the callback runs on the next turn";
  driver->settle();
  ASSERT_EQ(chat.mModel().size(), 1u);
  EXPECT_EQ(chat.mModel()[0].state, -10);
  EXPECT_TRUE(chat.mModel()[0].text.starts_with("[dyimg]http://"));

  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeImMsgSendReq) == 1; }))
      << uploaded.size() << " bytes uploaded; state " << stateOf(chat.mModel()[0].msgId, chat.mModel()[0].fromUid) << "; pending "
      << NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount();
  const auto sent = peer.received().back().immsgsendreq().msglist(0);
  EXPECT_EQ(sent.msgtext(), chat.mModel()[0].text);
  const auto decoded = ui::Bitmap::decode(std::span(reinterpret_cast<const std::uint8_t*>(uploaded.data()), uploaded.size()));
  ASSERT_TRUE(decoded) << "a JPEG reached the server";
  EXPECT_EQ(decoded->width(), 800);
  EXPECT_EQ(decoded->height(), 600);
  EXPECT_TRUE(uploaded.starts_with("\xFF\xD8"));
}

// A picture and a voice note whose server answers 404: each is asked for once when the rows are
// drawn; the failure redraws the list without asking again, and only a tap asks once more.
TEST_F(ChatScreenTest, AFailedFetchIsNotRetriedUntilTapped) {
  zorva::test::LoopbackHttpServer http;
  std::atomic<int> asked{0};
  http.server().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    ++asked;
    response.status = 404;
  });
  http.start();
  NetworkTaskMgr2::setShared(std::make_shared<NetworkTaskMgr2>());
  auto& transfers = NetworkTaskMgr2::shareNetworkTaskMgr();
  // Each fetch counts as pending until its failure has been delivered to the screen; the screen's
  // answer (a redraw) then runs, and a fetch it started would be pending or asked at once.
  const auto quiet = [&](int expected) {
    EXPECT_TRUE(runUntil([&] { return asked == expected && transfers.pendingTaskCount() == 0; })) << asked;
    driver->settle();
    EXPECT_EQ(transfers.pendingTaskCount(), 0u) << "no fetch loop";
    EXPECT_EQ(asked, expected) << "no fetch loop";
  };
  stored(kPeer, 1, "[dyimg]" + http.url("/m/gone-picture.jpg") + "[/dyimg]", 1, kT0);
  stored(kPeer, 2, "  00:05  " + Utils::formatAudioTag(http.url("/m/gone-note.aud")), 3, kT0 + 1);
  auto& chat = open();
  quiet(2);

  auto* picture = dynamic_cast<ui::ZRichEdit*>(chat.mDlgTable->cellForRowAtIndexPath({0, 0})->viewWithTag(UIMsgCell::kTextTag));
  ASSERT_NE(picture, nullptr);
  ui::UIUrlImageView* link = nullptr;
  for (const auto& child : picture->subviews())
    if (auto* found = dynamic_cast<ui::UIUrlImageView*>(child.get())) link = found;
  ASSERT_NE(link, nullptr);
  link->onClicked(*picture);
  quiet(3);
  auto* note = dynamic_cast<ui::ZRichEdit*>(chat.mDlgTable->cellForRowAtIndexPath({0, 1})->viewWithTag(UIMsgCell::kTextTag));
  ASSERT_NE(note, nullptr);
  note->playAudio();
  quiet(4);
  NetworkTaskMgr2::setShared(nullptr);
}

// The album picker as a person meets it: rows with thumbnails that a tap picks, "取消" that a tap
// closes, and an empty album that says where pictures go.
TEST_F(ChatScreenTest, TheAlbumPickerAnswersTaps) {
  login();
  auto& chat = open();
  const auto openPicker = [&]() -> ui::ImagePickerController* {
    chat.doActionSheet();
    if (!driver->pressSheetButton("选择相册图片")) return nullptr;
    return dynamic_cast<ui::ImagePickerController*>(driver->top());
  };
  auto* empty = openPicker();
  ASSERT_NE(empty, nullptr) << driver->dump();
  EXPECT_NE(driver->dump().find(ui::PhotoAlbum::folder().string()), std::string::npos) << driver->dump();
  auto* cancel = empty->view().viewWithTag(ui::ImagePickerController::kCancelTag);
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(driver->tap(*cancel)) << driver->lastError();
  EXPECT_EQ(driver->top(), static_cast<ui::ViewController*>(&chat)) << "取消 closes the picker";
  ASSERT_NE(openPicker(), nullptr);
  auto* focused = ui::Application::shared().firstResponder();
  ASSERT_NE(focused, nullptr);
  ui::KeyInput escape;
  escape.kind = ui::KeyInput::Kind::Escape;
  EXPECT_TRUE(ui::handleKeyInput(*focused, escape));
  driver->settle();
  EXPECT_EQ(driver->top(), static_cast<ui::ViewController*>(&chat)) << "Escape closes the picker";

  ui::Bitmap blue(64, 48);
  blue.fill(0x3366CCFF);
  ASSERT_TRUE(ui::PhotoAlbum::save(blue));
  auto* picker = openPicker();
  ASSERT_NE(picker, nullptr);
  auto* table = dynamic_cast<ui::TableView*>(picker->view().viewWithTag(ui::ImagePickerController::kListTag));
  ASSERT_NE(table, nullptr);
  auto* row = table->cellForRowAtIndexPath({0, 0});
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->imageView(), nullptr);
  EXPECT_NE(row->imageView()->image(), nullptr) << "a thumbnail";
  row->layoutIfNeeded();
  EXPECT_GT(row->imageView()->frame().size.width, 0) << "laid out beside the name";
  EXPECT_GT(row->textLabel()->frame().minX(), row->imageView()->frame().maxX());
  ASSERT_TRUE(input().selectRow(*table, {0, 0})) << driver->lastError();
  ASSERT_EQ(facade.pushed.size(), 1u) << "the picture goes to the preview";
  EXPECT_TRUE(std::dynamic_pointer_cast<ConversationImgPreview>(facade.pushed[0]));
}

TEST_F(ChatScreenTest, APictureThatCannotBePlacedIsNotSentAndSaysSo) {
  login();
  auto& chat = open();
  chat.sendMessage((home.path() / "gone.jpg").string(), 1);
  EXPECT_TRUE(chat.mModel().empty());
  EXPECT_EQ(toasts->texts, std::vector<std::string>{"图片发送失败"});
}

// A camera's photo stored sideways (40 × 20, tagged to turn a quarter clockwise) is sent standing:
// the JPEG written for the upload is 20 × 40 with the stored left side on top, and records no turn.
TEST_F(ChatScreenTest, ATaggedPhotoIsSavedUpright) {
  const auto jpeg = zorva::test::taggedJpeg(zorva::test::leftQuarterRed(40, 20), 6);
  ASSERT_TRUE(jpeg);
  const auto photo = home.path() / "photo.jpg";
  zorva::test::writeWholeFile(photo, *jpeg);
  const auto image = ui::Image::fromFile(photo);
  ASSERT_TRUE(image);
  const auto saved = saveAndResizeImageToFile(*image, 800, 800);
  ASSERT_TRUE(saved);
  const auto bytes = zorva::test::readWholeFile(*saved);
  const auto back = ui::decodeOriented({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->orientation, ui::ImageOrientation::Up);
  ASSERT_EQ(back->pixels.width(), 20);
  ASSERT_EQ(back->pixels.height(), 40);
  EXPECT_GT(back->pixels.pixel(10, 3) >> 24, 200u) << "red on top";
  EXPECT_LT((back->pixels.pixel(10, 3) >> 16) & 0xff, 80u) << "red on top";
  EXPECT_GT((back->pixels.pixel(10, 36) >> 16) & 0xff, 200u) << "white below";
}

TEST_F(ChatScreenTest, BackFromThePreviewSendsNothing) {
  auto preview = std::make_shared<ConversationImgPreview>();
  int used = 0;
  preview->SetOnUseTarger([&](const std::string&) { ++used; }, "/tmp/x.jpg");
  preview->view();
  preview->onBack();
  driver->settle();
  EXPECT_EQ(used, 0);
  EXPECT_EQ(facade.pops, 1);
  auto bare = std::make_shared<ConversationImgPreview>();
  bare->view();
  bare->onUse();
  driver->settle();
  EXPECT_EQ(facade.pops, 2) << "without a callback the use button only closes";
}

}  // namespace
}  // namespace zorva::im::test

namespace zorva::im::test {
namespace {

using namespace std::chrono_literals;

// The real audio manager behind the chat's voice notes, playing them through a file device into a
// WAV file; the device runs only while the manager's playback loop waits.
struct RecordedPlayback {
  struct PumpingSleeper : media::StudioSleeper {
    media::FileDevice** device = nullptr;
    void sleep_ms(std::uint32_t ms) override {
      if (*device) (*device)->pump_periods(static_cast<int>(ms / 20));
    }
  };
  // What the manager hands to the main thread runs on the test's loop, as in the program.
  struct LoopClient : media::testing::FakeClient {
    RunLoopRef loop;
    void post_main(std::function<void()> work) override { loop.post(std::move(work)); }
  };
  RecordedPlayback(std::string wav, RunLoop& loop) : path(std::move(wav)) {
    auto client = std::make_shared<LoopClient>();
    client->loop = loop.ref();
    client->folder = std::filesystem::path(path).parent_path().string();
    media::AudioMgrPorts ports;
    ports.client = client;
    ports.note_player = std::make_shared<media::DeviceNotePlayer>([this] {
      auto made = std::make_unique<media::FileDevice>("", path, clock);
      device = made.get();
      return made;
    });
    auto sleeper = std::make_shared<PumpingSleeper>();
    sleeper->device = &device;
    ports.sleeper = sleeper;
    audio = std::make_shared<media::AudioMgr>(ports);
  }
  std::string path;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  media::FileDevice* device = nullptr;
  std::shared_ptr<media::AudioMgr> audio;
};

// The secretary's greeting names the update host; against the embedded world, whose media server
// holds the greeting's picture and voice note there, both are fetched when the chat shows them.
TEST_F(ChatScreenTest, TheSecretarysGreetingMediaComeFromTheUpdateHost) {
  auto media = servicepeer::ChatMediaServer::start();
  ASSERT_TRUE(media);
  servicepeer::ChatWorld world(peer, {{kPeer}, kPeer, 20ms, media.get(), std::string(FakeVoiceAudio::kHeader) + "hello", nullptr});
  setEmbeddedUpdateHost(media->url(""));
  NetworkTaskMgr2::setShared(std::make_shared<NetworkTaskMgr2>());
  login();
  SECY::pushFirstLoginMsg(*store.store);
  auto& chat = open(static_cast<std::int32_t>(SECY::secyUid()));
  ASSERT_EQ(chat.mModel().size(), 4u);
  const auto& picture = chat.mModel()[2].text;
  const auto pictureFile = Utils::getLocalImageFilePath(Utils::substringForRange(picture, Utils::parseImageUrl(picture)->front()));
  const auto& note = chat.mModel()[3].text;
  const auto noteFile = Utils::getLocalAudioFilePath(Utils::substringForRange(note, Utils::parseAudioUrl(note)));
  EXPECT_TRUE(picture.starts_with("[dyimg]" + media->url("/m/"))) << picture;
  ASSERT_TRUE(pictureFile && noteFile);
  EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(*pictureFile) && std::filesystem::exists(*noteFile); }));
  setEmbeddedUpdateHost("");
  loop.runUntil([&] { return NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount() == 0; }, 5s);
  NetworkTaskMgr2::setShared(nullptr);
}

// The embedded world's side of a conversation: receipts, the echo, its picture once, and a voice
// note of its own (the speech fixture, Speex-encoded by the world) answering the user's first,
// over the world's own media server; the client fetches and plays it.
TEST_F(ChatScreenTest, TheWorldAnswersTextsWithReceiptsAnEchoAPictureAndAVoiceNote) {
  auto media = servicepeer::ChatMediaServer::start();
  ASSERT_TRUE(media);
  const auto speechFile = (AppFolders::shared().resources() / "codecs" / "speech_22050.raw").string();
  const auto worldNote = mediapeer::PeerSpeech(speechFile).voice_note();
  ASSERT_FALSE(worldNote.empty());
  servicepeer::ChatWorld world(peer, {{kPeer, 1002}, kPeer, 20ms, media.get(), worldNote, nullptr});
  struct WorldAccount : MyInfoPort {
    explicit WorldAccount(const servicepeer::ChatMediaServer& media) : up(media.uploadUrl()), down(media.downloadPrefix()) {}
    std::int32_t uid() const override { return DBMyInfo::ShareDBCenter()->uid(); }
    std::int64_t imid() const override { return 0; }
    std::string name() const override { return "alice"; }
    std::string password() const override { return {}; }
    std::string cookie() const override { return {}; }
    std::vector<std::string> imageDownloadUrlList() const override { return {down}; }
    std::vector<std::string> voiceDownloadUrlList() const override { return {down}; }
    std::vector<std::string> pictureDownloadUrlList() const override { return {}; }
    std::vector<std::string> imageUploadUrlList() const override { return {up}; }
    std::vector<std::string> voiceUploadUrlList() const override { return {up}; }
    std::vector<std::string> recordUploadUrlList() const override { return {}; }
    std::vector<std::string> pictureUploadUrlList() const override { return {}; }
    std::string up, down;
  };
  MyInfoPort::setShared(std::make_shared<WorldAccount>(*media));
  NetworkTaskMgr2::setShared(std::make_shared<NetworkTaskMgr2>());
  biz->installPorts();
  login();
  auto& chat = open();

  chat.sendMessage("你好", 0);
  ASSERT_TRUE(runUntil([&] { return chat.mModel().size() == 3; })) << chat.mModel().size();
  EXPECT_EQ(chat.mModel()[1].text, "收到：你好");
  EXPECT_TRUE(chat.mModel()[2].text.find("/media/world-sunset.png") != std::string::npos);
  ASSERT_TRUE(runUntil([&] { return stateOf(chat.mModel()[0].msgId, chat.mModel()[0].fromUid) == 4; }));
  const auto picture = Utils::getLocalImageFilePath(
      Utils::substringForRange(chat.mModel()[2].text, Utils::parseImageUrl(chat.mModel()[2].text)->front()));
  ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(*picture); })) << "the picture was fetched";

  chat.onStartRecord();
  audio->recorder()->recordInfo(4, 2'000);
  driver->advance(2500ms);
  chat.onStopRecord();
  ASSERT_EQ(chat.mModel().size(), 4u);
  ASSERT_TRUE(runUntil([&] { return chat.mModel().size() == 6; })) << "the note is uploaded, sent and answered";
  EXPECT_EQ(chat.mModel()[4].text, "收到你的语音了");
  EXPECT_TRUE(chat.mModel()[5].text.starts_with("  00:08  [dyimg][dysnd]http://")) << chat.mModel()[5].text;
  EXPECT_EQ(chat.mModel()[5].state, 2) << "shown, not yet played";

  // Played by the real audio manager: fetched from the world's server and decoded, it is the
  // speech it was made from.
  {
    RecordedPlayback playback((home.path() / "world-note.wav").string(), loop);
    ui::VoiceNoteAudioPort::setShared(std::make_shared<AudioMgrVoiceNotePort>(playback.audio));
    auto* note = dynamic_cast<ui::ZRichEdit*>(chat.mDlgTable->cellForRowAtIndexPath({0, 5})->viewWithTag(UIMsgCell::kTextTag));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isAudio()) << "not fetched yet";
    note->playAudio();
    ASSERT_TRUE(runUntil([&] { return chat.mModel()[5].state == 3; })) << "downloaded and started";
    playback.audio->waitForPlayback();
    driver->settle();
    ui::VoiceNoteAudioPort::setShared(audio);
    const auto played = media::wav_read_file(playback.path);
    ASSERT_TRUE(played.wav) << played.error;
    const auto speech = media::testing::speech_at(8000, 8.72);
    EXPECT_GE(played.wav->samples.size(), speech.size() - 320);
    EXPECT_GT(media::testing::envelope_correlation(speech, played.wav->samples, 160, 60), 0.8);
  }

  // Another text: no second picture.
  chat.sendMessage("再见", 0);
  ASSERT_TRUE(runUntil([&] { return chat.mModel().size() == 8; }));
  driver->settle();
  loop.runUntil([] { return false; }, 100ms);
  EXPECT_EQ(chat.mModel().size(), 8u);
  loop.runUntil([&] { return NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount() == 0; }, 5s);
  NetworkTaskMgr2::setShared(nullptr);
  MyInfoPort::setShared(nullptr);
  OutgoingMessagePort::setShared(nullptr);
  ImBizPort::setShared(nullptr);
}

}  // namespace
}  // namespace zorva::im::test

namespace zorva::im::test {
namespace {

TEST(ChatTextsTest, PresenceLineTable) {
  const auto now = std::chrono::system_clock::from_time_t(1'700'003'600);
  struct Case {
    std::optional<PeerPresence> presence;
    std::int32_t lastLogin;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {PeerPresence{0, 2, 3}, 0, "Android 3G 在线"},
      {PeerPresence{0, 3, 2}, 0, "iPhone 2G/3G 在线"},
      {PeerPresence{0, 1, 2}, 0, "PC 2G 在线"},
      {PeerPresence{0, 4, 1}, 0, "Symbian WiFi 在线"},
      {PeerPresence{0, std::nullopt, std::nullopt}, 0, "手机 在线"},  // a platform outside the set, no network
      {PeerPresence{0, 2, 4}, 0, "Android 在线"},
      {PeerPresence{1, 3, 1}, 0, "离线"},
      {PeerPresence{1, 3, 1}, 1'700'000'000, "上次在线:" + Utils::getDisplayTime(1'700'000'000, true, now)},
      {PeerPresence{std::nullopt, 3, 1}, 0, "iPhone WiFi 在线"},  // no state reads as 0, as in the buddy list
      {std::nullopt, 1'700'000'000, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(presenceText(c.presence, c.lastLogin, now), c.text);
  EXPECT_EQ(channelBarText(96), "正在听体育直播");
  EXPECT_EQ(channelBarText(87001), "正在频道87001里Happy!");
}

// The first time line of a page: the local date and minute, the seconds dropped.
TEST(ChatTextsTest, TheFullTimeLineIsTheLocalMinute) {
  const char* saved = std::getenv("TZ");
  const std::string previous = saved ? saved : "";
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  const std::pair<std::int32_t, const char*> cases[] = {
      {1615348800, "2021-03-10 12:00"},       // noon in Shanghai
      {1615348800 + 59, "2021-03-10 12:00"},  // the seconds do not round up
      {1615348800 + 43199, "2021-03-10 23:59"},
      {1615348800 + 43200, "2021-03-11 00:00"},
      {0, "1970-01-01 08:00"},
      {-60, "1970-01-01 07:59"},
  };
  for (const auto& [stamp, text] : cases) EXPECT_EQ(getFormattedTimeFromTimestamp(stamp), text) << stamp;
  if (saved) setenv("TZ", previous.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace zorva::im::test
