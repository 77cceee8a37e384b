#include <gtest/gtest.h>

#include <filesystem>
#include <type_traits>

#include "foundation/files/MediaFiles.h"
#include "foundation/net/Reachability.h"
#include "foundation/net/ReachabilitySource.h"
#include "platform/NotificationCenter.h"
#include "service/incoming/BizClient.h"
#include "tests/service/incoming/IncomingFixture.h"

namespace zorva {
namespace {

using testing::IncomingTest;

constexpr int kUpdateMyInfoReq = 89;
constexpr int kPortraitReq = 184;

class FakeAlert : public AlertWindow {
 public:
  void showWarning(const std::string& text) override { warnings.push_back(text); }
  std::vector<std::string> warnings;
};

// Records what the facade hands it, one line per call, and answers fixed values.
class FakeUploads : public NoUploads {
 public:
  bool uploadChannelRecord(const std::string& path) override { return note("upload " + path), true; }
  void continueUpload(const std::string& fileName) override { note("continue " + fileName); }
  void startUploadingUnfinished() override { ++restarts; }
  float queryUPloadFileProgress(const std::string& path) const override { return note("progress " + path), 37.5f; }
  std::int32_t queryUploadStatus(const std::string& path) const override { return note("status " + path), 1; }
  std::uint32_t queryUploadFailCount() const override { return 2; }
  std::uint32_t queryUploadingCount() const override { return 3; }
  void uploadRecordChunkFinished(const Value& result) override { note("chunk " + result.value("key_upload_filename", "")); }
  void queryUploadFileProgressFinished(const Value& task) override { note("progress answer " + task.value("mFileName", "")); }
  void querySaveUploadFileFinished(const Value& task) override { note("save answer " + task.value("mFileName", "")); }
  void reachabilityChanged(int status) override { note("reachability " + std::to_string(status)); }
  int restarts = 0;
  mutable std::vector<std::string> calls;

 private:
  void note(std::string call) const { calls.push_back(std::move(call)); }
};

// A network whose flags the test sets.
class FixedFlags : public ReachabilitySource {
 public:
  explicit FixedFlags(std::uint32_t flags) : flags_(flags) {}
  std::optional<std::uint32_t> readFlags() override { return flags_; }
  bool start(RunLoop&, ChangeHandler) override { return true; }
  void stop() override {}

 private:
  std::uint32_t flags_;
};

// Connects to the facade's signals and records what they deliver.
class SignalRecorder : public std::enable_shared_from_this<SignalRecorder> {
 public:
  void portraitDownloaded(const bool& ok, const std::int32_t& uid) { portraits.emplace_back(ok, uid); }
  void smallPhoto(const bool& ok, const std::int32_t& uid, const std::int32_t& index) {
    photos.push_back({ok, uid, index});
  }
  void loginAck(const pb::LoginAck& ack) { logins.push_back(static_cast<std::int32_t>(ack.uid())); }
  void updateMyInfoAck(const std::int32_t& result) { updates.push_back(result); }
  void imidAck() { ++imids; }
  void galleryUploaded(const std::int32_t& picId) { galleries.push_back(picId); }
  struct Photo {
    bool ok;
    std::int32_t uid, index;
  };
  std::vector<std::pair<bool, std::int32_t>> portraits;
  std::vector<Photo> photos;
  std::vector<std::int32_t> logins, updates, galleries;
  int imids = 0;
};

class BizClientTest : public IncomingTest {
 protected:
  BizClientTest() {
    BizClientPorts ports;
    ports.transfer = transfer;
    ports.audio = audio;
    ports.alert = alert;
    ports.app = app;
    ports.uploads = uploads;
    client = std::make_shared<BizClient>(*biz, ports);
    client->start();
    client->signalPortraitDownloaded.connect(recorder, &SignalRecorder::portraitDownloaded);
    client->signalSmallPhotoDownloaded.connect(recorder, &SignalRecorder::smallPhoto);
    QSigSlot::Connect(&client->signalLoginAck, recorder, &SignalRecorder::loginAck);
    QSigSlot::Connect(&client->signalUpdateMyInfoAck, recorder, &SignalRecorder::updateMyInfoAck);
    QSigSlot::Connect(&client->signalImUserImidAck, recorder, &SignalRecorder::imidAck);
    QSigSlot::Connect(&client->signalUploadGalleryImageFinished, recorder, &SignalRecorder::galleryUploaded);
  }
  void storeOwn(const std::string& nickname, const std::string& signature) {
    DBTUser me;
    me.uid = kOwnUid;
    me.nickname = nickname;
    me.signature = signature;
    ASSERT_TRUE(store->AddUser(me));
  }
  DBTUser edited(const std::string& nickname, const std::string& signature) {
    DBTUser me;
    me.uid = kOwnUid;
    me.nickname = nickname;
    me.signature = signature;
    return me;
  }
  static std::string chinese(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "字";
    return text;
  }

  std::shared_ptr<FakeAlert> alert = std::make_shared<FakeAlert>();
  std::shared_ptr<FakeUploads> uploads = std::make_shared<FakeUploads>();
  std::shared_ptr<SignalRecorder> recorder = std::make_shared<SignalRecorder>();
  std::shared_ptr<BizClient> client;
};

// The five object signals are instances of their own kinds that the facade owns, each named after
// its property; the kinds' shared instances are other objects.
TEST_F(BizClientTest, TheObjectSignalsAreOwnedInstancesOfTheirKinds) {
  static_assert(std::is_same_v<decltype(client->signalMyInfoAck), SignalMyInfoAck>);
  static_assert(std::is_same_v<decltype(client->signalPortrait1x1Ack), SignalPortrait1x1Ack>);
  static_assert(std::is_same_v<decltype(client->signalPortraitDownloaded), SignalPortraitDownloaded>);
  static_assert(std::is_same_v<decltype(client->signalSmallPhotoDownloaded), SignalSmallPhotoDownloaded>);
  static_assert(std::is_same_v<decltype(client->signalFriendUserPicturesAck), SignalFriendUserPicturesAck>);
  EXPECT_EQ(client->signalMyInfoAck.name(), "signalMyInfoAck");
  EXPECT_EQ(client->signalPortrait1x1Ack.name(), "signalPortrait1x1Ack");
  EXPECT_EQ(client->signalPortraitDownloaded.name(), "signalPortraitDownloaded");
  EXPECT_EQ(client->signalSmallPhotoDownloaded.name(), "signalSmallPhotoDownloaded");
  EXPECT_EQ(client->signalFriendUserPicturesAck.name(), "signalFriendUserPicturesAck");
  EXPECT_NE(&client->signalPortraitDownloaded, &SignalPortraitDownloaded::defaultInstance());
  EXPECT_EQ(SignalPortraitDownloaded::defaultInstance().connectionCount(), 0u)
      << "a screen connected to the facade's signal, not to the shared one";
  EXPECT_EQ(client->signalPortraitDownloaded.connectionCount(), 1u);
}

TEST_F(BizClientTest, OwnInformationEditsAreCheckedForLengthSignatureFirst) {
  storeOwn("me", "old");
  struct Row {
    std::string nickname, signature;
    std::size_t warnings;
    std::size_t sent;
  };
  const std::vector<Row> rows = {
      {"me", chinese(21), 1, 0},
      {"me", chinese(20), 1, 1},
      {chinese(25), chinese(25), 2, 1},
      {chinese(21), "old", 3, 1},
      {"me", "old", 3, 2},
  };
  for (const auto& row : rows) {
    client->updateMyInfo(edited(row.nickname, row.signature));
    EXPECT_EQ(alert->warnings.size(), row.warnings) << row.nickname;
    EXPECT_EQ(net->sentOf(kUpdateMyInfoReq).size(), row.sent) << row.nickname;
  }
  EXPECT_EQ(alert->warnings[1], "签名超过20个汉字，请重新编辑再提交。");
  EXPECT_EQ(alert->warnings[2], "昵称超过20个汉字，请重新编辑再提交。");

  DBTUser stranger = edited(chinese(30), chinese(30));
  stranger.uid = 5;
  client->updateMyInfo(stranger);
  EXPECT_EQ(net->sentOf(kUpdateMyInfoReq).size(), 3u);
  client->updateMyInfo(std::nullopt);
  EXPECT_FALSE(client->myInfo());
  EXPECT_EQ(net->sentOf(kUpdateMyInfoReq).size(), 3u);
}

// A buddy's remark changed through the facade goes to the service and into the stored user; a user
// the store does not know gets no row.
TEST_F(BizClientTest, ARemarkGoesToTheServiceAndIntoTheStoredUser) {
  DBTUser buddy;
  buddy.uid = 7;
  buddy.nickname = "bob";
  buddy.remark = "old";
  ASSERT_TRUE(store->AddUser(buddy));
  client->updateRemark(7, "Bobby from work");
  client->updateRemark(8, "nobody yet");
  drain();
  const auto sent = net->sentOf(pb::ZProto_TypeImUpdateRemarkReq);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].imupdateremarkreq().imuserremark().uid(), 7u);
  EXPECT_EQ(sent[0].imupdateremarkreq().imuserremark().remark(), "Bobby from work");
  const auto stored = store->GetUserByUid(7);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->remark, "Bobby from work");
  EXPECT_EQ(stored->nickname, "bob");
  EXPECT_FALSE(store->GetUserByUid(8));
}

TEST_F(BizClientTest, ARefusedUpdateIsSignalledButNotStored) {
  storeOwn("me", "old");
  client->updateMyInfo(edited("new me", "old"));
  client->BizNotificationToUI(1, 90, {});
  EXPECT_EQ(store->GetUserByUid(kOwnUid)->nickname, "me");
  client->BizNotificationToUI(0, 90, {});
  EXPECT_EQ(store->GetUserByUid(kOwnUid)->nickname, "new me");
  loop.runUntilIdle();
  EXPECT_EQ(recorder->updates, (std::vector<std::int32_t>{1, 0}));
}

TEST_F(BizClientTest, LoginAnswerQueriesThePortraitAndAPortraitAnswerStartsItsDownload) {
  pb::LoginAck ack;
  ack.set_result(pb::LoginAckResultSuccess);
  ack.set_uid(42);
  client->BizNotificationToUI(0, 8, {ack});
  EXPECT_EQ(client->loginUid(), 42);
  ASSERT_EQ(net->sentOf(kPortraitReq).size(), 1u);
  EXPECT_EQ(net->sentOf(kPortraitReq)[0].imuserportrait1x1req().uidlist(0), 42u);

  DBTUser other;
  other.uid = 7;
  other.portraitUrl = "http://p/7.jpg";
  DBTUser own;
  own.uid = 42;
  own.portraitUrl = "http://p/42.jpg";
  client->BizNotificationToUI(0, 185, {other, own});
  ASSERT_EQ(transfer->downloads.size(), 1u);
  EXPECT_EQ(transfer->downloads[0].url, "http://p/42.jpg");
  EXPECT_EQ(transfer->downloads[0].values["key_user_id"], 42);
  loop.runUntilIdle();
  EXPECT_EQ(recorder->logins, std::vector<std::int32_t>{42});
}

// A finished portrait download names the address's local copy in the user's row whatever its
// outcome; only a picture that arrived becomes the own icon.
TEST_F(BizClientTest, FinishedPortraitDownloadsRecordTheFileWhateverTheOutcome) {
  DBTUser user;
  user.uid = 42;
  ASSERT_TRUE(store->AddUser(user));
  client->BizNotificationToUI(0, 8, {[] {
                                pb::LoginAck ack;
                                ack.set_result(pb::LoginAckResultSuccess);
                                ack.set_uid(42);
                                return ack;
                              }()});
  // The local copy is named by the address's last path component.
  const auto local = Utils::getLocalImageFilePath("http://p/a.jpg");
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->filename(), "a.jpg");
  NotificationCenter::defaultCenter().post(
      "kDownloadUserPortraitNotification", nullptr,
      Value{{"key_user_id", 42}, {"key_url", "http://p/a.jpg"}, {"key_result", "result_failed"}});
  EXPECT_EQ(store->GetUserByUid(42)->portraitFile, local->string());
  EXPECT_TRUE(app->icons.empty()) << "nothing arrived to show";
  NotificationCenter::defaultCenter().post(
      "kDownloadUserPortraitNotification", nullptr,
      Value{{"key_user_id", 42}, {"key_url", "http://p/b.jpg"}, {"key_result", "result_ok"}});
  EXPECT_EQ(std::filesystem::path(store->GetUserByUid(42)->portraitFile).filename(), "b.jpg");
  EXPECT_EQ(app->icons.size(), 1u);
  loop.runUntilIdle();
  EXPECT_EQ(recorder->portraits, (std::vector<std::pair<bool, std::int32_t>>{{false, 42}, {true, 42}}));
}

TEST_F(BizClientTest, SmallAlbumPhotosCarryTheirIndexBothWays) {
  client->downloadSmallPhotoWithUid(7, 900, 3);
  ASSERT_EQ(transfer->albums.size(), 1u);
  EXPECT_EQ(transfer->albums[0].values["IMAGE_INDEX"], 3 + BizClient::kAlbumIndexOffset);
  EXPECT_EQ(transfer->albums[0].action, "kDownloadUserPortraitNotification");
  Value finished = transfer->albums[0].values;
  finished["key_result"] = "result_ok";
  NotificationCenter::defaultCenter().post("kDownloadUserPortraitNotification", nullptr, finished);
  loop.runUntilIdle();
  ASSERT_EQ(recorder->photos.size(), 1u);
  EXPECT_TRUE(recorder->photos[0].ok);
  EXPECT_EQ(recorder->photos[0].uid, 7);
  EXPECT_EQ(recorder->photos[0].index, 3);
}

TEST_F(BizClientTest, AnAlbumUploadIsQueuedAndOnlyAStoredPictureJoinsTheOwnAlbum) {
  client->uploadGalleryImage("", "/pictures/orig.jpg", 43);
  ASSERT_EQ(transfer->uploads.size(), 1u);
  EXPECT_EQ(transfer->uploads[0].url, "|/pictures/orig.jpg|43");

  // The service did not take it: the screens hear of the end, the album stays as it was.
  NotificationCenter::defaultCenter().post("kUploadGalleryNotification", nullptr,
                                           Value{{"picId", 43}, {"result", false}, {"key_result", "result_failed"}});
  loop.runUntilIdle();
  EXPECT_EQ(recorder->galleries, std::vector<std::int32_t>{43});
  EXPECT_TRUE(store->GetPhotoAlbumByUid(kOwnUid).empty());

  NotificationCenter::defaultCenter().post("kUploadGalleryNotification", nullptr,
                                           Value{{"picId", 43}, {"result", true}, {"key_result", "result_ok"}});
  loop.runUntilIdle();
  EXPECT_EQ(recorder->galleries, (std::vector<std::int32_t>{43, 43}));
  const auto album = store->GetPhotoAlbumByUid(kOwnUid);
  ASSERT_EQ(album.size(), 1u);
  EXPECT_EQ(album[0].pictureId, 43);
  EXPECT_EQ(album[0].verificationStatus, 0);
}

TEST_F(BizClientTest, PrerecordingFollowsJoinsAndQuitsAndConfigRestartsUploadsOnlyWithServers) {
  pb::JoinSessionAck failed;
  failed.set_result(static_cast<pb::JoinSessionAck_Result>(2));
  client->BizNotificationToUI(2, 18, {failed});
  EXPECT_TRUE(audio->prerecord.empty());
  client->BizNotificationToUI(0, 18, {pb::JoinSessionAck{}});
  client->BizNotificationToUI(0, 39, {std::int32_t{10}});
  EXPECT_EQ(audio->prerecord, (std::vector<bool>{true, false}));

  client->BizNotificationToUI(0, 242, {pb::ClientConfigAck{}});
  EXPECT_EQ(uploads->restarts, 0);
  pb::ClientConfigAck withServers;
  withServers.add_recordingupload("http://up");
  client->BizNotificationToUI(0, 242, {withServers});
  EXPECT_EQ(uploads->restarts, 1);
  client->BizNotificationToUI(0, 85, {});
  loop.runUntilIdle();
  EXPECT_EQ(recorder->imids, 1);
}

// Each emit operation reaches its own signal, once, with its arguments in order, and no other.
// A listener of all thirteen struct signals, one line per delivery.
class StructSignalLog : public std::enable_shared_from_this<StructSignalLog> {
 public:
  void note(std::string line) {
    lines.push_back(std::move(line));
    ++*calls;
  }
  void one(const std::string& name, std::int32_t a) { note(name + " " + std::to_string(a)); }
  void updateMyInfo(const std::int32_t& r) { one("updateMyInfo", r); }
  void imUserInfo(const std::int32_t& r, const std::int32_t& uid) { one("imUserInfo " + std::to_string(r), uid); }
  void imid() { note("imid"); }
  void gallery(const std::int32_t& id) { one("gallery", id); }
  void detail(const std::int32_t& r, const std::int32_t& uid) { one("detail " + std::to_string(r), uid); }
  void login(const pb::LoginAck& ack) { one("login", static_cast<std::int32_t>(ack.uid())); }
  void imLogin(const std::int32_t& r) { one("imLogin", r); }
  void removePicture(const std::int32_t& id) { one("removePicture", id); }
  void remark(const std::int32_t& uid) { one("remark", uid); }
  void portrait(const std::int32_t& r) { one("portrait", r); }
  void password(const std::int32_t& r) { one("password", r); }
  void reg(const pb::RegisterAck& ack) { one("register", static_cast<std::int32_t>(ack.result())); }
  void bound(const pb::GetBindMobileAck& ack) { note("bound " + ack.mobile()); }
  std::vector<std::string> lines;
  // Outlives the listener.
  std::shared_ptr<int> calls = std::make_shared<int>(0);

  void connectTo(BizClient& client) {
    auto self = shared_from_this();
    QSigSlot::Connect(&client.signalUpdateMyInfoAck, self, &StructSignalLog::updateMyInfo);
    QSigSlot::Connect(&client.signalImUserInfoAck, self, &StructSignalLog::imUserInfo);
    QSigSlot::Connect(&client.signalImUserImidAck, self, &StructSignalLog::imid);
    QSigSlot::Connect(&client.signalUploadGalleryImageFinished, self, &StructSignalLog::gallery);
    QSigSlot::Connect(&client.signalImUserDetailAck, self, &StructSignalLog::detail);
    QSigSlot::Connect(&client.signalLoginAck, self, &StructSignalLog::login);
    QSigSlot::Connect(&client.signalImLoginAck, self, &StructSignalLog::imLogin);
    QSigSlot::Connect(&client.signalRemoveMyPictureAck, self, &StructSignalLog::removePicture);
    QSigSlot::Connect(&client.signalUpdateRemarkAck, self, &StructSignalLog::remark);
    QSigSlot::Connect(&client.signalUpdatePortrait1X1Ack, self, &StructSignalLog::portrait);
    QSigSlot::Connect(&client.signalChangePwdAck, self, &StructSignalLog::password);
    QSigSlot::Connect(&client.signalRegisterAck, self, &StructSignalLog::reg);
    QSigSlot::Connect(&client.signalGetBindMobileAck, self, &StructSignalLog::bound);
  }
  void disconnectFrom(BizClient& client) {
    QSigSlot::Disconnect(&client.signalUpdateMyInfoAck, this, &StructSignalLog::updateMyInfo);
    QSigSlot::Disconnect(&client.signalImUserInfoAck, this, &StructSignalLog::imUserInfo);
    QSigSlot::Disconnect(&client.signalImUserImidAck, this, &StructSignalLog::imid);
    QSigSlot::Disconnect(&client.signalUploadGalleryImageFinished, this, &StructSignalLog::gallery);
    QSigSlot::Disconnect(&client.signalImUserDetailAck, this, &StructSignalLog::detail);
    QSigSlot::Disconnect(&client.signalLoginAck, this, &StructSignalLog::login);
    QSigSlot::Disconnect(&client.signalImLoginAck, this, &StructSignalLog::imLogin);
    QSigSlot::Disconnect(&client.signalRemoveMyPictureAck, this, &StructSignalLog::removePicture);
    QSigSlot::Disconnect(&client.signalUpdateRemarkAck, this, &StructSignalLog::remark);
    QSigSlot::Disconnect(&client.signalUpdatePortrait1X1Ack, this, &StructSignalLog::portrait);
    QSigSlot::Disconnect(&client.signalChangePwdAck, this, &StructSignalLog::password);
    QSigSlot::Disconnect(&client.signalRegisterAck, this, &StructSignalLog::reg);
    QSigSlot::Disconnect(&client.signalGetBindMobileAck, this, &StructSignalLog::bound);
  }
};

// Emits each of the thirteen once, through the facade's emit operations.
void emitEachStructSignal(BizClient& client) {
  pb::LoginAck login;
  login.set_uid(4711);
  pb::RegisterAck registered;
  registered.set_result(pb::RegisterAckResult2);
  pb::GetBindMobileAck bound;
  bound.set_mobile("13800000000");
  client.emit_signalUpdateMyInfoAckWithResult(1);
  client.emit_signalImUserInfoAckWithResult(0, 21);
  client.emit_signalImUserImidAck();
  client.emit_signalUploadGalleryImageFinishedWithPicId(33);
  client.emit_signalImUserDetailAckWithResult(-1, 22);
  client.emit_signalLoginAckWithAck(login);
  client.emit_signalImLoginAckWithResult(3);
  client.emit_signalRemoveMyPictureAckWithPicId(44);
  client.emit_signalUpdateRemarkAckWithUid(23);
  client.emit_signalUpdatePortrait1X1AckWithResult(5);
  client.emit_signalChangePwdAckWithResult(6);
  client.emit_signalRegisterAckWithAck(registered);
  client.emit_signalGetBindMobileAckWithAck(bound);
}

const std::vector<std::string> kEachStructSignalOnce = {
    "updateMyInfo 1", "imUserInfo 0 21", "imid",   "gallery 33", "detail -1 22", "login 4711", "imLogin 3",
    "removePicture 44", "remark 23", "portrait 5", "password 6", "register 2", "bound 13800000000"};

TEST_F(BizClientTest, EachEmitOperationDeliversOnItsOwnSignal) {
  auto log = std::make_shared<StructSignalLog>();
  log->connectTo(*client);
  emitEachStructSignal(*client);
  EXPECT_TRUE(log->lines.empty()) << "an emit never delivers inside the call";
  drain();
  EXPECT_EQ(log->lines, kEachStructSignalOnce);
}

// A slot disconnected hears nothing more, not even the emits still queued for it, while another
// listener of the same signals hears them all.
TEST_F(BizClientTest, ADisconnectedSlotHearsNoneOfTheStructSignals) {
  auto gone = std::make_shared<StructSignalLog>();
  auto kept = std::make_shared<StructSignalLog>();
  const int before = QSigSlot::SlotsCount(&client->signalRegisterAck);
  gone->connectTo(*client);
  kept->connectTo(*client);
  EXPECT_EQ(QSigSlot::SlotsCount(&client->signalRegisterAck), before + 2);
  emitEachStructSignal(*client);
  gone->disconnectFrom(*client);
  EXPECT_EQ(QSigSlot::SlotsCount(&client->signalRegisterAck), before + 1);
  drain();
  emitEachStructSignal(*client);
  drain();
  EXPECT_TRUE(gone->lines.empty());
  std::vector<std::string> twice = kEachStructSignalOnce;
  twice.insert(twice.end(), kEachStructSignalOnce.begin(), kEachStructSignalOnce.end());
  EXPECT_EQ(kept->lines, twice);
}

// A listener destroyed before the deliveries come (a screen closed without disconnecting) is
// never called: the connections do not keep it, and its queued deliveries find it gone.
TEST_F(BizClientTest, AListenerDestroyedFirstIsNotCalled) {
  auto gone = std::make_shared<StructSignalLog>();
  const auto goneCalls = gone->calls;
  std::weak_ptr<StructSignalLog> watch = gone;
  gone->connectTo(*client);
  emitEachStructSignal(*client);
  gone.reset();
  ASSERT_TRUE(watch.expired());
  drain();
  emitEachStructSignal(*client);
  drain();
  EXPECT_EQ(*goneCalls, 0);
  auto later = std::make_shared<StructSignalLog>();
  later->connectTo(*client);
  emitEachStructSignal(*client);
  drain();
  EXPECT_EQ(later->lines, kEachStructSignalOnce);
}

// Each answer the facade listens to goes to its own handler, which signals it; an answer of another
// uri, a request's or one the facade does not listen to, reaches no handler.
TEST_F(BizClientTest, EachAnswerGoesToTheHandlerFiledUnderItsUri) {
  class Log : public std::enable_shared_from_this<Log> {
   public:
    void one(const std::string& name, std::int32_t a) { lines.push_back(name + " " + std::to_string(a)); }
    void imLogin(const std::int32_t& r) { one("imLogin", r); }
    void removePicture(const std::int32_t& id) { one("removePicture", id); }
    void remark(const std::int32_t& uid) { one("remark", uid); }
    void portrait(const std::int32_t& r) { one("portrait", r); }
    void password(const std::int32_t& r) { one("password", r); }
    void imid() { lines.push_back("imid"); }
    std::vector<std::string> lines;
  };
  auto log = std::make_shared<Log>();
  QSigSlot::Connect(&client->signalImLoginAck, log, &Log::imLogin);
  QSigSlot::Connect(&client->signalRemoveMyPictureAck, log, &Log::removePicture);
  QSigSlot::Connect(&client->signalUpdateRemarkAck, log, &Log::remark);
  QSigSlot::Connect(&client->signalUpdatePortrait1X1Ack, log, &Log::portrait);
  QSigSlot::Connect(&client->signalChangePwdAck, log, &Log::password);
  QSigSlot::Connect(&client->signalImUserImidAck, log, &Log::imid);

  struct Case {
    std::int32_t uri;
    std::int32_t result;
    BizDataArray data;
    std::vector<std::string> lines;
  };
  ImUserNotification remarked;
  remarked.uid = 23;
  const Case cases[] = {
      {51, 2, {}, {"imLogin 2"}},
      {181, 0, {std::int32_t{44}}, {"removePicture 44"}},
      {88, 0, {remarked}, {"remark 23"}},
      {187, 5, {}, {"portrait 5"}},
      {138, 6, {}, {"password 6"}},
      {85, 0, {}, {"imid"}},
      {7, 0, {}, {}},    // the login request's uri
      {137, 6, {}, {}},  // the password change request's uri
      {0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    log->lines.clear();
    client->BizNotificationToUI(c.result, c.uri, c.data);
    drain();
    EXPECT_EQ(log->lines, c.lines) << c.uri;
  }
}

// The screens' upload calls reach the delegate the facade holds unchanged, with its answers; the
// delegate the screens connect to is that same one.
TEST_F(BizClientTest, RecordingUploadCallsGoToTheFacadesDelegateUnchanged) {
  EXPECT_TRUE(client->uploadChannelRecord("/u/77/take.rec"));
  EXPECT_FLOAT_EQ(client->uploadRecordProgress("/u/77/take.rec"), 37.5f);
  EXPECT_EQ(client->queryUploadStatus("/u/77/other.rec"), 1);
  EXPECT_EQ(client->queryUploadFailCount(), 2u);
  EXPECT_EQ(client->queryUploadingCount(), 3u);
  client->continueUpload("take.rec");
  EXPECT_EQ(uploads->calls, (std::vector<std::string>{"upload /u/77/take.rec", "progress /u/77/take.rec",
                                                      "status /u/77/other.rec", "continue take.rec"}));
  EXPECT_EQ(client->getUploadRecordDelegate().get(), uploads.get());
}

// The transfer manager's chunk results and upload-proxy queries and the reachability's changes
// reach the delegate through the facade: a query of another operation goes nowhere.
TEST_F(BizClientTest, TheFacadeHandsTheUploadNoticesToItsDelegate) {
  auto& center = NotificationCenter::defaultCenter();
  center.post("kUploadRecordNotification", nullptr, Value{{"key_upload_filename", "a.rec"}, {"key_result", "result_ok"}});
  center.post("kQueryNotification", nullptr, Value{{"mOperation", "query_operation_uploading_progress"}, {"mFileName", "b.rec"}});
  center.post("kQueryNotification", nullptr, Value{{"mOperation", "query_operation_save_uploadfile"}, {"mFileName", "c.rec"}});
  center.post("kQueryNotification", nullptr, Value{{"mOperation", "query_operation_other"}, {"mFileName", "d.rec"}});
  Reachability wifi(std::make_unique<FixedFlags>(ReachabilityFlag::kReachable));
  Reachability cellular(std::make_unique<FixedFlags>(ReachabilityFlag::kReachable | ReachabilityFlag::kIsWWAN));
  center.post(kNetworkReachabilityChangedNotification, &cellular, Value{});
  center.post(kNetworkReachabilityChangedNotification, &wifi, Value{});
  EXPECT_EQ(uploads->calls, (std::vector<std::string>{"chunk a.rec", "progress answer b.rec", "save answer c.rec",
                                                      "reachability 2", "reachability 1"}));
  // A facade gone hands on nothing.
  uploads->calls.clear();
  client.reset();
  center.post("kUploadRecordNotification", nullptr, Value{{"key_upload_filename", "e.rec"}});
  EXPECT_TRUE(uploads->calls.empty());
}

TEST_F(BizClientTest, AnswersReachTheFacadeThroughTheMessagingCore) {
  pb::ImLoginAck ack;
  ack.set_result(pb::ImLoginAck_Result_Result1);
  int results = 0;
  class Counter : public std::enable_shared_from_this<Counter> {
   public:
    explicit Counter(int& seen) : seen_(seen) {}
    void onResult(const std::int32_t& result) { seen_ += result; }
    int& seen_;
  };
  auto counter = std::make_shared<Counter>(results);
  QSigSlot::Connect(&client->signalImLoginAck, counter, &Counter::onResult);
  biz->ProtocolPakArrived(testing::envelopeWith(51, ack));
  drain();
  EXPECT_EQ(results, 1);
}

}  // namespace
}  // namespace zorva
