#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/KeyedArchive.h"
#include "recordings/FileService.h"
#include "recordings/FollowInfo.h"
#include "recordings/SocRecords.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

struct CacheFixture : ::testing::Test {
  test::TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::int32_t myUid = 77;
  FileService service{environment()};

  FileService::Environment environment() {
    FileService::Environment env;
    env.documents = dir.path();
    env.myUid = [this] { return myUid; };
    env.myImid = [] { return 5005; };
    env.clock = clock;
    env.tempPerformFile = dir.path() / "record.aud";
    return env;
  }
  fs::path cache(const std::string& relative) const { return dir.path() / "soc" / relative; }
  fs::path local(const std::string& relative) const { return dir.path() / "soc_local" / relative; }
};

// The own folders are named by the signed-in user: a service that does not know the user would file
// the takes under nobody's folders, so it is refused when made.
TEST_F(CacheFixture, AServiceWithoutTheSignedInUserIsRefused) {
  const std::pair<const char*, std::function<void(FileService::Environment&)>> cases[] = {
      {"no uid", [](FileService::Environment& env) { env.myUid = nullptr; }},
      {"no imid", [](FileService::Environment& env) { env.myImid = nullptr; }},
      {"no clock", [](FileService::Environment& env) { env.clock = nullptr; }},
  };
  for (const auto& [name, leaveOut] : cases) {
    FileService::Environment env = environment();
    leaveOut(env);
    EXPECT_THROW(FileService{env}, std::invalid_argument) << name;
  }
  EXPECT_NO_THROW(FileService{environment()});
}

// Every cache file sits where the file format says, ids printed unsigned and uids signed.
TEST_F(CacheFixture, EachCacheEntryIsWrittenAtItsTemplatePath) {
  const std::uint64_t bigId = (std::uint64_t{1} << 63) + 9;  // above 2^63: must not print negative
  const std::string bigText = "9223372036854775817";
  const std::int32_t negativeUid = -42;
  struct Case {
    std::string name;
    std::function<void()> save;
    std::string relative;
    std::function<bool()> readsBack;
  };
  const FileService::IdList ids{1, bigId};
  const std::vector<Case> cases = {
      {"hot", [&] { service.saveHotestIdList(ids); }, "soc/pub/hotest_list.dat",
       [&] { return service.getHotestIdList() == ids; }},
      {"latest", [&] { service.saveLatestIdList(ids); }, "soc/pub/latest_list.dat",
       [&] { return service.getLatestIdList() == ids; }},
      {"details", [&] { service.saveRecordingInfo(bigId, RecordingInfoCoder{}); },
       "soc/pub/" + bigText + "/recoding_info.dat", [&] { return service.isRecordingExists(bigId); }},
      {"comment ids", [&] { service.saveCommentIdList(bigId, ids); }, "soc/pub/" + bigText + "/comment_list.dat",
       [&] { return service.getCommentIdList(bigId) == ids; }},
      {"comment texts", [&] { service.saveCommentInfoDict(bigId, CommentInfoDictCoder{}); },
       "soc/pub/" + bigText + "/all_comments_info.dat", [&] { return service.getCommentInfoDict(bigId).has_value(); }},
      {"performed", [&] { service.savePerformedList(negativeUid, ids); }, "soc/pub/users/-42/performed.dat",
       [&] { return service.getPerformedIdList(negativeUid) == ids; }},
      {"published", [&] { service.savePublishedList(negativeUid, ids); }, "soc/pub/users/-42/published.dat",
       [&] { return service.getPublishedIdList(negativeUid) == ids; }},
      {"profile", [&] { service.savePersonProfile(PersonProfile{.fansCount = 3}, negativeUid); },
       "soc/-42/profile.dat", [&] { return service.getPersonProfile(negativeUid)->fansCount == 3; }},
      {"follows", [&] { service.saveFollowList(negativeUid, {-1, 2}); }, "soc/-42/mine_follow_list.dat",
       [&] { return service.getFollowList(negativeUid) == FileService::UidList{-1, 2}; }},
      {"subscribed", [&] { service.saveSubscriberRecordingList(negativeUid, ids); },
       "soc/-42/subscriber_recording_list.dat", [&] { return service.getSubscriberRecordingList(negativeUid) == ids; }},
      {"subscriber comments", [&] { service.saveSubscriberCreaterList(negativeUid, bigId, {{std::vector{1, 2}}}); },
       "soc/-42/" + bigText + "/subscriber_comments_list.dat",
       [&] { return service.getSubscriberCreaterList(negativeUid, bigId)->intArray == std::vector{1, 2}; }},
      {"fans", [&] { service.saveFansList(negativeUid, ids); }, "soc/-42/fanslist.dat",
       [&] { return service.getFansList(negativeUid) == ids; }},
      {"friends' comments", [&] { service.saveCommentedFriendList({FriendCommentCoder(4, static_cast<std::int64_t>(bigId))}, bigId); },
       "soc/77/friends_comment/" + bigText + ".dat",
       [&] { return service.getCommentedFriendListForRecording(bigId)->at(0).mCommentId == std::int64_t(bigId); }},
      {"tags", [&] { service.saveTagList(TagListCoder{.tagArray = {{7, "民谣"}}}); }, "soc/pub/tag_list.dat",
       [&] { return service.getTagList()->at(0).tagValue == "民谣"; }},
      {"upload state", [&] { service.saveUploadingInfoCoder(negativeUid, "5_9.rec", {.proxyUrl = {}, .chunkIndex = 4, .fileName = "5_9.rec"}); },
       "soc_local/uploading_meta/-42/5_9.rec.uploading",
       [&] { return service.getUploadingInfoCoder(negativeUid, "5_9.rec")->chunkIndex == 4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.save();
    EXPECT_TRUE(fs::is_regular_file(dir.path() / c.relative));
    EXPECT_TRUE(c.readsBack());
  }
}

TEST_F(CacheFixture, LocalFoldersFollowTheirTemplates) {
  EXPECT_EQ(service.getLocalRecordTmpFileName(), local("temp/temp.rec"));
  EXPECT_EQ(service.getUnpublishedDir(-3), local("unpublished/-3"));
  EXPECT_EQ(service.getUploadingDir(3), local("uploading/3"));
  EXPECT_EQ(service.getUploadedDir(3), local("uploaded/3"));
  EXPECT_EQ(service.getRecordMetaDir(3), local("meta_info/3"));
  EXPECT_EQ(service.getUploadingMetaDir(3), local("uploading_meta/3"));
  EXPECT_TRUE(fs::is_directory(local("uploading_meta/3")));
  EXPECT_EQ(service.getMetaFullPath("/x/y/1_2.rec", 9), local("meta_info/9/1_2.rec"));
  EXPECT_EQ(service.GetUploadedFile("/a/b.rec", 3), local("uploaded/3/b.rec"));
  EXPECT_EQ(service.GetUploadingFile("/a/b.rec", 3), local("uploading/3/b.rec"));
  EXPECT_FALSE(fs::exists(local("uploading/3/b.rec"))) << "a path only; no file is made";
  EXPECT_EQ(service.getRootDir(), dir.path() / "soc");
  EXPECT_TRUE(fs::is_directory(dir.path() / "soc"));
  EXPECT_EQ(service.getUserPublicDir(-4), cache("-4"));
  EXPECT_TRUE(fs::is_directory(cache("-4")));
  EXPECT_EQ(service.getCommentedFriendListDir(), cache("77/friends_comment"));
  myUid = 78;  // another account sees its own friends' comments
  EXPECT_EQ(service.getCommentedFriendListDir(), cache("78/friends_comment"));
}

TEST_F(CacheFixture, ReadingATagListThatIsMissingStillMakesThePubFolder) {
  EXPECT_FALSE(service.getTagList().has_value());
  EXPECT_TRUE(fs::is_directory(cache("pub")));
}

TEST_F(CacheFixture, DetailsExistForAFileOfAnyContentButOnlyDecodableFilesRead) {
  test::writeWholeFile(cache("pub/12/recoding_info.dat"), "");
  EXPECT_TRUE(service.isRecordingExists(12));
  EXPECT_FALSE(service.getRecordingInfo(12).has_value());
  EXPECT_FALSE(service.isRecordingExists(13));
}

// A file cut short (a crash mid-copy, a full disk) or of another record reads as missing.
TEST_F(CacheFixture, DamagedOrForeignArchivesReadAsMissing) {
  RecordingInfoCoder info;
  info.recordingId = 12;
  info.title = "t";
  service.saveRecordingInfo(12, info);
  const std::string whole = test::readWholeFile(cache("pub/12/recoding_info.dat"));
  ASSERT_TRUE(service.getRecordingInfo(12).has_value());
  for (std::size_t length : {std::size_t{0}, std::size_t{3}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(length);
    test::writeWholeFile(cache("pub/12/recoding_info.dat"), whole.substr(0, length));
    EXPECT_FALSE(service.getRecordingInfo(12).has_value());
  }
  // A valid archive of another class in the profile's place.
  service.saveRecordingInfo(12, info);
  fs::create_directories(cache("5"));
  fs::copy_file(cache("pub/12/recoding_info.dat"), cache("5/profile.dat"));
  EXPECT_FALSE(service.getPersonProfile(5).has_value());
  // An id list holding text.
  KeyedArchive::archiveRootObject(Value::array({1, "two"}), cache("pub/hotest_list.dat"));
  EXPECT_FALSE(service.getHotestIdList().has_value());
}

TEST_F(CacheFixture, CommentTextsAccumulateAcrossSaves) {
  auto dictOf = [](std::initializer_list<std::pair<std::int64_t, const char*>> comments) {
    CommentInfoDictCoder dict;
    dict.commentInfoDict.emplace();
    for (auto [id, text] : comments) (*dict.commentInfoDict)[std::to_string(id)] = {.commentId = id, .content = text};
    return dict;
  };
  EXPECT_EQ(service.saveCommentInfoDict(3, dictOf({{1, "a"}, {2, "b"}})), dictOf({{1, "a"}, {2, "b"}}));
  const CommentInfoDictCoder merged = service.saveCommentInfoDict(3, dictOf({{2, "B"}, {9, "c"}}));
  EXPECT_EQ(merged, dictOf({{1, "a"}, {2, "B"}, {9, "c"}}));
  EXPECT_EQ(service.getCommentInfoDict(3), merged);
}

TEST_F(CacheFixture, ProfileUpdatesFromTwoThreadsLoseNoCount) {
  constexpr int kRounds = 40;
  auto bump = [&](bool fans) {
    for (int i = 0; i < kRounds; ++i)
      service.updatePersonProfile(8, [fans](PersonProfile& p) { (fans ? p.fansCount : p.followCount) += 1; });
  };
  std::thread other(bump, true);
  bump(false);
  other.join();
  const auto profile = service.getPersonProfile(8);
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ(profile->fansCount, kRounds);
  EXPECT_EQ(profile->followCount, kRounds);
}

TEST_F(CacheFixture, TakesOfOneSecondGetDistinctNames) {
  // 2020-09-13 12:26:40 UTC is 621692800 s after 2001-01-01.
  const fs::path first = service.generateLocalRecordFileName(77, 5005);
  EXPECT_EQ(first, local("unpublished/77/5005_621692800.rec"));
  test::writeWholeFile(first, "take one");
  test::writeWholeFile(dir.path() / "record.aud", "take two");
  const auto second = service.moveTempPerformToUnpublished();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, local("unpublished/77/5005_621692800_2.rec"));
  EXPECT_EQ(test::readWholeFile(first), "take one");
  EXPECT_EQ(test::readWholeFile(*second), "take two");
  // Nothing recorded: the move fails and names nothing.
  EXPECT_FALSE(service.moveTempPerformToUnpublished().has_value());
}

TEST_F(CacheFixture, MovesFailWhenTheSourceIsMissingOrTheTargetExists) {
  test::writeWholeFile(local("uploading/77/a.rec"), "A");
  test::writeWholeFile(local("uploaded/77/b.rec"), "B");
  EXPECT_FALSE(service.localAudioFileUploadOkForUser(77, "/x/a.rec", "/y/b.rec"));
  EXPECT_EQ(test::readWholeFile(local("uploaded/77/b.rec")), "B");
  EXPECT_FALSE(service.localAudioFileUploadOkForUser(77, "/x/none.rec", "/y/c.rec"));
  EXPECT_TRUE(service.localAudioFileUploadOkForUser(77, "/x/a.rec", "/y/c.rec"));
  EXPECT_EQ(test::readWholeFile(local("uploaded/77/c.rec")), "A");

  EXPECT_TRUE(service.localAudioFilePublishedOK("c.rec", 77));
  const fs::path copy = service.getLocalFormatAudioFilePathFromUrl("http://h/rec/2020/c.rec");
  EXPECT_EQ(copy, local("published/c.rec_dup"));
  EXPECT_EQ(test::readWholeFile(copy), "A");
  test::writeWholeFile(local("uploaded/77/c.rec"), "again");
  EXPECT_FALSE(service.localAudioFilePublishedOK("c.rec", 77));  // the local copy exists
}

// A name the service gives never reaches outside its folder.
TEST_F(CacheFixture, NamesThatAreNotOnePlainComponentAreRefused) {
  test::writeWholeFile(local("uploaded/77/x.rec"), "X");
  test::writeWholeFile(local("uploaded/secret"), "S");
  for (const std::string name : {"", ".", "..", "../secret", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(service.localAudioFilePublishedOK(name, 77));
  }
  EXPECT_TRUE(fs::exists(local("uploaded/secret")));
  // The published copy is named by the address's last component: whatever the address holds, the
  // copy stays a file of its folder; a component that cannot name a file gets its digest instead.
  const std::string longName(300, 'n');
  const std::string withNul("a\0b.rec", 7);
  const struct {
    std::string url;
    std::string copyName;  // empty: a digest's name
  } kCopies[] = {
      {"http://h/../../etc/passwd", "passwd_dup"},
      {"http://h/rec/..", ".._dup"},
      {"http://h/rec/", "_dup"},
      {"http://h/rec/" + longName, ""},
      {"http://h/rec/" + withNul, ""},
  };
  for (const auto& c : kCopies) {
    const fs::path copy = service.getLocalFormatAudioFilePathFromUrl(c.url);
    EXPECT_EQ(copy.parent_path(), local("published"));
    if (!c.copyName.empty()) {
      EXPECT_EQ(copy.filename().string(), c.copyName);
    } else {
      EXPECT_EQ(copy.filename().string().size(), 32u + 4u) << "a digest and the suffix";
    }
  }
  EXPECT_TRUE(service.localAudioFilePublishedOK("x.rec", 77));
}

// A recording's file by its address sits straight under the local root, named as the address's
// last component; a component that cannot name a file there gets its digest, so no address leads
// out of the root or onto the root itself.
TEST_F(CacheFixture, AnAddressNamesAFileStraightUnderTheLocalRoot) {
  const std::string withNul("a\0b.rec", 7);
  const struct {
    std::string url;
    std::string name;  // empty: a digest's name
  } cases[] = {
      {"http://h/rec/2020/c.rec", "c.rec"},
      {"c.rec", "c.rec"},
      {"http://h/../../etc/passwd", "passwd"},
      {"http://h/rec/..", ""},
      {"http://h/rec/.", ""},
      {"http://h/rec/", "empty"},  // an empty text has no digest
      {"http://h/rec/" + std::string(300, 'n'), ""},
      {"http://h/rec/" + withNul, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const fs::path file = service.getRecordFilePathFromUrl(c.url);
    EXPECT_EQ(file.parent_path(), dir.path() / "soc_local");
    if (!c.name.empty()) {
      EXPECT_EQ(file.filename().string(), c.name);
    } else {
      EXPECT_EQ(file.filename().string().size(), 32u) << "a digest alone";
    }
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "soc_local"));
  EXPECT_NE(service.getRecordFilePathFromUrl("http://h/x/.."), service.getRecordFilePathFromUrl("http://h/x/."));
}

// Friends' comments are kept per signed-in user: every recording names the same folder.
TEST_F(CacheFixture, FriendsCommentsOfEveryRecordingShareTheOwnFolder) {
  for (const std::uint64_t recording : {std::uint64_t{0}, std::uint64_t{5}, UINT64_MAX}) {
    EXPECT_EQ(service.getCommentedFriendDir(recording), cache("77/friends_comment"));
  }
  EXPECT_TRUE(fs::is_directory(cache("77/friends_comment")));
  myUid = 78;
  EXPECT_EQ(service.getCommentedFriendDir(5), cache("78/friends_comment"));
}

TEST_F(CacheFixture, AMetaRecordIsRenamedWithinTheOwnMetaFolderOnly) {
  RecordingInfoCoder info;
  info.title = "take";
  service.saveRecordingMetaInfo(info, "/x/old.rec");
  ASSERT_TRUE(service.hasRecordingMetaFile("/x/old.rec"));
  EXPECT_TRUE(service.renameLocalRecordMeta("/x/old.rec", "/y/new.rec"));
  EXPECT_FALSE(service.hasRecordingMetaFile("/x/old.rec"));
  ASSERT_TRUE(service.getRecordingMetaInfo("/y/new.rec"));
  EXPECT_EQ(service.getRecordingMetaInfo("/y/new.rec")->title, "take");
  EXPECT_FALSE(service.renameLocalRecordMeta("/x/old.rec", "/y/other.rec")) << "nothing left to move";
  for (const std::string bad : {"..", "."}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(service.renameLocalRecordMeta("/y/new.rec", bad));
    EXPECT_FALSE(service.renameLocalRecordMeta(bad, "/y/new2.rec"));
  }
  EXPECT_TRUE(service.hasRecordingMetaFile("/y/new.rec"));
}

TEST_F(CacheFixture, LocalListTakesFileFactsAndTheMetaRecord) {
  EXPECT_TRUE(service.GetLocalList(local("nowhere/1")).empty());
  EXPECT_TRUE(fs::is_directory(local("nowhere/1")));

  test::writeWholeFile(local("unpublished/77/1_1.rec"), "12345");
  test::writeWholeFile(local("unpublished/77/1_2.rec"), "12");
  fs::create_directories(local("unpublished/77/folder"));
  RecordingInfoCoder meta;
  meta.duration = 31;
  meta.sid = 87001;
  meta.createTime = 1234;
  meta.title = "晚安";
  meta.tagId = 9;  // not taken from the meta record
  service.saveRecordingMetaInfo(meta, "/anywhere/1_2.rec");
  const auto list = service.GetLocalRecordingList(77);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].fileSize, 5);
  EXPECT_EQ(list[0].recordingUrl, local("unpublished/77/1_1.rec").string());
  EXPECT_FALSE(list[0].title.has_value());
  EXPECT_GT(list[0].createTime, 0);
  EXPECT_EQ(list[1].fileSize, 2);
  EXPECT_EQ(list[1].duration, 31);
  EXPECT_EQ(list[1].sid, 87001);
  EXPECT_EQ(list[1].createTime, 1234);
  EXPECT_EQ(list[1].title, "晚安");
  EXPECT_EQ(list[1].tagId, 0);

  test::writeWholeFile(local("uploading/77/stray"), "");
  test::writeWholeFile(local("uploaded/77/3_3.rec"), "");
  EXPECT_EQ(service.getUnpublishedRecordsCount(), 5);  // folders and stray files count too
}

TEST_F(CacheFixture, ATitleIsFilteredBeforeItIsCached) {
  FileService::Environment env = environment();
  env.titleFilter = [](const std::string& title) -> std::optional<std::string> {
    if (title == "bad") return "***";
    return std::nullopt;
  };
  FileService filtered(env);
  RecordingInfoCoder info;
  info.title = "bad";
  filtered.saveRecordingInfo(1, info);
  info.title = "good";
  filtered.saveRecordingInfo(2, info);
  EXPECT_EQ(filtered.getRecordingInfo(1)->title, "***");
  EXPECT_EQ(filtered.getRecordingInfo(2)->title, "good");
}

// ---- records

template <class Record>
Record roundTrip(const Record& record) {
  auto decoded = KeyedArchive::decode(KeyedArchive::encode(record.encode()));
  EXPECT_TRUE(decoded.has_value());
  auto back = Record::decode(*decoded);
  EXPECT_TRUE(back.has_value());
  return back.value_or(Record{});
}

TEST(SocRecords, EveryRecordRoundTrips) {
  RecordingInfoCoder info;
  info.recordingId = -5;
  info.publisherUid = -9;
  info.title = "title";
  info.sid = 3;
  info.tagId = 4;
  info.recordingUrl = "http://h/a.rec";
  info.createTime = 1600000000;
  info.performer_list = std::vector<std::int32_t>{1, -2};
  info.performerCardUrl = "http://h/card.png";
  info.duration = 61;
  info.commentCount = 7;
  info.fileSize = 102400;
  EXPECT_EQ(roundTrip(info), info);
  EXPECT_EQ(roundTrip(RecordingInfoCoder{}), RecordingInfoCoder{});

  CommentInfoDictCoder dict;
  dict.commentInfoDict = {{"18446744073709551615", {.commentId = -1, .creater_uid = 2, .content = "x",
                                                    .refer_count = 3, .create_time = 4}}};
  EXPECT_EQ(roundTrip(dict), dict);
  EXPECT_EQ(roundTrip(CommentInfoDictCoder{}), CommentInfoDictCoder{});

  const SubscriberCreaterCoder pair{.subscriber_uid = 1, .creater_uid = 2};
  EXPECT_EQ(roundTrip(pair), pair);
  EXPECT_EQ(pair.encode()["values"], Value::array({2, 1}));  // creator first in the archive

  TagListCoder tags;
  tags.tagArray = {{1, "a"}, {2, std::nullopt}};
  tags.count = 9;
  const TagListCoder tagsBack = roundTrip(tags);
  EXPECT_EQ(tagsBack.tagArray, tags.tagArray);
  EXPECT_EQ(tagsBack.count, 0);

  const PersonProfile profile{1, 2, 3, true, 5, 6};
  EXPECT_EQ(roundTrip(profile), profile);
  const FriendCommentCoder friendComment(-3, std::int64_t{1} << 40);
  EXPECT_EQ(roundTrip(friendComment), friendComment);

  const UploadingInfoCoder upload{.proxyUrl = "http://u/up", .lastUploadingTs = 1600000000, .chunkSize = 102400,
                                  .chunkIndex = 9, .fileSize = 1048576, .fileName = "3_4.rec"};
  EXPECT_EQ(roundTrip(upload), upload);
  EXPECT_EQ(upload.encode()["values"], Value::array({"http://u/up", 1600000000, 102400, 9, 1048576, "3_4.rec"}));
  EXPECT_EQ(roundTrip(UploadingInfoCoder{}), UploadingInfoCoder{});
}

TEST(SocRecords, CommentCountKeepsItsLowThirtyTwoBits) {
  const struct {
    std::int64_t stored, read;
  } cases[] = {{(std::int64_t{1} << 32) + 5, 5}, {std::int64_t{1} << 31, std::numeric_limits<std::int32_t>::min()},
               {-1, -1}, {12, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    RecordingInfoCoder info;
    info.commentCount = c.stored;
    EXPECT_EQ(roundTrip(info).commentCount, c.read);
  }
}

TEST(SocRecords, ProfileReadsOlderThreeValueArchives) {
  const struct {
    Value values;
    std::optional<PersonProfile> read;
  } cases[] = {
      {Value::array({1, 2, 3}), PersonProfile{1, 2, 3, false, 0, 0}},
      {Value::array({1, 2, 3, true, 5, 6}), PersonProfile{1, 2, 3, true, 5, 6}},
      // A broken tail resets the guarded values and keeps the first three.
      {Value::array({1, 2, 3, true, 5}), PersonProfile{1, 2, 3, false, 0, 0}},
      {Value::array({1, 2, 3, 4, 5, 6}), PersonProfile{1, 2, 3, false, 0, 0}},
      {Value::array({1, 2}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values.dump());
    EXPECT_EQ(PersonProfile::decode(Value{{"class", "PersonProfile"}, {"values", c.values}}), c.read);
  }
}

TEST(SocRecords, RecordingInfoTravelsToTheMessageAndBack) {
  pb::RecordingInfo message;
  message.set_recordingid(0xFFFFFFFFFFFFFFF0ull);
  message.set_publisheruid(0x80000001u);
  message.set_title("t");
  message.set_sid(87001);
  message.set_tagid(3);
  message.set_recordingurl("http://h/r.rec");
  message.set_publishtime(1600000000);
  message.add_starlist(10);
  message.add_starlist(0xFFFFFFFFu);
  message.set_starcardurl("http://h/c.png");
  message.set_duration(200);
  RecordingInfoCoder coder(message);
  EXPECT_EQ(coder.commentCount, 0);
  EXPECT_EQ(coder.fileSize, 0);
  coder.commentCount = 4;
  coder.fileSize = 9;
  EXPECT_EQ(coder.getInfo().SerializeAsString(), message.SerializeAsString());
}

// A row waits for the answer of the request it sent: an unfollow for a followed user, else a follow;
// only a successful answer turns the flag.
TEST(SocRecords, FollowRowWaitsForItsAnswer) {
  struct Case {
    bool followed;
    bool ok;
    std::int32_t waiting;
    bool followedAfter;
  };
  for (const Case& c : {Case{true, true, FollowInfo::kUnfollowSent, false}, Case{true, false, FollowInfo::kUnfollowSent, true},
                        Case{false, true, FollowInfo::kFollowSent, true}, Case{false, false, FollowInfo::kFollowSent, false}}) {
    SCOPED_TRACE(::testing::Message() << c.followed << c.ok);
    FollowInfo row{.isFollowed = c.followed, .myUserInfo = nullptr, .waitFollowedBack = FollowInfo::kNoRequest};
    row.requestSent();
    EXPECT_EQ(row.waitFollowedBack, c.waiting);
    EXPECT_EQ(row.isFollowed, c.followed);
    row.answered(c.ok);
    EXPECT_EQ(row.waitFollowedBack, FollowInfo::kNoRequest);
    EXPECT_EQ(row.isFollowed, c.followedAfter);
  }
}

}  // namespace
}  // namespace zorva
