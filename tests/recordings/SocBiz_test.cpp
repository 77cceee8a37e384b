#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/recordings/ZSocCodec.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocSignals.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string asciiHex(std::string_view text) {
  std::string out;
  for (unsigned char c : text) out += fmt::format(" {:02x}", c);
  return out;
}

class FakeHost : public SocBizHost {
 public:
  bool loginedSuccess() const override { return loggedIn; }
  bool isOnline(bool) override { return loggedIn; }
  bool isGuest() const override { return guest; }
  std::int32_t myUid() const override { return uid; }
  void sendDataWithEncrypt(std::string payload) override { sent.push_back(std::move(payload)); }
  void playVibrate() override { ++vibrations; }

  // The recordings envelopes sent, as hexadecimal text, after checking their carrier.
  std::vector<std::string> socs() const {
    std::vector<std::string> out;
    for (const std::string& payload : sent) {
      auto envelope = ZProtoCodec::parse(payload);
      EXPECT_TRUE(envelope.ok());
      if (!envelope.ok()) continue;
      EXPECT_EQ(envelope.value().uri(), pb::ZProto_TypeTransmitDataSend);
      EXPECT_EQ(envelope.value().transmitdatasend().type(), pb::TransmitDataType1);
      out.push_back(hex(envelope.value().transmitdatasend().data()));
    }
    return out;
  }
  // The recordings kinds sent.
  std::vector<std::int32_t> uris() const {
    std::vector<std::int32_t> out;
    for (const std::string& payload : sent) {
      auto envelope = ZProtoCodec::parse(payload);
      auto soc = ZSocCodec::parse(envelope.value().transmitdatasend().data());
      out.push_back(soc.value().uri());
    }
    return out;
  }

  bool loggedIn = true;
  bool guest = false;
  std::int32_t uid = 77;
  int vibrations = 0;
  std::vector<std::string> sent;
};

class FakeLoader : public SocRecordingListLoader {
 public:
  void queryFrom(std::int32_t start, std::int32_t count, std::int32_t prefetch, bool refresh) override {
    calls.push_back(fmt::format("{}:{},{},{},{}", uid, start, count, prefetch, refresh));
  }
  void setMUid(std::int32_t value) override { uid = value; }
  std::int32_t uid = 0;
  std::vector<std::string> calls;
};

struct SocBizFixture : ::testing::Test {
  SocBizFixture() {
    loop.bindToCurrentThread();
    FileService::Environment env;
    env.documents = dir.path();
    env.myUid = [this] { return host->uid; };
    env.myImid = [] { return 5077; };
    env.clock = clock;
    files = std::make_shared<FileService>(env);
    biz = SocBiz::create(host, loop, files);
    for (int kind = 0; kind < 4; ++kind) {
      loaders.push_back(std::make_shared<FakeLoader>());
      biz->setListLoader(static_cast<SocBiz::ListKind>(kind), loaders.back());
    }
    loop.runUntilIdle();
    host->sent.clear();
  }
  void advance(Duration step) {
    clock->advance(step);
    loop.runUntilIdle();
  }
  std::size_t sentCount() const { return host->sent.size(); }

  test::TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::shared_ptr<FileService> files;
  std::vector<std::shared_ptr<FakeLoader>> loaders;
  std::shared_ptr<SocBiz> biz;
};

TEST_F(SocBizFixture, EachQuerySendsItsEnvelope) {
  pb::RecordingInfo info;
  info.set_title("a");
  const struct {
    const char* name;
    std::function<void(SocBiz&)> query;
    std::string bytes;
  } cases[] = {
      {"recent", [](SocBiz& b) { b.queryRecentListFrom(20, 10); }, "08 01 12 04 08 14 10 0a"},
      {"hot", [](SocBiz& b) { b.queryHotListFrom(0, 20); }, "08 03 22 04 08 00 10 14"},
      {"followed actions", [](SocBiz& b) { b.queryRecentActionByFollowListFrom(0, 50); }, "08 05 32 04 08 00 10 32"},
      {"publish", [&](SocBiz& b) { b.publichRecording(info, 7); }, "08 07 42 07 0a 03 1a 01 61 10 07"},
      {"by star", [](SocBiz& b) { b.queryRecordingByStar(0x01020304, 20, 10); },
       "08 09 52 09 0d 04 03 02 01 10 14 18 0a"},
      {"by publisher", [](SocBiz& b) { b.queryRecordingByPublisher(-1, 0, 5); },
       "08 0b 62 09 0d ff ff ff ff 10 00 18 05"},
      {"count by star", [](SocBiz& b) { b.queryRecordingCountByStar(5); }, "08 0d 72 05 0d 05 00 00 00"},
      {"count by publisher", [](SocBiz& b) { b.queryRecordingCountByPublisher(5); }, "08 0f 82 01 05 0d 05 00 00 00"},
      {"detail", [](SocBiz& b) { b.queryRecordingDetail({1, 300}, 3, 42); },
       "08 11 92 01 07 08 01 08 ac 02 10 03 92 03 02 34 32"},
      {"top comments", [](SocBiz& b) { b.queryTopComment({7}, 3, -1); }, "08 13 a2 01 04 08 07 10 03 92 03 02 2d 31"},
      {"comment page", [](SocBiz& b) { b.queryCommentListWithDetail(9, 0, 20); }, "08 15 b2 01 06 08 09 10 00 18 14"},
      {"friends' comments", [](SocBiz& b) { b.queryCommentsForRecord(9, std::vector<std::int32_t>{3}); },
       "08 17 c2 01 07 08 09 15 03 00 00 00"},
      {"friends' comments, no uids", [](SocBiz& b) { b.queryCommentsForRecord(10, std::nullopt); },
       "08 17 c2 01 02 08 0a"},
      {"one comment", [](SocBiz& b) { b.queryCommentDetailById(5, UINT64_MAX); },
       "08 19 d2 01 02 08 05 92 03 14" + asciiHex("18446744073709551615")},
      {"create comment", [](SocBiz& b) { b.createComment("hi", 9); }, "08 1b e2 01 06 08 09 12 02 68 69"},
      {"refer to comment", [](SocBiz& b) { b.createReferForComment(5, 9); }, "08 1d f2 01 04 08 09 10 05"},
      {"tags", [](SocBiz& b) { b.queryTagList(); }, "08 1f 82 02 00"},
      {"follow list", [](SocBiz& b) { b.queryFollowListForUser(77, 0, 0); },
       "08 21 92 02 09 08 00 10 00 1d 4d 00 00 00"},
      {"follow", [](SocBiz& b) { b.addFollow(6); }, "08 23 a2 02 05 0d 06 00 00 00"},
      {"unfollow", [](SocBiz& b) { b.removeFollow(6); }, "08 25 b2 02 05 0d 06 00 00 00"},
      {"fans count", [](SocBiz& b) { b.queryFansCount(6); }, "08 27 c2 02 05 0d 06 00 00 00"},
      {"fans count of uid 0", [](SocBiz& b) { b.queryFansCount(0); }, "08 27 c2 02 00"},
      {"microphone status", [](SocBiz& b) { b.queryMicStatus({1, 2}); },
       "08 29 d2 02 0a 0d 01 00 00 00 0d 02 00 00 00"},
      {"report", [](SocBiz& b) { b.reportBadRecording(9, "x"); }, "08 2d f2 02 05 08 09 12 01 78"},
      {"performer photos", [](SocBiz& b) { b.querySingerPhoto({1}, "a.rec"); },
       "08 2f 82 03 05 0d 01 00 00 00 92 03 05 61 2e 72 65 63"},
      {"fans list", [](SocBiz& b) { b.queryFansListForUser(6, 0, 20); },
       "08 31 9a 03 09 0d 06 00 00 00 10 00 18 14"},
      {"owner's list", [](SocBiz& b) { b.queryRecordingListByOwner(6, 0, 20); },
       "08 33 aa 03 09 0d 06 00 00 00 10 00 18 14"},
      {"owner's count", [](SocBiz& b) { b.queryRecordCountForUser(6); }, "08 35 ba 03 05 0d 06 00 00 00"},
      {"follow count", [](SocBiz& b) { b.queryFollowCountForUser(6); }, "08 37 ca 03 05 0d 06 00 00 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host->sent.clear();
    c.query(*biz);
    ASSERT_EQ(host->socs(), std::vector<std::string>{c.bytes});
  }
}

TEST_F(SocBizFixture, NothingIsSentOrRememberedWhileSignedOut) {
  host->loggedIn = false;
  biz->queryRecordingCountByStar(5);
  biz->queryHotListFrom(0, 20);
  biz->sendRequst("\x08\x1f\x82\x02\x00");
  EXPECT_EQ(sentCount(), 0u);
  host->loggedIn = true;
  biz->queryRecordingCountByStar(5);  // no entry was left: goes out at once
  EXPECT_EQ(sentCount(), 1u);
}

// The form with a context text puts out exactly what the plain form does (the context already
// travels inside the envelope) and keeps the signed-out rule.
TEST_F(SocBizFixture, TheContextFormSendsTheSameCarrier) {
  const std::string soc("\x08\x1f\x82\x02\x00", 5);
  biz->sendRequst(soc);
  biz->sendRequst(soc, "7");
  ASSERT_EQ(sentCount(), 2u);
  EXPECT_EQ(host->sent[1], host->sent[0]);
  EXPECT_EQ(host->socs()[1], hex(soc));
  host->loggedIn = false;
  biz->sendRequst(soc, "7");
  EXPECT_EQ(sentCount(), 2u);
}

TEST_F(SocBizFixture, RepeatsAreDroppedForThreeHundredSecondsAfterTheLastSend) {
  biz->queryRecordingCountByStar(5);
  advance(300s);
  biz->queryRecordingCountByStar(5);
  EXPECT_EQ(sentCount(), 1u);
  advance(1s);  // 301 s after the send that went out, not after the dropped one
  biz->queryRecordingCountByStar(5);
  EXPECT_EQ(sentCount(), 2u);
  biz->queryRecordingCountByStar(6);  // another key of the same kind
  biz->queryRecordingCountByPublisher(5);  // the same key of another kind
  EXPECT_EQ(sentCount(), 4u);
}

TEST_F(SocBizFixture, PagedQueriesAreKeyedWithoutTheirOffset) {
  biz->queryRecordingByStar(5, 0, 20);
  biz->queryRecordingByStar(5, 20, 20);
  biz->queryCommentListWithDetail(9, 0, 20);
  biz->queryCommentListWithDetail(9, 20, 20);
  EXPECT_EQ(host->uris(), (std::vector<std::int32_t>{9, 21}));
}

TEST_F(SocBizFixture, ClearingOneUrisHistoryReopensOnlyItsQueries) {
  biz->queryRecordingCountByStar(5);
  biz->queryRecordingCountByStar(6);
  biz->queryRecordingCountByPublisher(5);
  host->sent.clear();
  biz->clearRequestHistoryForUri(13);
  biz->queryRecordingCountByStar(5);
  biz->queryRecordingCountByStar(6);
  biz->queryRecordingCountByPublisher(5);
  EXPECT_EQ(host->uris(), (std::vector<std::int32_t>{13, 13})) << "the by-publisher count stays suppressed";
}

TEST_F(SocBizFixture, StateChangingRequestsReopenSuppressedQueries) {
  const struct {
    const char* name;
    std::function<void(SocBiz&)> change;
  } cases[] = {
      {"follow", [](SocBiz& b) { b.addFollow(6); }},
      {"unfollow", [](SocBiz& b) { b.removeFollow(6); }},
      {"comment", [](SocBiz& b) { b.createComment("x", 1); }},
      {"refer", [](SocBiz& b) { b.createReferForComment(1, 1); }},
      {"publish", [](SocBiz& b) { b.publichRecording(pb::RecordingInfo(), 1); }},
      {"login", [](SocBiz& b) { b.clearAllRequestHistory(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    biz->queryTagList();
    host->sent.clear();
    biz->queryTagList();
    EXPECT_EQ(sentCount(), 0u);
    c.change(*biz);
    biz->queryTagList();
    EXPECT_EQ(host->uris().back(), 31);
  }
}

TEST_F(SocBizFixture, AGuestSendsNoFollowedActionsQuery) {
  host->guest = true;
  biz->queryRecentActionByFollowListFrom(0, 50);
  EXPECT_EQ(sentCount(), 0u);
}

TEST_F(SocBizFixture, CommentsVibrateOnlyForTheBuiltInAccounts) {
  // Each account writes a comment and seconds one.
  for (const auto& [uid, vibrations] : std::vector<std::pair<std::int32_t, int>>{{77, 0}, {10001, 2}, {20001, 2}}) {
    SCOPED_TRACE(uid);
    host->uid = uid;
    host->vibrations = 0;
    biz->createComment("x", 1);
    biz->createReferForComment(1, 1);
    EXPECT_EQ(host->vibrations, vibrations);
  }
  biz->setVibrateUids({77});
  host->uid = 77;
  host->vibrations = 0;
  biz->createComment("x", 1);
  EXPECT_EQ(host->vibrations, 1);
}

TEST_F(SocBizFixture, LoginAsksForWhatIsNotCached) {
  biz->onLoginOk();
  loop.runUntilIdle();
  EXPECT_EQ(host->uris(), (std::vector<std::int32_t>{5, 31, 33}));
  EXPECT_EQ(host->socs()[2], "08 21 92 02 09 08 00 10 00 1d 4d 00 00 00");  // own uid, 0, 0
  EXPECT_EQ(loaders[SocBiz::kHotList]->calls, std::vector<std::string>{"0:0,20,10,true"});
  EXPECT_EQ(loaders[SocBiz::kLatestList]->calls, std::vector<std::string>{"0:0,20,10,true"});
  EXPECT_FALSE(biz->publishTimerRunning());  // nothing to publish: stopped on its first tick

  host->sent.clear();
  files->saveHotestIdList({1});
  files->saveLatestIdList({1});
  files->saveTagList(TagListCoder{});
  files->saveFollowList(77, {});
  biz->onLoginOk();
  loop.runUntilIdle();
  EXPECT_EQ(host->uris(), std::vector<std::int32_t>{5});
  EXPECT_EQ(loaders[SocBiz::kHotList]->calls.size(), 1u);
}

TEST_F(SocBizFixture, HisListSetsTheUserBeforeItAsks) {
  biz->queryHisListDetail(-8, 20, 20, 10, false);
  EXPECT_EQ(loaders[SocBiz::kHisList]->calls, std::vector<std::string>{"-8:20,20,10,false"});
  biz->querySubscribeListDetail(0, 20, 10, true);
  EXPECT_EQ(loaders[SocBiz::kSubscribeList]->calls.size(), 1u);
}

TEST_F(SocBizFixture, FollowTestReadsTheCacheAndAsksOnlyWhileTheListIsUnknown) {
  for (int redraw = 0; redraw < 10; ++redraw) EXPECT_EQ(biz->isUserFollowed(6), 2);
  EXPECT_EQ(host->uris(), std::vector<std::int32_t>{33}) << "once while the answer may still come";
  advance(SocBiz::kFollowListAnswerWait);
  files->saveFollowList(77, {5, 6});
  EXPECT_EQ(biz->isUserFollowed(6), 0);  // from the cache, asked all the same
  for (int redraw = 0; redraw < 10; ++redraw) EXPECT_EQ(biz->isUserFollowed(7), 1);
  EXPECT_EQ(sentCount(), 2u);
  biz->changeFollowList(7, true);
  biz->changeFollowList(6, false);
  EXPECT_EQ(biz->mFollowList(), (std::vector<std::int32_t>{5, 7}));
  biz->clearFollowList();  // signed out: the next test asks at once
  files->saveFollowList(77, {});
  EXPECT_EQ(biz->isUserFollowed(5), 1);  // an empty list is known
  EXPECT_EQ(sentCount(), 3u);
}

struct PublishFixture : SocBizFixture {
  std::filesystem::path uploaded(const std::string& name) { return files->getUploadedDir(77) / name; }
  void putUpload(const std::string& name, std::int32_t createTime) {
    test::writeWholeFile(uploaded(name), "audio");
    RecordingInfoCoder meta;
    meta.title = "t";
    meta.createTime = createTime;
    meta.recordingUrl = "http://up/rec/" + name;
    files->saveRecordingMetaInfo(meta, name);
  }
  void ack(std::int32_t result, const std::string& name) {
    pb::RecordingInfo info;
    info.set_recordingid(900);
    info.set_recordingurl("http://up/rec/" + name);
    info.set_title("t");
    SignalSocRecordingPublishAck::defaultInstance().emit(result, 1, info);
    loop.runUntilIdle();
  }
};

TEST_F(PublishFixture, UploadsArePublishedEverySixtySecondsUntilConfirmed) {
  putUpload("1_1.rec", 1234);
  biz->sendUnpublishedRecords();
  loop.runUntilIdle();
  ASSERT_EQ(host->uris(), std::vector<std::int32_t>{7});
  auto envelope = ZSocCodec::parse(ZProtoCodec::parse(host->sent[0]).value().transmitdatasend().data());
  EXPECT_EQ(envelope.value().recordingpublishreq().requestid(), 1234u);
  EXPECT_EQ(envelope.value().recordingpublishreq().info().title(), "t");

  advance(59s);
  EXPECT_EQ(sentCount(), 1u);
  advance(1s);
  EXPECT_EQ(sentCount(), 2u);

  ack(2, "1_1.rec");  // refused: stays and goes again
  EXPECT_TRUE(std::filesystem::exists(uploaded("1_1.rec")));
  advance(60s);
  EXPECT_EQ(sentCount(), 3u);

  ack(3, "1_1.rec");  // 3 counts as published
  EXPECT_FALSE(std::filesystem::exists(uploaded("1_1.rec")));
  EXPECT_TRUE(std::filesystem::exists(files->getLocalFormatAudioFilePathFromUrl("http://up/rec/1_1.rec")));
  EXPECT_TRUE(files->isRecordingExists(900));
  EXPECT_FALSE(biz->publishTimerRunning());
  advance(120s);
  EXPECT_EQ(sentCount(), 3u);
}

TEST_F(PublishFixture, AnUploadWithoutMetaIsDroppedButADamagedMetaKeepsIt) {
  test::writeWholeFile(uploaded("orphan.rec"), "audio");
  test::writeWholeFile(uploaded("damaged.rec"), "audio");
  test::writeWholeFile(files->getRecordMetaDir(77) / "damaged.rec", "not an archive");
  biz->sendUnpublishedRecords();
  loop.runUntilIdle();
  EXPECT_FALSE(std::filesystem::exists(uploaded("orphan.rec")));
  EXPECT_TRUE(std::filesystem::exists(uploaded("damaged.rec")));
  EXPECT_EQ(sentCount(), 0u);
  EXPECT_FALSE(biz->publishTimerRunning());
}

TEST_F(PublishFixture, ARunningTimerTicksAtOnceWhenStartedAgain) {
  putUpload("1_1.rec", 1);
  biz->sendUnpublishedRecords();
  loop.runUntilIdle();
  advance(10s);
  biz->sendUnpublishedRecords();
  loop.runUntilIdle();
  EXPECT_EQ(sentCount(), 2u);
  advance(50s);  // the schedule of the first start holds
  EXPECT_EQ(sentCount(), 3u);
}

// An upload's end changes nothing: the waiting upload stays, and it goes out on the timer's
// schedule only.
TEST_F(PublishFixture, AnUploadsEndLeavesThePublicationToTheTimer) {
  putUpload("1_1.rec", 1);
  biz->sendUnpublishedRecords();
  loop.runUntilIdle();
  ASSERT_EQ(sentCount(), 1u);
  biz->uploadRecordFinished(Value{{"result", 0}, {"file", "1_1.rec"}});
  biz->uploadRecordFinished(Value{});
  loop.runUntilIdle();
  EXPECT_EQ(sentCount(), 1u);
  EXPECT_TRUE(biz->publishTimerRunning());
  EXPECT_TRUE(std::filesystem::exists(uploaded("1_1.rec")));
  advance(60s);
  EXPECT_EQ(sentCount(), 2u);
}

}  // namespace
}  // namespace zorva
