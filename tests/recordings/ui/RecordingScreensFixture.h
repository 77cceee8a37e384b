#pragma once
// The recording screens on a headless UI and the manual clock: a cache in a temporary folder, a
// request service whose paged queries are kept, an audio manager stand-in that writes the files it
// is asked to, a facade that keeps what it was asked to open, and the installed screens host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/FileOps.h"
#include "media/client/AudioMgr.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiDriver.h"
#include "platform/ui/Window.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/ui/PublishAudioRecordController.h"
#include "recordings/ui/RecordingListCell.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "tests/support/TempDir.h"
#include "tests/widgets/ImViewFixture.h"

namespace zorva::test {

inline std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The studio, file recording and URL playback as the screens drive them. A studio file holds the
// text "take:<ms>"; an export writes "cut:<start>-<stop>" of the prepared file.
class FakeRecordingAudio : public RecordingAudio {
 public:
  bool startSocRecord(const std::string& path, media::SocAudioRecordProtocol* observer,
                      std::uint32_t* prerecordedMs) override {
    calls.push_back("startSocRecord");
    if (!canRecord) return false;
    recordPath = path;
    recordObserver = observer;
    if (prerecordedMs) *prerecordedMs = prerecordMs;
    writeAll(path, "take:" + std::to_string(takeMs));
    return true;
  }
  bool stopSocRecord(std::uint32_t*) override {
    calls.push_back("stopSocRecord");
    return true;
  }
  bool prepareSocReplay(const std::string& path, std::uint32_t* totalMs) override {
    calls.push_back("prepareSocReplay");
    const auto text = readAll(path);
    if (!canPrepare || text.empty()) return false;
    prepared = path;
    std::uint32_t ms = takeMs;
    if (text.rfind("take:", 0) == 0) ms = static_cast<std::uint32_t>(std::stoul(text.substr(5)));
    if (totalMs) *totalMs = ms;
    preparedMs = ms;
    range = {0, ms};
    return true;
  }
  bool setSocReplayRange(std::uint32_t startMs, std::uint32_t stopMs) override {
    ranges.emplace_back(startMs, stopMs);
    if (prepared.empty() || startMs >= stopMs || stopMs > preparedMs) return false;
    range = {startMs, stopMs};
    return true;
  }
  std::vector<int> getSocReplayUids(int capacity) override {
    std::vector<int> out = speakers;
    if (static_cast<int>(out.size()) > capacity) out.resize(static_cast<std::size_t>(capacity));
    return out;
  }
  bool replaySocStart(media::SocAudioPlayProtocol* observer) override {
    calls.push_back("replaySocStart");
    replayObserver = observer;
    return !prepared.empty();
  }
  bool stopSocReplay() override {
    calls.push_back("stopSocReplay");
    return true;
  }
  bool stopSocReplayWithOutRecoverChannel() override { return true; }
  bool exportSocReplay(const std::string& path) override {
    calls.push_back("exportSocReplay");
    if (!canExport || prepared.empty()) return false;
    writeAll(path, "take:" + std::to_string(range.second - range.first));
    return true;
  }
  bool closeSocReplay() override {
    prepared.clear();
    return true;
  }
  bool startRecordToFile(int type) override {
    calls.push_back("startRecordToFile " + std::to_string(type));
    return canRecord;
  }
  int stopRecordToFile(int type) override {
    calls.push_back("stopRecordToFile " + std::to_string(type));
    if (!performFile.empty()) writeAll(performFile, std::string(performBytes, 'a'));
    return performMs;
  }
  std::string getRecordFileName() override { return performFile.string(); }
  bool startPlayUrl(const std::string& url, media::SocAudioPlayProtocol* observer, std::uint32_t,
                    std::int64_t soundId) override {
    calls.push_back("startPlayUrl " + url);
    playObserver = observer;
    soundId_ = soundId;
    return true;
  }
  bool stopPlayUrl() override {
    calls.push_back("stopPlayUrl");
    soundId_ = 0;
    return true;
  }
  double getPlayUrlTime() override { return played; }
  std::int64_t getSoundId() override { return soundId_; }
  void setSocAudioReplayDelegate(media::SocAudioPlayProtocol* observer) override { delegate = observer; }
  media::SocAudioPlayProtocol* socAudioReplayDelegate() const override { return delegate; }

  bool canRecord = true, canPrepare = true, canExport = true;
  std::uint32_t prerecordMs = 0, takeMs = 60000, preparedMs = 0;
  std::vector<int> speakers{1001, 1002};
  std::string recordPath, prepared;
  std::pair<std::uint32_t, std::uint32_t> range{0, 0};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  std::vector<std::string> calls;
  media::SocAudioRecordProtocol* recordObserver = nullptr;
  media::SocAudioPlayProtocol* replayObserver = nullptr;
  media::SocAudioPlayProtocol* playObserver = nullptr;
  media::SocAudioPlayProtocol* delegate = nullptr;
  std::filesystem::path performFile;
  int performMs = 0;
  std::size_t performBytes = 400;
  double played = 0;
  std::int64_t soundId_ = 0;
};

// Keeps what the screens ask the shell to open.
class OpeningFacade : public ui::test::RecordingFacade {
 public:
  void switchToPublishRecordView(const std::string& file, std::int32_t from) override {
    opened.push_back("publish " + std::to_string(from));
    publishedFile = file;
    if (pushPublishScreen) {
      auto screen = std::make_shared<PublishAudioRecordController>();
      screen->setFileName(file);
      screen->setFrom(from);
      top = screen;
    }
  }
  // The publish screen made and put on top, as the shell does.
  bool pushPublishScreen = false;
  void switchToMyFollowedListView(std::int32_t uid) override { opened.push_back("followed " + std::to_string(uid)); }
  void switchToFansList(std::int32_t uid) override { opened.push_back("fans " + std::to_string(uid)); }
  void switchToReportBadSocRecording(std::int64_t id) override { opened.push_back("report " + std::to_string(id)); }
  void switchToLocalRecordListView(std::int32_t page) override { opened.push_back("local " + std::to_string(page)); }
  void showFriendOrStrangerInfoViewByUid(std::int32_t uid) override { opened.push_back("user " + std::to_string(uid)); }
  void popAndShowViewFromStackNoAnimated() override { opened.push_back("pop"); }
  void switchToChannelTabView(bool, bool) override { opened.push_back("channel tab"); }
  void switchFromRecordingViewController() override { opened.push_back("back from recordings"); }
  void switchToRegisterView(bool) override { opened.push_back("register"); }
  std::shared_ptr<ui::ViewController> switchToLoginView(bool) override {
    opened.push_back("login");
    return {};
  }
  void switchToRecordingDetailViewController(const Value&) override { opened.push_back("detail"); }
  void switchToRecordingViewControllerOnMyTab(bool backBySwitchOrPop) override {
    opened.push_back(std::string("own recordings") + (backBySwitchOrPop ? " by switch" : ""));
  }
  void switchToHisRecordingListView(std::int32_t uid) override {
    opened.push_back("recordings of " + std::to_string(uid));
  }
  std::vector<std::string> opened;
  std::string publishedFile;
};

// Keeps the paged queries of one list.
class KeptLoader : public SocRecordingListLoader {
 public:
  void queryFrom(std::int32_t start, std::int32_t count, std::int32_t prefetch, bool refresh) override {
    queries.push_back({start, count, prefetch, refresh});
  }
  void setMUid(std::int32_t uid) override { this->uid = uid; }
  struct Query {
    std::int32_t start, count, prefetch;
    bool refresh;
    bool operator==(const Query&) const = default;
  };
  std::vector<Query> queries;
  std::int32_t uid = 0;
};

class NoSendHost : public SocBizHost {
 public:
  bool loginedSuccess() const override { return true; }
  bool isOnline(bool) override { return true; }
  bool isGuest() const override { return guest; }
  std::int32_t myUid() const override { return 77; }
  void sendDataWithEncrypt(std::string) override {}
  void playVibrate() override { ++vibrations; }
  bool guest = false;
  int vibrations = 0;
};

// A list page on its own table in the window, as the recordings page attaches it.
template <class Page>
struct AttachedList {
  explicit AttachedList(ui::Window& window) {
    table = std::make_shared<ui::TableView>(ui::Rect::make(0, 20, 320, 460));
    window.addSubview(table);
    page = std::make_shared<Page>();
    page->setTableViewInController(table);
    table->setDelegate(page);
    table->setDataSource(page);
    empty = std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, 460));
    page->setNothingToShowView(empty);
    table->addSubview(empty);
    empty->setHidden(true);
    page->viewDidLoad();
  }
  ~AttachedList() {
    table->setDelegate({});
    table->setDataSource({});
    table->removeFromSuperview();
  }
  RecordingListCell* cell(int row) const {
    return dynamic_cast<RecordingListCell*>(table->cellForRowAtIndexPath(ui::IndexPath{0, row}));
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& view : empty->subviews()) {
      if (auto* label = dynamic_cast<ui::Label*>(view.get())) out.push_back(label->text());
    }
    return out;
  }
  std::shared_ptr<ui::TableView> table;
  std::shared_ptr<Page> page;
  std::shared_ptr<ui::View> empty;
};

class RecordingScreensFixture : public ::testing::Test {
 public:
  static constexpr std::int32_t kMe = 77;

 protected:
  RecordingScreensFixture() {
    clock->setWallTime(WallTime(std::chrono::seconds(1800000000)));
    window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    FileService::Environment env;
    env.documents = dir.path();
    env.myUid = [] { return kMe; };
    env.myImid = [] { return 5077; };
    env.clock = clock;
    env.tempPerformFile = dir.path() / "perform.aud";
    files = std::make_shared<FileService>(env);
    audio->performFile = env.tempPerformFile;
    soc = SocBiz::create(socHost, *loop, files);
    for (int kind = 0; kind < 4; ++kind) {
      loaders[kind] = std::make_shared<KeptLoader>();
      soc->setListLoader(static_cast<SocBiz::ListKind>(kind), loaders[kind]);
    }
    RecordingScreensHost host;
    host.audio = audio;
    host.files = files;
    host.soc = soc;
    host.myUid = [] { return kMe; };
    host.myImid = [] { return 5077; };
    host.isGuest = [this] { return socHost->guest; };
    host.isOnline = [this](bool) { return online; };
    host.channelSid = [this] { return channelSid; };
    host.channelVoice = [this](bool on) { voice.push_back(on); };
    host.warning = [this](const std::string& text) { toasts.push_back(text); };
    // A word list of one word, masked as "**".
    host.needFilter = [this](const std::string& text) { return text.find(sensitiveWord) != std::string::npos; };
    host.filtered = [this](std::string text) {
      for (auto at = text.find(sensitiveWord); at != std::string::npos; at = text.find(sensitiveWord, at + 2))
        text.replace(at, sensitiveWord.size(), "**");
      return text;
    };
    host.showHideNewRecordingTip = [this](bool shown) { directoryTips.push_back(shown); };
    host.user = [this](std::int32_t uid, std::function<void()> fetched) -> std::optional<ShownUser> {
      ++userLookups;
      if (fetched) userFetches[uid] = std::move(fetched);
      if (uid == 0) return std::nullopt;
      auto found = names.find(uid);
      return ShownUser{uid, found == names.end() ? "" : found->second, nullptr};
    };
    host.upload = [this](const std::string& path) {
      uploads.push_back(path);
      return uploadStarts;
    };
    host.uploadFailCount = [this] { return uploadsFailed; };
    host.uploadingCount = [this] { return uploadsRunning; };
    host.uploadDelegate = [this] { return uploadDelegate; };
    host.downloadPerformerCard = [this](const std::string& url, std::int64_t id) {
      cardDownloads.push_back(url + " " + std::to_string(id));
    };
    host.localImageFile = [](const std::string&) { return std::optional<std::filesystem::path>{}; };
    // The program's own replace, unless a case makes it fail.
    host.replaceFile = [this](const std::filesystem::path& from, const std::filesystem::path& to) {
      return !failRename && Utils::replaceFile(from, to);
    };
    RecordingScreensHost::install(std::move(host));
    setStaticSwitchViewController(&facade);
  }
  ~RecordingScreensFixture() override {
    driver.settle();
    setStaticSwitchViewController(nullptr);
    RecordingScreensHost::reset();
    window.reset();
    ui::Application::setShared(nullptr);
  }

  void seconds(double s) { driver.advanceSeconds(s); }
  // Drags the table as a person does: up to its end, then on past the bottom (down to its top and
  // past it), letting go each time.
  void dragPastTheEnd(ui::TableView& table, bool up) {
    const auto atEnd = [&] {
      const double bottom = table.contentSize().height - table.frame().size.height;
      return up ? table.contentOffset().y >= bottom - 1 : table.contentOffset().y <= 1;
    };
    for (int i = 0; i < 60 && !atEnd(); ++i) {
      driver.pan(table, ui::Point{0, up ? -300.0 : 300.0});
      seconds(1);
    }
    driver.pan(table, ui::Point{0, up ? -200.0 : 200.0});
  }
  std::vector<std::string> unpublishedFiles() const {
    return FileService::listNames(files->getUnpublishedDir(kMe)).value_or(std::vector<std::string>{});
  }
  // A published recording in the cache.
  RecordingInfoCoder cacheRecording(std::uint64_t id, std::int32_t publisher, std::vector<std::int32_t> performers = {},
                                    std::int32_t duration = 200) {
    RecordingInfoCoder info;
    info.recordingId = static_cast<std::int64_t>(id);
    info.publisherUid = publisher;
    info.title = "歌" + std::to_string(id);
    info.recordingUrl = "/rec/" + std::to_string(id) + ".m4a";
    info.createTime = 1800000000 - 120;
    info.performer_list = std::move(performers);
    info.duration = duration;
    files->saveRecordingInfo(id, info);
    return info;
  }

  test::TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::unique_ptr<RunLoop> loop = std::make_unique<RunLoop>(clock);
  ui::Application* application = install(*loop);
  std::shared_ptr<ui::Window> window;
  ui::UiDriver driver{*application, *clock, *loop};
  std::shared_ptr<FileService> files;
  std::shared_ptr<NoSendHost> socHost = std::make_shared<NoSendHost>();
  std::shared_ptr<SocBiz> soc;
  std::shared_ptr<KeptLoader> loaders[4];
  std::shared_ptr<FakeRecordingAudio> audio = std::make_shared<FakeRecordingAudio>();
  OpeningFacade facade;
  bool online = true;
  bool failRename = false;
  std::int32_t channelSid = 0;
  std::int32_t uploadsFailed = 0, uploadsRunning = 0;
  std::vector<std::string> uploads;  // the takes handed to the upload
  // The upload delegate the screens connect to: nothing tracked, its signals emitted by the cases.
  std::shared_ptr<NoUploads> uploadDelegate = std::make_shared<NoUploads>();
  bool uploadStarts = true;
  int userLookups = 0;
  std::map<std::int32_t, std::string> names;
  // The last "missing parts arrived" callback asked for each user.
  std::map<std::int32_t, std::function<void()>> userFetches;
  std::vector<bool> voice;
  std::vector<bool> directoryTips;
  std::vector<std::string> toasts;
  std::string sensitiveWord = "脏话";
  std::vector<std::string> cardDownloads;

 private:
  static ui::Application* install(RunLoop& runLoop) {
    runLoop.bindToCurrentThread();
    ui::Application::setShared(std::make_unique<ui::Application>(runLoop));
    return &ui::Application::shared();
  }
};

}  // namespace zorva::test
