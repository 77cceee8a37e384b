// The update check against a local HTTP server: what each update file leads to (alert, the Me
// tab's "new", stored versions and fetch time), the once-a-day rule on the manual clock, and where
// "更新" leads.
#include <gtest/gtest.h>

#include <mutex>

#include "app/delegate/VersionRules.h"
#include "platform/NotificationCenter.h"
#include "tests/app/DelegateTestSupport.h"

namespace zorva::app {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInstalled = "2.0.0";

class AppVersionCheckTest : public test::DelegateTest {
 protected:
  AppVersionCheckTest() {
    server.server().Get("/m/iphone_update", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex);
      ++hits;
      response.status = status;
      response.set_content(body, "application/json");
    });
    server.start();
    updateFileUrl = server.url("/m/iphone_update");
    NotificationCenter::defaultCenter().addObserver(this, AppDelegate::kVersionFileNotification, nullptr,
                                                    [this](const Notification&) { ++deliveries; });
    start();
  }
  ~AppVersionCheckTest() override {
    NotificationCenter::defaultCenter().removeObserver(this);
    server.stop();
  }

  void start() {
    AppDelegateSettings settings;
    settings.bundleVersion = kInstalled;
    makeDelegate(settings);
    ASSERT_TRUE(world().store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName));
  }
  void serve(int code, std::string text) {
    std::lock_guard lock(mutex);
    status = code;
    body = std::move(text);
  }
  int hitCount() {
    std::lock_guard lock(mutex);
    return hits;
  }
  // One activation; waits for the downloaded file when the check fetches one. Answers whether it did.
  bool activate() {
    const int before = deliveries;
    const int hitsBefore = hitCount();
    ui::Application::shared().setApplicationState(ui::AppState::Inactive);
    ui::Application::shared().setApplicationState(ui::AppState::Active);
    // A fast download may already be over (its task gone) by the time this looks: the server's
    // count tells that one apart from no fetch at all.
    if (!transfers->isTaskAlreadyExisted(updateFileUrl) && hitCount() == hitsBefore) return false;
    EXPECT_TRUE(loop.runUntil([&] { return deliveries > before; }, 20s));
    // The delegate takes the file on its loop, after the notification.
    loop.runUntilIdle();
    return true;
  }
  std::optional<std::string> meBadge() { return window->tabs->tabBar().badgeAt(TabViewController::kSelfSettingTab); }
  std::optional<std::int32_t> fetchTime() {
    std::int32_t value = 0;
    if (!world().store->ReadParamToInt(AppDelegate::kCheckUpdateTimeParam, value)) return std::nullopt;
    return value;
  }

  zorva::test::LoopbackHttpServer server;
  std::mutex mutex;
  int status = 200;
  std::string body;
  int hits = 0;
  int deliveries = 0;
};

TEST_F(AppVersionCheckTest, EachUpdateFileLeadsToItsAlertBadgeAndStoredState) {
  const std::string longText(600, 'x');
  const std::string hugeText(kMaxUpdateFileBytes, 'x');
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::optional<std::string> alertMessage;  // the update alert, when one shows
    bool newBadge;
    std::optional<std::string> storedVersion;
  };
  const Case cases[] = {
      {"a newer version with its text", 200,
       R"({"izorva_version":"2.1.0","izorva_down_url":"http://dl.example/z","izorva_update_txt":"新版来了"})",
       "新版来了", true, "2.1.0"},
      {"a newer version without text", 200, R"({"izorva_version":"2.0.1"})", "最新版本v2.0.1,请你更新", true, "2.0.1"},
      {"a file over 511 bytes", 200, R"({"izorva_version":"2.1.0","izorva_update_txt":")" + longText + R"("})",
       longText, true, "2.1.0"},
      {"the installed version", 200, R"({"izorva_version":"2.0.0"})", std::nullopt, false, "2.0.0"},
      {"only a newer jailbreak version", 200, R"({"izorva_version":"2.0.0","izorva_version_jailbreak":"2.0.2"})",
       std::nullopt, true, "2.0.0"},
      {"an older version by its first number", 200, R"({"izorva_version":"1.9.0"})", std::nullopt, false, "1.9.0"},
      {"a file over the size bound", 200, R"({"izorva_version":"2.1.0","izorva_update_txt":")" + hugeText + R"("})",
       std::nullopt, false, std::nullopt},
      {"not JSON", 200, "<html>maintenance</html>", std::nullopt, false, std::nullopt},
      {"too short", 200, "{\"a\":1}", std::nullopt, false, std::nullopt},
      {"an HTTP error", 500, R"({"izorva_version":"2.1.0"})", std::nullopt, false, std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    restart();
    start();
    serve(row.status, row.body);
    ASSERT_TRUE(activate()) << "nothing known yet: the file is fetched";
    const std::vector<AlertRequest>& alerts = window->alerts;
    ASSERT_EQ(alerts.size(), row.alertMessage ? 1u : 0u);
    if (row.alertMessage) {
      EXPECT_EQ(alerts[0].title, "手机Zorva");
      EXPECT_EQ(alerts[0].message, *row.alertMessage);
      EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"取消", "更新"}));
    }
    EXPECT_EQ(meBadge(), row.newBadge ? std::optional<std::string>("new") : std::nullopt);
    EXPECT_EQ(world().store->ReadParam(AppDelegate::kServerVersionParam), row.storedVersion);
    // The fetch time is stored with every file that arrived; with no version known, the next
    // activation fetches again, and a known one waits a day.
    EXPECT_EQ(fetchTime().has_value(), row.status == 200);
    EXPECT_EQ(activate(), !row.storedVersion) << "fetched again at the next activation";
  }
}

TEST_F(AppVersionCheckTest, TheFileIsFetchedAgainOnlyAfterMoreThanADay) {
  serve(200, R"({"izorva_version":"2.0.0"})");
  ASSERT_TRUE(activate());
  EXPECT_EQ(hitCount(), 1);
  advance(86'400s);
  EXPECT_FALSE(activate()) << "exactly a day later";
  EXPECT_EQ(hitCount(), 1);
  advance(1s);
  EXPECT_TRUE(activate()) << "a day and a second later";
  EXPECT_EQ(hitCount(), 2);

  world().store->WriteParam(AppDelegate::kServerVersionParam, std::string());
  EXPECT_TRUE(activate()) << "no version known: every activation fetches";
}

// A known version and a file that cannot be read: fetched again a day later, not at every activation.
TEST_F(AppVersionCheckTest, AFileThatCannotBeReadIsFetchedAgainADayLater) {
  serve(200, R"({"izorva_version":"2.0.0"})");
  ASSERT_TRUE(activate());
  advance(86'401s);
  serve(200, "<html>maintenance</html>");
  ASSERT_TRUE(activate());
  EXPECT_EQ(world().store->ReadParam(AppDelegate::kServerVersionParam), std::optional<std::string>("2.0.0"));
  EXPECT_FALSE(activate()) << "fetched again at once";
  EXPECT_EQ(hitCount(), 2);
  advance(86'401s);
  EXPECT_TRUE(activate());
}

// Every delegate alive hears the file's notification (an older client's delegate still held while
// it closes, say); only the one that asked takes the file, so one alert shows.
TEST_F(AppVersionCheckTest, OnlyTheDelegateThatAskedTakesTheFile) {
  const auto bystander = delegate;
  start();
  ASSERT_NE(delegate, bystander);
  serve(200, R"({"izorva_version":"2.1.0"})");
  ASSERT_TRUE(activate());
  EXPECT_EQ(window->alerts.size(), 1u);
  EXPECT_EQ(delegate->versionState().mStrNewVersion, std::optional<std::string>("2.1.0"));
  EXPECT_EQ(bystander->versionState().mStrNewVersion, std::nullopt);
}

TEST_F(AppVersionCheckTest, UpdateOpensOnlyAWebAddressAndOtherwiseTheStorePage) {
  std::vector<std::string> opened;
  ui::Application::shared().openURLSink = [&](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  struct Case {
    const char* downUrl;
    const char* expected;
  };
  const Case cases[] = {
      {"https://dl.example/zorva", "https://dl.example/zorva"},
      {"javascript:alert(1)", "http://www.zorva.invalid/download"},
      {"file:///etc/passwd", "http://www.zorva.invalid/download"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.downUrl);
    restart();
    start();
    serve(200, std::string(R"({"izorva_version":"3.0.0","izorva_down_url":")") + row.downUrl + "\"}");
    ASSERT_TRUE(activate());
    opened.clear();
    ASSERT_TRUE(window->press("手机Zorva", "更新"));
    EXPECT_EQ(opened, std::vector<std::string>{row.expected});
  }
  ui::Application::shared().openURLSink = nullptr;
}

}  // namespace
}  // namespace zorva::app
