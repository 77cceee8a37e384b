#include <gtest/gtest.h>

#include <optional>

#include "protocol/messages/profile/Profile.pb.h"
#include "foundation/files/MediaFiles.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "service/contacts/DBTUser_UI.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

using testing::BizLoopTest;
using testing::TestStore;

class Screen : public DBTUser_UI_Delegate {
 public:
  void infoFetched(DBTUser_UI&) override { ++info; }
  void detailFetched(DBTUser_UI&) override { ++detail; }
  void portraitFetched(DBTUser_UI&) override { ++portrait; }
  void photoAlbumFetched(DBTUser_UI&) override { ++album; }
  void micStatusFetched(DBTUser_UI&) override { ++mic; }
  int info = 0, detail = 0, portrait = 0, album = 0, mic = 0;
};

class DBTUserUITest : public BizLoopTest {
 protected:
  DBTUserUITest() {
    biz->state.loginedSuccess = true;
    user.uid = 42;
    user.nickname = "nick";
  }
  ~DBTUserUITest() override {
    DBTUserUIRegistry::shared().clear();
    if (folders_) AppFolders::setShared(nullptr);
  }
  // The application's folders (where portraits are kept) in a folder of this test's own.
  const zorva::test::TempDir& useOwnFolders() {
    folders_.emplace();
    AppFolders::setShared(std::make_shared<AppFolders>(folders_->path(), folders_->path()));
    return *folders_;
  }

  void answer(int uri, BizDataArray data, int result = 0) {
    NotificationTaskData task;
    task.uri = uri;
    task.result = result;
    task.dataArray = std::move(data);
    task.pro = std::make_shared<pb::ZProto>();
    biz->DispatchNotification(task);
    loop.runUntilIdle();
  }
  void answerAlbum(std::vector<int> pictures, bool invalid = false) {
    pb::FriendUserPicturesAck ack;
    ack.set_result(pb::FriendUserPicturesAck_Result_Result0);
    if (invalid) ack.add_invaliduidlist(42);
    auto* info = ack.add_infolist();
    info->set_uid(42);
    for (int id : pictures) info->add_itemlist()->set_pictureid(id);
    answer(pb::ZProto_TypeFriendUserPicturesAck, {ack});
  }
  std::size_t sent(int uri) { return net->sentOf(uri).size(); }

  TestStore store;
  DBTUser user;
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  std::optional<zorva::test::TempDir> folders_;
};

TEST_F(DBTUserUITest, EachPartIsRequestedOnceButTheAlbumUntilItArrives) {
  auto fetcher = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
  fetcher->startFetchUserInfo(screen, true, true, true, true, true);
  fetcher->startFetchUserInfo(screen, true, true, true, true, true);
  EXPECT_EQ(sent(pb::ZProto_TypeImUserInfoReq), 1u);
  EXPECT_EQ(sent(pb::ZProto_TypeImUserDetailReq), 1u);
  EXPECT_EQ(sent(pb::ZProto_TypeImUserImidReq), 1u);
  EXPECT_EQ(sent(pb::ZProto_TypeImBuddyRemarkReq), 1u);
  EXPECT_EQ(sent(pb::ZProto_TypeImUserPortrait1X1Req), 1u);
  EXPECT_EQ(sent(pb::ZProto_TypeFriendUserPicturesReq), 2u);

  auto second = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
  second->startFetchUserInfo(screen, true, false, false, false, false);
  EXPECT_EQ(sent(pb::ZProto_TypeImUserInfoReq), 2u);

  DBTUser answered = user;
  answered.nickname = "renamed";
  answer(pb::ZProto_TypeImUserInfoAck, {DBTUser{}, answered});
  EXPECT_EQ(screen->info, 2) << "the screen hears from both fetchers";
  EXPECT_EQ(fetcher->userInfo.nickname, "renamed");
  EXPECT_TRUE(fetcher->infoFetched);
  answer(pb::ZProto_TypeImUserInfoAck, {answered});
  EXPECT_EQ(screen->info, 2) << "an answered part stops listening";
}

TEST_F(DBTUserUITest, TheOwnUserAsksForItsOwnInformation) {
  user.uid = TestStore::kOwnUid;
  auto fetcher = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
  fetcher->startFetchUserInfo(screen, true, false, false, false, false);
  EXPECT_EQ(sent(pb::ZProto_TypeMyInfoReq), 1u);
  EXPECT_EQ(sent(pb::ZProto_TypeImUserInfoReq), 0u);
}

TEST_F(DBTUserUITest, NothingIsRequestedOrMarkedWhileLoggedOut) {
  biz->state.loginedSuccess = false;
  auto fetcher = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
  fetcher->startFetchUserInfo(screen, true, true, true, true, true, true);
  EXPECT_EQ(net->sentCount(), 0u);
  EXPECT_FALSE(fetcher->infoFetching);
  EXPECT_FALSE(fetcher->micStatusFetching);
}

TEST_F(DBTUserUITest, AlbumAnswersSkipPictureOneAndEveryDuplicate) {
  struct Case {
    std::vector<int> answered;
    std::vector<std::int32_t> album;
  } cases[] = {{{1, 7, 9}, {7, 9}}, {{7, 7, 9}, {7, 9}}, {{7, 1, 7, 9}, {7, 9}}, {{9, 9, 9}, {9}}, {{1}, {}}};
  for (const Case& c : cases) {
    store.store->UpdatePhotoAlbumByUid(42, {});
    auto fetcher = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
    auto shown = std::make_shared<Screen>();
    fetcher->startFetchUserInfo(shown, false, false, false, false, true);
    answerAlbum(c.answered);
    ASSERT_TRUE(fetcher->photoAlbumArray) << c.answered.size();
    std::vector<std::int32_t> ids;
    for (const auto& picture : *fetcher->photoAlbumArray) ids.push_back(picture.pictureId);
    EXPECT_EQ(ids, c.album) << ::testing::PrintToString(c.answered);
    EXPECT_TRUE(fetcher->photoAlbumFetched) << ::testing::PrintToString(c.answered);
    EXPECT_EQ(shown->album, 1) << "the screen hears that the album came";
    std::vector<std::int32_t> stored;
    for (const auto& picture : store.store->GetPhotoAlbumByUid(42)) stored.push_back(picture.pictureId);
    EXPECT_EQ(stored, c.album) << "stored once each";
    // The part is answered: a later answer is not listened for.
    answerAlbum({5});
    EXPECT_EQ(shown->album, 1);
    EXPECT_EQ(ids.size(), fetcher->photoAlbumArray->size());
  }
}

TEST_F(DBTUserUITest, AnInvalidAlbumEmptiesTheStoreButLeavesThePartOpen) {
  store.store->UpdatePhotoAlbumByUid(42, {{5, 0}});
  auto fetcher = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
  fetcher->startFetchUserInfo(screen, false, false, false, false, true);
  loop.runUntilIdle();
  EXPECT_EQ(screen->album, 1) << "the stored album is shown first";
  answerAlbum({}, true);
  EXPECT_EQ(screen->album, 2);
  EXPECT_FALSE(fetcher->photoAlbumFetched);
  EXPECT_TRUE(store.store->GetPhotoAlbumByUid(42).empty());
}

// Each call tells, on a later turn of the loop, only the screens registered for this user, and
// only of its own part.
TEST_F(DBTUserUITest, EachPartsCallTellsOnlyTheUsersScreensOfThatPart) {
  auto fetcher = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
  auto other = std::make_shared<Screen>();
  DBTUserUIRegistry::shared().addDelegate(screen, 42);
  DBTUserUIRegistry::shared().addDelegate(other, 43);
  struct Case {
    void (DBTUser_UI::*call)();
    int Screen::*counter;
  };
  const Case cases[] = {{&DBTUser_UI::callInfoFetchedDelegate, &Screen::info},
                        {&DBTUser_UI::callDetailFetchedDelegate, &Screen::detail},
                        {&DBTUser_UI::callPortraitFetchedDelegate, &Screen::portrait},
                        {&DBTUser_UI::callPhotoAlbumFetchedDelegate, &Screen::album}};
  for (const Case& c : cases) {
    const Screen before = *screen;
    ((*fetcher).*c.call)();
    EXPECT_EQ((*screen).*c.counter, before.*c.counter) << "told inside the call";
    loop.runUntilIdle();
    EXPECT_EQ((*screen).*c.counter, before.*c.counter + 1);
    EXPECT_EQ(screen->info + screen->detail + screen->portrait + screen->album,
              before.info + before.detail + before.portrait + before.album + 1)
        << "another part was told too";
  }
  EXPECT_EQ(other->info + other->detail + other->portrait + other->album, 0);
}

TEST_F(DBTUserUITest, MicStatusReachesOnlyItsUser) {
  auto fetcher = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
  fetcher->startFetchUserInfo(screen, false, false, false, false, false, true);
  DBTUser_UI::micStatusAck(true, {{43, 5, 0, 1}});
  DBTUser_UI::micStatusAck(true, {{42, 0, 0, 1}});
  EXPECT_EQ(screen->mic, 0);
  DBTUser_UI::micStatusAck(true, {{42, 5, 6, 2}});
  EXPECT_EQ(screen->mic, 1);
  EXPECT_EQ(fetcher->micStatus.micqueue, 2);
}

// A profile opened while the portrait downloads fetches the album's thumbnails too, and they end
// under the portrait's notification for the same user: only the portrait's own end is the portrait.
TEST_F(DBTUserUITest, AnAlbumPictureEndingFirstIsNotTakenForThePortrait) {
  useOwnFolders();
  // An address too short for a transfer task: the fetcher waits, and this test ends the download.
  user.portraitUrl = "p.pn";
  auto fetcher = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
  DBTUserUIRegistry::shared().addDelegate(screen, 42);
  fetcher->readDBTUser_UIIcon(true);
  ASSERT_TRUE(fetcher->alreadyStartDownloadPortrait);

  const auto file = Utils::getLocalImageFilePath(user.portraitUrl);
  ASSERT_TRUE(file.has_value());
  std::filesystem::create_directories(file->parent_path());
  const std::string png = "\x89PNG\r\n\x1a\n a picture";
  auto& center = NotificationCenter::defaultCenter();
  center.post(DBTUser_UI::kPortraitAction, nullptr,
              Value{{"key_user_id", 42}, {"IMAGE_INDEX", 1334567891}, {"key_result", "result_ok"}});
  loop.runUntilIdle();
  EXPECT_EQ(screen->portrait, 0);
  EXPECT_FALSE(fetcher->iconImage.has_value());

  ASSERT_TRUE(files::writeAtomically(*file, png));
  center.post(DBTUser_UI::kPortraitAction, nullptr, Value{{"key_user_id", 43}, {"key_result", "result_ok"}});
  loop.runUntilIdle();
  EXPECT_EQ(screen->portrait, 0) << "another user's portrait";
  center.post(DBTUser_UI::kPortraitAction, nullptr, Value{{"key_user_id", 42}, {"key_result", "result_ok"}});
  loop.runUntilIdle();
  EXPECT_EQ(screen->portrait, 1);
  EXPECT_EQ(fetcher->iconImage, png);
}

// A stored portrait file that does not decode is no portrait: it is deleted (and said so in the log),
// the screens hear of no portrait, and the next read downloads the picture again.
TEST_F(DBTUserUITest, AStoredPortraitThatDoesNotDecodeIsDeletedAndDownloadedAgain) {
  const auto& folders = useOwnFolders();
  user.portraitUrl = "p.pn";  // too short for a transfer task: no download really starts
  const auto file = Utils::getLocalImageFilePath(user.portraitUrl);
  ASSERT_TRUE(file.has_value());
  std::filesystem::create_directories(file->parent_path());
  ASSERT_TRUE(files::writeAtomically(*file, "<html>not a picture</html>"));

  auto fetcher = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
  DBTUserUIRegistry::shared().addDelegate(screen, 42);
  std::string logged;
  {
    zorva::test::LogTrap trap(folders.path() / "log");
    fetcher->readDBTUser_UIIcon(true);
    loop.runUntilIdle();
    logged = trap.everything();
  }
  EXPECT_FALSE(std::filesystem::exists(*file));
  EXPECT_FALSE(fetcher->iconImage.has_value());
  EXPECT_EQ(screen->portrait, 0);
  EXPECT_NE(logged.find("[USERLIST:ERROR] failed to decode image:p.pn"), std::string::npos) << logged;
  EXPECT_FALSE(fetcher->alreadyStartDownloadPortrait) << "the file was there: nothing downloads this time";

  fetcher->readDBTUser_UIIcon(true);
  EXPECT_TRUE(fetcher->alreadyStartDownloadPortrait);
}

TEST_F(DBTUserUITest, DisplayNameFallsBackToTheNickname) {
  auto fetcher = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
  EXPECT_EQ(fetcher->getDispName(), "nick");
  fetcher->userInfo.remark = "friend";
  EXPECT_EQ(fetcher->getDispName(), "friend");
}

}  // namespace
}  // namespace zorva
