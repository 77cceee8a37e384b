#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/recordings/ZSocCodec.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocReceivedPakHandler.h"
#include "recordings/SocSignals.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

using IdList = SocReceivedPakHandler::IdList;

using test::Recorder;

class Loader : public SocRecordingListLoader {
 public:
  void queryFrom(std::int32_t start, std::int32_t, std::int32_t, bool) override { starts.push_back(start); }
  void setMUid(std::int32_t) override {}
  std::vector<std::int32_t> starts;
};

pb::ZSoc envelopeOf(std::int32_t uri) {
  pb::ZSoc envelope;
  envelope.set_uri(static_cast<pb::SocUri>(uri));
  return envelope;
}

struct HandlerFixture : ::testing::Test, test::RecordingsWorld {
  HandlerFixture() : RecordingsWorld([this](bool ok, const std::string& text) { toasts.emplace_back(ok, text); }) {
    biz->setListLoader(SocBiz::kSubscribeList, subscribe);
  }

  std::shared_ptr<Loader> subscribe = std::make_shared<Loader>();
  std::vector<std::pair<bool, std::string>> toasts;  // good or warning, and the text
};

// ---- list routines

TEST(SocListRoutines, AppendListCutsAtTheNearestMatchWithinTheWindow) {
  IdList fifteen;
  for (std::uint64_t i = 1; i <= 15; ++i) fifteen.push_back(i);
  IdList fifteenThenPage = fifteen;
  fifteenThenPage.insert(fifteenThenPage.end(), {5, 99});  // 5 is the 11th id from the end
  const struct {
    const char* name;
    IdList page;
    std::optional<IdList> cached;
    std::size_t window;
    IdList merged;
  } cases[] = {
      {"empty page keeps the cache", {}, IdList{1, 2}, 10, {1, 2}},
      {"no cache takes the page", {3}, std::nullopt, 10, {3}},
      {"empty cache takes the page", {3}, IdList{}, 10, {3}},
      {"overlap of the last id", {5, 6}, IdList{1, 2, 3, 4, 5}, 10, {1, 2, 3, 4, 5, 6}},
      {"overlap drops the cached tail", {4, 6, 7}, IdList{1, 2, 3, 4, 5}, 10, {1, 2, 3, 4, 6, 7}},
      {"match one deeper than the window is not seen", {5, 99}, fifteen, 10, fifteenThenPage},
      {"match at the window's far end is seen", {6, 99}, fifteen, 10, {1, 2, 3, 4, 5, 6, 99}},
      {"the occurrence nearer the end is the cut", {2, 9}, IdList{2, 5, 2, 7}, 10, {2, 5, 2, 9}},
      {"no overlap appends", {8}, IdList{1, 2}, 10, {1, 2, 8}},
      {"ids above 2^63 compare as 64-bit", {UINT64_MAX, 1}, IdList{UINT64_MAX}, 10, {UINT64_MAX, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SocReceivedPakHandler::appendList(c.page, c.cached, c.window), c.merged);
  }
}

// The merge check by hand: each fixed merge's result, in order, on the console as well.
TEST(SocListRoutines, TheMergeCheckWritesEachResult) {
  test::TempDir dir;
  std::vector<IdList> results;
  std::string written;
  {
    test::LogTrap trap(dir.path() / "log");
    results = SocReceivedPakHandler::testMergeListFunc();
    written = trap.everything();
  }
  const std::vector<IdList> expected{{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 8}, {1, 2, 3, 4, 5, 9, 10}, {1, 2, 3, 4, 5}, {11}};
  EXPECT_EQ(results, expected);
  std::size_t from = 0;
  for (const char* line : {"result array=(1, 2, 3, 4, 5, 6, 7)", "result array=(1, 2, 3, 8)",
                           "result array=(1, 2, 3, 4, 5, 9, 10)", "result array=(1, 2, 3, 4, 5)", "result array=(11)"}) {
    const auto at = written.find(line, from);
    ASSERT_NE(at, std::string::npos) << line << " in\n" << written;
    from = at + 1;
  }
}

TEST(SocListRoutines, ListComparisons) {
  const struct {
    std::optional<IdList> cached;
    IdList page;
    bool updated;
  } updates[] = {
      {IdList{1, 2, 3}, {1, 2}, false},
      {IdList{1, 2}, {1, 2, 3}, true},
      {IdList{1, 2, 3}, {1, 5}, true},
      {std::nullopt, {}, false},
      {std::nullopt, {1}, true},
  };
  for (const auto& c : updates) EXPECT_EQ(SocReceivedPakHandler::isServerListUpdated(c.cached, c.page), c.updated);

  EXPECT_TRUE(SocReceivedPakHandler::isArrayIdenticalyFromStart({1, 2, 3}, {1, 2}));
  EXPECT_TRUE(SocReceivedPakHandler::isArrayIdenticalyFromStart({}, {1}));
  EXPECT_FALSE(SocReceivedPakHandler::isArrayIdenticalyFromStart({1, 2}, {1, 3, 4}));

  using Friends = std::vector<FriendCommentCoder>;
  EXPECT_FALSE(SocReceivedPakHandler::isFriendCommentDataChanged(std::nullopt, {}));
  EXPECT_TRUE(SocReceivedPakHandler::isFriendCommentDataChanged(std::nullopt, Friends{{1, 2}}));
  EXPECT_FALSE(SocReceivedPakHandler::isFriendCommentDataChanged(Friends{{1, 2}}, Friends{{1, 2}}));
  EXPECT_TRUE(SocReceivedPakHandler::isFriendCommentDataChanged(Friends{{1, 2}}, Friends{{1, 3}}));
  EXPECT_TRUE(SocReceivedPakHandler::isFriendCommentDataChanged(Friends{{1, 2}}, Friends{{4, 2}}));
}

// ---- family A: merged id lists

TEST_F(HandlerFixture, IdListPagesReplaceAtOffsetZeroAndMergeLater) {
  auto latest = Recorder<SignalSocRecordingRecentListAck>::connect();
  auto hot = Recorder<SignalSocRecordingHotListAck>::connect();
  auto owner = Recorder<SignalSocRecordingQueryByOwnerAck>::connect();
  auto page = [](std::int32_t uri, std::uint32_t offset, IdList ids) {
    pb::ZSoc envelope = envelopeOf(uri);
    if (uri == 2) {
      envelope.mutable_recordingrecentlistack()->set_offset(offset);
      for (auto id : ids) envelope.mutable_recordingrecentlistack()->add_recordinglist(id);
    } else if (uri == 4) {
      envelope.mutable_recordinghotlistack()->set_offset(offset);
      for (auto id : ids) envelope.mutable_recordinghotlistack()->add_recordinglist(id);
    } else {
      envelope.mutable_recordingquerybyownerack()->set_offset(offset);
      envelope.mutable_recordingquerybyownerack()->set_owneruid(5);
      for (auto id : ids) envelope.mutable_recordingquerybyownerack()->add_recordinglist(id);
    }
    return envelope;
  };
  const struct {
    const char* name;
    pb::ZSoc envelope;
    std::function<std::optional<IdList>()> stored;
    IdList expected;
  } cases[] = {
      {"latest first page", page(2, 0, {1, 2, 3}), [&] { return files->getLatestIdList(); }, {1, 2, 3}},
      {"latest page overlapping the last id", page(2, 20, {3, 4}), [&] { return files->getLatestIdList(); },
       {1, 2, 3, 4}},
      {"hot first page", page(4, 0, {1, 2, 3, 4, 5}), [&] { return files->getHotestIdList(); }, {1, 2, 3, 4, 5}},
      {"hot later page", page(4, 5, {4, 6, 7}), [&] { return files->getHotestIdList(); }, {1, 2, 3, 4, 6, 7}},
      {"a shorter hot first page replaces it all", page(4, 0, {9}), [&] { return files->getHotestIdList(); }, {9}},
      {"owner's page", page(52, 0, {8}), [&] { return files->getPublishedIdList(5); }, {8}},
      {"owner's empty later page", page(52, 1, {}), [&] { return files->getPublishedIdList(5); }, {8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receive(c.envelope);
    EXPECT_EQ(c.stored(), c.expected);
  }
  EXPECT_EQ(latest->got.size(), 2u);
  EXPECT_EQ(hot->got.size(), 3u);
  EXPECT_EQ(owner->got.size(), 2u);
}

// ---- family B

TEST_F(HandlerFixture, StoredListsAndTheOwnFollowList) {
  auto follows = Recorder<SignalSocFollowListAck>::connect();
  auto fans = Recorder<SignalSocFansListAck, std::int32_t, std::int32_t, IdList>::connect();
  auto performed = Recorder<SignalSocRecordingQueryByStarAck>::connect();
  pb::ZSoc star = envelopeOf(10);
  star.mutable_recordingquerybystarack()->set_staruid(4);
  star.mutable_recordingquerybystarack()->add_recordinglist(11);
  receive(star);
  EXPECT_EQ(files->getPerformedIdList(4), IdList{11});
  EXPECT_EQ(performed->got.size(), 1u);
  EXPECT_FALSE(files->getPerformedIdList(5).has_value());

  pb::ZSoc other = envelopeOf(34);
  other.mutable_followlistack()->set_uid(5);
  other.mutable_followlistack()->add_followlist(1);
  receive(other);
  EXPECT_EQ(files->getFollowList(5), std::vector<std::int32_t>{1});
  EXPECT_FALSE(biz->mFollowList().has_value());  // not the signed-in user's list
  pb::ZSoc mine = envelopeOf(34);
  mine.mutable_followlistack()->set_uid(77);
  mine.mutable_followlistack()->add_followlist(0xFFFFFFFEu);
  receive(mine);
  EXPECT_EQ(biz->mFollowList(), std::vector<std::int32_t>{-2});
  EXPECT_EQ(follows->got.size(), 2u);

  pb::ZSoc fansPage = envelopeOf(50);
  fansPage.mutable_fanslistack()->set_uid(5);
  fansPage.mutable_fanslistack()->set_offset(20);
  receive(fansPage);
  ASSERT_EQ(fans->got.size(), 1u);
  EXPECT_EQ(fans->got[0], std::make_tuple(5, 20, IdList{}));
}

// ---- family C

TEST_F(HandlerFixture, SubscribedListSetsTheNewItemsFlag) {
  auto signal = Recorder<SignalSocRecordingFollowListAck>::connect();
  auto page = [](std::uint32_t offset, IdList ids) {
    pb::ZSoc envelope = envelopeOf(6);
    envelope.mutable_recordingfollowlistack()->set_offset(offset);
    for (auto id : ids) envelope.mutable_recordingfollowlistack()->add_recordinglist()->set_recordingid(id);
    return envelope;
  };
  const struct {
    const char* name;
    pb::ZSoc envelope;
    bool hasNew;
    IdList stored;
  } cases[] = {
      {"no cached list", page(0, {1, 2, 3}), true, {1, 2, 3}},
      {"same start, no more ids", page(0, {1, 2}), false, {1, 2}},
      {"a new first id", page(0, {9, 1, 2}), true, {9, 1, 2}},
      {"a later page never flags", page(3, {2, 0}), false, {9, 1, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receive(c.envelope);
    EXPECT_EQ(files->getPersonProfile(77)->hasNewMsg, c.hasNew);
    EXPECT_EQ(files->getSubscriberRecordingList(77), c.stored);
  }
  EXPECT_EQ(signal->got.size(), 4u);
}

// ---- family D

TEST_F(HandlerFixture, CountersLandInTheProfileAndKeepTheOthers) {
  auto star = Recorder<SignalSocRecordingCountByStarAck, std::int32_t, std::int32_t>::connect();
  auto publisher = Recorder<SignalSocRecordingCountByPublisherAck, std::int32_t, std::int32_t>::connect();
  auto fans = Recorder<SignalSocFansCountAck, std::int32_t, std::int32_t>::connect();
  auto owner = Recorder<SignalSocRecordingCountByUser, std::int32_t, std::int32_t>::connect();
  auto follow = Recorder<SignalSocFollowCountByUser, std::int32_t, std::int32_t>::connect();
  pb::ZSoc e14 = envelopeOf(14);
  e14.mutable_recordingcountbystarack()->set_staruid(5);
  e14.mutable_recordingcountbystarack()->set_totalcount(1);
  pb::ZSoc e16 = envelopeOf(16);
  e16.mutable_recordingcountbypublisherack()->set_publisheruid(5);
  e16.mutable_recordingcountbypublisherack()->set_totalcount(2);
  pb::ZSoc e40 = envelopeOf(40);
  e40.mutable_fanscountack()->set_uid(5);
  e40.mutable_fanscountack()->set_fanscount(3);
  pb::ZSoc e54 = envelopeOf(54);
  e54.mutable_recordingcountbyownerack()->set_owneruid(5);
  e54.mutable_recordingcountbyownerack()->set_totalcount(4);
  pb::ZSoc e56 = envelopeOf(56);
  e56.mutable_followcountack()->set_uid(5);
  e56.mutable_followcountack()->set_followcount(6);
  files->savePersonProfile(PersonProfile{.hasNewMsg = true}, 5);
  for (const pb::ZSoc& envelope : {e14, e16, e40, e54, e56}) receive(envelope);
  EXPECT_EQ(files->getPersonProfile(5), (PersonProfile{1, 2, 3, true, 4, 6}));
  using Pair = std::tuple<std::int32_t, std::int32_t>;
  EXPECT_EQ(star->got, std::vector<Pair>{Pair(5, 1)});
  EXPECT_EQ(publisher->got, std::vector<Pair>{Pair(5, 2)});
  EXPECT_EQ(fans->got, std::vector<Pair>{Pair(5, 3)});
  EXPECT_EQ(owner->got, std::vector<Pair>{Pair(5, 4)});
  EXPECT_EQ(follow->got, std::vector<Pair>{Pair(5, 6)});
}

// ---- family E

pb::CommentDetail comment(std::uint64_t id, const char* text) {
  pb::CommentDetail detail;
  detail.set_commentid(id);
  detail.set_authoruid(3);
  detail.set_content(text);
  detail.set_refercount(2);
  detail.set_authortime(1600000000);
  return detail;
}

TEST_F(HandlerFixture, DetailsStoreTheRecordAndItsTopComments) {
  auto signal = Recorder<SignalSocRecordingDetailAck, std::string>::connect();
  pb::ZSoc envelope = envelopeOf(18);
  envelope.set_context("42");
  auto* detail = envelope.mutable_recordingdetailack()->add_recordinglist();
  detail->mutable_info()->set_recordingid(900);
  detail->mutable_info()->set_title("t");
  detail->set_commentcount(12);
  *detail->add_topcommentlist() = comment(1, "a");
  receive(envelope);
  ASSERT_TRUE(files->getRecordingInfo(900).has_value());
  EXPECT_EQ(files->getRecordingInfo(900)->commentCount, 12);
  EXPECT_EQ(files->getCommentIdList(900), IdList{1});
  const auto texts = files->getCommentInfoDict(900);
  ASSERT_TRUE(texts.has_value());
  EXPECT_EQ(texts->commentInfoDict->at("1").content, "a");
  EXPECT_EQ(texts->commentInfoDict->at("1").create_time, 0);  // only single-comment answers carry it
  EXPECT_EQ(signal->got, std::vector<std::tuple<std::string>>{{"42"}});
}

TEST_F(HandlerFixture, TopCommentsReplaceTheCachedListOnlyWhenItDiffers) {
  auto signal = Recorder<SignalSocRecordingTopCommentAck, std::string, IdList>::connect();
  IdList hundredFifty;
  for (std::uint64_t i = 1000; i < 1150; ++i) hundredFifty.push_back(i);
  IdList hundredNew;
  for (std::uint64_t i = 0; i < 100; ++i) hundredNew.push_back(i);
  IdList hundredNewThenTail = hundredNew;
  hundredNewThenTail.insert(hundredNewThenTail.end(), hundredFifty.begin() + 100, hundredFifty.end());
  const struct {
    const char* name;
    std::optional<IdList> cached;
    IdList top;
    IdList stored;
  } cases[] = {
      {"nothing cached", std::nullopt, {1, 2}, {1, 2}},
      {"cached list starts with the top ids", IdList{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}},
      {"shorter cached list", IdList{1}, {1, 2}, {1, 2}},
      {"a different first id drops the cached tail", IdList{1, 2, 3, 4, 5, 6}, {9, 2, 3, 4, 5}, {9, 2, 3, 4, 5}},
      {"a hundred ids keep the cached tail", hundredFifty, hundredNew, hundredNewThenTail},
  };
  std::uint64_t rid = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++rid;
    if (c.cached) files->saveCommentIdList(rid, *c.cached);
    pb::ZSoc envelope = envelopeOf(20);
    envelope.set_context("7");
    auto* entry = envelope.mutable_recordingtopcommentack()->add_commentlist();
    entry->set_recordingid(rid);
    entry->set_commentcount(5);
    for (auto id : c.top) entry->add_topcommentlist(id);
    receive(envelope);
    EXPECT_EQ(files->getCommentIdList(rid), c.stored);
    // No details were cached: the count writes no record, so the lists keep asking for them.
    EXPECT_FALSE(files->isRecordingExists(rid));
    ASSERT_FALSE(signal->got.empty());
    EXPECT_EQ(signal->got.back(), std::make_tuple(std::string("7"), IdList{rid}));
  }

  RecordingInfoCoder cached;
  cached.commentCount = 1;
  files->saveRecordingInfo(500, cached);
  pb::ZSoc envelope = envelopeOf(20);
  auto* entry = envelope.mutable_recordingtopcommentack()->add_commentlist();
  entry->set_recordingid(500);
  entry->set_commentcount(8);
  receive(envelope);
  EXPECT_EQ(files->getRecordingInfo(500)->commentCount, 8);
}

// A comment the user wrote counts in the cached record at once: the lists' rows read their count
// from it ("2人评论" stayed after a third comment until the list was reloaded).
// A comment reply is a result for the screen that wrote it: the cached record keeps the count its
// details brought, a written comment included, until the next details bring the service's.
TEST_F(HandlerFixture, ACommentReplyIsAResultOnlyAndCachesNothing) {
  auto created = Recorder<SignalSocCommentCreateAck, std::int32_t, std::uint64_t>::connect();
  RecordingInfoCoder cached;
  cached.commentCount = 2;
  files->saveRecordingInfo(600, cached);
  const struct {
    const char* name;
    std::uint64_t recording;
    pb::SocResult result;
  } cases[] = {{"written", 600, pb::SocResult0},
               {"a repeat is no new comment", 600, pb::SocResult3},
               {"refused", 600, pb::SocResult1},
               {"another recording", 601, pb::SocResult0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = created->got.size();
    pb::ZSoc create = envelopeOf(28);
    create.mutable_commentcreateack()->set_result(c.result);
    create.mutable_commentcreateack()->set_recordingid(c.recording);
    receive(create);
    ASSERT_EQ(created->got.size(), before + 1);
    EXPECT_EQ(created->got.back(), std::make_tuple(static_cast<std::int32_t>(c.result), c.recording));
    EXPECT_EQ(files->getRecordingInfo(600)->commentCount, 2);
  }
  EXPECT_FALSE(files->isRecordingExists(601)) << "no record of a result alone";
}

TEST_F(HandlerFixture, CommentPagesAndSingleComments) {
  auto page = Recorder<SignalSocCommentListWithDetailAck, std::uint64_t, IdList, CommentInfoDictCoder>::connect();
  auto single = Recorder<SignalSocCommentDetailByIDAck, std::uint64_t, CommentInfoDictCoder>::connect();

  // A single comment for a recording without cached comments changes nothing.
  pb::ZSoc one = envelopeOf(26);
  one.set_context("18446744073709551615");
  *one.mutable_commentdetailbyidack()->add_commentlist() = comment(5, "new");
  receive(one);
  EXPECT_FALSE(files->getCommentInfoDict(UINT64_MAX).has_value());
  EXPECT_TRUE(single->got.empty());

  pb::ZSoc list = envelopeOf(22);
  list.mutable_commentlistwithdetailack()->set_recordingid(UINT64_MAX);
  list.mutable_commentlistwithdetailack()->set_offset(20);
  *list.mutable_commentlistwithdetailack()->add_commentlist() = comment(4, "old");
  receive(list);
  ASSERT_EQ(page->got.size(), 1u);
  EXPECT_EQ(std::get<0>(page->got[0]), UINT64_MAX);
  EXPECT_EQ(std::get<1>(page->got[0]), IdList{4});
  EXPECT_EQ(files->getCommentIdList(UINT64_MAX), IdList{4});  // a page replaces the ids whatever its offset

  receive(one);
  ASSERT_EQ(single->got.size(), 1u);
  const CommentInfoDictCoder& updated = std::get<1>(single->got[0]);
  EXPECT_EQ(updated.commentInfoDict->at("4").content, "old");
  EXPECT_EQ(updated.commentInfoDict->at("5").content, "new");
  EXPECT_EQ(updated.commentInfoDict->at("5").create_time, 1600000000);
  EXPECT_EQ(files->getCommentInfoDict(UINT64_MAX), updated);

  one.set_context("not a number");
  receive(one);
  EXPECT_EQ(single->got.size(), 1u);
}

TEST_F(HandlerFixture, FriendsCommentsSignalOnlyAChange) {
  auto signal = Recorder<SignalSocCommentByUidAck, std::uint64_t, std::vector<FriendCommentCoder>>::connect();
  pb::ZSoc empty = envelopeOf(24);
  empty.mutable_commentbyuidack()->set_recordingid(3);
  receive(empty);
  EXPECT_TRUE(signal->got.empty());
  pb::ZSoc one = empty;
  auto* item = one.mutable_commentbyuidack()->add_itemlist();
  item->set_uid(8);
  item->set_commentid(80);
  receive(one);
  receive(one);
  ASSERT_EQ(signal->got.size(), 1u);
  EXPECT_EQ(std::get<1>(signal->got[0]), std::vector<FriendCommentCoder>{FriendCommentCoder(8, 80)});
  EXPECT_EQ(files->getCommentedFriendListForRecording(3), std::get<1>(signal->got[0]));
}

// ---- family F

TEST_F(HandlerFixture, FollowAnswersChangeTheListOnlyOnSuccess) {
  auto added = Recorder<SignalSocFollowAddAck, bool, std::int32_t>::connect();
  auto removed = Recorder<SignalSocFollowRemoveAck, bool, std::int32_t>::connect();
  biz->setMFollowList(std::vector<std::int32_t>{1, 2, 1});
  auto answer = [](std::int32_t uri, std::optional<pb::SocResult> result, std::uint32_t peer) {
    pb::ZSoc envelope = envelopeOf(uri);
    if (uri == 36) {
      if (result) envelope.mutable_followaddack()->set_result(*result);
      envelope.mutable_followaddack()->set_peer(peer);
    } else {
      if (result) envelope.mutable_followremoveack()->set_result(*result);
      envelope.mutable_followremoveack()->set_peer(peer);
    }
    return envelope;
  };
  const struct {
    const char* name;
    pb::ZSoc envelope;
    std::vector<std::int32_t> list;
    std::size_t refreshes;
  } cases[] = {
      {"follow refused", answer(36, pb::SocResult2, 5), {1, 2, 1}, 0},
      {"follow without a result", answer(36, std::nullopt, 5), {1, 2, 1}, 0},
      {"follow", answer(36, pb::SocResult0, 5), {1, 2, 1, 5}, 1},
      {"unfollow removes every copy", answer(38, pb::SocResult0, 1), {2, 5}, 2},
      {"unfollow refused", answer(38, pb::SocResult1, 2), {2, 5}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receive(c.envelope);
    EXPECT_EQ(biz->mFollowList(), c.list);
    EXPECT_EQ(subscribe->starts.size(), c.refreshes);
  }
  using Got = std::tuple<bool, std::int32_t>;
  EXPECT_EQ(added->got, (std::vector<Got>{{false, 5}, {false, 5}, {true, 5}}));
  EXPECT_EQ(removed->got, (std::vector<Got>{{true, 1}, {false, 2}}));
}

TEST_F(HandlerFixture, PublishAnswersAskForTheCountOnlyOnSuccess) {
  auto signal = Recorder<SignalSocRecordingPublishAck, std::int32_t, std::int32_t, pb::RecordingInfo>::connect();
  const struct {
    std::optional<pb::SocResult> result;
    std::int32_t emitted;
    bool countAsked;
  } cases[] = {{pb::SocResult0, 0, true}, {pb::SocResult3, 3, true}, {pb::SocResult1, 1, false},
               {std::nullopt, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emitted);
    host->sent.clear();
    biz->clearAllRequestHistory();
    pb::ZSoc envelope = envelopeOf(8);
    if (c.result) envelope.mutable_recordingpublishack()->set_result(*c.result);
    envelope.mutable_recordingpublishack()->set_requestid(4);
    envelope.mutable_recordingpublishack()->mutable_info()->set_recordingid(1);
    receive(envelope);
    EXPECT_EQ(host->uris(), c.countAsked ? std::vector<std::int32_t>{15} : std::vector<std::int32_t>{});
    ASSERT_FALSE(signal->got.empty());
    EXPECT_EQ(std::get<0>(signal->got.back()), c.emitted);
    EXPECT_EQ(std::get<1>(signal->got.back()), 4);
  }
}

TEST_F(HandlerFixture, PushesResultsAndDroppedKinds) {
  auto mic = Recorder<SignalSocMicqueueStatusAck, bool, std::vector<pb::MicqueueStatusAck_MicqueueStatus>>::connect();
  auto cast = Recorder<SignalSocMyCastChanged, std::uint64_t, std::int32_t>::connect();
  auto comments = Recorder<SignalSocMyPublishCommentChanged, std::uint64_t, std::int32_t, std::int32_t>::connect();
  auto created = Recorder<SignalSocCommentCreateAck, std::int32_t, std::uint64_t>::connect();
  auto photos = Recorder<SignalSocSingerPhotoAck, std::string, pb::SingerPhotoAck>::connect();
  auto tags = Recorder<SignalSocTagListAck>::connect();

  pb::ZSoc emptyMic = envelopeOf(42);
  emptyMic.mutable_micqueuestatusack()->set_result(pb::SocResult0);
  receive(emptyMic);
  EXPECT_TRUE(mic->got.empty());
  pb::ZSoc someMic = emptyMic;
  someMic.mutable_micqueuestatusack()->add_statuslist()->set_peer(9);
  receive(someMic);
  ASSERT_EQ(mic->got.size(), 1u);
  EXPECT_TRUE(std::get<0>(mic->got[0]));

  pb::ZSoc push = envelopeOf(44);
  push.mutable_mycastchanged()->set_newrecordingid(UINT64_MAX);
  push.mutable_mycastchanged()->set_recordingcount(3);
  receive(push);
  EXPECT_EQ(cast->got, (std::vector<std::tuple<std::uint64_t, std::int32_t>>{{UINT64_MAX, 3}}));

  pb::ZSoc commentPush = envelopeOf(43);
  commentPush.mutable_mypublishcommentchanged()->set_recordingid(2);
  commentPush.mutable_mypublishcommentchanged()->set_newcommentcreator(0xFFFFFFFFu);
  commentPush.mutable_mypublishcommentchanged()->set_commentcount(5);
  receive(commentPush);
  EXPECT_EQ(comments->got, (std::vector<std::tuple<std::uint64_t, std::int32_t, std::int32_t>>{{2, -1, 5}}));

  pb::ZSoc create = envelopeOf(28);
  create.mutable_commentcreateack()->set_result(pb::SocResult3);  // a repeat, passed on as is
  create.mutable_commentcreateack()->set_recordingid(2);
  receive(create);
  EXPECT_EQ(created->got, (std::vector<std::tuple<std::int32_t, std::uint64_t>>{{3, 2}}));

  pb::ZSoc photo = envelopeOf(48);
  photo.set_context("1_1.rec");
  photo.mutable_singerphotoack()->add_singnerlist()->set_photourl("http://h/p.png");
  receive(photo);
  ASSERT_EQ(photos->got.size(), 1u);
  EXPECT_EQ(std::get<0>(photos->got[0]), "1_1.rec");
  EXPECT_EQ(std::get<1>(photos->got[0]).singnerlist(0).photourl(), "http://h/p.png");

  pb::ZSoc report = envelopeOf(46);
  report.mutable_reportrecordingack()->set_result(pb::SocResult0);
  receive(report);
  receive(envelopeOf(46));  // no result: the warning
  EXPECT_EQ(toasts, (std::vector<std::pair<bool, std::string>>{{true, "举报成功，谢谢支持"}, {false, "举报失改，请重试"}}));

  pb::ZSoc tagList = envelopeOf(32);
  auto* tag = tagList.mutable_taglistack()->add_taglist();
  tag->set_id(3);
  tag->set_tag("民谣");
  receive(tagList);
  EXPECT_EQ(files->getTagList(), (std::vector<RecordingTag>{{3, "民谣"}}));
  EXPECT_EQ(tags->got.size(), 1u);

  // A request kind and an envelope without a kind are dropped.
  pb::ZSoc request = envelopeOf(45);
  request.mutable_reportrecordingreq()->set_recordingid(1);
  receive(request);
  receive(pb::ZSoc());
  EXPECT_EQ(toasts.size(), 2u);
}

// ---- dispatch: one handler and one signal per kind

// Listens to one signal kind and writes its name into `heard` at each delivery.
template <class Kind, class... Args>
std::shared_ptr<void> listen(SignalKind<Kind, Args...>& signal, std::string name, std::vector<std::string>& heard) {
  struct Ear {
    void on(const Args&...) { heard->push_back(name); }
    ~Ear() { signal->disconnectAll(this); }
    std::string name;
    std::vector<std::string>* heard;
    SignalKind<Kind, Args...>* signal;
  };
  auto ear = std::make_shared<Ear>(Ear{std::move(name), &heard, &signal});
  signal.connect(ear, &Ear::on);
  return ear;
}

// Every result signal of the recordings service, heard by name.
struct EverySignal {
  EverySignal() {
#define ZORVA_HEAR(Kind) ears.push_back(listen(Kind::defaultInstance(), #Kind, heard))
    ZORVA_HEAR(SignalSocRecordingRecentListAck);
    ZORVA_HEAR(SignalSocRecordingHotListAck);
    ZORVA_HEAR(SignalSocRecordingFollowListAck);
    ZORVA_HEAR(SignalSocRecordingQueryByOwnerAck);
    ZORVA_HEAR(SignalSocRecordingPublishAck);
    ZORVA_HEAR(SignalSocRecordingQueryByStarAck);
    ZORVA_HEAR(SignalSocRecordingQueryByPublisherAck);
    ZORVA_HEAR(SignalSocRecordingCountByStarAck);
    ZORVA_HEAR(SignalSocRecordingCountByPublisherAck);
    ZORVA_HEAR(SignalSocRecordingDetailAck);
    ZORVA_HEAR(SignalSocRecordingTopCommentAck);
    ZORVA_HEAR(SignalSocCommentListWithDetailAck);
    ZORVA_HEAR(SignalSocCommentByUidAck);
    ZORVA_HEAR(SignalSocCommentDetailByIDAck);
    ZORVA_HEAR(SignalSocCommentCreateAck);
    ZORVA_HEAR(SignalSocCommentReferCreateAck);
    ZORVA_HEAR(SignalSocTagListAck);
    ZORVA_HEAR(SignalSocFollowListAck);
    ZORVA_HEAR(SignalSocFansListAck);
    ZORVA_HEAR(SignalSocFollowAddAck);
    ZORVA_HEAR(SignalSocFollowRemoveAck);
    ZORVA_HEAR(SignalSocFansCountAck);
    ZORVA_HEAR(SignalSocMicqueueStatusAck);
    ZORVA_HEAR(SignalSocMyCastChanged);
    ZORVA_HEAR(SignalSocMyPublishCommentChanged);
    ZORVA_HEAR(SignalSocSingerPhotoAck);
    ZORVA_HEAR(SignalSocRecordingCountByUser);
    ZORVA_HEAR(SignalSocFollowCountByUser);
#undef ZORVA_HEAR
  }
  std::vector<std::string> heard;
  std::vector<std::shared_ptr<void>> ears;
};

TEST_F(HandlerFixture, EachKindReachesItsOwnSignal) {
  // The kinds whose signal waits for something in the answer or the cache get it; the rest come bare.
  pb::ZSoc friends = envelopeOf(24);
  friends.mutable_commentbyuidack()->add_itemlist()->set_uid(8);
  pb::ZSoc single = envelopeOf(26);
  single.set_context("31");
  *single.mutable_commentdetailbyidack()->add_commentlist() = comment(5, "new");
  files->saveCommentInfoDict(31, CommentInfoDictCoder{});
  pb::ZSoc mic = envelopeOf(42);
  mic.mutable_micqueuestatusack()->add_statuslist()->set_peer(9);
  const auto bare = [](std::int32_t uri) { return envelopeOf(uri); };
  const struct {
    pb::ZSoc envelope;
    std::vector<std::string> heard;
  } cases[] = {
      {bare(2), {"SignalSocRecordingRecentListAck"}},
      {bare(4), {"SignalSocRecordingHotListAck"}},
      {bare(6), {"SignalSocRecordingFollowListAck"}},
      {bare(8), {"SignalSocRecordingPublishAck"}},
      {bare(10), {"SignalSocRecordingQueryByStarAck"}},
      {bare(12), {"SignalSocRecordingQueryByPublisherAck"}},
      {bare(14), {"SignalSocRecordingCountByStarAck"}},
      {bare(16), {"SignalSocRecordingCountByPublisherAck"}},
      {bare(18), {"SignalSocRecordingDetailAck"}},
      {bare(20), {"SignalSocRecordingTopCommentAck"}},
      {bare(22), {"SignalSocCommentListWithDetailAck"}},
      {friends, {"SignalSocCommentByUidAck"}},
      {single, {"SignalSocCommentDetailByIDAck"}},
      {bare(28), {"SignalSocCommentCreateAck"}},
      {bare(30), {"SignalSocCommentReferCreateAck"}},
      {bare(32), {"SignalSocTagListAck"}},
      {bare(34), {"SignalSocFollowListAck"}},
      {bare(36), {"SignalSocFollowAddAck"}},
      {bare(38), {"SignalSocFollowRemoveAck"}},
      {bare(40), {"SignalSocFansCountAck"}},
      {mic, {"SignalSocMicqueueStatusAck"}},
      {bare(43), {"SignalSocMyPublishCommentChanged"}},
      {bare(44), {"SignalSocMyCastChanged"}},
      {bare(46), {}},  // a toast only
      {bare(48), {"SignalSocSingerPhotoAck"}},
      {bare(50), {"SignalSocFansListAck"}},
      {bare(52), {"SignalSocRecordingQueryByOwnerAck"}},
      {bare(54), {"SignalSocRecordingCountByUser"}},
      {bare(56), {"SignalSocFollowCountByUser"}},
      {bare(0), {}},
      {bare(45), {}},  // a request
      {bare(55), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.envelope.uri());
    EverySignal every;
    receive(c.envelope);
    EXPECT_EQ(every.heard, c.heard);
  }
  EXPECT_EQ(toasts.size(), 1u);
}

// The single-comment handler tells an answer without a comment (-1) from one it took (0); either way
// an empty answer leaves the cached comments alone.
TEST_F(HandlerFixture, ASingleCommentAnswerWithoutACommentAnswersMinusOne) {
  auto signal = Recorder<SignalSocCommentDetailByIDAck, std::uint64_t, CommentInfoDictCoder>::connect();
  files->saveCommentInfoDict(31, CommentInfoDictCoder{});
  pb::ZSoc empty = envelopeOf(26);
  empty.set_context("31");
  pb::ZSoc one = empty;
  *one.mutable_commentdetailbyidack()->add_commentlist() = comment(5, "new");
  pb::ZSoc uncached = one;
  uncached.set_context("32");
  pb::ZSoc noRecording = one;
  noRecording.set_context("");
  const struct {
    const char* name;
    pb::ZSoc envelope;
    int answer;
    std::size_t signals;
  } cases[] = {
      {"no comment", empty, -1, 0},
      {"no comment and no recording", envelopeOf(26), -1, 0},
      {"a comment for a recording without cached comments", uncached, 0, 0},
      {"a comment without its recording", noRecording, 0, 0},
      {"a comment taken", one, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(handler->commentDetailByIDAck(c.envelope), c.answer);
    loop.runUntilIdle();
    EXPECT_EQ(signal->got.size(), c.signals);
  }
  EXPECT_EQ(files->getCommentInfoDict(31)->commentInfoDict->size(), 1u);
  EXPECT_FALSE(files->getCommentInfoDict(32).has_value());
}

// A received envelope, as the link decodes it, reaches the handler through the recordings client.
TEST_F(HandlerFixture, ReceivedEnvelopesReachTheHandlerThroughTheService) {
  const auto decoded = [](const pb::ZSoc& sent) { return ZSocCodec::parse(ZSocCodec::serialize(sent)).value(); };
  biz->setPackHandler(handler);
  auto signal = Recorder<SignalSocRecordingDetailAck, std::string>::connect();
  pb::ZSoc envelope = envelopeOf(18);
  envelope.set_context("3");
  biz->processPack(decoded(envelope));
  loop.runUntilIdle();
  EXPECT_EQ(signal->got, std::vector<std::tuple<std::string>>{{"3"}});

  // A comment whose text is not UTF-8 is cached with an empty text; its neighbour keeps its own.
  pb::ZSoc page = envelopeOf(22);
  page.mutable_commentlistwithdetailack()->set_recordingid(9);
  *page.mutable_commentlistwithdetailack()->add_commentlist() = comment(1, "\xC3\x28");
  *page.mutable_commentlistwithdetailack()->add_commentlist() = comment(2, "好听");
  biz->processPack(decoded(page));
  loop.runUntilIdle();
  const auto cached = files->getCommentInfoDict(9);
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(cached->commentInfoDict->at("1").content, "");
  EXPECT_EQ(cached->commentInfoDict->at("2").content, "好听");
}

}  // namespace
}  // namespace zorva
