#include <gtest/gtest.h>

#include "foundation/digest/Digest.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/UploadRequestBuilder.h"
#include "tests/foundation/transfer/RawHttpCapture.h"
#include "tests/foundation/transfer/TransferFixture.h"
#include "tests/support/LogTrap.h"

namespace zorva::test {
namespace {

// What the forms carry in their password part: the digest the login sends.
std::string passwordDigest() { return Utils::getSHA1Hashed("secret-pw"); }

using namespace std::chrono_literals;

constexpr const char* kB = "----------V1234567890abcD";

std::string field(const std::string& name, const std::string& value) {
  return std::string("--") + kB + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}
std::string fileLines(const std::string& name, const std::string& fileName, const std::string& type,
                      const std::string& bytes) {
  return "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"\r\nContent-Type: " +
         type + "\r\n\r\n" + bytes + "\r\n";
}
std::string boundaryLine() { return std::string("--") + kB + "\r\n"; }
std::string closing() { return std::string("--") + kB + "--\r\n"; }

struct Received {
  std::string target;
  std::string body;
  std::string userAgent;
  std::string contentType;
};

class UploadTest : public TransferFixture {
 protected:
  // Answers 200 with the reply of the target's first path segment, 500 for an unknown one.
  RawHttpCapture capture{[this](const RawHttpCapture::Request& request) {
    const auto segment = request.target.substr(1, request.target.find_first_of("/?", 1) - 1);
    std::lock_guard lock(mutex);
    const auto reply = replies.find(segment);
    return reply == replies.end() ? RawHttpCapture::Reply{500, {}} : RawHttpCapture::Reply{200, reply->second};
  }};
  std::vector<Received> all() {
    std::vector<Received> received;
    for (const auto& r : capture.requests())
      received.push_back({r.target, r.body, r.header("User-Agent"), r.header("Content-Type")});
    return received;
  }
  void reply(const std::string& segment, std::string body) {
    std::lock_guard lock(mutex);
    replies[segment] = std::move(body);
  }

  std::mutex mutex;
  std::map<std::string, std::string> replies;
};

TEST_F(UploadTest, ChatPictureGoesThroughTheSecondProxyByteForByte) {
  reply("good", "ok");
  info->imageUpload = {capture.url("/bad"), capture.url("/good")};
  const auto picture = dir / "sendpic.jpg";
  writeWholeFile(picture, std::string("JPEG\0DATA", 9));
  const auto digest = *Utils::fileMd5(picture);
  DeliveryRecorder results({"kUploadImImageNotification"});
  ASSERT_TRUE(manager->addUploadImImageTask(picture.string(), 77, 501, false));
  EXPECT_FALSE(manager->addUploadImImageTask(picture.string(), 77, 501, false));
  ASSERT_TRUE(waitForDeliveries(results, 1));

  const auto settings = TransferSettings::shared();
  const auto dest = std::string("http://") + digest[30] + ".dx" +
                    settings->mediaHosts[static_cast<std::size_t>(Utils::getIntFromChar(digest[31]) % 8)] +
                    ":80/user_upl.php";
  const auto expected = field("uid", "1234") + field("bid", "77") + field("passport", "alice") +
                        field("password", passwordDigest()) + field("cookie", std::string("C\0K", 3)) +
                        field("dest", dest) + boundaryLine() +
                        fileLines("screenshot", digest + ".jpg", "image/jpeg", std::string("JPEG\0DATA", 9)) +
                        closing();
  const auto got = all();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].target, "/bad?" + dest);
  EXPECT_EQ(got[1].target, "/good?" + dest);
  EXPECT_EQ(got[1].body, expected);
  EXPECT_EQ(got[1].userAgent, "Apache-HttpClient/iphone");
  EXPECT_EQ(got[1].contentType, std::string("multipart/form-data; boundary=") + kB);

  const auto delivery = results.all().at(0);
  EXPECT_TRUE(delivery.onMainThread);
  EXPECT_EQ(delivery.values, (Value{{"key_task_id", 501}, {"key_result", "result_ok"}}));
  EXPECT_EQ(messages->calls, (std::vector<std::string>{"UpdateOutgoingMsgState 501 -9 1234 77", "SendMsg 77"}));
  EXPECT_EQ(stats->snapshot(),
            (std::vector<std::string>{"uploadImage failed=1 bytes=" + std::to_string(expected.size())}));
}

// A group chat's picture on the server: its stored message waits to be sent (-9) and the group send
// queue runs; a failed upload leaves both alone.
TEST_F(UploadTest, AGroupPictureUploadedReadiesItsMessageAndRunsTheGroupQueue) {
  info->imageUpload = {capture.url("/good")};
  reply("good", "ok");
  const auto picture = dir / "grouppic.jpg";
  writeWholeFile(picture, "JPEG");
  DeliveryRecorder results({"kUploadImImageNotification"});
  ASSERT_TRUE(manager->addUploadImImageTask(picture.string(), 88, 612, true));
  ASSERT_TRUE(waitForDeliveries(results, 1));
  EXPECT_EQ(results.all().at(0).values["key_result"], "result_ok");
  EXPECT_EQ(messages->calls, (std::vector<std::string>{"updateColonyMessge 612 1234 -9", "sendColonyMsg"}));

  messages->calls.clear();
  info->imageUpload = {capture.url("/bad")};
  const auto other = dir / "grouppic2.jpg";
  writeWholeFile(other, "JPEG2");
  ASSERT_TRUE(manager->addUploadImImageTask(other.string(), 88, 613, true));
  ASSERT_TRUE(waitForDeliveries(results, 2));
  EXPECT_EQ(results.all().at(1).values["key_result"], "result_failed");
  EXPECT_TRUE(messages->calls.empty());
}

// A voice note on the server: the statistic counts the failed attempts and gives the note's length
// in seconds ("m:ss"; a length without a colon counts 0), and its message waits to be sent.
TEST_F(UploadTest, AVoiceNoteUploadReportsItsDurationAndReadiesItsMessage) {
  reply("good", "ok");
  info->voiceUpload = {capture.url("/bad"), capture.url("/good")};
  struct Case {
    const char* duration;
    int seconds;
  };
  const Case cases[] = {{"0:42", 42}, {"1:05", 65}, {"42", 0}};
  std::int32_t msgId = 700;
  std::size_t delivered = 0;
  DeliveryRecorder results({"kUploadImAudioNotification"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    const auto voice = dir / ("note" + std::to_string(msgId) + ".aud");
    writeWholeFile(voice, "AUDIO" + std::to_string(msgId));
    messages->calls.clear();
    ASSERT_TRUE(manager->addUploadImAudioTask(voice.string(), 9, ++msgId, c.duration));
    ASSERT_TRUE(waitForDeliveries(results, ++delivered));
    EXPECT_EQ(results.all().back().values["key_result"], "result_ok");
    EXPECT_EQ(stats->snapshot().back(), "uploadVoiceMsg failed=1 duration=" + std::to_string(c.seconds));
    EXPECT_EQ(messages->calls, (std::vector<std::string>{"UpdateOutgoingMsgState " + std::to_string(msgId) + " -9 1234 9",
                                                         "SendMsg 9"}));
  }
}

TEST_F(UploadTest, VoiceNoteThatNoServerTakesFailsAndTellsNoOne) {
  info->voiceUpload = {capture.url("/bad"), capture.url("/worse")};
  const auto voice = dir / "record.aud";
  writeWholeFile(voice, "AUDIO");
  DeliveryRecorder results({"kUploadImAudioNotification"});
  ASSERT_TRUE(manager->addUploadImAudioTask(voice.string(), 5, 9, "0:42"));
  ASSERT_TRUE(waitForDeliveries(results, 1));
  EXPECT_EQ(all().size(), 2u);  // the two proxies; the media host itself does not resolve here
  EXPECT_EQ(results.all()[0].values["key_result"], "result_failed");
  EXPECT_TRUE(messages->calls.empty());
  EXPECT_EQ(stats->snapshot(), (std::vector<std::string>{"uploadVoiceMsgFailed"}));
}

TEST_F(UploadTest, AnUnreadableFileFailsWithoutARequest) {
  info->imageUpload = {capture.url("/good")};
  reply("good", "ok");
  DeliveryRecorder results({"kUploadImImageNotification"});
  ASSERT_TRUE(manager->addUploadImImageTask((dir / "gone.jpg").string(), 1, 2, true));
  ASSERT_TRUE(waitForDeliveries(results, 1));
  EXPECT_EQ(results.all()[0].values["key_result"], "result_failed");
  EXPECT_TRUE(all().empty());
}

TEST_F(UploadTest, AlbumPictureFormAndItsDownloadAddress) {
  reply("album", "stored");
  info->pictureUpload = {capture.url("/bad/put_pic.php"), capture.url("/album/put_pic.php")};
  writeWholeFile(dir / "orig.jpg", "ORIG");
  DeliveryRecorder results({"kUploadGalleryNotification"});
  ASSERT_TRUE(manager->addUploadGalleryImageTask("", (dir / "orig.jpg").string(), 1));
  ASSERT_TRUE(waitForDeliveries(results, 1));
  std::string expected = field("uid", "1234") + field("passport", "alice") + field("password", passwordDigest()) +
                         field("cookie", std::string("C\0K", 3)) + field("x", "0") + field("y", "0") +
                         field("width", "320") + field("height", "320") + field("zoomWidth", "320") +
                         field("zoomHeight", "320") + field("url", "") + boundaryLine() +
                         fileLines("orig", "orig", "image/jpeg", "ORIG") + boundaryLine() + closing();
  ASSERT_EQ(all().size(), 2u);
  EXPECT_EQ(all()[1].body, expected);
  EXPECT_EQ(results.all()[0].values,
            (Value{{"picId", 1},
                   {"result", true},
                   {"url", capture.url("/album/get_pic.php") + "?uid=1234&picid=1&size="},
                   {"key_result", "result_ok"}}));
  EXPECT_EQ(stats->snapshot(), (std::vector<std::string>{"uploadPhoto failed=1 bytes=" +
                                                         std::to_string(expected.size())}));
}

TEST_F(UploadTest, PortraitFormCarriesBothPicturesAndTheReplyGivesTheAddress) {
  reply("upload_portrait.php", R"({"status":0,"original":"http://pics/a.jpg","small":"x"})");
  info->pictureUpload = {capture.url("/host/ignored/path")};
  writeWholeFile(dir / "o.jpg", "O");
  writeWholeFile(dir / "f.jpg", "F");
  DeliveryRecorder results({"kUploadGalleryNotification"});
  ASSERT_TRUE(manager->addUploadPortraitTask((dir / "f.jpg").string(), (dir / "o.jpg").string(), 2));
  EXPECT_TRUE(manager->isTaskAlreadyExisted((dir / "f.jpg").string()));
  ASSERT_TRUE(waitForDeliveries(results, 1));
  ASSERT_EQ(all().size(), 1u);
  EXPECT_EQ(all()[0].target, "/upload_portrait.php?url=");
  const auto& settings = *TransferSettings::shared();
  std::string expected = field("uid", "1234") + field("passport", "alice") + field("password", passwordDigest()) +
                         field("cookie", std::string("C\0K", 3)) + field("x", "0") + field("y", "0") +
                         field("width", "320") + field("height", "320") + field("zoomWidth", "320") +
                         field("zoomHeight", "320") +
                         field("url", "http://" + settings.portraitHosts[4] + ":8080/album/upload") +
                         field("picid", "2") + boundaryLine() + fileLines("image", "image", "image/jpeg", "O") +
                         boundaryLine() + fileLines("full", "full", "image/jpeg", "F") + closing();
  EXPECT_EQ(all()[0].body, expected);
  EXPECT_EQ(results.all()[0].values["url"], "http://pics/a.jpg");
}

// A refused album upload is told on the console, never in the log file; a refused portrait
// upload says nothing.
TEST_F(UploadTest, ARefusedAlbumUploadIsToldOnTheConsoleOnly) {
  struct Console {
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  const auto console = std::make_shared<Console>();
  Logger::setShared(std::make_shared<Logger>(dir / "logs", Clock::system(), [console](std::string_view line) {
    std::lock_guard lock(console->mutex);
    console->lines.emplace_back(line);
  }));
  struct LoggerBack {
    ~LoggerBack() { Logger::setShared(nullptr); }
  } loggerBack;
  reply("album", "stored");
  reply("upload_portrait.php", R"({"original":"http://pics/a.jpg"})");
  info->pictureUpload = {capture.url("/album/put_pic.php")};
  const auto album = (dir / "orig.jpg").string();
  const auto portrait = (dir / "full.jpg").string();
  writeWholeFile(album, "ORIG");
  writeWholeFile(portrait, "FULL");
  DeliveryRecorder results({"kUploadGalleryNotification"});
  // The first tasks stay registered until their deliveries, which wait for this thread's loop.
  ASSERT_TRUE(manager->addUploadGalleryImageTask("", album, 1));
  EXPECT_FALSE(manager->addUploadGalleryImageTask("", album, 1));
  ASSERT_TRUE(manager->addUploadPortraitTask(portrait, album, 2));
  EXPECT_FALSE(manager->addUploadPortraitTask(portrait, album, 2));
  ASSERT_TRUE(waitForDeliveries(results, 2));

  std::vector<std::string> refusals;
  {
    std::lock_guard lock(console->mutex);
    for (const auto& line : console->lines)
      if (line.find("already exist") != std::string::npos) refusals.push_back(line);
  }
  EXPECT_EQ(refusals, std::vector<std::string>{"upload task already existed:" + album + "\n"});
  EXPECT_EQ(readWholeFile(dir / "logs" / "logfile1.log").find("already exist"), std::string::npos);
}

// The forms carry the password and the cookie; no log line, file or console output does, whether
// a proxy takes the upload or refuses it.
TEST_F(UploadTest, NeitherThePasswordNorTheCookieReachesTheLog) {
  LogTrap trap(dir / "logs");
  reply("good", "ok");
  reply("portrait", R"({"original":"http://pics/a.jpg"})");
  info->imageUpload = {capture.url("/bad"), capture.url("/good")};
  info->pictureUpload = {capture.url("/portrait/x")};
  writeWholeFile(dir / "p.jpg", "PICTURE");
  writeWholeFile(dir / "full.jpg", "FULL");
  DeliveryRecorder results({"kUploadImImageNotification", "kUploadGalleryNotification"});
  ASSERT_TRUE(manager->addUploadImImageTask((dir / "p.jpg").string(), 77, 501, false));
  ASSERT_TRUE(manager->addUploadPortraitTask((dir / "full.jpg").string(), (dir / "p.jpg").string(), 2));
  ASSERT_TRUE(waitForDeliveries(results, 2));
  ASSERT_EQ(all().size(), 3u);
  EXPECT_NE(all()[1].body.find(Utils::getSHA1Hashed("secret-pw")), std::string::npos);
  EXPECT_EQ(all()[1].body.find("secret-pw"), std::string::npos) << "the password itself went into a form";
  const auto logged = trap.everything();
  EXPECT_NE(logged.find("NSURLConnection created in NetworkTaskMgr.doRunUploadImAttachTask"), std::string::npos);
  EXPECT_EQ(LogTrap::leaks(logged, {info->password(), info->cookie()}), std::vector<std::string>{});
}

}  // namespace
}  // namespace zorva::test
