#include <gtest/gtest.h>

#include "foundation/digest/Digest.h"
#include "foundation/transfer/DownloadTaskInfos.h"
#include "foundation/transfer/MediaServerAddress.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "foundation/transfer/UploadRequestBuilder.h"
#include "foundation/transfer/UploadTaskInfos.h"
#include "tests/foundation/transfer/TransferFakes.h"

namespace zorva::test {
namespace {

class TaskInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    info->imageDownload = {"http://d1/", "http://d2/"};
    info->voiceDownload = {"http://v1/"};
    info->imageUpload = {"http://p1/up.php"};
    info->pictureUpload = {"http://pic:81/album/put_pic.php", "nohost"};
    MyInfoPort::setShared(info);
  }
  void TearDown() override { MyInfoPort::setShared(nullptr); }
  std::shared_ptr<FakeMyInfo> info = std::make_shared<FakeMyInfo>();
};

TEST_F(TaskInfoTest, AddressesToTryPerKind) {
  DownloadImageTaskInfo image;
  image.mUrl = "u/p.jpg";
  EXPECT_EQ(image.getServerUrls(), (std::vector<std::string>{"http://d1/u/p.jpg", "http://d2/u/p.jpg", "u/p.jpg"}));
  image.mUrl = "http://h/get_pic.php?uid=1";
  EXPECT_EQ(image.getServerUrls(), (std::vector<std::string>{"http://h/get_pic.php?uid=1"}));
  image.mUrl = "u/p.jpg";
  image.mDirectDownload = true;
  EXPECT_EQ(image.getServerUrls(), (std::vector<std::string>{"u/p.jpg"}));

  DownloadAudioTaskInfo audio;
  audio.mUrl = "s/a.aud";
  EXPECT_EQ(audio.getServerUrls(), (std::vector<std::string>{"http://v1/s/a.aud", "s/a.aud"}));

  UploadImImageTaskInfo upload;
  upload.mUrl = "http://4.dxh:80/user_upl.php";
  EXPECT_EQ(upload.getServerUrls(),
            (std::vector<std::string>{"http://p1/up.php?http://4.dxh:80/user_upl.php", "http://4.dxh:80/user_upl.php"}));

  UploadPortraitInfo portrait;
  EXPECT_EQ(portrait.getServerUrls(),
            (std::vector<std::string>{"http://pic:81/upload_portrait.php?url=", "nohost/upload_portrait.php?url="}));
  EXPECT_TRUE(DownloadAlbumTaskInfo().getServerUrls().empty());
  EXPECT_TRUE(UploadChannelRecordInfo().getServerUrls().empty());
}

// A recording chunk is read from its own upload file; a common download stays in memory and a
// gallery upload names its parts itself.
TEST_F(TaskInfoTest, LocalFileOfTheKindsWithoutADigestName) {
  UploadChannelRecordInfo chunk;
  chunk.mUploadFilepath = "/records/take-3.aac";
  EXPECT_EQ(chunk.getTargetFileName(), std::optional<std::string>("/records/take-3.aac"));
  DownloadCommonTaskInfo common;
  common.mUrl = "http://h/a.json";
  EXPECT_EQ(common.getTargetFileName(), std::nullopt);
  UploadGalleryImageInfo gallery;
  gallery.mUploadFilepath = "/album/p.jpg";
  EXPECT_EQ(gallery.getTargetFileName(), std::nullopt);
}

TEST_F(TaskInfoTest, PortraitAddressesAndReplies) {
  EXPECT_EQ(UploadPortraitInfo::getUploadPortraitUrl("http://h:8/a/b"), "http://h:8/upload_portrait.php?url=");
  EXPECT_EQ(UploadPortraitInfo::getUploadPortraitUrl("http://h"), "http://h/upload_portrait.php?url=");
  const struct {
    const char* reply;
    const char* url;
  } replies[] = {
      {R"({"original":"http://x/y.jpg"})", "http://x/y.jpg"},
      {R"({"status":0,"original":"","small":"http://x/s.jpg"})", ""},  // an empty address stays empty
      {R"({"original":""})", ""},
      {R"({"original":"a","small":"b"})", "a"},
      {R"({"original" : "u"})", "u"},
      {R"({"small":"http://x/y.jpg"})", ""},
      {R"({"original":)", ""},
      {R"({"original":"unclosed)", ""},
      {R"("original")", ""},
      {"", ""},
  };
  for (const auto& r : replies) EXPECT_EQ(UploadPortraitInfo::getUrlFromJasonFile(r.reply), r.url) << r.reply;

  auto settings = TransferSettings::defaults();
  TransferSettings::setShared(std::make_shared<const TransferSettings>(settings));
  EXPECT_EQ(UploadPortraitInfo().getUploadUrl(), "http://" + settings.portraitHosts[4] + ":8080/album/upload");
  TransferSettings::setShared(nullptr);
}

TEST_F(TaskInfoTest, MediaServerComesFromTheDigestsLastTwoCharacters) {
  const auto server = mediaServerForDigest("0000000000000000000000001b2c3d4e");
  ASSERT_TRUE(server);
  EXPECT_EQ(server->letter, '4');
  EXPECT_EQ(server->hostSuffix, TransferSettings::shared()->mediaHosts[6]);
  EXPECT_FALSE(mediaServerForDigest("abc"));
}

TEST_F(TaskInfoTest, DownloadAddressOfASentFile) {
  TempDir dir;
  writeWholeFile(dir / "p.jpg", "picture bytes");
  const auto d = *Utils::fileMd5(dir / "p.jpg");
  const auto server = *mediaServerForDigest(d);
  const auto expected = std::string("http://") + d[30] + ".dx" + server.hostSuffix + ":80/upl_" + d.substr(28, 2) +
                        "/" + d.substr(26, 2) + "/" + d.substr(24, 2) + "/p.jpg";
  EXPECT_EQ(caculateDownloadUrl(dir / "p.jpg", "/upl"), expected);
  EXPECT_EQ(NetworkTaskMgr2().caculateDownloadUrl(dir / "p.jpg", "/upl"), expected) << "the manager's own operation";
  writeWholeFile(dir / "q.jpg", "picture bytes");
  EXPECT_EQ(caculateDownloadUrl(dir / "q.jpg", "/upl").substr(0, expected.size() - 5),
            expected.substr(0, expected.size() - 5));
}

TEST_F(TaskInfoTest, GalleryResultPointsAtTheDownloadScript) {
  UploadGalleryImageInfo gallery;
  gallery.mPicId = 4;
  gallery.mUsingUrl = "http://h/put_pic.php";
  gallery.onTaskFinished(true);
  EXPECT_EQ(gallery.mDict, (Value{{"picId", 4}, {"result", true}, {"url", "http://h/get_pic.php?uid=1234&picid=4&size="}}));
  gallery.onTaskFinished(false);
  EXPECT_EQ(gallery.mDict, (Value{{"picId", 4}, {"result", false}}));
}

TEST(UploadRequestBuilder, DurationText) {
  EXPECT_EQ(UploadRequestBuilder::getIntTimeFromString("1:05"), 65);
  EXPECT_EQ(UploadRequestBuilder::getIntTimeFromString("0:42"), 42);
  EXPECT_EQ(UploadRequestBuilder::getIntTimeFromString("12"), 0);
  EXPECT_EQ(UploadRequestBuilder::getIntTimeFromString(" 2:3s"), 123);
  EXPECT_EQ(UploadRequestBuilder::getIntTimeFromString("99999999999:0"), INT32_MAX);
}

TEST(UploadRequestBuilder, ChunkReplies) {
  const struct {
    const char* reply;
    std::optional<std::int32_t> next;
  } replies[] = {
      {"block:7", 7},
      {"block:0", 0},
      {"block:  12\r\n", 12},  // leading blanks skipped
      {"block:\t3", 3},
      {"block:42ok", 42},  // digits up to the first non-digit
      {"block:+5", 5},
      {"block:007", 7},
      {"BLOCK:9", 9},  // the word in any case
      {"chunk:5", std::nullopt},  // another word names no chunk
      {"<html>5</html>", std::nullopt},
      {"blocks5", std::nullopt},
      {"block:2147483647", INT32_MAX},
      {"block:", 0},  // no number: from the start
      {"block: \r\n", 0},
      {"block:x1", 0},
      {"blk", std::nullopt},
      {"", std::nullopt},
      {"block:-3", std::nullopt},  // no chunk index
      {"block:2147483648", std::nullopt},
      {"block:99999999999999999999999", std::nullopt},
  };
  for (const auto& r : replies) EXPECT_EQ(UploadRequestBuilder::nextChunkIndex(r.reply), r.next) << r.reply;
}

// The stored password's digest (the one the login sends) goes into the upload forms, never the
// password itself, unless a deployment turns the part off.
TEST_F(TaskInfoTest, PasswordGoesIntoTheFormUnlessTurnedOff) {
  TempDir dir;
  writeWholeFile(dir / "a.jpg", "x");
  UploadImImageTaskInfo task;
  task.mUploadFilepath = (dir / "a.jpg").string();
  UploadGalleryImageInfo album;
  album.mOrigFilePath = task.mUploadFilepath;
  const auto withDefault = UploadRequestBuilder::getPostRequst(task, "dest", "http://proxy");
  ASSERT_TRUE(withDefault);
  const std::string digest = Utils::getSHA1Hashed("secret-pw");
  EXPECT_EQ(digest.size(), 40u);
  EXPECT_NE(withDefault->body.find("name=\"password\"\r\n\r\n" + digest + "\r\n"), std::string::npos);
  EXPECT_EQ(withDefault->body.find("secret-pw"), std::string::npos) << "the password itself went into the form";
  const auto gallery = UploadRequestBuilder::getPostRequstForGallery(album, "http://p");
  EXPECT_NE(gallery->body.find("\r\n\r\n" + digest + "\r\n"), std::string::npos);
  EXPECT_EQ(gallery->body.find("secret-pw"), std::string::npos);
  auto settings = TransferSettings::defaults();
  settings.sendPasswordInUploadForms = false;
  TransferSettings::setShared(std::make_shared<const TransferSettings>(settings));
  const auto turnedOff = UploadRequestBuilder::getPostRequst(task, "dest", "http://proxy");
  ASSERT_TRUE(turnedOff);
  EXPECT_NE(turnedOff->body.find("name=\"password\"\r\n\r\n\r\n"), std::string::npos);
  EXPECT_EQ(turnedOff->body.find("secret-pw"), std::string::npos);
  EXPECT_EQ(UploadRequestBuilder::getPostRequstForGallery(album, "http://p")->body.find("secret-pw"), std::string::npos);
  TransferSettings::setShared(nullptr);
}

}  // namespace
}  // namespace zorva::test
