#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "foundation/logging/LogTypes.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "recordings/SocSignals.h"
#include "recordings/UploadRecordDelegate.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/BizClient.h"
#include "tests/foundation/transfer/TransferFakes.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"
#include "tools/uploadpeer/UploadPeer.h"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;
using Kind = uploadpeer::UploadPeer::Kind;
using Reply = uploadpeer::UploadPeer::Reply;

constexpr std::int32_t kMe = 77;
constexpr std::int32_t kPerformer = 10001;

std::string recordingBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

// Keeps every delivery of a delegate's signal.
template <class... Args>
struct Heard : std::enable_shared_from_this<Heard<Args...>> {
  void on(const Args&... args) { got.emplace_back(args...); }
  std::vector<std::tuple<Args...>> got;
};

// The upload delegate of user 77 on a manual clock, with the real transfer manager sending to the
// embedded world's upload service on a loopback HTTP server, and a request service recording what
// it sends on the service link.
class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::setMain(&loop);
    loop.bindToCurrentThread();
    TransferSettings::setShared(std::make_shared<const TransferSettings>(TransferSettings::defaults()));
    MyInfoPort::setShared(info);
    peer.install(server.server());
    server.start();
    info->recordUpload = {server.url(uploadpeer::UploadPeer::kPath)};
    FileService::Environment env;
    env.documents = dir.path() / "client";
    env.myUid = [] { return kMe; };
    env.myImid = [] { return 5077; };
    env.clock = clock;
    files = std::make_shared<FileService>(env);
    soc = SocBiz::create(host, loop, files);
    loop.runUntilIdle();
    host->sent.clear();
    startRun();
  }
  void TearDown() override {
    peer.setOverride({});
    loop.runUntil([&] { return manager->pendingTaskCount() == 0; }, std::chrono::seconds(20));
    loop.runUntilIdle();
    facade.reset();
    delegate.reset();
    manager.reset();
    server.stop();
    MyInfoPort::setShared(nullptr);
    TransferSettings::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }

  // A run of the program: a delegate with nothing tracked in memory.
  void startRun() {
    UploadRecordDelegate::Environment env;
    env.files = files;
    env.soc = soc;
    env.loop = &loop;
    env.myUid = [] { return kMe; };
    env.netMediaType = [this] { return netType.load(); };
    env.transfer = manager.get();
    delegate = UploadRecordDelegate::create(env);
    // The facade owns the road to the delegate: the transfer results reach it through the facade.
    BizClientPorts ports;
    ports.uploads = delegate;
    facade = std::make_shared<BizClient>(*biz, std::move(ports));
    facade->start();
    progress = std::make_shared<Heard<std::string, std::int32_t>>();
    failed = std::make_shared<Heard<std::string>>();
    started = std::make_shared<Heard<std::string>>();
    delegate->signalChannelRecordUploadProgress().connect(progress, &Heard<std::string, std::int32_t>::on);
    delegate->signalUploadFailed().connect(failed, &Heard<std::string>::on);
    delegate->signalStartUpload().connect(started, &Heard<std::string>::on);
  }
  // The program ends: what runs is dropped, what is on disk stays.
  void cutOff() {
    loop.runUntil([&] { return manager->pendingTaskCount() == 0; }, std::chrono::seconds(20));
    facade.reset();
    delegate.reset();
    loop.runUntilIdle();
  }

  // A finished take in the unpublished folder with its meta record.
  fs::path take(const std::string& name, const std::string& bytes) {
    const fs::path file = files->getUnpublishedDir(kMe) / name;
    writeWholeFile(file, bytes);
    RecordingInfoCoder meta;
    meta.title = "take";
    meta.createTime = 1600000000;
    meta.performer_list = std::vector<std::int32_t>{kPerformer};
    files->saveRecordingMetaInfo(meta, file);
    return file;
  }
  void answerPhoto(const std::string& name) {
    pb::SingerPhotoAck ack;
    auto* singer = ack.add_singnerlist();
    singer->set_uid(kPerformer);
    singer->set_photourl("http://cards/10001.png");
    SignalSocSingerPhotoAck::defaultInstance().emit(name, ack);
  }
  // An answer that names no photo of the take's performer: the upload goes on without the card.
  void answerPhotoWithoutCard(const std::string& name) {
    pb::SingerPhotoAck ack;
    auto* singer = ack.add_singnerlist();
    singer->set_uid(kPerformer + 1);
    singer->set_photourl("http://cards/other.png");
    SignalSocSingerPhotoAck::defaultInstance().emit(name, ack);
  }
  // The photo queries sent on the service link so far.
  std::ptrdiff_t photoQueries() const {
    const auto uris = sentUris();
    return std::count(uris.begin(), uris.end(), 47);
  }
  // The meta record published with the take of these bytes, if any.
  std::optional<RecordingInfoCoder> publishedMeta(const std::string& bytes) const {
    for (const auto& uploaded : FileService::listNames(files->getUploadedDir(kMe)).value_or(std::vector<std::string>{}))
      if (test::readWholeFile(files->getUploadedDir(kMe) / uploaded) == bytes) return files->getRecordingMetaInfo(uploaded);
    return std::nullopt;
  }
  // Starts the take's upload with its photo answered; to reach the progress query, the run is cut
  // off after what the peer took and the next run goes on with the take.
  void uploadTake(const std::string& name, const std::string& bytes, bool resumeNextRun);
  // Runs the loop until the transfers have gone quiet (every result handled).
  void settle() {
    for (int i = 0; i < 3; ++i) {
      loop.runUntil([&] { return manager->pendingTaskCount() == 0; }, std::chrono::seconds(20));
      loop.runUntilIdle();
    }
  }
  void advance(std::chrono::seconds step) {
    clock->advance(step);
    loop.runUntilIdle();
    settle();
  }
  bool finished(const std::string& name) { return !files->hasUploadingInfoFile(kMe, name); }
  // The photo answered, the upload of the take goes through: its file and record gone from the
  // uploading folders, the bytes saved; the publish timer stopped.
  void finishesOnThePhotoAnswer(const std::string& name, const std::string& bytes) {
    answerPhoto(name);
    loop.runUntilIdle();
    settle();
    EXPECT_TRUE(finished(name));
    EXPECT_FALSE(fs::exists(files->getUploadingDir(kMe) / name));
    EXPECT_TRUE(uploadedHolds(bytes));
    soc->stopPublishTimer();
  }
  // Whether the uploaded folder holds a file of these bytes (the service saved it).
  bool uploadedHolds(const std::string& bytes) const {
    for (const auto& name : FileService::listNames(files->getUploadedDir(kMe)).value_or(std::vector<std::string>{}))
      if (test::readWholeFile(files->getUploadedDir(kMe) / name) == bytes) return true;
    return false;
  }
  std::vector<std::int32_t> percents() const {
    std::vector<std::int32_t> out;
    for (const auto& [name, percent] : progress->got) out.push_back(percent);
    return out;
  }
  std::vector<std::int32_t> sentUris() const { return host->uris(); }

  TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::shared_ptr<FakeMyInfo> info = std::make_shared<FakeMyInfo>();
  LoopbackHttpServer server;
  uploadpeer::UploadPeer peer{dir.path() / "server"};
  std::shared_ptr<FileService> files;
  std::shared_ptr<SocBiz> soc;
  std::atomic<int> netType{2};
  std::unique_ptr<NetworkTaskMgr2> manager = std::make_unique<NetworkTaskMgr2>();
  std::shared_ptr<ImBiz> biz = std::make_shared<ImBiz>(loop);
  std::shared_ptr<UploadRecordDelegate> delegate;
  std::shared_ptr<BizClient> facade;
  std::shared_ptr<Heard<std::string, std::int32_t>> progress;
  std::shared_ptr<Heard<std::string>> failed;
  std::shared_ptr<Heard<std::string>> started;
};

void UploadTest::uploadTake(const std::string& name, const std::string& bytes, bool resumeNextRun) {
  ASSERT_TRUE(delegate->uploadChannelRecord(take(name, bytes).string()));
  answerPhoto(name);
  loop.runUntilIdle();
  settle();
  if (!resumeNextRun) return;
  cutOff();
  startRun();
  delegate->continueUpload(name);
  loop.runUntilIdle();
  settle();
}

// The whole road: photo query, chunks, save, move, publish; the service gets the file byte for byte.
// The upload's folders are the signed-in user's and its retry budget follows the network: a delegate
// that knows neither (or has no files) is refused when made, not run on a guess.
TEST_F(UploadTest, ADelegateWithoutTheUserTheNetworkOrTheFilesIsRefused) {
  const std::pair<const char*, std::function<void(UploadRecordDelegate::Environment&)>> cases[] = {
      {"no uid", [](UploadRecordDelegate::Environment& env) { env.myUid = nullptr; }},
      {"no network type", [](UploadRecordDelegate::Environment& env) { env.netMediaType = nullptr; }},
      {"no files", [](UploadRecordDelegate::Environment& env) { env.files = nullptr; }},
  };
  for (const auto& [name, leaveOut] : cases) {
    UploadRecordDelegate::Environment env;
    env.files = files;
    env.soc = soc;
    env.loop = &loop;
    env.myUid = [] { return kMe; };
    env.netMediaType = [] { return 1; };
    env.transfer = manager.get();
    leaveOut(env);
    EXPECT_THROW(UploadRecordDelegate::create(env), std::invalid_argument) << name;
  }
}

TEST_F(UploadTest, AFileIsSentInChunksSavedMovedAndHandedToPublishing) {
  struct Case {
    std::size_t size;
    std::vector<std::int32_t> percents;  // empty: only the last is checked
  };
  for (const Case& c : {Case{250000, {40, 81, 100}}, Case{1 << 20, {}}}) {
    SCOPED_TRACE(c.size);
    const std::string name = "5_" + std::to_string(c.size) + ".rec";
    const std::string bytes = recordingBytes(c.size);
    progress->got.clear();
    host->sent.clear();
    const auto chunksBefore = peer.callCount(Kind::kChunk);
    ASSERT_TRUE(delegate->uploadChannelRecord(take(name, bytes).string()));
    EXPECT_FALSE(delegate->uploadChannelRecord((files->getUploadingDir(kMe) / name).string()));  // its record exists
    EXPECT_TRUE(fs::exists(files->getUploadingDir(kMe) / name));
    EXPECT_EQ(delegate->queryUploadStatus(name), 0);
    ASSERT_EQ(sentUris(), std::vector<std::int32_t>{47});
    EXPECT_EQ(host->sent[0].context(), name);
    EXPECT_EQ(host->sent[0].singerphotoreq().uidlist(0), static_cast<std::uint32_t>(kPerformer));
    settle();
    EXPECT_EQ(peer.callCount(Kind::kChunk), chunksBefore);  // nothing before the photo answer

    answerPhoto(name);
    loop.runUntilIdle();
    settle();
    ASSERT_TRUE(finished(name));
    const std::size_t chunks = (c.size + 102399) / 102400;
    EXPECT_EQ(peer.callCount(Kind::kChunk) - chunksBefore, chunks);
    if (!c.percents.empty()) {
      EXPECT_EQ(percents(), c.percents);
    }
    EXPECT_EQ(percents().back(), 100);

    // Saved: the meta record carries the address and the photo, under the uploaded file's name.
    const auto meta = [&]() -> std::optional<RecordingInfoCoder> {
      for (const auto& entry : fs::directory_iterator(files->getUploadedDir(kMe))) {
        auto found = files->getRecordingMetaInfo(entry.path().filename().string());
        if (found && found->recordingUrl && found->recordingUrl->ends_with(entry.path().filename().string()) &&
            test::readWholeFile(entry.path()) == bytes)
          return found;
      }
      return std::nullopt;
    }();
    ASSERT_TRUE(meta.has_value());
    EXPECT_EQ(peer.savedRecording(*meta->recordingUrl), bytes);
    EXPECT_EQ(meta->performerCardUrl, "http://cards/10001.png");
    EXPECT_FALSE(files->hasRecordingMetaFile(name));  // the old name's meta record went with the file
    EXPECT_FALSE(fs::exists(files->getUploadingDir(kMe) / name));
    EXPECT_EQ(delegate->queryUploadStatus(name), -1);

    // Handed to publishing: the publish request for the saved address, and its resend timer.
    loop.runUntilIdle();
    bool published = false;
    for (const pb::ZSoc& sent : host->sent)
      published |= sent.uri() == 7 && sent.recordingpublishreq().info().recordingurl() == *meta->recordingUrl;
    EXPECT_TRUE(published);
    EXPECT_TRUE(soc->publishTimerRunning());
    soc->stopPublishTimer();
    fs::remove(files->getUploadedDir(kMe) / FileService::getFilenameFromPath(*meta->recordingUrl));
  }
}

// A program cut off mid-upload goes on at the next run from where the service stands: through the
// progress query once a proxy took chunks, from the stored index otherwise. The name needs escaping
// in the queries; a wrong name would make the service answer 0 and the chunks go again.
TEST_F(UploadTest, AnUploadCutOffResumesAtTheNextRun) {
  struct Case {
    const char* what;
    bool photoKnown;  // the meta record has the card: resumed at once through the progress query
  };
  for (const Case& c : {Case{"after a photo answer", true}, Case{"photo still missing", false}}) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("take 1&f=x") + (c.photoKnown ? "a" : "b") + ".rec";
    const std::string bytes = recordingBytes(1 << 20);
    const auto chunksBefore = peer.callCount(Kind::kChunk);
    // Chunk 4 never gets through in this run.
    peer.setOverride([](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
      if (call.kind == Kind::kChunk && call.block == 4) return Reply{503, "busy"};
      return std::nullopt;
    });
    ASSERT_TRUE(delegate->uploadChannelRecord(take(name, bytes).string()));
    if (c.photoKnown) {
      answerPhoto(name);
    } else {
      // A late answer without the performer's photo: the upload goes on without the card.
      for (int i = 0; i < 3; ++i) advance(std::chrono::seconds(5));
      answerPhotoWithoutCard(name);
    }
    loop.runUntilIdle();
    settle();
    ASSERT_EQ(peer.chunksOf(name), (std::vector<std::int64_t>{0, 1, 2, 3}));
    ASSERT_EQ(files->getUploadingInfoCoder(kMe, name)->chunkIndex, 4);
    cutOff();

    peer.setOverride({});
    startRun();
    const auto progressQueries = peer.callCount(Kind::kProgress);
    delegate->startUploadingUnfinished();
    if (!c.photoKnown) answerPhoto(name);
    loop.runUntilIdle();
    settle();
    ASSERT_TRUE(finished(name));
    EXPECT_EQ(peer.callCount(Kind::kProgress) - progressQueries, c.photoKnown ? 1u : 0u);
    if (c.photoKnown) {
      EXPECT_EQ(started->got, (std::vector<std::tuple<std::string>>{{name}}));
    }
    // Chunks 0-3 once, chunk 4 refused once, then 4-10 once each.
    EXPECT_EQ(peer.callCount(Kind::kChunk) - chunksBefore, 4u + 1u + 7u);
    EXPECT_EQ(percents().back(), 100);
    soc->stopPublishTimer();
  }
}

// A program killed at any step of an upload finishes it at the next run, and the service keeps the
// file byte for byte. With the photo unknown the next run takes the photo road, which must still go
// on to the save when every chunk was taken already.
TEST_F(UploadTest, AnUploadKilledAtAnyStepFinishesAtTheNextRun) {
  enum Step { kBeforeAChunk, kAfterAChunk, kAfterTheLastChunk, kDuringTheSave };
  // The same service on the same folder: saves while the answer to the client is lost.
  uploadpeer::UploadPeer twin{dir.path() / "server"};
  int round = 0;
  for (const Step step : {kBeforeAChunk, kAfterAChunk, kAfterTheLastChunk, kDuringTheSave}) {
    for (const bool photoKnown : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "step " << step << (photoKnown ? ", photo known" : ", no photo"));
      const std::string name = "8_" + std::to_string(++round) + ".rec";
      const std::string bytes = recordingBytes(250000);  // chunks 0, 1 and 2
      peer.setOverride([&twin, step](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
        if (step == kAfterAChunk && call.kind == Kind::kChunk && call.block >= 1) return Reply{503, "busy"};
        if (step == kAfterTheLastChunk && call.kind == Kind::kSave) return Reply{503, "busy"};
        if (step == kDuringTheSave && call.kind == Kind::kSave) {
          twin.handle(call, {});
          return Reply{503, "cut off"};
        }
        return std::nullopt;
      });
      ASSERT_TRUE(delegate->uploadChannelRecord(take(name, bytes).string()));
      if (step != kBeforeAChunk) {
        if (photoKnown) {
          answerPhoto(name);
        } else {
          for (int i = 0; i < 3; ++i) advance(std::chrono::seconds(5));
          answerPhotoWithoutCard(name);
        }
        loop.runUntilIdle();
        settle();
      }
      ASSERT_FALSE(finished(name));
      cutOff();

      peer.setOverride({});
      startRun();
      host->sent.clear();
      const auto chunksBefore = peer.callCount(Kind::kChunk);
      delegate->startUploadingUnfinished();
      // A take without its card asks for it again; the answer comes after a few time-outs.
      for (int i = 0; i < 3; ++i) advance(std::chrono::seconds(5));
      const bool photoRoad = photoQueries() > 0;
      EXPECT_EQ(photoRoad, !photoKnown || step == kBeforeAChunk);
      if (photoRoad) answerPhoto(name);
      loop.runUntilIdle();
      settle();
      ASSERT_TRUE(finished(name));
      const auto uploaded = FileService::listNames(files->getUploadedDir(kMe)).value_or(std::vector<std::string>{});
      ASSERT_EQ(uploaded.size(), 1u);
      const auto meta = files->getRecordingMetaInfo(uploaded[0]);
      ASSERT_TRUE(meta && meta->recordingUrl);
      EXPECT_EQ(meta->performerCardUrl, "http://cards/10001.png");
      EXPECT_EQ(peer.savedRecording(*meta->recordingUrl), bytes);
      EXPECT_EQ(test::readWholeFile(files->getUploadedDir(kMe) / uploaded[0]), bytes);
      EXPECT_FALSE(files->getUploadingInfoCoder(kMe, name).has_value());
      if (step == kDuringTheSave) {
        // The service kept the file ("progress:done"): nothing is sent again, only the save asked.
        EXPECT_EQ(peer.callCount(Kind::kChunk), chunksBefore) << "the file went up again";
        if (photoKnown) {
          EXPECT_EQ(percents(), std::vector<std::int32_t>{100});
        }
      }
      soc->stopPublishTimer();
      fs::remove(files->getUploadedDir(kMe) / uploaded[0]);
    }
  }
}

// A program ended between the move to the uploaded folder and the removal of the upload record
// leaves a record without a file: it neither gives its name to a new take nor blocks the upload of
// one, and the next run drops it.
TEST_F(UploadTest, ARecordLeftWithoutItsFileHoldsNoNameAndIsDropped) {
  const std::string name = files->generateLocalRecordFileName(kMe, 7).filename().string();
  UploadingInfoCoder stale;
  stale.fileName = name;
  stale.fileSize = 10;
  stale.proxyUrl = std::string("http://127.0.0.1:1/upload");
  files->saveUploadingInfoCoder(kMe, name, stale);
  EXPECT_NE(files->generateLocalRecordFileName(kMe, 7).filename().string(), name);

  delegate->startUploadingUnfinished();
  EXPECT_FALSE(files->hasUploadingInfoFile(kMe, name));
  ASSERT_TRUE(delegate->uploadChannelRecord(take(name, "a new take").string()));
  answerPhoto(name);
  loop.runUntilIdle();
  settle();
  EXPECT_TRUE(finished(name));
  soc->stopPublishTimer();
}

// An upload never leaves a file in the uploading folder that no record describes: a record that
// cannot be kept leaves the take where it was and the upload refused.
TEST_F(UploadTest, ATakeWhoseRecordCannotBeKeptStaysWhereItWas) {
  const std::string name = "9_1.rec";
  const fs::path path = take(name, recordingBytes(2000));
  const fs::path records = files->getUploadingMetaDir(kMe);  // asking makes the folder
  fs::remove_all(records);
  writeWholeFile(records, "not a folder");
  EXPECT_FALSE(delegate->uploadChannelRecord(path.string()));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(files->getUploadingDir(kMe) / name));
  EXPECT_EQ(delegate->queryUploadingCount(), 0u);
  EXPECT_TRUE(sentUris().empty()) << "no photo asked for an upload that did not start";
}

// Only a file with something in it is a take to upload: an empty file and a folder (whose size is
// its own entry, not nothing) are refused and stay where they were, with no record and no request.
TEST_F(UploadTest, AnEmptyTakeOrAFolderIsRefusedAndStaysWhereItWas) {
  const std::pair<const char*, std::function<fs::path(const std::string&)>> cases[] = {
      {"empty", [this](const std::string& name) { return take(name, ""); }},
      {"folder",
       [this](const std::string& name) {
         const fs::path folder = files->getUnpublishedDir(kMe) / name;
         fs::create_directories(folder);
         writeWholeFile(folder / "inside", recordingBytes(2000));
         return folder;
       }},
  };
  for (const auto& [what, make] : cases) {
    const std::string name = std::string("9_") + what + ".rec";
    const fs::path path = make(name);
    EXPECT_FALSE(delegate->uploadChannelRecord(path.string())) << what;
    EXPECT_TRUE(fs::exists(path)) << what;
    EXPECT_FALSE(fs::exists(files->getUploadingDir(kMe) / name)) << what;
    EXPECT_FALSE(files->hasUploadingInfoFile(kMe, name)) << what;
  }
  EXPECT_EQ(delegate->queryUploadingCount(), 0u);
  EXPECT_TRUE(sentUris().empty()) << "no photo asked for an upload that did not start";
}

// Going on with an upload that has no record: a take still unpublished (the program ended after
// the record was written and before the move, and the next run dropped the record) starts its
// upload from where it is; a name that is nowhere says the upload failed instead of doing nothing.
TEST_F(UploadTest, GoingOnWithoutARecordStartsFromTheTakeOrFails) {
  const std::string name = "9_2.rec";
  const std::string bytes = recordingBytes(150000);
  take(name, bytes);
  delegate->continueUpload(name);
  loop.runUntilIdle();
  EXPECT_TRUE(fs::exists(files->getUploadingDir(kMe) / name));
  EXPECT_EQ(delegate->queryUploadStatus(name), 0);
  EXPECT_EQ(started->got, (std::vector<std::tuple<std::string>>{{name}}));
  ASSERT_NO_FATAL_FAILURE(finishesOnThePhotoAnswer(name, bytes));

  delegate->continueUpload("9_3.rec");
  loop.runUntilIdle();
  EXPECT_EQ(failed->got, (std::vector<std::tuple<std::string>>{{"9_3.rec"}}));
  delegate->continueUpload("../9_2.rec");
  loop.runUntilIdle();
  EXPECT_EQ(failed->got.size(), 2u);
}

// A program killed while writing an upload record leaves its half-written copy beside the record:
// the next start clears it, and the upload goes on from its record.
TEST_F(UploadTest, HalfWrittenUploadRecordsAreClearedAtTheNextStart) {
  const std::string name = "9_5.rec";
  const std::string bytes = recordingBytes(150000);
  ASSERT_TRUE(delegate->uploadChannelRecord(take(name, bytes).string()));
  cutOff();
  const fs::path records = files->getUploadingMetaDir(kMe);
  const fs::path halfWritten = records / (name + ".uploading.tmp999999999.4");
  writeWholeFile(halfWritten, "half a rec");
  startRun();
  delegate->startUploadingUnfinished();
  EXPECT_FALSE(fs::exists(halfWritten));
  EXPECT_EQ(FileService::listNames(records).value_or(std::vector<std::string>{}),
            std::vector<std::string>{name + ".uploading"});
  ASSERT_NO_FATAL_FAILURE(finishesOnThePhotoAnswer(name, bytes));
  EXPECT_EQ(FileService::listNames(records).value_or(std::vector<std::string>{}), std::vector<std::string>{});
}

// A file that reached the uploading folder without its record (left by an earlier version) is
// taken up at the next run and finishes.
TEST_F(UploadTest, AFileInTheUploadingFolderWithoutItsRecordFinishesAtTheNextRun) {
  const std::string name = "9_4.rec";
  const std::string bytes = recordingBytes(150000);
  const fs::path path = take(name, bytes);
  fs::create_directories(files->getUploadingDir(kMe));
  fs::rename(path, files->getUploadingDir(kMe) / name);
  ASSERT_FALSE(files->hasUploadingInfoFile(kMe, name));
  cutOff();
  startRun();
  delegate->startUploadingUnfinished();
  // Taken up through its photo query, it is tracked from its first step that succeeds.
  EXPECT_EQ(delegate->queryUploadStatus(name), -1);
  EXPECT_EQ(delegate->queryUploadingCount(), 0u);
  ASSERT_NO_FATAL_FAILURE(finishesOnThePhotoAnswer(name, bytes));
  EXPECT_EQ(delegate->queryUploadingCount(), 0u);
}

// An upload taken up at the next run without its performer card has no retries until a step of it
// succeeds: a first chunk refused then stops it at once, on either link, and it waits for the user.
// Asked to restart again meanwhile, it sends its photo query once.
TEST_F(UploadTest, ARestartedUploadWithoutItsCardStopsAtItsFirstFailure) {
  int round = 0;
  for (const int net : {1, 2}) {
    SCOPED_TRACE(net == 1 ? "wifi" : "cellular");
    netType = net;
    failed->got.clear();
    started->got.clear();
    const std::string name = "2_restart" + std::to_string(++round) + ".rec";
    const std::string bytes = recordingBytes(150000);
    ASSERT_TRUE(delegate->uploadChannelRecord(take(name, bytes).string()));
    cutOff();
    startRun();
    host->sent.clear();
    delegate->startUploadingUnfinished();
    delegate->startUploadingUnfinished();
    EXPECT_EQ(sentUris(), std::vector<std::int32_t>{47}) << "one photo query";
    EXPECT_EQ(delegate->queryUploadStatus(name), -1);

    const auto chunks = peer.callCount(Kind::kChunk);
    peer.setOverride([](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
      if (call.kind == Kind::kChunk) return Reply{503, "busy"};
      return std::nullopt;
    });
    answerPhoto(name);
    loop.runUntilIdle();
    settle();
    EXPECT_EQ(failed->got, (std::vector<std::tuple<std::string>>{{name}}));
    advance(UploadRecordDelegate::kRetryDelay);
    EXPECT_EQ(peer.callCount(Kind::kChunk) - chunks, 1u) << "not tried again";
    EXPECT_EQ(files->getUploadingInfoCoder(kMe, name)->chunkIndex, 0);

    // The user's "go on" gives it its retries; then it finishes.
    peer.setOverride({});
    delegate->continueUpload(name);
    loop.runUntilIdle();
    settle();
    EXPECT_EQ(started->got, (std::vector<std::tuple<std::string>>{{name}}));
    EXPECT_TRUE(finished(name));
    EXPECT_TRUE(uploadedHolds(bytes));
    soc->stopPublishTimer();
  }
}

// The chunk step that finds nothing left to send says so at WARNING: a log kept at that level
// still shows where an upload's chunks ended.
TEST_F(UploadTest, NothingLeftToSendIsLoggedAsAWarning) {
  const test::TempDir logs;
  std::string logged;
  {
    test::LogTrap trap(logs.path());
    ASSERT_NO_FATAL_FAILURE(uploadTake("4_end.rec", recordingBytes(1000), false));
    logged = trap.everything();
  }
  ASSERT_TRUE(finished("4_end.rec"));
  EXPECT_NE(logged.find(fmt::format("[{}:{}] all data has been uploaded!!!!", logModuleName(LogModule::kBizClient),
                                    logLevelName(LogLevel::kWarning))),
            std::string::npos);
  soc->stopPublishTimer();
}

// Failures in a row stop an upload on a cellular link after the first try and three retries, 10 s
// apart; a success in between gives the full budget back; on Wi-Fi it keeps going.
TEST_F(UploadTest, RetryBudgetDependsOnTheLinkAndResetsOnSuccess) {
  struct Case {
    const char* what;
    int netType;
    std::set<std::int64_t> failingTries;  // the chunk tries (counted from 1) answered 503
    bool gaveUp;
    std::size_t tries;  // chunk tries until the end
  };
  const std::vector<Case> cases = {
      {"cellular, four in a row", 2, {1, 2, 3, 4, 5, 6}, true, 4},
      {"cellular, three then a success", 2, {1, 2, 3, 5, 6, 7}, false, 3 + 1 + 3 + 2},
      {"wifi, six in a row", 1, {1, 2, 3, 4, 5, 6}, false, 6 + 3},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    netType = c.netType;
    failed->got.clear();
    const std::string name = "7_" + std::to_string(++round) + ".rec";
    auto tries = std::make_shared<std::atomic<std::int64_t>>(0);
    peer.setOverride([tries, failing = c.failingTries](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
      if (call.kind != Kind::kChunk) return std::nullopt;
      if (failing.count(++*tries)) return Reply{503, "busy"};
      return std::nullopt;
    });
    ASSERT_TRUE(delegate->uploadChannelRecord(take(name, recordingBytes(250000)).string()));
    answerPhoto(name);
    loop.runUntilIdle();
    settle();
    for (int wait = 0; wait < 12 && !finished(name) && failed->got.empty(); ++wait)
      advance(UploadRecordDelegate::kRetryDelay);
    EXPECT_EQ(static_cast<std::size_t>(tries->load()), c.tries);
    if (c.gaveUp) {
      EXPECT_EQ(failed->got, (std::vector<std::tuple<std::string>>{{name}}));
      EXPECT_EQ(delegate->queryUploadStatus(name), 1);
      EXPECT_EQ(delegate->queryUploadFailCount(), 1u);
      EXPECT_TRUE(fs::exists(files->getUploadingDir(kMe) / name));
      // Wi-Fi comes up: the failed upload starts again and finishes.
      peer.setOverride({});
      netType = 1;
      delegate->reachabilityChanged(1);
      loop.runUntilIdle();
      settle();
      EXPECT_EQ(started->got.back(), std::tuple<std::string>{name});
    } else {
      EXPECT_TRUE(failed->got.empty());
    }
    EXPECT_TRUE(finished(name));
    EXPECT_EQ(delegate->queryUploadFailCount(), 0u);
    peer.setOverride({});
    soc->stopPublishTimer();
  }
}

// A failed step waits its 10 s whoever asks for the upload meanwhile: the restart road (run again
// when the configuration answer comes once more, or by the headless upload after the client) and
// the screen's "go on". It was sent again at once, and the retry later sent it once more.
TEST_F(UploadTest, AFailedStepWaitsForItsRetryWhoeverAsks) {
  struct Case {
    const char* what;
    Kind failing;  // its first call is answered 503
    std::function<void(UploadRecordDelegate&, const std::string&)> ask;
  };
  const auto restart = [](UploadRecordDelegate& d, const std::string&) { d.startUploadingUnfinished(); };
  const auto goOn = [](UploadRecordDelegate& d, const std::string& name) { d.continueUpload(name); };
  const Case cases[] = {
      {"save, restart road", Kind::kSave, restart},
      {"save, go on", Kind::kSave, goOn},
      {"second chunk, restart road", Kind::kChunk, restart},
      {"second chunk, go on", Kind::kChunk, goOn},
  };
  int round = 0;
  for (const Case& c : cases) {
    for (const int net : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << c.what << (net == 1 ? ", wifi" : ", cellular"));
      netType = net;
      started->got.clear();
      failed->got.clear();
      const std::string name = "2_" + std::to_string(++round) + ".rec";
      auto refused = std::make_shared<std::atomic<bool>>(false);
      peer.setOverride([refused, kind = c.failing](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
        if (call.kind != kind || (kind == Kind::kChunk && call.block != 1) || refused->exchange(true))
          return std::nullopt;
        return Reply{503, "query save upload file failed"};
      });
      const auto calls = peer.callCount(c.failing);
      ASSERT_TRUE(delegate->uploadChannelRecord(take(name, recordingBytes(250000)).string()));
      answerPhoto(name);
      loop.runUntilIdle();
      settle();
      ASSERT_TRUE(refused->load());
      ASSERT_EQ(peer.callCount(c.failing) - calls, c.failing == Kind::kChunk ? 2u : 1u);

      c.ask(*delegate, name);
      loop.runUntilIdle();
      settle();
      advance(UploadRecordDelegate::kRetryDelay - std::chrono::seconds(1));
      EXPECT_EQ(peer.callCount(c.failing) - calls, c.failing == Kind::kChunk ? 2u : 1u) << "sent again before its 10 s";
      EXPECT_FALSE(finished(name));
      EXPECT_EQ(delegate->queryUploadStatus(name), 0);
      EXPECT_TRUE(started->got.empty());

      advance(std::chrono::seconds(1));
      EXPECT_TRUE(finished(name));
      EXPECT_EQ(peer.callCount(c.failing) - calls, c.failing == Kind::kChunk ? 4u : 2u) << "the retry, once";
      EXPECT_TRUE(failed->got.empty());
      peer.setOverride({});
      soc->stopPublishTimer();
    }
  }
}

// The last retry a cellular link allows waits its 10 s too, though no retry is left in the count;
// a failed upload (nothing waiting) goes on at once when asked.
TEST_F(UploadTest, TheLastRetryWaitsTooAndAFailedUploadGoesOnAtOnce) {
  const std::string name = "2_last.rec";
  auto refusing = std::make_shared<std::atomic<int>>(4);  // the first try and three retries
  peer.setOverride([refusing](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
    if (call.kind == Kind::kSave && refusing->fetch_sub(1) > 0) return Reply{503, "busy"};
    return std::nullopt;
  });
  ASSERT_TRUE(delegate->uploadChannelRecord(take(name, recordingBytes(1000)).string()));
  answerPhoto(name);
  loop.runUntilIdle();
  settle();
  advance(UploadRecordDelegate::kRetryDelay);
  advance(UploadRecordDelegate::kRetryDelay);
  ASSERT_EQ(peer.callCount(Kind::kSave), 3u);
  // The third retry waits, with no retry left in the count.
  delegate->startUploadingUnfinished();
  delegate->continueUpload(name);
  settle();
  EXPECT_EQ(peer.callCount(Kind::kSave), 3u);
  advance(UploadRecordDelegate::kRetryDelay);
  ASSERT_EQ(peer.callCount(Kind::kSave), 4u);
  EXPECT_EQ(failed->got, (std::vector<std::tuple<std::string>>{{name}}));

  delegate->continueUpload(name);
  settle();
  EXPECT_EQ(peer.callCount(Kind::kSave), 5u);
  EXPECT_TRUE(finished(name));
  EXPECT_EQ(started->got, (std::vector<std::tuple<std::string>>{{name}}));
  soc->stopPublishTimer();
}

// Chunk numbers and progress answers that point before the file or past its end are refused like a
// failed step: nothing outside the file is asked for, the record keeps its place, and the retry
// budget ends it.
TEST_F(UploadTest, HostileChunkIndexesAreRefused) {
  struct Case {
    const char* what;
    Kind kind;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"block far past the end", Kind::kChunk, "block:500"},
      {"block one past the last", Kind::kChunk, "block:3"},
      {"negative block", Kind::kChunk, "block:-1"},
      {"block beyond 32 bits", Kind::kChunk, "block:4294967296"},
      {"progress past the end", Kind::kProgress, "progress:4"},
      {"negative progress", Kind::kProgress, "progress:-2"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    failed->got.clear();
    const std::string name = "9_" + std::to_string(++round) + ".rec";
    const std::string bytes = recordingBytes(250000);  // chunks 0, 1 and 2
    auto asked = std::make_shared<std::vector<std::int64_t>>();
    peer.setOverride([asked, c](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
      if (call.kind == Kind::kChunk) asked->push_back(call.block);
      if (call.kind == c.kind && (c.kind == Kind::kProgress || call.block == 1)) return Reply{200, c.answer};
      // The resume case: the first two chunks are taken, then the program is cut off.
      if (c.kind == Kind::kProgress && call.kind == Kind::kChunk && call.block >= 2) return Reply{503, "busy"};
      return std::nullopt;
    });
    uploadTake(name, bytes, c.kind == Kind::kProgress);
    for (int wait = 0; wait < 6 && failed->got.empty(); ++wait) advance(UploadRecordDelegate::kRetryDelay);
    EXPECT_EQ(failed->got, (std::vector<std::tuple<std::string>>{{name}}));
    for (const std::int64_t block : *asked) EXPECT_LE(block, 2);
    const auto record = files->getUploadingInfoCoder(kMe, name);
    ASSERT_TRUE(record.has_value());
    EXPECT_LE(record->chunkIndex, 2);
    EXPECT_EQ(test::readWholeFile(files->getUploadingDir(kMe) / name), bytes);
    peer.setOverride({});
  }
}

// The save answer's address names the uploaded file only as one plain name, and the move never
// replaces a file: otherwise the upload stays where it is, with its record, and is reported failed.
TEST_F(UploadTest, SaveAnswersThatNameNoPlainNewFileMoveNothing) {
  struct Case {
    const char* what;
    std::string answer;
    bool occupied;  // a file of that name waits in the uploaded folder already
  };
  const std::vector<Case> cases = {
      {"climbs out", "recpath:/x/..", false},
      {"ends in a slash", "recpath:/recordings/", false},
      {"empty", "recpath:", false},
      {"hidden name", "recpath:/r/.profile", false},
      {"name taken", "recpath:/r/taken.rec", true},
  };
  writeWholeFile(files->getUploadedDir(kMe) / "taken.rec", "older upload");
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    failed->got.clear();
    const std::string name = "3_" + std::to_string(++round) + ".rec";
    peer.setOverride([answer = c.answer](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
      if (call.kind == Kind::kSave) return Reply{200, answer};
      return std::nullopt;
    });
    ASSERT_TRUE(delegate->uploadChannelRecord(take(name, "one small chunk").string()));
    answerPhoto(name);
    loop.runUntilIdle();
    settle();
    for (int wait = 0; wait < 6 && failed->got.empty(); ++wait) advance(UploadRecordDelegate::kRetryDelay);
    EXPECT_EQ(failed->got, (std::vector<std::tuple<std::string>>{{name}}));
    EXPECT_EQ(test::readWholeFile(files->getUploadingDir(kMe) / name), "one small chunk");
    EXPECT_TRUE(files->getUploadingInfoCoder(kMe, name).has_value());
    EXPECT_TRUE(files->getRecordingMetaInfo(name).has_value());
  }
  EXPECT_EQ(test::readWholeFile(files->getUploadedDir(kMe) / "taken.rec"), "older upload");
  EXPECT_EQ(FileService::listNames(files->getUploadedDir(kMe))->size(), 1u);
  EXPECT_EQ(FileService::listNames(files->getLocalRecordRootDir())->size(), 0u);
  EXPECT_FALSE(soc->publishTimerRunning());
}

// A progress or save answer that is neither "progress…" nor "recpath…" is logged as an error and
// changes nothing: no retry, no failure reported, the take and its record stay where they are.
TEST_F(UploadTest, AnAnswerWithoutItsWordIsLoggedAndChangesNothing) {
  struct Case {
    const char* what;
    Kind kind;
    const char* logged;
  };
  const Case cases[] = {
      {"save answer", Kind::kSave, "no valid recpath found!!!"},
      {"progress answer", Kind::kProgress, "no valid progress found!!!"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    failed->got.clear();
    const std::string name = "4_" + std::to_string(++round) + ".rec";
    const std::string bytes = recordingBytes(250000);  // chunks 0, 1 and 2
    auto answered = std::make_shared<int>(0);
    peer.setOverride([answered, kind = c.kind](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
      // The progress case: the first run is cut off after two chunks, the next asks for the progress.
      if (kind == Kind::kProgress && call.kind == Kind::kChunk && call.block >= 2) return Reply{503, "busy"};
      if (call.kind != kind) return std::nullopt;
      ++*answered;
      return Reply{200, "saved, thank you"};
    });
    const test::TempDir logs;
    std::string logged;
    {
      test::LogTrap trap(logs.path());
      uploadTake(name, bytes, c.kind == Kind::kProgress);
      for (int wait = 0; wait < 3; ++wait) advance(UploadRecordDelegate::kRetryDelay);
      logged = trap.everything();
    }
    EXPECT_EQ(*answered, 1) << "asked once, not again";
    EXPECT_NE(logged.find(c.logged), std::string::npos);
    EXPECT_TRUE(failed->got.empty());
    EXPECT_EQ(test::readWholeFile(files->getUploadingDir(kMe) / name), bytes);
    EXPECT_TRUE(files->getUploadingInfoCoder(kMe, name).has_value());
    peer.setOverride({});
  }
}

// On a cellular link three failed queries use up the retries; an answer that comes through, though
// without its word, gives them back: the upload counts as under way again, not failed.
TEST_F(UploadTest, AnAnswerWithoutItsWordGivesTheRetriesBack) {
  const Kind kinds[] = {Kind::kSave, Kind::kProgress};
  int round = 0;
  for (const Kind kind : kinds) {
    SCOPED_TRACE(kind == Kind::kSave ? "save answer" : "progress answer");
    netType = 2;
    failed->got.clear();
    const std::string name = "6_" + std::to_string(++round) + ".rec";
    auto answered = std::make_shared<std::atomic<int>>(0);
    peer.setOverride([answered, kind](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
      // The progress case: the first run is cut off after two chunks, the next asks for the progress.
      if (kind == Kind::kProgress && call.kind == Kind::kChunk && call.block >= 2) return Reply{503, "busy"};
      if (call.kind != kind) return std::nullopt;
      if (++*answered <= 3) return Reply{503, "busy"};
      return Reply{200, "saved, thank you"};
    });
    uploadTake(name, recordingBytes(250000), kind == Kind::kProgress);
    for (int wait = 0; wait < 6 && answered->load() < 4; ++wait) advance(UploadRecordDelegate::kRetryDelay);
    ASSERT_EQ(answered->load(), 4);
    EXPECT_EQ(delegate->queryUploadStatus(name), 0);
    EXPECT_EQ(delegate->queryUploadFailCount(), 0u);
    EXPECT_TRUE(failed->got.empty());
    peer.setOverride({});
  }
}

// The photo query is asked again every 5 s, one query a time-out, for as long as it takes: a late
// answer still puts the performer card on the published take. The repetition ends with the answer,
// with the run, or when the take went up on another road meanwhile.
TEST_F(UploadTest, ThePhotoQueryRepeatsUntilItsAnswer) {
  enum class End { kAnswer, kRunEnds, kUploadedMeanwhile };
  struct Case {
    const char* what;
    End end;
  };
  const Case cases[] = {
      {"answered after many time-outs", End::kAnswer},
      {"the take went up on another road", End::kUploadedMeanwhile},
      // Last: its take stays for a next run, which the other rows' restart would pick up.
      {"the run ends", End::kRunEnds},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "4_" + std::to_string(++round) + ".rec";
    const std::string bytes = recordingBytes(1000 + static_cast<std::size_t>(round));
    const auto chunksBefore = peer.callCount(Kind::kChunk);
    ASSERT_TRUE(delegate->uploadChannelRecord(take(name, bytes).string()));
    if (c.end == End::kUploadedMeanwhile) {
      // The next run asks for the card on the restart road, and the user's "go on" sends the take.
      cutOff();
      startRun();
      delegate->startUploadingUnfinished();
      loop.runUntilIdle();
    }
    host->sent.clear();
    for (int i = 1; i <= 8; ++i) {
      advance(std::chrono::seconds(4));
      EXPECT_EQ(photoQueries(), i - 1) << "no query before its time-out";
      advance(std::chrono::seconds(1));
      ASSERT_EQ(photoQueries(), i) << "each time-out asks again";
      EXPECT_EQ(host->sent.back().context(), name);
    }
    EXPECT_EQ(peer.callCount(Kind::kChunk), chunksBefore) << "no chunk before the answer";
    EXPECT_FALSE(finished(name));

    switch (c.end) {
      case End::kAnswer:
        answerPhoto(name);
        break;
      case End::kRunEnds:
        cutOff();
        break;
      case End::kUploadedMeanwhile:
        delegate->continueUpload(name);
        break;
    }
    loop.runUntilIdle();
    settle();
    const auto queries = photoQueries();
    for (int i = 0; i < 4; ++i) advance(std::chrono::seconds(5));
    EXPECT_EQ(photoQueries(), queries) << "the repetition has ended";
    if (c.end == End::kRunEnds) {
      EXPECT_FALSE(finished(name)) << "the take waits for the next run";
      startRun();
      continue;
    }
    ASSERT_TRUE(finished(name));
    const auto published = publishedMeta(bytes);
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ(published->performerCardUrl,
              c.end == End::kAnswer ? std::optional<std::string>("http://cards/10001.png") : std::nullopt);
    soc->stopPublishTimer();
  }
}

// Taken up at the next run on the photo road, an upload the user goes on with meanwhile sends its
// own steps; the photo answer that comes later puts the card on the take and sends nothing: a step
// that failed keeps its 10 s wait, and every chunk and the save go out once each.
TEST_F(UploadTest, APhotoAnswerAfterTheUsersGoOnSendsNoStepAgain) {
  struct Case {
    const char* what;
    Kind failing;           // its first call is answered 503: the step waits for its retry
    std::int64_t block;     // the failing chunk
    std::vector<std::string> calls;  // what the upload service is asked, in order
  };
  const Case cases[] = {
      {"a chunk waits for its retry", Kind::kChunk, 1, {"chunk 0", "chunk 1 refused", "chunk 1", "chunk 2", "save"}},
      {"the save waits for its retry", Kind::kSave, -1, {"chunk 0", "chunk 1", "chunk 2", "save refused", "save"}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    failed->got.clear();
    const std::string name = "4_goon" + std::to_string(++round) + ".rec";
    const std::string bytes = recordingBytes(250000);
    ASSERT_TRUE(delegate->uploadChannelRecord(take(name, bytes).string()));
    cutOff();
    startRun();
    host->sent.clear();
    delegate->startUploadingUnfinished();
    loop.runUntilIdle();
    ASSERT_EQ(photoQueries(), 1);

    struct Log {
      std::mutex lock;
      std::vector<std::string> calls;
      bool refused = false;
    };
    auto log = std::make_shared<Log>();
    const auto calls = [log] {
      std::lock_guard g(log->lock);
      return log->calls;
    };
    peer.setOverride([log, c, name](const uploadpeer::UploadPeer::Call& call) -> std::optional<Reply> {
      if (call.name != name) return std::nullopt;
      std::lock_guard g(log->lock);
      std::string what = call.kind == Kind::kChunk ? "chunk " + std::to_string(call.block)
                         : call.kind == Kind::kSave ? "save"
                                                    : "progress";
      const bool refuse = !log->refused && call.kind == c.failing && (call.kind != Kind::kChunk || call.block == c.block);
      log->refused = log->refused || refuse;
      log->calls.push_back(refuse ? what + " refused" : what);
      if (refuse) return Reply{503, "busy"};
      return std::nullopt;
    });

    delegate->continueUpload(name);
    loop.runUntilIdle();
    settle();
    const auto beforeTheAnswer = calls();
    const auto refusedAt =
        std::find_if(c.calls.begin(), c.calls.end(), [](const std::string& call) { return call.ends_with(" refused"); });
    ASSERT_EQ(beforeTheAnswer, std::vector<std::string>(c.calls.begin(), refusedAt + 1)) << "up to the step that waits";

    answerPhoto(name);
    loop.runUntilIdle();
    settle();
    EXPECT_EQ(calls(), beforeTheAnswer) << "the photo answer sent a step again";
    EXPECT_FALSE(finished(name));

    advance(UploadRecordDelegate::kRetryDelay);
    ASSERT_TRUE(finished(name));
    EXPECT_EQ(calls(), c.calls);
    EXPECT_TRUE(failed->got.empty());
    const auto published = publishedMeta(bytes);
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ(published->performerCardUrl, std::optional<std::string>("http://cards/10001.png"));
    peer.setOverride({});
    soc->stopPublishTimer();
  }
}

// Signed out, the photo query is not sent: the take waits for the login however long it takes, then
// asks for its photo and is published with the performer card when answered, at once or late.
TEST_F(UploadTest, ATakeUploadedWhileSignedOutAsksForItsPhotoAfterTheLogin) {
  struct Case {
    const char* what;
    int timeOutsAfterTheLogin;  // queries sent after the login before the answer comes
  };
  const Case cases[] = {
      {"answered after the login", 0},
      {"answered late", 6},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host->loggedIn = false;
    host->sent.clear();
    const std::string name = "5_" + std::to_string(++round) + ".rec";
    const std::string bytes = recordingBytes(1000 + static_cast<std::size_t>(round));
    const auto chunksBefore = peer.callCount(Kind::kChunk);
    ASSERT_TRUE(delegate->uploadChannelRecord(take(name, bytes).string()));
    // Signed out for a long while: nothing goes out and the take waits.
    for (int i = 0; i < 9; ++i) advance(std::chrono::seconds(5));
    EXPECT_TRUE(sentUris().empty());
    EXPECT_EQ(peer.callCount(Kind::kChunk), chunksBefore);
    EXPECT_FALSE(finished(name));

    host->loggedIn = true;
    advance(std::chrono::seconds(5));
    EXPECT_EQ(sentUris(), std::vector<std::int32_t>{47});
    ASSERT_EQ(host->sent.size(), 1u);
    EXPECT_EQ(host->sent[0].context(), name);
    for (int i = 0; i < c.timeOutsAfterTheLogin; ++i) advance(std::chrono::seconds(5));
    EXPECT_EQ(photoQueries(), 1 + c.timeOutsAfterTheLogin);
    EXPECT_EQ(peer.callCount(Kind::kChunk), chunksBefore);
    answerPhoto(name);
    loop.runUntilIdle();
    settle();
    ASSERT_TRUE(finished(name));
    const auto published = publishedMeta(bytes);
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ(published->performerCardUrl, "http://cards/10001.png");
    soc->stopPublishTimer();
  }
}

// An upload-state record that cannot be read does not strand the file: the upload starts over.
TEST_F(UploadTest, ADamagedUploadRecordStartsTheUploadOver) {
  const std::string name = "6_1.rec";
  const std::string bytes = recordingBytes(300000);
  ASSERT_TRUE(delegate->uploadChannelRecord(take(name, bytes).string()));
  cutOff();
  writeWholeFile(files->getUploadingMetaDir(kMe) / (name + ".uploading"), "garbage");
  startRun();
  delegate->startUploadingUnfinished();
  answerPhoto(name);
  loop.runUntilIdle();
  settle();
  EXPECT_TRUE(finished(name));
  EXPECT_EQ(peer.chunksOf(name), std::vector<std::int64_t>{});  // joined and cleared by the save
  soc->stopPublishTimer();
}

}  // namespace
}  // namespace zorva::test
