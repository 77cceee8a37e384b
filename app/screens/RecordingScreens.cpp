#include "app/screens/RecordingScreens.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/ui/MainWindow.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "recordings/FileService.h"
#include "recordings/ui/AudioClipSliderContainer.h"
#include "recordings/ui/EditAudioViewContainer.h"
#include "recordings/ui/MyPerformViewController.h"
#include "recordings/ui/RecordAudioView.h"
#include "recordings/ui/LocalRecordingListViewController.h"
#include "recordings/ui/MyFollowedListViewController.h"
#include "recordings/ui/RecordingDetailViewController.h"
#include "recordings/ui/RecordingListViewController.h"
#include "recordings/ui/RecordingScreensHost.h"

namespace zorva::app {
namespace {

// A studio that records at once with 12 s kept from before, and replays every file as 95 s.
class PictureAudio final : public RecordingAudio {
 public:
  bool startSocRecord(const std::string&, media::SocAudioRecordProtocol*, std::uint32_t* prerecordedMs) override {
    if (prerecordedMs) *prerecordedMs = 12000;
    return true;
  }
  bool stopSocRecord(std::uint32_t*) override { return true; }
  bool prepareSocReplay(const std::string&, std::uint32_t* totalMs) override {
    if (totalMs) *totalMs = 95000;
    return true;
  }
  bool setSocReplayRange(std::uint32_t, std::uint32_t) override { return true; }
  std::vector<int> getSocReplayUids(int) override { return {}; }
  bool replaySocStart(media::SocAudioPlayProtocol*) override { return true; }
  bool stopSocReplay() override { return true; }
  bool stopSocReplayWithOutRecoverChannel() override { return true; }
  bool exportSocReplay(const std::string&) override { return false; }
  bool closeSocReplay() override { return true; }
  bool startRecordToFile(int) override { return true; }
  int stopRecordToFile(int) override { return 0; }
  std::string getRecordFileName() override { return {}; }
  bool startPlayUrl(const std::string&, media::SocAudioPlayProtocol*, std::uint32_t, std::int64_t) override {
    return false;
  }
  bool stopPlayUrl() override { return true; }
  double getPlayUrlTime() override { return 0; }
  std::int64_t getSoundId() override { return 0; }
  void setSocAudioReplayDelegate(media::SocAudioPlayProtocol*) override {}
  media::SocAudioPlayProtocol* socAudioReplayDelegate() const override { return nullptr; }
};

std::filesystem::path pictureFolder() { return std::filesystem::temp_directory_path() / "zorva-recording-pictures"; }

void installPictureHost() {
  RecordingScreensHost host;
  host.audio = std::make_shared<PictureAudio>();
  FileService::Environment env;
  env.documents = pictureFolder();
  env.myUid = [] { return 20001; };
  env.myImid = [] { return 5001; };
  host.files = std::make_shared<FileService>(env);
  // A picture is outside channels, hears none and shows no channel grid.
  host.channelVoice = [](bool) {};
  host.channelSid = [] { return 0; };
  host.showHideNewRecordingTip = [](bool) {};
  RecordingScreensHost::install(std::move(host));
}

// A window showing a page background under the panel.
std::shared_ptr<ui::Window> panelWindow() {
  installPictureHost();
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  auto page = std::make_shared<ui::View>(ui::Rect::make(0, 0, ui::ScreenWidth, ui::ScreenHeight));
  page->setBackgroundColor(ui::style::color::page);
  window->addSubview(page);
  return window;
}

// A finger dragging the editor's left slider to x (editor coordinates).
void dragLeftSlider(AudioClipSliderContainer& editor, double x) {
  const auto box = editor.leftSliderContainer().frame();
  const double y = box.origin.y + box.size.height / 2;
  ui::Touch touch;
  touch.window = editor.window();
  touch.view = &editor;
  ui::Event event;
  event.allTouches = {&touch};
  touch.windowLocation = editor.convertPointToView(ui::Point{box.origin.x + box.size.width / 2, y}, nullptr);
  editor.touchesBegan({&touch}, event);
  touch.phase = ui::TouchPhase::Moved;
  touch.windowLocation = editor.convertPointToView(ui::Point{x, y}, nullptr);
  editor.touchesMoved({&touch}, event);
}

}  // namespace

std::vector<NamedScreen> recordingScreens() {
  return {
      {"record-panel",
       [] {
         auto window = panelWindow();
         window->addSubview(RecordAudioView::load(ui::Rect::make(0, 20, ui::ScreenWidth, ui::ScreenHeight - 20)));
         return window;
       }},
      {"perform-idle",
       [] {
         auto window = panelWindow();
         MyPerformViewController::openMyPerformView(*window);
         return window;
       }},
      {"perform-recording",
       [] {
         auto window = panelWindow();
         auto panel = MyPerformViewController::openMyPerformView(*window);
         panel->onStartBtnClicked();
         return window;
       }},
      {"clip-editor",
       [] {
         auto window = panelWindow();
         const auto file = pictureFolder() / "take.rec";
         std::filesystem::create_directories(file.parent_path());
         std::ofstream(file) << "take";
         auto panel = EditAudioViewContainer::make(ui::Rect::make(0, 150, ui::ScreenWidth, EditAudioViewContainer::kHeight));
         window->addSubview(panel);
         panel->clipSlider().setFileName(file.string());
         dragLeftSlider(panel->clipSlider(), 90);
         return window;
       }},
  };
}

int drawRecordingsPages(MainWindow& window, RunLoop& loop, const std::function<bool(const std::string&)>& save) {
  window.switchToRecordingViewController();
  auto* page = dynamic_cast<RecordingListViewController*>(window.getTopViewController());
  if (!page) return 1;
  // The world answers the first pages; the rows come once the details are cached.
  loop.runUntil([&] { return page->table(RecordingListViewController::kHotestTab).numberOfRowsInSection(0) > 0; },
                std::chrono::seconds(5));
  loop.runUntil([] { return false; }, std::chrono::milliseconds(600));
  int failures = 0;
  const std::pair<int, const char*> tabs[] = {{RecordingListViewController::kHotestTab, "recordings-hot"},
                                              {RecordingListViewController::kLatestTab, "recordings-latest"},
                                              {RecordingListViewController::kSubscribeTab, "recordings-subscribed"},
                                              {RecordingListViewController::kMyTab, "recordings-own"}};
  for (const auto& [tab, name] : tabs) {
    page->tabButton(tab).sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
    if (!save(name)) ++failures;
  }
  // A recording's page with its comments, from the latest list's first row.
  if (auto* files = FileService::shareFileService().get(); files && files->getRecordingInfo(1004)) {
    window.switchToRecordingDetailViewController(files->getRecordingInfo(1004)->encode());
    if (auto* detail = dynamic_cast<RecordingDetailViewController*>(window.getTopViewController())) {
      loop.runUntil([&] { return !detail->commentIds().empty() && !detail->fansLabel().text().empty(); },
                    std::chrono::seconds(5));
      loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
    }
    if (!save("recordings-detail")) ++failures;
    window.popView(false);
  } else {
    ++failures;
  }
  // The fans and the follows of the performer of the first recording.
  const std::pair<bool, const char*> people[] = {{true, "recordings-fans"}, {false, "recordings-follows"}};
  for (const auto& [fansList, name] : people) {
    if (fansList) {
      window.switchToFansList(10001);
    } else {
      window.switchToMyFollowedListView(10002);
    }
    if (auto* list = dynamic_cast<MyFollowedListViewController*>(window.getTopViewController())) {
      loop.runUntil([&] { return !list->people().empty(); }, std::chrono::seconds(5));
      loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
    }
    if (!save(name)) ++failures;
    window.popView(false);
  }
  // The own recordings on the device: a take not published yet, shown and put away again.
  if (auto files = FileService::shareFileService()) {
    const auto me = screensHost().myUid ? screensHost().myUid() : 0;
    const auto take = files->getUnpublishedDir(me) / "0_1.rec";
    std::ofstream(take) << "take";
    RecordingInfoCoder meta;
    meta.title = "练习曲";
    meta.duration = 42;
    meta.publisherUid = me;
    files->saveRecordingMetaInfo(meta, take);
    window.switchToLocalRecordListView(0);
    loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
    if (!save("recordings-local")) ++failures;
    window.popView(false);
    files->removeRecordingMetaInfo(take);
    std::error_code ignored;
    std::filesystem::remove(take, ignored);
  }
  // The publish screen of a take that just ended.
  const auto take = pictureFolder() / "publish.rec";
  std::filesystem::create_directories(take.parent_path());
  std::ofstream(take) << "take";
  window.switchToPublishRecordView(take.string(), 0);
  loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
  if (!save("recordings-publish")) ++failures;
  window.popView(false);
  window.popView(false);
  return failures;
}

}  // namespace zorva::app
