#include "app/voice/RecordingPlayRun.h"

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/RunLoop.h"
#include "platform/ui/Toaster.h"
#include "service/biz/DemoSession.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::app {
namespace {

class PlayEnd final : public media::SocAudioPlayProtocol {
 public:
  void onStopped(int reason) override { stopped = reason; }
  std::optional<int> stopped;
};

// What the user would have seen in a toast, as a report line of the run.
class PlayReportToaster final : public ui::Toaster {
 public:
  explicit PlayReportToaster(std::function<void(const std::string&)> report) : report_(std::move(report)) {}
  void showToast(ui::ToastKind kind, const std::string& text) override {
    if (kind == ui::ToastKind::Bad) failed = true;
    last = text;
    report_("play: toast: " + text);
  }
  bool failed = false;  // an error was shown: the play did not end well
  std::string last;     // the last text shown

 private:
  std::function<void(const std::string&)> report_;
};

// "http://host:port/a/b.m4a" -> {"http://host:port", "/a/b.m4a"}; a bare address stays as it is.
std::pair<std::string, std::string> splitAddress(const std::string& address) {
  const auto scheme = address.find("://");
  if (address.rfind("http", 0) != 0 || scheme == std::string::npos) return {{}, address};
  const auto path = address.find('/', scheme + 3);
  if (path == std::string::npos) return {address, "/"};
  return {address.substr(0, path), address.substr(path)};
}

}  // namespace

RecordingPlayResult runRecordingPlay(RunLoop& mainLoop, const std::string& address, std::uint16_t port,
                                     RecordingPlayOptions options) {
  RecordingPlayResult result;
  auto report = [&](const std::string& line) {
    if (options.report) options.report(line);
  };
  auto store = DBCenter::ShareDBCenter();
  // What is refused or not played says so, with why, on the run's last line.
  const auto notPlayed = [&](const char* how, const std::string& why) {
    Utils::logf(LogModule::kAudio, LogLevel::kError, "play: {} {}: {}", options.address, how, why);
    report(fmt::format("--play: {} {}: {}", options.address, how, why));
  };
  // The guest's own store, the one the window's guest uses: never an account's that is named so.
  if (!store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName)) {
    notPlayed("not played", "the guest's database could not be opened");
    return result;
  }
  auto biz = std::make_shared<ImBiz>(mainLoop);
  // The audio manager asks the shared core whether the user is online before it streams.
  ImBiz::setShared(biz);
  auto bridge = installFixedAddressBridge(*biz, address, port);
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
  biz->login("guest", std::nullopt);
  result.signedIn = mainLoop.runUntil([&] { return biz->state.loginedSuccess; }, std::chrono::seconds(30));
  auto [base, path] = splitAddress(options.address);
  options.voice.recording_download_base = base;
  // The download address comes with the client configuration that follows the login.
  if (result.signedIn && base.empty())
    mainLoop.runUntil([] { return !DBMyInfo::ShareDBCenter()->urlList("recordDownloadUrlList").empty(); },
                      std::chrono::seconds(10));
  auto voice = result.signedIn ? VoiceStartup::start(options.voice) : nullptr;
  if (voice) {
    // Toasts come from the main loop, so the toaster is in place until the loop has run them.
    auto toaster = std::make_shared<PlayReportToaster>(report);
    ui::Toaster::setShared(toaster);
    PlayEnd end;
    auto& audio = voice->audio();
    result.started = audio.startPlayUrl(path, &end, 0, 1);
    const char* how = audio.urlPlayType() == media::AudioMgr::kUrlStream ? "streamed" : "from the kept download";
    if (result.started) {
      report(fmt::format("play: {} {}", path, how));
    } else {
      // The audio manager refuses with a toast (posted to this loop) when it can tell the user why.
      mainLoop.runUntilIdle();
      notPlayed("refused", toaster->last.empty() ? std::string("the audio manager could not start it") : toaster->last);
    }
    const auto until = std::chrono::steady_clock::now() + options.bound;
    while (result.started && !end.stopped && std::chrono::steady_clock::now() < until) {
      mainLoop.runUntil([&] { return end.stopped.has_value(); }, std::chrono::seconds(1));
      const double now = audio.getPlayUrlTime();
      if (now > result.seconds) result.seconds = now;
      if (!end.stopped) report(fmt::format("play: {:.1f} s", result.seconds));
    }
    result.finished = end.stopped.has_value();
    // A replay of the kept copy that the studio could not read or could not play ends early with
    // its reason: that is a failure, not the end of the recording.
    const bool replayFailed = end.stopped && (*end.stopped == media::kStudioFileError || *end.stopped == media::kStudioPlayerRefused);
    if (replayFailed)
      Utils::logf(LogModule::kAudio, LogLevel::kError, "play: the replay of {} stopped with reason {}", path, *end.stopped);
    audio.stopPlayUrl();
    mainLoop.runUntilIdle();
    const bool failed = toaster->failed || replayFailed;
    if (failed) result.finished = false;
    if (result.started)
      report(fmt::format("play: {} {} after {:.1f} s", path, failed ? "failed" : (result.finished ? "ended" : "did not end"),
                         result.seconds));
    ui::Toaster::setShared(nullptr);
  } else {
    notPlayed("not played", result.signedIn ? "the voice engine did not start" : "the guest could not sign in");
  }
  biz->logout();
  mainLoop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
  mainLoop.runUntilIdle();
  if (ImBiz::shareImBiz() == biz) ImBiz::setShared(nullptr);
  return result;
}

}  // namespace zorva::app
