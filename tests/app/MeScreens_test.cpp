// The profile page, the Me tab and the feedback page in the main window with the real facade: the
// requests they send, what they show from the service's answers, and the screens they open.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "app/me/BuddyInfoViewController.h"
#include "foundation/device/DisplayText.h"
#include "foundation/device/ProvinceAndCityUtils.h"
#include "app/me/FeedbackController.h"
#include "app/me/PhotoAlbumViewController.h"
#include "app/me/MySettingController.h"
#include "app/me/RemarkViewController.h"
#include "app/me/TakePictureViewController.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/Files.h"
#include "platform/ui/BitmapOps.h"
#include "platform/NotificationCenter.h"
#include "tests/support/TempDir.h"
#include "app/me/SelfSettingViewController.h"
#include "platform/ui/TextMetrics.h"
#include "recordings/SocSignals.h"
#include "tests/support/ui/UiDriver.h"
#include "tests/support/ui/UiDriverInput.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/incoming/BizClient.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/generateID.h"
#include "tests/app/MainWindowTestSupport.h"

namespace zorva::app {
namespace {

// The screens the profile and the Me tab open, as stand-ins that note their set-up.
namespace opened {
#define ZORVA_OPENED(Name)                  \
  class Name : public StandInScreen {       \
    ZORVA_UI_CLASS(Name, StandInScreen)     \
   public:                                  \
    using StandInScreen::StandInScreen;     \
  };
ZORVA_OPENED(PhoneCallController)
ZORVA_OPENED(AddBuddyViewController)
ZORVA_OPENED(ChangePasswordController)
ZORVA_OPENED(BindMobileController)
#undef ZORVA_OPENED
}  // namespace opened

// The application's folders in a temporary place with the picture folder made, for a test that
// saves a picked picture; the shared folders are dropped again at its end.
struct PictureFolders {
  PictureFolders() {
    AppFolders::setShared(std::make_shared<AppFolders>(dir.path(), dir.path()));
    std::filesystem::create_directories(Utils::getImageDir());
  }
  ~PictureFolders() { AppFolders::setShared(nullptr); }
  PictureFolders(const PictureFolders&) = delete;
  PictureFolders& operator=(const PictureFolders&) = delete;
  zorva::test::TempDir dir;
};

class MeScreensTest : public test::MainWindowTest {
 protected:
  MeScreensTest() {
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
    client->start();
    noteWith<ConversationController>("ConversationController");
    noteWith<opened::PhoneCallController>("PhoneCallController");
    noteWith<opened::AddBuddyViewController>("AddBuddyViewController");
    noteWith<opened::ChangePasswordController>("ChangePasswordController");
    noteWith<opened::BindMobileController>("BindMobileController");
    window->screens().add("BuddyInfoViewController", [this](const ScreenInit&) {
      return std::make_shared<BuddyInfoViewController>(BuddyInfoViewController::Services{
          client, [this] { return window.get(); }, [this](std::int32_t uid) { return store.store->IsFriend(uid); }, biz,
          [this](std::int32_t province, std::int32_t city) { return places->getProvinceAndCityNameById(province, city); },
          nullptr, [this](std::int32_t uid) { countsAsked.push_back(uid); },
          [this](std::int32_t uid) -> std::optional<std::int32_t> {
            const auto found = storedCounts.find(uid);
            return found == storedCounts.end() ? std::nullopt : std::optional<std::int32_t>(found->second);
          },
          SocialPort{[this](std::int32_t uid) { socialAsked.push_back(uid); },
                     [](std::int32_t) -> std::optional<SocialPort::Counts> { return std::nullopt; },
                     [this](std::int32_t uid) -> std::optional<bool> {
                       if (!followListKnown) return std::nullopt;
                       return followedUids.count(uid) != 0;
                     },
                     [this](std::int32_t uid, bool follow) { followsAsked.emplace_back(uid, follow); }}});
    });
    noteWith<test::standin::RecordingListViewController>("RecordingListViewController");
    window->screens().add("FeedbackController", [this](const ScreenInit&) {
      return std::make_shared<FeedbackController>(FeedbackController::Actions{
          [this](const std::string& text, bool withLog) { uploads.emplace_back(text, withLog); },
          [this] { window->popAndShowViewFromStack(); },
          [this](std::int64_t recordingId, const std::string& reason) { reports.emplace_back(recordingId, reason); }});
    });
    biz->state.loginedSuccess = true;
  }
  ~MeScreensTest() override { client.reset(); }

  // The album screen the window opens, the own account's (withClient: it hears the client's
  // downloads and uploads).
  void addRemarkScreen() {
    window->screens().add("RemarkViewController", [this](const ScreenInit&) {
      RemarkViewController::Services services;
      services.biz = biz;
      services.store = [this] { return store.store; };
      services.shownUser = [this](std::int32_t uid) { return user.getUserByUID(uid); };
      services.facade = [this] { return window.get(); };
      return std::make_shared<RemarkViewController>(std::move(services));
    });
  }
  // The account signed in, as the album screen sees it.
  std::int32_t albumOwner = testing::TestStore::kOwnUid;
  void addAlbumScreen(bool withClient) {
    window->screens().add("PhotoAlbumViewController", [this, withClient](const ScreenInit&) {
      PhotoAlbumViewController::Services services;
      services.biz = biz;
      if (withClient) services.client = client;
      services.store = [this] { return store.store; };
      services.ownUid = [this] { return albumOwner; };
      services.facade = [this] { return window.get(); };
      return std::make_shared<PhotoAlbumViewController>(std::move(services));
    });
  }
  // A successful pictures answer listing one owner's pictures (id, review state) in order.
  static pb::ZProto picturesAnswer(std::int32_t owner, std::initializer_list<std::pair<int, int>> items) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeFriendUserPicturesAck);
    envelope.mutable_frienduserpicturesack()->set_result(pb::FriendUserPicturesAck_Result_Result0);
    auto* info = envelope.mutable_frienduserpicturesack()->add_infolist();
    info->set_uid(static_cast<std::uint32_t>(owner));
    for (const auto& [id, status] : items) {
      auto* item = info->add_itemlist();
      item->set_pictureid(id);
      item->set_verificationstatus(static_cast<pb::FriendPictureItem_VerificationStatus>(status));
    }
    return envelope;
  }

  // The bundled province and city table.
  std::shared_ptr<ProvinceAndCityUtils> places = [] {
    const std::filesystem::path data = std::getenv("ZORVA_DATA_DIR") ? std::getenv("ZORVA_DATA_DIR") : ZORVA_TEST_DATA_DIR;
    auto table = std::make_shared<ProvinceAndCityUtils>(data / "province");
    table->readFromXml();
    return table;
  }();

  void arrive(pb::ZProto envelope) {
    biz->ProtocolPakArrived(std::move(envelope));
    drain();
    settle();
  }
  template <class Screen>
  Screen& onTop() {
    auto* screen = dynamic_cast<Screen*>(window->getTopViewController());
    EXPECT_NE(screen, nullptr) << window->getTopViewController()->className();
    return *screen;
  }
  void tapButton(ui::Button& button) {
    ui::UiDriver driver(ui::Application::shared(), *clock, loop);
    ASSERT_TRUE(driver.tap(button)) << driver.lastError();
    settle();
  }
  std::vector<std::uint32_t> asked(int uri) const {
    std::vector<std::uint32_t> uids;
    for (const auto& request : net->sentOf(uri)) {
      if (uri == pb::ZProto_TypeImUserInfoReq)
        for (auto uid : request.imuserinforeq().uidlist()) uids.push_back(uid);
      if (uri == pb::ZProto_TypeImUserImidReq)
        for (auto uid : request.imuserimidreq().uidlist()) uids.push_back(uid);
      if (uri == pb::ZProto_TypeImUserDetailReq) uids.push_back(request.imuserdetailreq().uid());
      if (uri == pb::ZProto_TypeImUserPortrait1X1Req)
        for (auto uid : request.imuserportrait1x1req().uidlist()) uids.push_back(uid);
    }
    return uids;
  }

  // 小明's profile open, his row naming a portrait the device does not have yet.
  // The profile's own download of the portrait (an address that leads nowhere) has ended before
  // the test puts the picture on the device: were it still under way, it would find the file there
  // and finish on its own.
  void openProfileWhosePortraitComes(const std::string& url) {
    DBTUser row;
    row.uid = 1001;
    row.nickname = "小明";
    row.portraitUrl = url;
    store.store->AddUser(row);
    window->showFriendOrStrangerInfoViewByUid(1001);
    settle();
    auto& profile = onTop<BuddyInfoViewController>();
    ASSERT_NE(profile.user(), nullptr);
    endOwnTransfers();
    EXPECT_FALSE(profile.user()->iconImage.has_value());
  }
  // Every transfer the program started has ended, its end delivered on this loop.
  void endOwnTransfers() {
    std::atomic<bool> ended{false};
    std::thread waiter([&] {
      NetworkTaskMgr2::shareNetworkTaskMgr().waitForTransfers();
      ended = true;
      loop.wakeUp();
    });
    EXPECT_TRUE(loop.runUntil([&] { return ended.load(); }, std::chrono::seconds(30))) << "a transfer did not end";
    while (!ended) loop.runUntil([&] { return ended.load(); }, std::chrono::seconds(5));
    waiter.join();
    settle();
  }
  // The portrait's file is on the device now (as a download leaves it): its bytes.
  std::optional<std::string> portraitArrives(const std::string& url) {
    const auto file = Utils::getLocalImageFilePath(url);
    auto png = ui::Bitmap(8, 8).encodePng();
    if (!file || !png) return std::nullopt;
    std::filesystem::create_directories(file->parent_path());
    if (!files::writeAtomically(*file, *png)) return std::nullopt;
    return png;
  }

  // The client's transfers: downloads as the program makes them; album uploads are held here, so a
  // test ends them itself (a real one, failing on its own thread, would race the test's answer).
  class HeldUploads : public IncomingTransferPort {
   public:
    explicit HeldUploads(std::shared_ptr<IncomingTransferPort> downloads) : downloads_(std::move(downloads)) {}
    bool addDownloadImageTask(const std::string& url, Value values, const std::string& action, bool direct) override {
      if (holdDownloads) {
        downloads.push_back(url);
        return true;
      }
      return downloads_->addDownloadImageTask(url, std::move(values), action, direct);
    }
    // Picture downloads noted and left to the test to end.
    bool holdDownloads = false;
    std::vector<std::string> downloads;
    bool addDownloadAlbumTask(std::int32_t uid, std::int32_t picId, const std::string& type, Value values,
                              const std::string& action) override {
      return downloads_->addDownloadAlbumTask(uid, picId, type, std::move(values), action);
    }
    bool addUploadGalleryImageTask(const std::string&, const std::string& file, std::int32_t picId) override {
      uploads.emplace_back(file, picId);
      return true;
    }
    std::vector<std::pair<std::string, std::int32_t>> uploads;

   private:
    std::shared_ptr<IncomingTransferPort> downloads_;
  };
  std::shared_ptr<HeldUploads> transfers = std::make_shared<HeldUploads>(BizClientPorts().transfer);
  std::shared_ptr<BizClient> client = [this] {
    BizClientPorts ports;
    ports.transfer = transfers;
    return std::make_shared<BizClient>(*biz, std::move(ports));
  }();
  std::vector<std::pair<std::string, bool>> uploads;
  std::vector<std::pair<std::int64_t, std::string>> reports;
  // The users whose recordings were counted by the service, and the numbers the cache held before.
  std::vector<std::int32_t> countsAsked;
  std::map<std::int32_t, std::int32_t> storedCounts;
  // The social side: whose follows and fans were asked, whether the account's follow list is known
  // and whom it follows, and the follows and unfollows asked for.
  std::vector<std::int32_t> socialAsked;
  bool followListKnown = false;
  std::set<std::int32_t> followedUids;
  std::vector<std::pair<std::int32_t, bool>> followsAsked;
  // The recordings service's answer of a user's count, as its dispatch announces it.
  void recordingsCounted(std::int32_t uid, std::int32_t count) {
    SignalSocRecordingCountByUser::defaultInstance().emit(uid, count);
    settle();
  }
};

TEST_F(MeScreensTest, AProfileAsksForTheUserAndShowsWhatTheServiceAnswers) {
  addUser(1001, "小明");
  DBTUser buddy;
  buddy.uid = 1001;
  buddy.nickname = "小明";
  store.store->AddFriend(buddy);
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  for (const int uri : {pb::ZProto_TypeImUserInfoReq, pb::ZProto_TypeImUserImidReq, pb::ZProto_TypeImUserDetailReq})
    EXPECT_EQ(asked(uri), std::vector<std::uint32_t>{1001}) << uri;
  EXPECT_EQ(profile.nameLabel().text(), "小明");
  EXPECT_EQ(profile.titleLabel().text(), "正在加载...") << "no IM number yet";
  EXPECT_TRUE(profile.addButton().hidden()) << "a buddy is not asked again";

  pb::ZProto info;
  info.set_uri(pb::ZProto_TypeImUserInfoAck);
  info.mutable_imuserinfoack()->set_result(pb::ImUserInfoAck_Result_Result0);
  auto* one = info.mutable_imuserinfoack()->add_infolist();
  one->mutable_userinfo()->set_uid(1001);
  one->mutable_userinfo()->set_nickname("小明明");
  one->set_signature("今晚八点频道见");
  arrive(info);
  pb::ZProto imid;
  imid.set_uri(pb::ZProto_TypeImUserImidAck);
  imid.mutable_imuserimidack()->set_result(pb::ImUserImidAck_Result_Result0);
  auto* pair = imid.mutable_imuserimidack()->add_idlist();
  pair->set_uid(1001);
  pair->set_imid(4242);
  arrive(imid);
  EXPECT_EQ(profile.nameLabel().text(), "小明明");
  EXPECT_EQ(profile.signatureLabel().text(), "今晚八点频道见");
  EXPECT_EQ(profile.titleLabel().text(), "Zorva:4242");
  EXPECT_EQ(profile.detailsLabel().text(), "正在读取...") << "the details are still asked";

  // The details: the age from the birthday, the place from the province and city table.
  pb::ZProto detail;
  detail.set_uri(pb::ZProto_TypeImUserDetailAck);
  detail.mutable_imuserdetailack()->set_result(pb::ImUserDetailAck_Result_Result0);
  auto* details = detail.mutable_imuserdetailack()->mutable_userdetail();
  details->mutable_imuserinfo()->mutable_userinfo()->set_uid(1001);
  details->mutable_imuserinfo()->mutable_userinfo()->set_nickname("小明明");
  details->mutable_imuserinfo()->set_signature("今晚八点频道见");
  details->set_birthday("20000101");
  details->set_province(1);
  details->set_city(106);
  arrive(detail);
  const std::string age = Utils::getDisplayAge("20000101");
  EXPECT_EQ(profile.detailsLabel().text(), age + "岁  北京 海淀");

  // Another user's answer leaves the page as it is.
  one->mutable_userinfo()->set_uid(1002);
  one->mutable_userinfo()->set_nickname("小红");
  arrive(info);
  EXPECT_EQ(profile.nameLabel().text(), "小明明");
}

// Another user's profile shows how many recordings he owns: the cached number at once, then the
// service's answer about him (an answer about someone else changes nothing); the button opens his
// recordings.
TEST_F(MeScreensTest, AProfileShowsTheUsersRecordingsCountCachedThenAnswered) {
  addUser(1001, "小明");
  storedCounts[1001] = 7;
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  EXPECT_EQ(countsAsked, std::vector<std::int32_t>{1001});
  EXPECT_EQ(profile.recordingsButton().currentTitle(), "录音 7");
  EXPECT_FALSE(profile.recordingsButton().hidden());
  recordingsCounted(1002, 30);
  EXPECT_EQ(profile.recordingsButton().currentTitle(), "录音 7");
  recordingsCounted(1001, 9);
  EXPECT_EQ(profile.recordingsButton().currentTitle(), "录音 9");
  ASSERT_NO_FATAL_FAILURE(tapButton(profile.recordingsButton()));
  EXPECT_EQ(stackClasses().back(), "HisRecordingListViewController");
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->calls(), (std::vector<StandInCall>{{"setUid 1001", false}}));
}

// Another user's profile shows whom he follows and his fans as the service tells them (an answer
// about someone else changes nothing), each opening its list; a signed-in account follows him from
// the button beside his name once its own follow list is known, and the button and his fans follow
// the service's answer; a refused follow says so.
TEST_F(MeScreensTest, AProfileShowsHisFollowsAndFansAndFollowsHim) {
  addUser(1001, "小明");
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  auto& counts = profile.socialCounts();
  EXPECT_EQ(socialAsked, std::vector<std::int32_t>{1001});
  EXPECT_EQ(counts.followsButton().currentTitle(), "关注");
  EXPECT_EQ(counts.fansButton().currentTitle(), "粉丝");
  SignalSocFollowCountByUser::defaultInstance().emit(1002, 40);
  SignalSocFollowCountByUser::defaultInstance().emit(1001, 3);
  SignalSocFansCountAck::defaultInstance().emit(1001, 5);
  settle();
  EXPECT_EQ(counts.followsButton().currentTitle(), "关注 3");
  EXPECT_EQ(counts.fansButton().currentTitle(), "粉丝 5");
  EXPECT_FALSE(counts.fansButton().hidden());
  // The line reads left to right without overlaps, ending before the recordings link.
  EXPECT_LE(counts.followsButton().frame().maxX(), counts.fansButton().frame().origin.x + 8.5);
  EXPECT_LE(counts.fansButton().frame().maxX(), profile.recordingsButton().frame().origin.x + 24.5);

  EXPECT_TRUE(profile.followButton().hidden()) << "the account's follow list is not known yet";
  followListKnown = true;
  SignalSocFollowListAck::defaultInstance().emit();
  settle();
  ASSERT_FALSE(profile.followButton().hidden());
  EXPECT_EQ(profile.followButton().currentTitle(), "+关注");
  EXPECT_LE(profile.nameLabel().frame().maxX(), profile.followButton().frame().origin.x);
  ASSERT_NO_FATAL_FAILURE(tapButton(profile.followButton()));
  EXPECT_EQ(followsAsked, (std::vector<std::pair<std::int32_t, bool>>{{1001, true}}));
  SignalSocFollowAddAck::defaultInstance().emit(true, 1002);  // someone else
  settle();
  EXPECT_EQ(profile.followButton().currentTitle(), "+关注");
  SignalSocFollowAddAck::defaultInstance().emit(true, 1001);
  settle();
  EXPECT_EQ(profile.followButton().currentTitle(), "取消关注");
  EXPECT_EQ(socialAsked, (std::vector<std::int32_t>{1001, 1001})) << "his fans asked again";
  ASSERT_NO_FATAL_FAILURE(tapButton(profile.followButton()));
  EXPECT_EQ(followsAsked.back(), (std::pair<std::int32_t, bool>{1001, false}));
  toaster->shown.clear();
  SignalSocFollowRemoveAck::defaultInstance().emit(false, 1001);
  settle();
  ASSERT_FALSE(toaster->shown.empty());
  EXPECT_EQ(toaster->shown.back().second, "取消关注失败，请稍后再试");
  EXPECT_EQ(profile.followButton().currentTitle(), "取消关注");

  ASSERT_NO_FATAL_FAILURE(tapButton(counts.fansButton()));
  EXPECT_EQ(stackClasses().back(), "MyFollowedListViewController");
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->calls(), (std::vector<StandInCall>{{"setUid 1001", false}, {"setNTableMode 1", false}}));
}

// The own profile and a guest's view of a profile offer no follow button.
TEST_F(MeScreensTest, NoFollowButtonOnTheOwnProfileOrForAGuest) {
  followListKnown = true;
  addUser(1001, "小明");
  biz->state.is_guest = true;
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  EXPECT_TRUE(onTop<BuddyInfoViewController>().followButton().hidden());
  biz->state.is_guest = false;
}

// The recordings link ends where the signature's line ends, whatever number it carries.
TEST_F(MeScreensTest, TheRecordingsLinkSitsFlushRightOnItsLine) {
  addUser(1001, "小明");
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  const double lineRight = profile.signatureLabel().frame().maxX();
  for (const std::int32_t count : {-1, 7, 12345}) {
    SCOPED_TRACE(count);
    if (count >= 0) recordingsCounted(1001, count);
    auto& button = profile.recordingsButton();
    button.layoutIfNeeded();
    const auto title = button.titleRect();
    EXPECT_NEAR(button.frame().origin.x + title.maxX(), lineRight, 1.0) << button.currentTitle();
    EXPECT_GE(title.size.width, 0.99 * ui::TextMetrics::shared().size(button.currentTitle(), button.titleLabel().font()).width)
        << "the whole title shows";
  }
}

TEST_F(MeScreensTest, TheAlbumStripShowsTheServicesPicturesWithTheirReviewAndStoresThem) {
  addUser(1001, "小明");
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  ASSERT_EQ(net->sentOf(pb::ZProto_TypeFriendUserPicturesReq).size(), 1u);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeFriendUserPicturesReq)[0].frienduserpicturesreq().uidlist(0), 1001u);
  EXPECT_TRUE(profile.album().empty());

  // The portrait (id 1) and a repeated id are no album pictures; another owner's answer is not this album.
  auto answer = [](std::uint32_t owner) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeFriendUserPicturesAck);
    auto* ack = envelope.mutable_frienduserpicturesack();
    ack->set_result(pb::FriendUserPicturesAck_Result_Result0);
    auto* info = ack->add_infolist();
    info->set_uid(owner);
    for (const auto& [id, status] : {std::pair{7, 1}, std::pair{1, 1}, std::pair{9, 0}, std::pair{7, 0}, std::pair{12, 2}}) {
      auto* item = info->add_itemlist();
      item->set_pictureid(id);
      item->set_verificationstatus(static_cast<pb::FriendPictureItem_VerificationStatus>(status));
    }
    return envelope;
  };
  arrive(answer(1002));
  EXPECT_TRUE(profile.album().empty());
  arrive(answer(1001));
  std::vector<std::int32_t> ids;
  for (const auto& picture : profile.album()) ids.push_back(picture.pictureId);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{7, 9, 12}));
  EXPECT_EQ(store.store->GetPhotoAlbumByUid(1001).size(), 3u) << "stored as the user's album";
  const char* reviews[] = {"", "审核中", "未通过"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(profile.thumbnail(i).hidden()) << i;
    EXPECT_EQ(profile.reviewLabel(i).text(), reviews[i]) << i;
  }
  EXPECT_TRUE(profile.thumbnail(3).hidden());
}

TEST_F(MeScreensTest, OnlyTheOwnAlbumRemovesAPictureAfterTheQuestionAndTheAnswerTellsTheOutcome) {
  constexpr std::int32_t kOwn = testing::TestStore::kOwnUid;
  addAlbumScreen(false);
  // Picture ids are the service's, one set for all users.
  addUser(kOwn, "我");
  store.store->UpdatePhotoAlbumByUid(kOwn, {{7, 1}, {9, 0}, {12, 2}});
  addUser(1001, "小明");
  store.store->UpdatePhotoAlbumByUid(1001, {{21, 1}, {22, 0}});
  auto userOf = [this](std::int32_t uid) {
    return std::make_shared<DBTUser_UI>(*store.store->GetUserByUid(uid), std::nullopt, *biz);
  };

  window->switchToSelfPhotoAlbum(userOf(1001), 1);
  settle();
  EXPECT_EQ(onTop<PhotoAlbumViewController>().reviewLabel().text(), "审核中");
  EXPECT_TRUE(onTop<PhotoAlbumViewController>().removeButton().hidden()) << "another user's album";
  window->popAndShowViewFromStack();
  settle();

  window->switchToSelfPhotoAlbum(userOf(kOwn), 1);
  settle();
  auto& album = onTop<PhotoAlbumViewController>();
  ASSERT_FALSE(album.removeButton().hidden());
  ui::UiDriver driver(ui::Application::shared(), *clock, loop);
  for (const char* answer : {"取消", "确定"}) {
    SCOPED_TRACE(answer);
    ASSERT_NO_FATAL_FAILURE(tapButton(album.removeButton()));
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_EQ(driver.alerts().back()->title(), "确定删除该照片？");
    ASSERT_TRUE(driver.pressAlertButton(answer));
    settle();
  }
  ASSERT_EQ(net->sentOf(pb::ZProto_TypeFriendRemoveMyPictureReq).size(), 1u);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeFriendRemoveMyPictureReq)[0].friendremovemypicturereq().pictureid(), 9);
  EXPECT_EQ(store.store->GetPhotoAlbumByUid(kOwn).size(), 2u) << "the stored picture goes at the request";

  auto answer = [&](int result) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeFriendRemoveMyPictureAck);
    envelope.mutable_friendremovemypictureack()->set_result(static_cast<pb::FriendRemoveMyPictureAck_Result>(result));
    envelope.mutable_friendremovemypictureack()->set_pictureid(9);
    arrive(envelope);
  };
  answer(2);
  ASSERT_FALSE(toaster->shown.empty());
  EXPECT_EQ(toaster->shown.back().second, "删除照片失败");
  EXPECT_EQ(album.album().size(), 3u);
  answer(0);
  EXPECT_EQ(toaster->shown.back().second, "删除照片成功");
  std::vector<std::int32_t> ids;
  for (const auto& picture : album.album()) ids.push_back(picture.pictureId);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{7, 12}));
}

TEST_F(MeScreensTest, TheOwnStripDropsAPictureTheServiceRemovedAndOpensTheAlbumAtWhatItKept) {
  constexpr std::int32_t kOwn = testing::TestStore::kOwnUid;
  addAlbumScreen(false);
  addUser(kOwn, "我");
  window->switchToStrangerInfoView(std::make_shared<DBTUser_UI>(*store.store->GetUserByUid(kOwn), std::nullopt, *biz));
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  arrive(picturesAnswer(kOwn, {{7, 1}, {9, 0}, {12, 2}}));
  ASSERT_EQ(profile.album().size(), 3u);
  auto stripIds = [&] {
    std::vector<std::int32_t> ids;
    for (const auto& picture : profile.album()) ids.push_back(picture.pictureId);
    return ids;
  };
  auto removal = [&](int result, std::int32_t pictureId) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeFriendRemoveMyPictureAck);
    envelope.mutable_friendremovemypictureack()->set_result(static_cast<pb::FriendRemoveMyPictureAck_Result>(result));
    envelope.mutable_friendremovemypictureack()->set_pictureid(pictureId);
    arrive(envelope);
  };

  // The second picture, removed from the album the strip opened.
  ASSERT_NO_FATAL_FAILURE(tapButton(profile.albumOpener(1)));
  auto& album = onTop<PhotoAlbumViewController>();
  ASSERT_EQ(album.reviewLabel().text(), "审核中");
  ASSERT_NO_FATAL_FAILURE(tapButton(album.removeButton()));
  ui::UiDriver driver(ui::Application::shared(), *clock, loop);
  ASSERT_TRUE(driver.pressAlertButton("确定"));
  settle();
  ASSERT_EQ(net->sentOf(pb::ZProto_TypeFriendRemoveMyPictureReq).size(), 1u);

  // A refusal, and a removal of a picture the strip does not hold, leave the strip as it is.
  removal(2, 9);
  removal(0, 44);
  EXPECT_EQ(stripIds(), (std::vector<std::int32_t>{7, 9, 12}));

  removal(0, 9);
  EXPECT_EQ(toaster->shown.back().second, "删除照片成功");
  window->popAndShowViewFromStack();
  settle();
  ASSERT_EQ(&onTop<BuddyInfoViewController>(), &profile);
  EXPECT_EQ(stripIds(), (std::vector<std::int32_t>{7, 12}));
  EXPECT_EQ(profile.reviewLabel(0).text(), "");
  EXPECT_EQ(profile.reviewLabel(1).text(), "未通过");
  EXPECT_FALSE(profile.thumbnail(1).hidden());
  EXPECT_TRUE(profile.thumbnail(2).hidden());
  EXPECT_TRUE(profile.albumOpener(2).hidden());

  // The strip's second place opens the picture that is second in the album now.
  ASSERT_NO_FATAL_FAILURE(tapButton(profile.albumOpener(1)));
  auto& again = onTop<PhotoAlbumViewController>();
  EXPECT_EQ(again.shownIndex(), 1);
  ASSERT_EQ(again.album().size(), 2u);
  EXPECT_EQ(again.album()[1].pictureId, 12);
  EXPECT_EQ(again.reviewLabel().text(), "未通过");
}

// A picture added from the album the own strip opened: back on the profile, the strip shows it after
// the others, and its place opens it in the album; a failed upload adds nothing.
TEST_F(MeScreensTest, TheOwnStripShowsAPictureAddedToTheAlbum) {
  constexpr std::int32_t kOwn = testing::TestStore::kOwnUid;
  addAlbumScreen(true);
  addUser(kOwn, "我");
  window->switchToStrangerInfoView(std::make_shared<DBTUser_UI>(*store.store->GetUserByUid(kOwn), std::nullopt, *biz));
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  arrive(picturesAnswer(kOwn, {{7, 1}, {9, 1}}));
  const auto stripIds = [&] {
    std::vector<std::int32_t> ids;
    for (const auto& picture : profile.album()) ids.push_back(picture.pictureId);
    return ids;
  };
  ASSERT_EQ(stripIds(), (std::vector<std::int32_t>{7, 9}));
  PictureFolders folders;
  const auto addPicture = [&](const char* outcome) {
    ASSERT_NO_FATAL_FAILURE(tapButton(profile.albumOpener(0)));
    ui::ImagePickerController picker;
    onTop<PhotoAlbumViewController>().didFinishPickingImage(picker, ui::Image::fromBitmap(ui::Bitmap(40, 30)));
    settle();
    ASSERT_FALSE(transfers->uploads.empty());
    const std::int32_t id = transfers->uploads.back().second;
    client->uploadGalleryImageFinished(Value{{"picId", id}, {"key_result", outcome}});
    settle();
    window->popAndShowViewFromStack();
    settle();
    ASSERT_EQ(&onTop<BuddyInfoViewController>(), &profile);
  };

  ASSERT_NO_FATAL_FAILURE(addPicture("result_failed"));
  EXPECT_EQ(stripIds(), (std::vector<std::int32_t>{7, 9})) << "a failed upload adds nothing";
  EXPECT_TRUE(profile.thumbnail(2).hidden());

  ASSERT_NO_FATAL_FAILURE(addPicture("result_ok"));
  const std::int32_t added = transfers->uploads.back().second;
  EXPECT_EQ(stripIds(), (std::vector<std::int32_t>{7, 9, added}));
  EXPECT_FALSE(profile.thumbnail(2).hidden());
  EXPECT_FALSE(profile.albumOpener(2).hidden());
  EXPECT_EQ(profile.reviewLabel(2).text(), BuddyInfoViewController::kUnderReview);
  ASSERT_NO_FATAL_FAILURE(tapButton(profile.albumOpener(2)));
  auto& album = onTop<PhotoAlbumViewController>();
  EXPECT_EQ(album.shownIndex(), 2);
  ASSERT_EQ(album.album().size(), 3u);
  EXPECT_EQ(album.album()[2].pictureId, added);
}

TEST_F(MeScreensTest, ANewPortraitIsAnnouncedOnlyWhenItsUploadGaveAnAddressToASignedInAccount) {
  std::int32_t own = testing::TestStore::kOwnUid;
  std::vector<std::string> uploads, icons;
  std::vector<std::pair<std::string, std::string>> ownPortraits;  // what the record in memory took
  window->screens().add("TakePictureViewController", [&](const ScreenInit&) {
    TakePictureViewController::Services services;
    services.biz = biz;
    services.store = [this] { return store.store; };
    services.ownUid = [&] { return own; };
    services.upload = [&](const std::string& file) {
      uploads.push_back(file);
      return true;
    };
    services.setOwnIcon = [&](const std::string& file) { icons.push_back(file); };
    services.setOwnPortrait = [&](const std::string& url, const std::string& file) { ownPortraits.emplace_back(url, file); };
    services.facade = [this] { return window.get(); };
    return std::make_shared<TakePictureViewController>(std::move(services));
  });
  addUser(own, "晓风");
  // Where the picked picture is saved before its upload.
  PictureFolders folders;
  struct Case {
    const char* what;
    std::int32_t signedIn;
    const char* result;
    const char* url;
    const char* warning;  // null: the portrait is announced
  };
  const Case cases[] = {
      {"upload failed", own, "result_failed", "", "上传头像失败，请稍后再试"},
      {"no address", own, "result_ok", "", "上传头像失败，请稍后再试"},
      {"signed out meanwhile", 0, "result_ok", "http://p/get/portrait_1.jpg", "你未登录，请登录后再试"},
      {"stored", own, "result_ok", "http://p/get/portrait_2.jpg", nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    own = testing::TestStore::kOwnUid;
    window->switchToTakePictureView();
    settle();
    auto& page = onTop<TakePictureViewController>();
    ui::Bitmap bitmap(1600, 1200);
    for (int y = 0; y < 1200; y += 7) bitmap.setPixel(y % 1600, y, 0xC85028FFu);
    ui::ImagePickerController picker;
    page.didFinishPickingImage(picker, ui::Image::fromBitmap(bitmap));
    ASSERT_TRUE(page.pendingFile().has_value());
    ASSERT_FALSE(uploads.empty());
    EXPECT_EQ(uploads.back(), *page.pendingFile());
    own = row.signedIn;
    toaster->shown.clear();
    NotificationCenter::defaultCenter().post(
        TakePictureViewController::kUploadAction, nullptr,
        Value{{"picId", TakePictureViewController::kPortraitPictureId}, {"key_result", row.result}, {"url", row.url}});
    settle();
    EXPECT_NE(stackClasses().back(), "TakePictureViewController") << "the screen goes either way";
    const auto sent = net->sentOf(pb::ZProto_TypeImUpdateMyPortrait1X1Req);
    if (row.warning) {
      ASSERT_FALSE(toaster->shown.empty());
      EXPECT_EQ(toaster->shown.back().second, row.warning);
      EXPECT_TRUE(sent.empty());
      EXPECT_TRUE(ownPortraits.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].imupdatemyportrait1x1req().portraiturl(), row.url);
    EXPECT_EQ(store.store->GetUserByUid(testing::TestStore::kOwnUid)->portraitUrl, row.url);
    EXPECT_EQ(icons.size(), 1u);
    // The picture as the person clipped it, not its resized upload, is the local copy of the new
    // address, as PNG.
    const auto local = Utils::getLocalImageFilePath(row.url);
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(ownPortraits, (std::vector<std::pair<std::string, std::string>>{{row.url, local->string()}}))
        << "the record in memory takes the address and the local copy";
    std::ifstream in(*local, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
    const auto kept = ui::Bitmap::load(*local);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->width(), 1600);
    EXPECT_EQ(kept->pixel(7 % 1600, 7), 0xC85028FFu);
  }
}

TEST_F(MeScreensTest, AProfileShowsThePortraitPictureOnceItsDownloadEnds) {
  const std::string url = "http://p/get/1001.png";
  ASSERT_NO_FATAL_FAILURE(openProfileWhosePortraitComes(url));
  auto& profile = onTop<BuddyInfoViewController>();
  const auto png = portraitArrives(url);
  ASSERT_TRUE(png.has_value());
  // Another user's picture leaves the page as it is; the shown user's is drawn.
  client->downloadPortraitFinished(Value{{"key_user_id", 1002}, {"key_result", "result_ok"}, {"key_url", url}});
  settle();
  EXPECT_FALSE(profile.user()->iconImage.has_value());
  client->downloadPortraitFinished(Value{{"key_user_id", 1001}, {"key_result", "result_ok"}, {"key_url", url}});
  settle();
  ASSERT_TRUE(profile.user()->iconImage.has_value());
  EXPECT_EQ(*profile.user()->iconImage, *png);
}

// The portrait fetched by another screen's record of the user (the buddy list's row, whose download
// the profile's own would only repeat) reaches the showing profile too; another user's does not.
TEST_F(MeScreensTest, AProfileShowsThePortraitAnotherScreenFetched) {
  const std::string url = "http://p/get/1001-list.png";
  ASSERT_NO_FATAL_FAILURE(openProfileWhosePortraitComes(url));
  auto& profile = onTop<BuddyInfoViewController>();
  const auto png = portraitArrives(url);
  ASSERT_TRUE(png.has_value());
  DBTUser row = *store.store->GetUserByUid(1001);
  DBTUser stranger = row;
  stranger.uid = 1002;
  auto otherUser = std::make_shared<DBTUser_UI>(stranger, std::nullopt, *biz);
  otherUser->downloadPortraitFinished(Value{{"key_user_id", 1002}, {"key_result", "result_ok"}});
  settle();
  EXPECT_FALSE(profile.user()->iconImage.has_value());
  auto listRow = std::make_shared<DBTUser_UI>(row, std::nullopt, *biz);
  listRow->downloadPortraitFinished(Value{{"key_user_id", 1001}, {"key_result", "result_ok"}});
  settle();
  ASSERT_TRUE(profile.user()->iconImage.has_value());
  EXPECT_EQ(*profile.user()->iconImage, *png);
}

// A picture added to the own album goes up under the next free picture id while the wait overlay
// says so; the overlay runs out after ten seconds, and the upload's later end still brings the
// picture into the album on show.
TEST_F(MeScreensTest, AnAlbumPictureOutlastingItsOverlayStillJoinsTheAlbum) {
  constexpr std::int32_t kOwn = testing::TestStore::kOwnUid;
  addAlbumScreen(true);
  addUser(kOwn, "我");
  store.store->UpdatePhotoAlbumByUid(kOwn, {{7, 1}});
  window->switchToSelfPhotoAlbum(std::make_shared<DBTUser_UI>(*store.store->GetUserByUid(kOwn), std::nullopt, *biz), 1);
  settle();
  auto& album = onTop<PhotoAlbumViewController>();
  const auto overlayShown = [&] {
    std::function<bool(const ui::View&)> walk = [&](const ui::View& view) {
      if (view.hidden()) return false;
      if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && label->text() == "正在上传相片") return true;
      for (const auto& sub : view.subviews())
        if (walk(*sub)) return true;
      return false;
    };
    return walk(album.view());
  };
  ASSERT_FALSE(overlayShown());
  // Where the picked picture is saved before its upload.
  PictureFolders folders;

  ui::ImagePickerController picker;
  album.didFinishPickingImage(picker, ui::Image::fromBitmap(ui::Bitmap(40, 30)));
  settle();
  EXPECT_TRUE(overlayShown());
  ASSERT_EQ(transfers->uploads.size(), 1u);
  const std::int32_t id = transfers->uploads.front().second;
  advance(std::chrono::seconds(10));
  EXPECT_FALSE(overlayShown()) << "the overlay ran out";

  // The picture store answers late: the service keeps the picture under its id, after the 7 shown.
  client->uploadGalleryImageFinished(Value{{"picId", id}, {"key_result", "result_ok"}});
  settle();
  std::vector<std::int32_t> ids;
  for (const auto& picture : album.album()) ids.push_back(picture.pictureId);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{7, id}));
  EXPECT_FALSE(overlayShown());
}

// A new album picture is numbered by the counter of the chat messages, so the pictures of two
// accounts never share an id: stored in one account database (as a profile stores a buddy's album),
// each account keeps its own.
TEST_F(MeScreensTest, AlbumPicturesOfTwoAccountsGetIdsOfTheirOwn) {
  addAlbumScreen(true);
  PictureFolders folders;
  const std::int32_t before = generateID::getMsgID();
  std::vector<std::int32_t> accounts = {testing::TestStore::kOwnUid, 2001};
  for (const std::int32_t account : accounts) {
    albumOwner = account;
    addUser(account, "账号");
    window->switchToSelfPhotoAlbum(std::make_shared<DBTUser_UI>(*store.store->GetUserByUid(account), std::nullopt, *biz), 0);
    settle();
    ui::ImagePickerController picker;
    onTop<PhotoAlbumViewController>().didFinishPickingImage(picker, ui::Image::fromBitmap(ui::Bitmap(40, 30)));
    settle();
    advance(std::chrono::seconds(10));  // the upload overlay runs out
    window->popAndShowViewFromStack();
    settle();
  }
  const std::int32_t after = generateID::getMsgID();
  ASSERT_EQ(transfers->uploads.size(), 2u);
  const std::int32_t first = transfers->uploads[0].second;
  const std::int32_t second = transfers->uploads[1].second;
  EXPECT_GT(first, before);
  EXPECT_GT(second, first);
  EXPECT_LT(second, after) << "numbers of the message counter";

  store.store->UpdatePhotoAlbumByUid(accounts[0], {{first, 0}});
  store.store->UpdatePhotoAlbumByUid(accounts[1], {{second, 0}});
  for (std::size_t i = 0; i < 2; ++i) {
    const auto stored = store.store->GetPhotoAlbumByUid(accounts[i]);
    ASSERT_EQ(stored.size(), 1u) << accounts[i];
    EXPECT_EQ(stored[0].pictureId, transfers->uploads[i].second);
  }
}

// A profile's album strip shows the stored album, then merges the service's answer into it: each
// place of the strip opens the album screen, which reads the stored album, at the same picture.
TEST_F(MeScreensTest, TheStripMergesTheAnswerSoEachPlaceOpensItsOwnPicture) {
  addAlbumScreen(false);
  addUser(1001, "小明");
  store.store->UpdatePhotoAlbumByUid(1001, {{7, 1}, {9, 1}, {5, 1}});
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  // 5 is gone, 9 went back under review, 12 is new; the service lists them in its own order.
  arrive(picturesAnswer(1001, {{12, 2}, {9, 0}, {7, 1}}));
  std::vector<std::int32_t> ids;
  for (const auto& picture : profile.album()) ids.push_back(picture.pictureId);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{7, 9, 12}));
  EXPECT_EQ(profile.reviewLabel(1).text(), "审核中");
  EXPECT_EQ(profile.reviewLabel(2).text(), "未通过");
  EXPECT_TRUE(profile.thumbnail(3).hidden());
  const char* reviews[] = {"", "审核中", "未通过"};
  for (std::size_t place = 0; place < 3; ++place) {
    SCOPED_TRACE(place);
    ASSERT_NO_FATAL_FAILURE(tapButton(profile.albumOpener(place)));
    auto& album = onTop<PhotoAlbumViewController>();
    ASSERT_EQ(album.shownIndex(), static_cast<std::int32_t>(place));
    EXPECT_EQ(album.album().at(place).pictureId, ids.at(place));
    EXPECT_EQ(album.reviewLabel().text(), reviews[place]);
    window->popAndShowViewFromStack();
    settle();
  }
}

// The album opened while the profile's downloads are still under way: the picture on show appears
// once its file arrives (it kept the downloading sign).
TEST_F(MeScreensTest, TheAlbumShowsItsPictureOnceTheDownloadEnds) {
  addAlbumScreen(true);
  addUser(1001, "小明");
  store.store->UpdatePhotoAlbumByUid(1001, {{21, 1}, {22, 0}});
  window->switchToSelfPhotoAlbum(std::make_shared<DBTUser_UI>(*store.store->GetUserByUid(1001), std::nullopt, *biz), 1);
  settle();
  auto& album = onTop<PhotoAlbumViewController>();
  ASSERT_NE(album.pictureView().image(), nullptr);
  EXPECT_EQ(album.pictureView().image()->resourceName(), "icon_conv_img_downloading.png");

  const auto file = Utils::getLocalAlbumFilePath(1001, 22, "small");
  std::filesystem::create_directories(file.parent_path());
  const auto png = ui::Bitmap(8, 8).encodePng();
  ASSERT_TRUE(png.has_value());
  ASSERT_TRUE(files::writeAtomically(file, *png));
  // Another user's picture arriving leaves the album as it is; the shown user's is drawn.
  client->signalSmallPhotoDownloaded.emit(true, 1002, 1);
  settle();
  EXPECT_EQ(album.pictureView().image()->resourceName(), "icon_conv_img_downloading.png");
  client->signalSmallPhotoDownloaded.emit(true, 1001, 1);
  settle();
  ASSERT_NE(album.pictureView().image(), nullptr);
  EXPECT_EQ(album.pictureView().image()->resourceName(), "");
}

// A user new to the page has his portrait's address asked: a portrait changed while the device
// heard nothing of it replaces the stored one. The same user given again is not asked again.
TEST_F(MeScreensTest, AProfileAsksForTheAddressOfEachNewUsersPortraitAndShowsAChangedOne) {
  PictureFolders folders;
  transfers->holdDownloads = true;
  const std::string before = "http://p/get/1001-old.png";
  const std::string after = "http://p/get/1001-new.png";
  DBTUser row;
  row.uid = 1001;
  row.nickname = "陌生人";
  row.portraitUrl = before;
  store.store->AddUser(row);
  ASSERT_TRUE(portraitArrives(before).has_value());
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  EXPECT_EQ(asked(pb::ZProto_TypeImUserPortrait1X1Req), std::vector<std::uint32_t>{1001});
  profile.setUserUI(profile.user());
  settle();
  EXPECT_EQ(asked(pb::ZProto_TypeImUserPortrait1X1Req), std::vector<std::uint32_t>{1001}) << "the user shown already";

  pb::ZProto answer;
  answer.set_uri(pb::ZProto_TypeImUserPortrait1X1Ack);
  answer.mutable_imuserportrait1x1ack()->set_result(pb::ImUserPortrait1x1Ack_Result_Result0);
  auto* portrait = answer.mutable_imuserportrait1x1ack()->add_portraitlist();
  portrait->set_uid(1001);
  portrait->set_portraiturl(after);
  arrive(answer);
  EXPECT_EQ(store.store->GetUserByUid(1001)->portraitUrl, after);
  ASSERT_FALSE(transfers->downloads.empty());
  EXPECT_NE(transfers->downloads.back().find("1001-new.png"), std::string::npos) << transfers->downloads.back();
  const auto png = portraitArrives(after);
  ASSERT_TRUE(png.has_value());
  client->downloadPortraitFinished(Value{{"key_user_id", 1001}, {"key_result", "result_ok"}, {"key_url", after}});
  settle();
  ASSERT_TRUE(profile.user()->iconImage.has_value());
  EXPECT_EQ(*profile.user()->iconImage, *png);

  // Another user's page asks for him in turn.
  addUser(1002, "小红");
  window->showFriendOrStrangerInfoViewByUid(1002);
  settle();
  EXPECT_EQ(asked(pb::ZProto_TypeImUserPortrait1X1Req), (std::vector<std::uint32_t>{1001, 1002}));
}

// The service took a new remark (as written on another page of the user): the profile of that
// user reads his row again and names him by it; an answer about another user changes nothing.
TEST_F(MeScreensTest, AProfileShowsTheRemarkTheServiceTook) {
  addUser(1001, "小明");
  store.store->AddFriend(*store.store->GetUserByUid(1001));
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  ASSERT_EQ(profile.nameLabel().text(), "小明");
  DBTUser renamed = *store.store->GetUserByUid(1001);
  renamed.remark = "老同学";
  store.store->UpdateUser(renamed);
  const auto took = [&](std::uint32_t uid) {
    pb::ZProto ack;
    ack.set_uri(pb::ZProto_TypeImUpdateRemarkAck);
    ack.mutable_imupdateremarkack()->set_result(pb::ImUpdateRemarkAck_Result_Result0);
    ack.mutable_imupdateremarkack()->set_uid(uid);
    arrive(ack);
  };
  took(1002);
  EXPECT_EQ(profile.nameLabel().text(), "小明");
  took(1001);
  EXPECT_EQ(profile.nameLabel().text(), "老同学(小明)");
}

TEST_F(MeScreensTest, TheSecretaryIsShownAsStoredAndOnlyWrittenTo) {
  window->showFriendOrStrangerInfoViewByUid(DBCenter::kSecyUid);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  for (const int uri : {pb::ZProto_TypeImUserInfoReq, pb::ZProto_TypeImUserImidReq, pb::ZProto_TypeImUserDetailReq,
                        pb::ZProto_TypeImUserPortrait1X1Req})
    EXPECT_TRUE(asked(uri).empty()) << uri;
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeFriendUserPicturesReq).empty());
  EXPECT_TRUE(profile.callButton().hidden());
  EXPECT_TRUE(profile.addButton().hidden());
  EXPECT_FALSE(profile.chatButton().hidden());
}

TEST_F(MeScreensTest, AProfilesButtonsOpenTheChatTheCallAndTheAddBuddyScreen) {
  addUser(30001, "阿杰");
  struct Case {
    const char* what;
    std::function<ui::Button&(BuddyInfoViewController&)> button;
    const char* opened;
    const char* setUp;
  };
  const Case cases[] = {
      {"chat", [](auto& p) -> ui::Button& { return p.chatButton(); }, "ConversationController", "setMFriendUid 30001"},
      {"call", [](auto& p) -> ui::Button& { return p.callButton(); }, "PhoneCallController", "setMFriendUid 30001"},
      {"add", [](auto& p) -> ui::Button& { return p.addButton(); }, "AddBuddyViewController", "setUid 30001"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    window->showFriendOrStrangerInfoViewByUid(30001);
    settle();
    auto& profile = onTop<BuddyInfoViewController>();
    EXPECT_FALSE(profile.addButton().hidden()) << "not a buddy";
    ASSERT_NO_FATAL_FAILURE(tapButton(row.button(profile)));
    ASSERT_EQ(stackClasses().back(), row.opened);
    ASSERT_FALSE(top()->calls().empty());
    EXPECT_EQ(top()->calls().front().text, row.setUp);
    window->switchToTabView(true, false);
    settle();
  }
  EXPECT_EQ(window->services().callService->mAllowedPeerId(), 30001) << "the call went through the facade's checks";
}

TEST_F(MeScreensTest, WriteFromAProfileOpenedFromTheSameChatGoesBackToIt) {
  addUser(1001, "小明");
  window->switchToTalkView(1001);
  settle();
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  ASSERT_NO_FATAL_FAILURE(tapButton(onTop<BuddyInfoViewController>().chatButton()));
  EXPECT_EQ(stackClasses(), (std::vector<std::string>{"TabViewController", "ConversationController"}));
}

TEST_F(MeScreensTest, ABuddysProfileDeletesAfterTheQuestionAndPutsOnTheBlackList) {
  addUser(1001, "小明");
  DBTUser buddy;
  buddy.uid = 1001;
  store.store->AddFriend(buddy);
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  EXPECT_FALSE(profile.deleteButton().hidden());
  EXPECT_FALSE(profile.remarkButton().hidden());
  EXPECT_FALSE(profile.blackButton().hidden());
  ui::UiDriver driver(ui::Application::shared(), *clock, loop);

  // The question first: 取消 sends nothing, 确定 asks the service to remove the buddy.
  for (const char* answer : {"取消", "确定"}) {
    SCOPED_TRACE(answer);
    ASSERT_NO_FATAL_FAILURE(tapButton(profile.deleteButton()));
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_EQ(driver.alerts().back()->title(), "确认删除吗？");
    ASSERT_TRUE(driver.pressAlertButton(answer));
    settle();
  }
  ASSERT_EQ(net->sentOf(pb::ZProto_TypeImRemoveBuddyReq).size(), 1u);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImRemoveBuddyReq)[0].imremovebuddyreq().uid(), 1001u);

  ASSERT_NO_FATAL_FAILURE(tapButton(profile.blackButton()));
  ASSERT_EQ(net->sentOf(pb::ZProto_TypeImMoveToBlackReq).size(), 1u);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImMoveToBlackReq)[0].immovetoblackreq().uid(), 1001u);
}

// A request confirmed while the stranger's profile shows makes the user a buddy there and then: the
// page offers the remark and the removal, no second request.
TEST_F(MeScreensTest, AProfileFollowsTheUserBecomingABuddy) {
  addUser(87101, "小雨");
  window->showFriendOrStrangerInfoViewByUid(87101);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  ASSERT_FALSE(profile.addButton().hidden());
  ASSERT_TRUE(profile.remarkButton().hidden());

  pb::ZProto added;
  added.set_uri(pb::ZProto_TypeImBuddyAdded);
  added.mutable_imbuddyadded()->mutable_buddyinfo()->mutable_userinfo()->set_uid(87101);
  added.mutable_imbuddyadded()->mutable_buddyinfo()->mutable_userinfo()->set_nickname("小雨");
  arrive(added);
  ASSERT_TRUE(store.store->IsFriend(87101));
  EXPECT_TRUE(profile.addButton().hidden()) << "a buddy is not asked again";
  EXPECT_FALSE(profile.remarkButton().hidden());
  EXPECT_FALSE(profile.deleteButton().hidden());
}

// The profile of a user who asked first answers his invitation, as the request list and the chat
// do: 取消 sends nothing, 同意 accepts it with its code. No request of our own goes out, and no
// add-buddy screen opens.
TEST_F(MeScreensTest, AProfileAgreesToTheUsersOwnInvitationInsteadOfAskingHimAgain) {
  addUser(30001, "阿杰");
  store.store->AddStrangerIfNeeded(30001);
  store.store->AddInvite(30001, "code7:你好", 1000);
  window->showFriendOrStrangerInfoViewByUid(30001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  ASSERT_FALSE(profile.addButton().hidden()) << "not a buddy yet";
  ui::UiDriver driver(ui::Application::shared(), *clock, loop);
  for (const char* answer : {"取消", "同意"}) {
    SCOPED_TRACE(answer);
    ASSERT_NO_FATAL_FAILURE(tapButton(profile.addButton()));
    ASSERT_NE(driver.actionSheet(), nullptr);
    EXPECT_EQ(driver.actionSheet()->title(), "该用户已经向你提出添加好友的邀请，是否同意？");
    ASSERT_TRUE(driver.pressSheetButton(answer));
    settle();
    EXPECT_EQ(stackClasses().back(), "BuddyInfoViewController") << "no add-buddy screen";
  }
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeImAddBuddyReq).empty());
  const auto answers = net->sentOf(pb::ZProto_TypeImAddBuddyResponseAck);
  ASSERT_EQ(answers.size(), 1u) << "取消 answered nothing";
  EXPECT_EQ(answers[0].imaddbuddyresponseack().requesteruid(), 30001u);
  EXPECT_TRUE(answers[0].imaddbuddyresponseack().isaccepted());
  EXPECT_EQ(answers[0].imaddbuddyresponseack().invitecode(), "code7");
}

TEST_F(MeScreensTest, AStrangerOnTheBlackListLeavesTheStrangersOnTheAcceptedAnswerAndAGuestIsAskedToLogIn) {
  addUser(30001, "阿杰");
  store.store->AddStrangerIfNeeded(30001);
  ASSERT_TRUE(store.store->IsInStrangerTable(30001));
  window->showFriendOrStrangerInfoViewByUid(30001);
  settle();
  auto& profile = onTop<BuddyInfoViewController>();
  EXPECT_TRUE(profile.deleteButton().hidden()) << "not a buddy";
  EXPECT_TRUE(profile.remarkButton().hidden()) << "not a buddy";

  biz->state.is_guest = true;
  ASSERT_NO_FATAL_FAILURE(tapButton(profile.blackButton()));
  ui::UiDriver driver(ui::Application::shared(), *clock, loop);
  ASSERT_NE(driver.actionSheet(), nullptr);
  EXPECT_EQ(driver.actionSheet()->title(), "此功能需要登录后使用");
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeImMoveToBlackReq).empty());
  driver.pressSheetButton("取消");
  settle();

  biz->state.is_guest = false;
  ASSERT_NO_FATAL_FAILURE(tapButton(profile.blackButton()));
  ASSERT_EQ(net->sentOf(pb::ZProto_TypeImMoveToBlackReq).size(), 1u);
  EXPECT_TRUE(store.store->IsInStrangerTable(30001)) << "kept until the service accepts";
  pb::ZProto answer;
  answer.set_uri(pb::ZProto_TypeImMoveToBlackAck);
  answer.mutable_immovetoblackack()->set_result(pb::ImMoveToBlackAck_Result_Result0);
  answer.mutable_immovetoblackack()->set_uid(30001);
  arrive(answer);
  EXPECT_FALSE(store.store->IsInStrangerTable(30001)) << "gone on the accepted answer";
}

TEST_F(MeScreensTest, TheRemarkEditorSendsANewRemarkOnlyAndWritesItAtOnce) {
  addRemarkScreen();
  DBTUser buddy;
  buddy.uid = 1001;
  buddy.nickname = "小明";
  buddy.remark = "同事";
  store.store->AddFriend(buddy);
  ASSERT_EQ(store.store->GetUserByUid(1001)->remark, "同事");
  auto shown = std::make_shared<DBTUser_UI>(*store.store->GetUserByUid(1001), std::nullopt, *biz);
  user.setUser(shown);
  window->showFriendOrStrangerInfoViewByUid(1001);
  settle();
  ASSERT_NO_FATAL_FAILURE(tapButton(onTop<BuddyInfoViewController>().remarkButton()));
  auto& editor = onTop<RemarkViewController>();
  EXPECT_EQ(editor.uid(), 1001);
  EXPECT_EQ(editor.field().text(), "同事") << "the stored remark to edit";

  struct Case {
    const char* what;
    std::string text;
    const char* warning;  // null: none
    bool sent;
    bool left;
  };
  const Case cases[] = {
      {"21 units are too long", std::string(21, 'a'), "备注超长，需20字以内", false, false},
      {"the stored remark again", "同事", nullptr, false, true},
      {"a new remark", "老同学", nullptr, true, true},
      {"an empty remark clears it", "", nullptr, true, true},
  };
  std::size_t sent = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    if (stackClasses().back() != "RemarkViewController") {
      ASSERT_NO_FATAL_FAILURE(tapButton(onTop<BuddyInfoViewController>().remarkButton()));
    }
    auto& page = onTop<RemarkViewController>();
    toaster->shown.clear();
    page.field().setText(row.text);
    page.onBack();
    settle();
    EXPECT_EQ(!toaster->shown.empty() && toaster->shown.back().second == (row.warning ? row.warning : ""),
              row.warning != nullptr);
    const auto requests = net->sentOf(pb::ZProto_TypeImUpdateRemarkReq);
    ASSERT_EQ(requests.size(), sent + (row.sent ? 1 : 0));
    if (row.sent) {
      EXPECT_EQ(requests.back().imupdateremarkreq().imuserremark().uid(), 1001u);
      EXPECT_EQ(requests.back().imupdateremarkreq().imuserremark().remark(), row.text);
      EXPECT_EQ(store.store->GetUserByUid(1001)->remark, row.text) << "written before the answer";
      EXPECT_EQ(shown->userInfo.remark, row.text);
      sent = requests.size();
    }
    EXPECT_EQ(stackClasses().back() != "RemarkViewController", row.left);
  }
}

// The Return key ends the remark's editing, which sends the new remark; the editor stays open.
TEST_F(MeScreensTest, ReturnInTheRemarkEditorSendsTheRemark) {
  addRemarkScreen();
  DBTUser buddy;
  buddy.uid = 1001;
  buddy.nickname = "小明";
  store.store->AddFriend(buddy);
  window->switchToRemarkView(1001);
  settle();
  auto& editor = onTop<RemarkViewController>();
  ui::UiDriver driver(ui::Application::shared(), *clock, loop);
  ui::UiInput input(driver, ui::Application::shared());
  ASSERT_TRUE(input.focus(editor.field()));
  input.type("老同学");
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeImUpdateRemarkReq).empty()) << "nothing sent while typing";
  input.pressReturn();
  settle();
  EXPECT_FALSE(editor.field().isFirstResponder());
  const auto requests = net->sentOf(pb::ZProto_TypeImUpdateRemarkReq);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].imupdateremarkreq().imuserremark().uid(), 1001u);
  EXPECT_EQ(requests[0].imupdateremarkreq().imuserremark().remark(), "老同学");
  EXPECT_EQ(store.store->GetUserByUid(1001)->remark, "老同学");
  EXPECT_EQ(stackClasses().back(), "RemarkViewController");
}

TEST_F(MeScreensTest, TheOwnProfileEditorSendsChangedTextsOnlyAndStaysOnAWarning) {
  window->screens().add("MySettingController", [this](const ScreenInit&) {
    MySettingController::Services services;
    services.storedRow = [this](std::int32_t uid) { return store.store->GetUserByUid(uid); };
    services.upload = [this](const DBTUser& row) { return user.uploadInfoToServer(DBTUser_UI(row, std::nullopt, *biz)); };
    services.facade = [this] { return window.get(); };
    return std::make_shared<MySettingController>(std::move(services));
  });
  DBTUser own;
  own.uid = 10001;
  own.nickname = "晓风";
  own.signature = "老签名";
  own.birthday = "19990101";
  ASSERT_TRUE(store.store->AddUser(own));
  ASSERT_TRUE(store.store->GetUserByUid(10001));

  struct Case {
    const char* what;
    std::string nickname, signature;
    const char* warning;  // null: none
    bool sent;
  };
  const Case cases[] = {
      {"nothing changed", "晓风", "老签名", nullptr, false},
      {"a signature of 21 characters", "晓风", std::string(21, 'a'), "签名超过20个汉字，请重新编辑再提交。", false},
      {"a nickname of 21 characters", std::string(21, 'b'), "老签名", "昵称超过20个汉字，请重新编辑再提交。", false},
      {"a new signature", "晓风", "新签名", nullptr, true},
      {"a new nickname", "小风", "新签名", nullptr, true},
  };
  std::size_t sent = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    window->switchToBuddySettingView(10001);
    settle();
    auto& editor = onTop<MySettingController>();
    const auto stored = store.store->GetUserByUid(10001);
    EXPECT_EQ(editor.nicknameField().text(), stored->nickname) << "the stored row to edit";
    EXPECT_EQ(editor.signatureField().text(), stored->signature);
    toaster->shown.clear();
    editor.nicknameField().setText(row.nickname);
    editor.signatureField().setText(row.signature);
    editor.onSave();
    settle();
    EXPECT_EQ(toaster->shown.empty() ? std::string() : toaster->shown.back().second,
              row.warning ? row.warning : "");
    const auto requests = net->sentOf(pb::ZProto_TypeUpdateMyInfoReq);
    ASSERT_EQ(requests.size(), sent + (row.sent ? 1 : 0));
    if (row.sent) {
      const auto& detail = requests.back().updatemyinforeq().mydetail();
      EXPECT_EQ(detail.imuserinfo().userinfo().uid(), 10001u);
      EXPECT_EQ(detail.imuserinfo().userinfo().nickname(), row.nickname);
      EXPECT_EQ(detail.imuserinfo().signature(), row.signature);
      EXPECT_EQ(detail.birthday(), "19990101") << "the rest of the stored row goes along";
      sent = requests.size();
    }
    // A warning keeps the page with the texts typed; otherwise it goes back.
    const bool stays = row.warning != nullptr;
    ASSERT_EQ(stackClasses().back() == "MySettingController", stays);
    if (stays) {
      EXPECT_EQ(onTop<MySettingController>().signatureField().text(), row.signature);
      window->popAndShowViewFromStack();
      settle();
    }
  }
}

class MeTabTest : public MeScreensTest {
 protected:
  MeTabTest() {
    SelfSettingViewController::Services services;
    services.biz = biz;
    services.facade = [this] { return window.get(); };
    services.regSwitchUser = [this](std::int32_t uid) { switchedFrom.push_back(uid); };
    // Notes how many logout requests had gone when the program's logout ran; the test says whether
    // a channel's leave went to the service.
    services.userLoggingOut = [this] {
      loggingOut.push_back(net->sentOf(pb::ZProto_TypeLogoutReq).size());
      return leftAChannel;
    };
    services.askRecordingCount = [this](std::int32_t uid) { countsAsked.push_back(uid); };
    services.social = SocialPort{[this](std::int32_t uid) { socialAsked.push_back(uid); },
                                 [](std::int32_t uid) -> std::optional<SocialPort::Counts> {
                                   // the cache holds the own numbers from before
                                   if (uid == testing::TestStore::kOwnUid) return SocialPort::Counts{2, 4};
                                   return std::nullopt;
                                 },
                                 [](std::int32_t) -> std::optional<bool> { return std::nullopt; },
                                 [](std::int32_t, bool) {}};
    me = std::make_shared<SelfSettingViewController>(std::move(services));
    window->screens().add("SelfSettingViewController", [this](const ScreenInit&) { return me; });
    window->setTabController(MainWindow::makeTabs(window->screens()));
    openMeTab();
  }
  std::shared_ptr<SelfSettingViewController> me;
  std::vector<std::int32_t> switchedFrom;
  std::vector<std::size_t> loggingOut;
  bool leftAChannel = false;
};

TEST_F(MeTabTest, TheOwnRecordComesFromTheServicesAnswerAfterTheLogin) {
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeMyInfoReq).size(), 1u) << "asked when the tab appears signed in";
  pb::ZProto answer;
  answer.set_uri(pb::ZProto_TypeMyInfoAck);
  answer.mutable_myinfoack()->set_result(pb::MyInfoAckResultSuccess);
  auto* info = answer.mutable_myinfoack()->mutable_mydetail()->mutable_imuserinfo();
  info->mutable_userinfo()->set_uid(testing::TestStore::kOwnUid);
  info->mutable_userinfo()->set_nickname("晓风");
  info->set_signature("唱歌交朋友");
  arrive(answer);
  EXPECT_EQ(me->nameLabel().text(), "晓风");
  EXPECT_EQ(me->signatureLabel().text(), "唱歌交朋友");
  EXPECT_EQ(me->shownUid(), testing::TestStore::kOwnUid);

  biz->state.is_guest = true;
  arrive(answer);
  EXPECT_EQ(me->nameLabel().text(), SelfSettingViewController::kGuestName);
  EXPECT_EQ(me->shownUid(), 0);
}

TEST_F(MeTabTest, EntriesOpenTheirScreensAndSwitchingLogsOutToTheLoginScreen) {
  struct Case {
    const char* entry;
    const char* opened;
    std::vector<StandInCall> calls;
  };
  const Case cases[] = {
      {"设置密码", "ChangePasswordController", {{"reloadView YES", true}}},
      {"绑定手机", "BindMobileController", {}},
      {"防打扰设置", "AntiDisturbMainViewController", {{"fetchLatestSettingFromServer", true}}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.entry);
    ASSERT_NO_FATAL_FAILURE(tapButton(me->entry(row.entry)));
    ASSERT_EQ(stackClasses().back(), row.opened);
    EXPECT_EQ(top()->calls(), row.calls);
    openMeTab();
  }
  // The portrait and the name: the own profile, not this tab again.
  ASSERT_NO_FATAL_FAILURE(tapButton(me->ownProfileButton()));
  ASSERT_EQ(stackClasses().back(), "BuddyInfoViewController");
  ASSERT_NE(onTop<BuddyInfoViewController>().user(), nullptr);
  EXPECT_EQ(onTop<BuddyInfoViewController>().user()->userInfo.uid, testing::TestStore::kOwnUid);
  openMeTab();

  ASSERT_NO_FATAL_FAILURE(tapButton(me->entry("意见反馈")));
  ASSERT_EQ(stackClasses().back(), "FeedbackController");
  EXPECT_TRUE(onTop<FeedbackController>().attachLog()) << "the Me tab's feedback starts with the logs";
  openMeTab();

  ASSERT_NO_FATAL_FAILURE(tapButton(me->entry("切换帐号")));
  EXPECT_EQ(switchedFrom, std::vector<std::int32_t>{testing::TestStore::kOwnUid});
  // The program's logout (the account's channel left) ran once, while the link still carried it.
  EXPECT_EQ(loggingOut, std::vector<std::size_t>{0});
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeLogoutReq).size(), 1u);
  EXPECT_FALSE(biz->getAutoLogin()) << "no relogin behind the login screen";
  EXPECT_EQ(stackClasses().back(), "NewLoginController");
}

// Switching account while in a channel: the link goes only once the service answered the
// channel's leave, or after a few seconds without an answer.
class MeTabLeavingAChannelTest : public MeTabTest {
 protected:
  MeTabLeavingAChannelTest() { leftAChannel = true; }
  void switchAccount() {
    ASSERT_NO_FATAL_FAILURE(tapButton(me->entry("切换帐号")));
    EXPECT_EQ(stackClasses().back(), "NewLoginController") << "the login screen at once";
    EXPECT_EQ(net->sentOf(pb::ZProto_TypeLogoutReq).size(), 0u) << "the link waits for the leave";
  }
};

TEST_F(MeTabLeavingAChannelTest, TheLogoutFollowsTheLeavesAnswer) {
  ASSERT_NO_FATAL_FAILURE(switchAccount());
  pb::ZProto quit;
  quit.set_uri(pb::ZProto_TypeQuitSessionAck);
  quit.mutable_quitsessionack()->set_result(pb::QuitSessionAck_Result_ResultSuccess);
  arrive(quit);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeLogoutReq).size(), 1u);
  arrive(quit);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeLogoutReq).size(), 1u) << "once";
}

TEST_F(MeTabLeavingAChannelTest, WithoutAnAnswerTheLogoutComesAfterAFewSeconds) {
  ASSERT_NO_FATAL_FAILURE(switchAccount());
  clock->advance(std::chrono::milliseconds(static_cast<int>(SelfSettingViewController::kLeaveAnswerWait * 1000)));
  settle();
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeLogoutReq).size(), 1u);
}

// The switch after the service logged the account out (the kick-off prompt's): the account's channel
// is left and forgotten all the same, but with no link no leave's answer can come, and nothing waits
// for one: a login started right after is not logged out behind the login screen.
TEST_F(MeTabLeavingAChannelTest, AnAccountTheServiceLoggedOutIsNotWaitedFor) {
  biz->logout();  // as the network centre does on the kick-off
  const auto logouts = net->sentOf(pb::ZProto_TypeLogoutReq).size();
  me->switchAccount();
  settle();
  EXPECT_EQ(loggingOut.size(), 1u) << "the account's channel left and forgotten";
  EXPECT_TRUE(switchedFrom.empty()) << "the Me tab's button statistic is the button's";
  EXPECT_EQ(stackClasses().back(), "NewLoginController");
  biz->state.loginedSuccess = true;  // the next account signs in
  clock->advance(std::chrono::milliseconds(static_cast<int>(SelfSettingViewController::kLeaveAnswerWait * 1000)));
  settle();
  EXPECT_TRUE(biz->state.loginedSuccess);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeLogoutReq).size(), logouts);
}

// The own follows and fans under the signature: the cached numbers at once, the service's answers
// about the account (not about anyone else) after; 粉丝 opens the own fans.
TEST_F(MeTabTest, TheOwnFollowsAndFansShowUnderTheSignature) {
  const auto own = testing::TestStore::kOwnUid;
  auto& counts = me->socialCounts();
  ASSERT_FALSE(socialAsked.empty());
  EXPECT_EQ(socialAsked.back(), own);
  EXPECT_FALSE(counts.followsButton().hidden());
  EXPECT_EQ(counts.followsButton().currentTitle(), "关注 2");
  EXPECT_EQ(counts.fansButton().currentTitle(), "粉丝 4");
  SignalSocFansCountAck::defaultInstance().emit(own + 1, 40);
  SignalSocFansCountAck::defaultInstance().emit(own, 5);
  settle();
  EXPECT_EQ(counts.fansButton().currentTitle(), "粉丝 5");
  // Asked as the tab appears and after a login, not on each of the service's answers about users.
  const auto asked = socialAsked.size();
  me->BizNotificationToUI(0, pb::ZProto_TypeImUserInfoAck, {});
  settle();
  EXPECT_EQ(socialAsked.size(), asked);
  // Inside the head, below the signature's line.
  EXPECT_GE(counts.followsButton().frame().origin.y, me->signatureLabel().frame().maxY());
  EXPECT_LE(counts.followsButton().frame().maxY(), me->ownProfileButton().frame().maxY());
  ASSERT_NO_FATAL_FAILURE(tapButton(counts.fansButton()));
  EXPECT_EQ(stackClasses().back(), "MyFollowedListViewController");
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->calls(), (std::vector<StandInCall>{{"setUid " + std::to_string(own), false}, {"setNTableMode 1", false}}));
}

// Each time the tab appears signed in, the service is asked how many recordings the user owns;
// the number shows on the entry that opens them. A guest asks nothing.
TEST_F(MeTabTest, TheRecordingsEntryShowsTheOwnCountAndOpensTheOwnRecordings) {
  const auto own = testing::TestStore::kOwnUid;
  ASSERT_EQ(me->shownUid(), own);
  EXPECT_EQ(countsAsked, std::vector<std::int32_t>{own});
  EXPECT_EQ(me->recordingsButton().currentTitle(), "我的录音");
  recordingsCounted(own + 1, 30);
  EXPECT_EQ(me->recordingsButton().currentTitle(), "我的录音");
  recordingsCounted(own, 12);
  EXPECT_EQ(me->recordingsButton().currentTitle(), "我的录音 12");

  ASSERT_NO_FATAL_FAILURE(tapButton(me->recordingsButton()));
  EXPECT_EQ(stackClasses().back(), "RecordingListViewController");
  openMeTab();
  EXPECT_EQ(countsAsked, (std::vector<std::int32_t>{own, own})) << "asked again as the tab appears";

  biz->state.is_guest = true;
  pb::ZProto answer;  // any answer the tab hears redraws it
  answer.set_uri(pb::ZProto_TypeMyInfoAck);
  answer.mutable_myinfoack()->set_result(pb::MyInfoAckResult1);
  arrive(answer);
  openMeTab();
  ASSERT_EQ(me->shownUid(), 0);
  EXPECT_EQ(countsAsked.size(), 2u);
  EXPECT_EQ(me->recordingsButton().currentTitle(), "我的录音");
}

TEST_F(MeTabTest, AGuestIsAskedToLogInBeforeThePasswordAndThePhone) {
  biz->state.is_guest = true;
  pb::ZProto answer;  // any answer the tab hears redraws it
  answer.set_uri(pb::ZProto_TypeMyInfoAck);
  answer.mutable_myinfoack()->set_result(pb::MyInfoAckResult1);
  arrive(answer);
  ASSERT_EQ(me->shownUid(), 0);
  for (const char* entry : {"设置密码", "绑定手机",
                            "防打扰设置"}) {
    SCOPED_TRACE(entry);
    ASSERT_NO_FATAL_FAILURE(tapButton(me->entry(entry)));
    ui::UiDriver driver(ui::Application::shared(), *clock, loop);
    auto* sheet = driver.actionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "此功能需要登录后使用");
    EXPECT_EQ(stackClasses().back(), "TabViewController") << "nothing opened";
    driver.pressSheetButton("取消");
    settle();
  }
  ASSERT_NO_FATAL_FAILURE(tapButton(me->entry("设置密码")));
  ui::UiDriver driver(ui::Application::shared(), *clock, loop);
  driver.pressSheetButton("登录");
  settle();
  EXPECT_EQ(stackClasses().back(), "NewLoginController");
}

TEST_F(MeScreensTest, FeedbackSendsOnlyAText) {
  window->switchToFeedbakcView(false);
  settle();
  auto& page = onTop<FeedbackController>();
  for (const char* nothing : {"", "   \n"}) {
    page.textView().setText(nothing);
    page.onSubmit();
  }
  EXPECT_TRUE(uploads.empty());
  EXPECT_EQ(toaster->shown.back().second, "请输入反馈内容");
  page.onToggleLog();
  page.textView().setText("频道里有回声");
  page.onSubmit();
  settle();
  EXPECT_EQ(uploads, (std::vector<std::pair<std::string, bool>>{{"频道里有回声", true}}));
  EXPECT_EQ(stackClasses().back(), "TabViewController") << "the page closes";
}

// Opened to report a recording, the page asks for a reason and sends the report of that recording,
// never plain feedback.
TEST_F(MeScreensTest, AReportOfARecordingSendsTheReasonAsAReport) {
  window->switchToReportBadSocRecording(123456789012LL);
  settle();
  auto& page = onTop<FeedbackController>();
  EXPECT_TRUE(page.reportsRecording());
  EXPECT_EQ(page.textView().placeholder(), "请写下举报的理由");
  page.textView().setText("  ");
  page.onSubmit();
  EXPECT_EQ(toaster->shown.back().second, "请输入举报理由");
  page.textView().setText("不是原唱");
  page.onSubmit();
  settle();
  EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::string>>{{123456789012LL, "不是原唱"}}));
  EXPECT_TRUE(uploads.empty());
  EXPECT_EQ(stackClasses().back(), "TabViewController") << "the page closes";
}

}  // namespace
}  // namespace zorva::app
