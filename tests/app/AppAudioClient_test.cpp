// The audio manager's client in the application: its toasts and alerts reach the user through the
// installed toaster or an alert box, and a published recording's kept copy is found by its address.
#include "app/voice/AppVoicePorts.h"

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "recordings/FileService.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempDir.h"

namespace zorva::app {
namespace {

class AppAudioClientTest : public ::testing::Test {
 protected:
  AppAudioClientTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    ui::Toaster::setShared(toaster);
    AppFolders::setShared(std::make_shared<AppFolders>(dir.path(), dir.path() / "resources"));
    FileService::setShared(nullptr);
  }
  ~AppAudioClientTest() override {
    FileService::setShared(nullptr);
    AppFolders::setShared(nullptr);
    ui::Toaster::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }

  zorva::test::TempDir dir;
  RunLoop loop;
  std::shared_ptr<test::RecordingToaster> toaster = std::make_shared<test::RecordingToaster>();
  AppAudioClient client{[] { return 77u; }, [] { return true; },
                        [] { return std::vector<std::string>{"http://127.0.0.1:1"}; }};
};

TEST_F(AppAudioClientTest, ToastsAndAlertsReachTheUserFromAnyThread) {
  std::thread streaming([&] {
    client.toast("无法播放");
    client.errorToast("Network connection failed");
  });
  streaming.join();
  client.alert("File Error", "Unable to configure network read stream.");
  EXPECT_TRUE(toaster->shown.empty()) << "shown on the main loop, not on the caller's thread";
  loop.runUntilIdle();
  using Kind = ui::ToastKind;
  // Without a window the alert's words go where toasts go (a headless run reports them).
  const std::vector<std::pair<Kind, std::string>> expected{
      {Kind::Warning, "无法播放"},
      {Kind::Bad, "Network connection failed"},
      {Kind::Bad, "File Error: Unable to configure network read stream."}};
  EXPECT_EQ(toaster->shown, expected);

  ui::Application::setShared(std::make_unique<ui::Application>(loop));
  client.alert("File Error", "Unable to configure network read stream.");
  loop.runUntilIdle();
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "File Error");
  EXPECT_EQ(alerts[0]->message(), "Unable to configure network read stream.");
  alerts[0]->dismissWithClickedButtonIndex(0, false);
  loop.runUntilIdle();
  ui::Application::setShared(nullptr);
}

TEST_F(AppAudioClientTest, APublishedRecordingIsFoundByTheAddressTheUploadAnswered) {
  // Until the recordings side installs its files nothing is kept.
  EXPECT_EQ(client.cached_record_path("/recordings/5f3a.rec"), "");
  FileService::Environment environment;
  environment.documents = dir.path();
  environment.myUid = [] { return 77; };
  environment.myImid = [] { return 5077; };
  const auto files = std::make_shared<FileService>(std::move(environment));
  FileService::setShared(files);
  const std::string url = "/recordings/5f3a.rec";
  zorva::test::writeWholeFile(files->getUploadedDir(77) / "5f3a.rec", "the take");
  ASSERT_TRUE(files->localAudioFilePublishedOK("5f3a.rec", 77));
  const std::string kept = client.cached_record_path(url);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(zorva::test::readWholeFile(kept), "the take");
  EXPECT_NE(client.cached_record_path("/recordings/other.rec"), kept);
}

}  // namespace
}  // namespace zorva::app
