#include "foundation/transfer/FeedbackUpload.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/digest/Gzip.h"
#include "foundation/ports/AppDelegatePort.h"
#include "foundation/ports/DBCenterPort.h"
#include "platform/Files.h"
#include "tests/support/LogTrap.h"
#include "tests/foundation/transfer/RawHttpCapture.h"
#include "tests/foundation/transfer/TransferFakes.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

struct FakeDevice : FeedbackPort {
  std::string macAddress() const override { return "00:11:22:33:44:55"; }
  std::string bundleVersion() const override { return "2.1.0"; }
  std::string deviceModel() const override { return "iPhone"; }
  void showOK(const std::string& text) override { shown.push_back("ok:" + text); }
  void showWarning(const std::string& text) override { shown.push_back("warning:" + text); }
  std::vector<std::string> shown;
};

std::string textField(const char* name, const std::string& value) {
  return std::string("\r\n----20041212\r\nContent-Disposition: form-data; name=\"") + name + "\"\r\n\r\n" + value;
}

std::string textFields(const std::string& feedback) {
  return textField("imei", "00:11:22:33:44:55") + textField("zorvanumber", "88001234") +
         textField("nettype", "uninet") + textField("platform", "iPhone") + textField("feedback", feedback) +
         textField("operator", "unknown") + textField("model", "iPhone") + textField("manufacturer", "Apple");
}

class FeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppFolders::setShared(std::make_shared<const AppFolders>(dir.path(), dir.path()));
    MyInfoPort::setShared(std::make_shared<FakeMyInfo>());
    FeedbackPort::setShared(device);
    reinstallHost();
    loop.bindToCurrentThread();
  }
  void reinstallHost() {
    auto settings = TransferSettings::defaults();
    settings.feedbackHost = server->hostPort();
    TransferSettings::setShared(std::make_shared<const TransferSettings>(settings));
  }
  void TearDown() override {
    server.reset();
    MyInfoPort::setShared(nullptr);
    FeedbackPort::setShared(nullptr);
    TransferSettings::setShared(nullptr);
  }
  bool waitShown(std::size_t n) {
    return loop.runUntil([&] { return device->shown.size() >= n; }, 10s);
  }

  TempDir dir;
  RunLoop loop;
  std::unique_ptr<RawHttpCapture> server = std::make_unique<RawHttpCapture>(200);
  std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
  // The single request's body, with its content type checked.
  std::string onlyBody() {
    const auto requests = server->requests();
    EXPECT_EQ(requests.size(), 1u);
    if (requests.empty()) return {};
    EXPECT_NE(requests[0].head.find("Content-Type: multipart/form-data; boundary=--20041212\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].head.rfind("POST /post.action HTTP/1.1\r\n", 0), 0u);
    return requests[0].body;
  }
};

TEST_F(FeedbackTest, ReportWithoutLogIsByteExact) {
  Utils::uploadLogFile("hello", true, false, false, &loop);
  ASSERT_TRUE(waitShown(1));
  EXPECT_EQ(device->shown[0], "ok:感谢你对Zorva的支持");
  EXPECT_EQ(onlyBody(), textFields("[2.1.0]hello") + "\r\n\r\n----20041212--\r\n");
}

TEST_F(FeedbackTest, ReportWithLogsSendsBothDayFilesCompressed) {
  const auto caches = AppFolders::shared().caches();
  writeWholeFile(caches / "logfile2.log", "yesterday\r\n");
  writeWholeFile(caches / "logfile1.log", "today\r\n");
  Utils::uploadLogFile("[crash]", true, true, false, &loop);
  ASSERT_TRUE(waitShown(1));
  EXPECT_EQ(readWholeFile(caches / "logfileUpload.log"), "yesterday\r\ntoday\r\n");
  const auto compressed = readWholeFile(caches / "logfileUpload.log.zip");
  EXPECT_EQ(gzipInflate(compressed), "yesterday\r\ntoday\r\n");
  EXPECT_EQ(onlyBody(), textFields("[2.1.0][crash]") +
                           "\r\n----20041212\r\nContent-Disposition: form-data; name=\"log1\"; "
                           "filename=\"abcd.zip\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                           compressed + "\r\n----20041212--\r\n");
}

// The service's answer decides: anything but 200 is a failed report.
TEST_F(FeedbackTest, NonOkStatusOrNoAnswerIsReportedAsFailure) {
  server = std::make_unique<RawHttpCapture>(500);
  reinstallHost();
  Utils::uploadLogFile("x", true, false, false, &loop);
  ASSERT_TRUE(waitShown(1));
  EXPECT_EQ(device->shown[0], "warning:提交日志失败");

  server.reset();
  Utils::uploadLogFile("x", true, false, false, &loop);
  ASSERT_TRUE(waitShown(2));
  EXPECT_EQ(device->shown[1], "warning:提交日志失败");
}

// Reports go out one after another and end in that order on the loop: once the second (loud) one
// has shown its thanks, the first (quiet) one has ended too, and showed nothing.
TEST_F(FeedbackTest, WithoutAlertsNothingIsShown) {
  Utils::uploadLogFile("quiet", false, false, false, &loop);
  Utils::uploadLogFile("loud", true, false, false, &loop);
  ASSERT_TRUE(waitShown(1));
  EXPECT_EQ(device->shown, std::vector<std::string>{"ok:感谢你对Zorva的支持"});
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].body.find("[2.1.0]quiet"), std::string::npos);
}

// The account's database in the documents folder, named by the account typed at the login.
struct FakeAccountStore : DBCenterPort, AppDelegatePort {
  explicit FakeAccountStore(std::filesystem::path documents) : documents(std::move(documents)) {}
  std::filesystem::path getDBDocumentDir() const override { return documents; }
  int getFriendUnreadMsgCount() const override { return 0; }
  int getCountForColonyHasUnreadMessages() const override { return 0; }
  std::optional<std::string> loginUserName() const override { return account; }
  std::optional<std::int32_t> loginUid() const override { return 1234; }
  std::filesystem::path documents;
  std::optional<std::string> account = "alice";
};

class FeedbackAttachmentTest : public FeedbackTest {
 protected:
  void SetUp() override {
    FeedbackTest::SetUp();
    std::filesystem::create_directories(accounts->documents);
    DBCenterPort::setShared(accounts);
    AppDelegatePort::setShared(accounts);
  }
  void TearDown() override {
    DBCenterPort::setShared(nullptr);
    AppDelegatePort::setShared(nullptr);
    FeedbackTest::TearDown();
  }
  std::shared_ptr<FakeAccountStore> accounts = std::make_shared<FakeAccountStore>(dir.path() / "documents");
};

// With both the logs and the database asked for, the account's database goes, compressed, under
// the form's one file name; the day logs stay at home.
TEST_F(FeedbackAttachmentTest, TheDatabaseIsAttachedInsteadOfTheLogsWhenBothAreAsked) {
  const auto caches = AppFolders::shared().caches();
  writeWholeFile(caches / "logfile1.log", "today\r\n");
  const std::string database("SQLite format 3\0account rows", 28);
  writeWholeFile(accounts->documents / "alice", database);
  Utils::uploadLogFile("[db]", true, true, true, &loop);
  ASSERT_TRUE(waitShown(1));
  EXPECT_EQ(device->shown[0], "ok:感谢你对Zorva的支持");
  const auto compressed = readWholeFile(accounts->documents / "alice.zip");
  EXPECT_EQ(gzipInflate(compressed), database);
  EXPECT_FALSE(std::filesystem::exists(caches / "logfileUpload.log")) << "the logs are not joined";
  EXPECT_EQ(onlyBody(), textFields("[2.1.0][db]") +
                           "\r\n----20041212\r\nContent-Disposition: form-data; name=\"log1\"; "
                           "filename=\"abcd.zip\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                           compressed + "\r\n----20041212--\r\n");
}

// An attachment that is not there sends no report at all (not one without it) and tells nobody:
// the database of an account that has none, or of no account. The report sent after them on the
// same queue is the only one the host gets.
TEST_F(FeedbackAttachmentTest, AMissingAttachmentSendsNothing) {
  Utils::uploadLogFile("no database", true, true, true, &loop);
  accounts->account.reset();
  Utils::uploadLogFile("no account", true, true, true, &loop);
  Utils::uploadLogFile("after", true, false, false, &loop);
  ASSERT_TRUE(waitShown(1));
  EXPECT_EQ(device->shown, std::vector<std::string>{"ok:感谢你对Zorva的支持"});
  EXPECT_EQ(onlyBody(), textFields("[2.1.0]after") + "\r\n\r\n----20041212--\r\n");
  EXPECT_FALSE(std::filesystem::exists(accounts->documents / "alice.zip"));
}

// With an attachment the form always carries its file part, the zip file as it was written:
// empty for a log with nothing in it or one that cannot be read. A zip that cannot be written
// does not cost the report its log: the bytes compressed for it go instead.
TEST_F(FeedbackAttachmentTest, TheFilePartCarriesTheZipEmptyWhenTheLogHasNothingToGive) {
  const auto caches = AppFolders::shared().caches();
  const auto database = accounts->documents / "alice";
  const std::filesystem::path databaseZip = database.string() + ".zip";
  const struct {
    const char* name;
    std::function<void()> arrange;
    bool uploadDB;
    const char* joined;         // the upload file of the day logs; nullptr: not made
    std::filesystem::path zip;  // checked to be empty when named
    std::string part;           // the file part's bytes
  } cases[] = {
      {"neither day file", [] {}, false, "", caches / "logfileUpload.log.zip", ""},
      {"a database that cannot be read", [&] { std::filesystem::create_directories(database); }, true, nullptr,
       databaseZip, ""},
      {"a zip that cannot be written",
       [&] {
         writeWholeFile(caches / "logfile1.log", "today\r\n");
         std::filesystem::create_directories(caches / "logfileUpload.log.zip" / "in the way");
       },
       false, "today\r\n", {}, *gzipDeflate("today\r\n")},
  };
  const std::string filePart =
      "\r\n----20041212\r\nContent-Disposition: form-data; name=\"log1\"; filename=\"abcd.zip\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n";
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& path : {caches / "logfile1.log", caches / "logfile2.log", caches / "logfileUpload.log",
                             caches / "logfileUpload.log.zip", database, databaseZip})
      std::filesystem::remove_all(path);
    c.arrange();
    Utils::uploadLogFile("x", true, true, c.uploadDB, &loop);
    ASSERT_TRUE(waitShown(++sent));
    EXPECT_EQ(device->shown.back(), "ok:感谢你对Zorva的支持");
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), sent);
    EXPECT_EQ(requests.back().body, textFields("[2.1.0]x") + filePart + c.part + "\r\n----20041212--\r\n");
    if (c.joined) {
      ASSERT_TRUE(std::filesystem::is_regular_file(caches / "logfileUpload.log"));
      EXPECT_EQ(readWholeFile(caches / "logfileUpload.log"), c.joined);
    } else {
      EXPECT_FALSE(std::filesystem::exists(caches / "logfileUpload.log"));
    }
    if (!c.zip.empty()) {
      ASSERT_TRUE(std::filesystem::is_regular_file(c.zip));
      EXPECT_EQ(readWholeFile(c.zip), "");
    }
  }
}

TEST_F(FeedbackTest, AGetIsSentWithTheSameSettingsAndEndsLikeThePost) {
  const auto logs = dir.path() / "logs";
  std::filesystem::create_directories(logs);
  std::string written;
  {
    LogTrap trap(logs);
    auto action = std::make_shared<httpAction>(&loop);
    action->needShowAlertToUser = true;
    action->sendDataByGetMethod("http://" + server->hostPort() + "/c.gif?act=x&uid=5");
    action.reset();  // the request keeps it until its end
    ASSERT_TRUE(waitShown(1));
    written = trap.everything();
  }
  EXPECT_EQ(device->shown[0], "ok:感谢你对Zorva的支持");
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].head.rfind("GET /c.gif?act=x&uid=5 HTTP/1.1\r\n", 0), 0u) << requests[0].head;
  EXPECT_NE(written.find("[SERVICE:INFO] NSURLConnection called by sendDataByGetMethod"), std::string::npos) << written;

  server = std::make_unique<RawHttpCapture>(404);
  auto failing = std::make_shared<httpAction>(&loop);
  failing->needShowAlertToUser = true;
  failing->sendDataByGetMethod("http://" + server->hostPort() + "/c.gif");
  ASSERT_TRUE(waitShown(2));
  EXPECT_EQ(device->shown[1], "warning:提交日志失败");
}

}  // namespace
}  // namespace zorva::test

#include "foundation/transfer/location.h"

namespace zorva::test {
namespace {

TEST(Location, OneSharedCenterThatAcceptsAndDropsObservers) {
  auto& center = location::GetLocationCenter();
  EXPECT_EQ(&center, &location::GetLocationCenter());
  center.AddNotification(&center, 5, true);
  center.RemoveNotification(&center);
}

}  // namespace
}  // namespace zorva::test
