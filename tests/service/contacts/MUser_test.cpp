#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "service/contacts/AttributeStorePort.h"
#include "tests/service/support/AttributeOnlyStorePort.h"
#include "service/contacts/MUser.h"
#include "store/DBCenter.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/LogTrap.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;

// "bad" and "ugly" as a UTF-16LE list with a byte-order mark, one word per CR LF line, in Base64
// broken over two lines as the service publishes it.
std::string wordListBase64() {
  std::u16string words = u"\uFEFFbad\r\nugly\r\n";
  std::string bytes(reinterpret_cast<const char*>(words.data()), words.size() * 2);
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += alphabet[(chunk >> 18) & 63];
    out += alphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
    if (out.size() == 12) out += "\r\n";
  }
  return out;
}

class MUserTest : public ::testing::Test {
 protected:
  MUserTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    UserDefaults::setStandard(std::make_shared<UserDefaults>(dir / "defaults.json"));
    // The server answers HEAD through the GET route.
    server.server().Get("/HighKWordlist.txt", [this](const httplib::Request& request, httplib::Response& response) {
      ++(request.method == "HEAD" ? heads : gets);
      if (request.method == "GET") {
        std::lock_guard lock(askedMutex);
        askedEncoding = request.get_header_value("Accept-Encoding");
      }
      const bool download = request.method == "GET";
      if (!stamp.empty() && (!download || stampOnDownload)) response.set_header("Last-Modified", stamp);
      if (download && downloadStatus != 200) {
        response.status = downloadStatus;
        response.set_content("<html><body>" + std::to_string(downloadStatus) + "</body></html>", "text/html");
        return;
      }
      response.set_content(wordListBase64(), "text/plain");
    });
    server.start();
    user = makeUser();
  }
  ~MUserTest() override {
    user->waitForBackgroundWork();
    user.reset();
    server.stop();
    UserDefaults::setStandard(nullptr);
    RunLoop::setMain(nullptr);
  }
  std::shared_ptr<MUser> makeUser() {
    MUser::Settings settings;
    settings.wordListUrl = server.url("/HighKWordlist.txt");
    settings.documents = dir.path();
    return std::make_shared<MUser>(settings);
  }
  // Runs the check on its worker and the main-loop steps until the download has settled.
  void check() {
    user->checkFilter();
    settle();
  }
  void settle() {
    for (int i = 0; i < 20; ++i) {
      user->waitForBackgroundWork();
      loop.runUntil([] { return false; }, 20ms);
    }
  }

  test::TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  test::LoopbackHttpServer server;
  std::atomic<int> heads{0}, gets{0};
  std::mutex askedMutex;
  std::string askedEncoding;  // of the last download
  std::string stamp = "Mon, 01 Jan 2024 00:00:00 GMT";
  bool stampOnDownload = true;  // whether the download's answer carries the stamp too
  std::atomic<int> downloadStatus{200};
  std::shared_ptr<MUser> user;
};


TEST_F(MUserTest, AttributesLiveInMemoryAndApplicationAttributesPersist) {
  EXPECT_FALSE(user->attr("missing"));
  user->removeAttr("missing");
  user->setAttr(std::string("x"), "k");
  user->setAppAttr("kept", "app");
  user->synchronize();
  EXPECT_EQ(std::any_cast<std::string>(*user->attr("k")), "x");
  user->setNewLoginProgressText(std::nullopt);
  EXPECT_EQ(user->getLoginProgressText(), std::optional<std::string>(""));

  UserDefaults::setStandard(std::make_shared<UserDefaults>(dir / "defaults.json"));
  auto restarted = makeUser();
  EXPECT_FALSE(restarted->attr("k"));
  EXPECT_EQ(restarted->appAttr("app"), Value("kept"));
}

TEST_F(MUserTest, TheLoginStatusTextReachesTheAttributeStoreAndTheChannelTab) {
  struct Tab : ChannelTabTitle {
    void setNewStatusTitle(const std::string& text) override { titles.push_back(text); }
    std::vector<std::string> titles;
  };
  MUser::setShared(user);
  DBCenter store(dir.path(), dir.path(), std::make_shared<test::AttributeOnlyStorePort>());
  store.setNewLoginStatusText("正在登录....");  // no channel tab yet: the attribute store only
  EXPECT_EQ(user->getLoginProgressText(), std::optional<std::string>("正在登录...."));
  auto tab = std::make_shared<Tab>();
  user->setAttr(std::shared_ptr<ChannelTabTitle>(tab), AttributeStorePort::kChannelNavAttr);
  store.setNewLoginStatusText("iPhone在线");
  EXPECT_EQ(user->getLoginProgressText(), std::optional<std::string>("iPhone在线"));
  EXPECT_EQ(tab->titles, std::vector<std::string>{"iPhone在线"});
  MUser::setShared(nullptr);
}

TEST_F(MUserTest, VersionStepForgetsTheOldStampOnce) {
  user->setAppAttr("old", MUser::kModifyString);
  user->setAppAttr(1, MUser::kModifyStringVersion);
  user->checkHighKeywordVersion();
  EXPECT_FALSE(user->appAttr(MUser::kModifyString));
  EXPECT_EQ(user->appAttr(MUser::kModifyStringVersion), Value(2));
  user->setAppAttr("new", MUser::kModifyString);
  user->checkHighKeywordVersion();
  EXPECT_EQ(user->appAttr(MUser::kModifyString), Value("new"));
}

TEST_F(MUserTest, DownloadsTheListWhenTheStampChangesAndMasksWords) {
  test::LogTrap trap(dir / "log");
  check();
  EXPECT_EQ(gets.load(), 1);
  {
    std::lock_guard lock(askedMutex);
    EXPECT_EQ(askedEncoding, "gzip,deflate");
  }
  const auto logged = trap.everything();
  EXPECT_NE(logged.find("[SERVICE:INFO] NSURLConnection created in MUser"), std::string::npos) << logged;
  EXPECT_NE(logged.find("[SERVICE:INFO] NSURLConnection called by getNewHighKeyword"), std::string::npos) << logged;
  ASSERT_TRUE(user->filterLoaded());
  EXPECT_TRUE(user->needFilter("so bad"));
  EXPECT_EQ(user->filteredOriginalString("so bad"), "so ***");
  auto stored = files::read(user->listFile());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->back(), '\0');
  EXPECT_EQ(user->appAttr(MUser::kModifyString), Value(stamp));

  // Downloaded today: a fresh process loads the stored list and checks nothing.
  user = makeUser();
  check();
  EXPECT_EQ(heads.load(), 1);
  EXPECT_TRUE(user->filterLoaded()) << "the stored list loads at the check";
  // The next day the stamp is checked again; an unchanged stamp downloads nothing.
  clock->advance(std::chrono::hours(24));
  check();
  EXPECT_EQ(heads.load(), 2);
  EXPECT_EQ(gets.load(), 1);
}

TEST_F(MUserTest, AServerWithoutAStampNeverCausesADownload) {
  stamp.clear();
  check();
  EXPECT_EQ(heads.load(), 1);
  EXPECT_EQ(gets.load(), 0);
  EXPECT_FALSE(user->filterLoaded());
  EXPECT_EQ(user->filteredOriginalString("so bad"), "so bad");
}

// A download that answers with an error page, or not at all, keeps the list, its stamp and its
// date, and says so on the console; the next check tries again.
TEST_F(MUserTest, OnlyASuccessfulDownloadReplacesTheList) {
  check();
  ASSERT_TRUE(user->filterLoaded());
  const auto list = files::read(user->listFile());
  const auto date = user->appAttr(MUser::kDownloadFilterDate);
  const std::string kept = stamp;
  struct Case {
    const char* name;
    int status;  // 0: nobody answers
  };
  for (const Case& c : {Case{"not found", 404}, Case{"server error", 503}, Case{"no answer", 0}}) {
    SCOPED_TRACE(c.name);
    test::ConsoleAndFile log(dir / c.name);
    clock->advance(std::chrono::hours(24));
    stamp = "Tue, 02 Jan 2024 00:00:00 GMT";
    downloadStatus = c.status == 0 ? 200 : c.status;
    user->setWordListUrl(c.status == 0 ? "http://127.0.0.1:9/HighKWordlist.txt" : server.url("/HighKWordlist.txt"));
    user->checkModifyString(stamp);
    settle();
    EXPECT_EQ(files::read(user->listFile()), list);
    EXPECT_EQ(user->appAttr(MUser::kModifyString), Value(kept));
    EXPECT_EQ(user->appAttr(MUser::kDownloadFilterDate), date);
    EXPECT_EQ(user->filteredOriginalString("so bad"), "so ***");
    EXPECT_EQ(log.traces(), "download highkeyword error\n");
    EXPECT_EQ(log.file().find("highkeyword error"), std::string::npos) << "a console trace only";
  }
  // Served again, the changed list comes at the next check.
  user->setWordListUrl(server.url("/HighKWordlist.txt"));
  downloadStatus = 200;
  const int before = gets.load();
  clock->advance(std::chrono::hours(24));
  check();
  EXPECT_EQ(gets.load(), before + 1);
  EXPECT_EQ(user->appAttr(MUser::kModifyString), Value(stamp));
}

// A download without a stamp stores the list under "abc", which no server stamp equals: every later
// check downloads it again.
TEST_F(MUserTest, ADownloadWithoutAStampIsStoredAsAbcAndFetchedAgainAtEachCheck) {
  stampOnDownload = false;
  check();
  EXPECT_EQ(gets.load(), 1);
  EXPECT_TRUE(user->filterLoaded());
  EXPECT_EQ(user->appAttr(MUser::kModifyString), Value("abc"));
  clock->advance(std::chrono::hours(24));
  check();
  EXPECT_EQ(heads.load(), 2);
  EXPECT_EQ(gets.load(), 2);
}

// A list file that cannot be written stores neither the stamp nor the date and loads nothing, so the
// next check downloads again.
TEST_F(MUserTest, AListThatCannotBeWrittenIsFetchedAgainAtTheNextCheck) {
  std::filesystem::create_directories(user->listFile() / "in the way");
  check();
  EXPECT_EQ(gets.load(), 1);
  EXPECT_FALSE(user->filterLoaded());
  EXPECT_FALSE(user->appAttr(MUser::kModifyString));
  EXPECT_FALSE(user->appAttr(MUser::kDownloadFilterDate));
  std::filesystem::remove_all(user->listFile());
  check();
  EXPECT_EQ(gets.load(), 2);
  EXPECT_TRUE(user->filterLoaded());
  EXPECT_EQ(user->appAttr(MUser::kModifyString), Value(stamp));
}

TEST_F(MUserTest, RefetchIsNeededWhenTheStampDiffers) {
  EXPECT_TRUE(MUser::needRefetchURL(server.url("/HighKWordlist.txt"), ""));
  EXPECT_FALSE(MUser::needRefetchURL(server.url("/HighKWordlist.txt"), stamp));
  EXPECT_TRUE(MUser::needRefetchURL(server.url("/HighKWordlist.txt"), "Sun, 31 Dec 2023 00:00:00 GMT"));
  EXPECT_EQ(gets.load(), 2) << "an empty stamp asks nothing";
}

TEST(Base64Test, SkipsLineBreaksAndStopsAtPadding) {
  EXPECT_EQ(MUser::Base64Decode("aGVs\r\nbG8="), "hello");
  EXPECT_EQ(MUser::Base64Decode("aGVsbG8="), MUser::Base64Decode("aGVs\nbG8"));
  EXPECT_EQ(MUser::Base64Decode(""), "");
  EXPECT_EQ(MUser::Base64Decode("!!!!"), "");
  // A zero byte ends the input: what follows it is not decoded.
  EXPECT_EQ(MUser::Base64Decode(std::string_view("aGVsbG8=\0d29ybGQ=", 17)), "hello");
}

TEST(Base64Test, EachCharacterHasItsAlphabetValue) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t k = 0; k < alphabet.size(); ++k) EXPECT_EQ(MUser::DecodeBase64Char(alphabet[k]), static_cast<int>(k));
  for (char other : {'=', '-', '_', ' ', '\n', '\0', '@', '[', '`', '{', static_cast<char>(0xC3)})
    EXPECT_EQ(MUser::DecodeBase64Char(other), -1) << static_cast<int>(other);
}

}  // namespace
}  // namespace zorva
