// The client's entry point: installs the crash handlers, prepares the application folders, the
// defaults, the logger and the main run loop, starts the embedded local service peer unless another
// service is named, then either shows the client's window (on a display, or when asked), draws the
// screens to PNG files (--screens), or signs in, reports the buddy list it received and signs out
// (--headless). Without a display and without any of these it says so, names the other ways that
// work, and runs the headless job.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/CrashCapture.h"
#include "app/ProgramStart.h"
#include "app/voice/CallRun.h"
#include "app/directory/HeadlessDirectory.h"
#include "app/upload/HeadlessUpload.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "channel/directory/ChannelNavController.h"
#include "app/voice/ChannelVoiceRun.h"
#include "app/voice/RoomJoinRun.h"
#include "app/voice/RecordingPlayRun.h"
#include "app/program/ProgramStartup.h"
#include "app/screens/Screens.h"
#include "app/ui/RunWindow.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/qt/QtSession.h"
#include "service/biz/DemoSession.h"
#include "store/DBCenter.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/GroupWorld.h"

namespace {

struct Options {
  std::string server;  // empty: the embedded local peer
  std::uint16_t port = 0;
  std::string gateway;  // the carrier's gateway of the window ("address:port"; empty: none)
  std::string account = "alice";
  std::string password;
  bool headless = false;  // the sign-in job and its report, then the guest's voice run
  std::string sound;      // the voice run's sound device: "" (the sound server, else null), null, file
  std::string voiceWav;   // a WAV file (8000 Hz mono) the voice run speaks from
  std::string play;       // a recording's address: the headless job plays it instead
  std::int32_t call = 0;  // the call run's callee (0: the channel voice run)
  std::string upload;      // a recording the headless job uploads (instead of its other runs)
  std::string uploadHost;  // the recordings upload service's address
  bool directory = false;     // the headless job reads the channel directory
  std::string directoryHost;  // the channel directory's address
  std::string screens;    // draw the screens to this folder
  bool home = false;      // --home named the home folder
  bool window = false;    // show the window even without a display variable (e.g. on VNC)
  bool login = false;     // open the login screen over the home tabs at start
  std::string platform;   // Qt platform of the window
  double scale = 1;
  std::uint32_t join = 0;  // --join: the room run in this channel instead of the sign-in job
  int stay = 0;            // seconds in the room or the call (0: 15 in a room, 8 in a call)
  int speak = 0;
};

void printUsage() {
  std::puts(
      "usage: zorva [--home <folder>] [--server <address> --port <port>] [--gateway <address:port>]\n"
      "             [--window] [--login]\n"
      "             [--platform <qt platform>] [--scale <factor>]\n"
      "       zorva --screens <folder> [--scale <factor>]\n"
      "       zorva --headless [--account <name>] [--sound <device>] [--voice-wav <file>]\n"
      "       zorva --headless --join <sid> [--stay <seconds>] [--speak <seconds>] [--server ...]\n"
      "       zorva --headless --play <address> [--sound <device>]\n"
      "       zorva --headless --upload <file> [--upload-host <base URL>] [--account <name>]\n"
      "       zorva --headless --directory [--directory-host <base URL>] [--account <name>]\n"
      "  --home <folder>     keep documents, caches and settings there\n"
      "                      (default: $ZORVA_HOME, else ~/.local/share/zorva)\n"
      "  --server, --port    use that service instead of the embedded local peer\n"
      "  --gateway <address:port>  the window also reaches the service through this carrier's\n"
      "                      gateway (an HTTP CONNECT proxy, tunnelling to the service's port), and\n"
      "                      while its link does, the voice channels' media links go through it too\n"
      "  --headless          sign in without a window, report the buddy list received and sign out;\n"
      "                      then a guest joins channel 87001, speaks and is heard (the voice run)\n"
      "  --sound <device>    the sound device of the voice run, or of the window's calls and voice\n"
      "                      notes: pulse, null or file (default: the sound server when one answers,\n"
      "                      else null); it chooses no mode\n"
      "  --voice-wav <file>  the voice run speaks this WAV file (8000 Hz mono) through the file device\n"
      "  --join <sid>        the account joins that channel, stays --stay seconds (default 15), takes the\n"
      "                      microphone for --speak seconds when the queue gives a turn, and reports\n"
      "                      the members, the speakers heard and the public text lines\n"
      "  --play <address>    sign in as a guest and play a recording by its address (\"/rec/1001.m4a\"\n"
      "                      of the embedded world, or an http(s) address), reporting its progress\n"
      "  --call <uid>        instead of the voice run, the guest calls that user (1001: a user of the\n"
      "                      embedded world), reports each state and the quality values, and hangs up\n"
      "  --stay <seconds>    the time in the room (default 15; with --speak, until the turn came and was\n"
      "                      spoken, at most 180) or the call's talk time (default 8)\n"
      "  --upload <file>     sign in and upload the recording in chunks, reporting progress and where\n"
      "                      it was saved; an upload cut off goes on at the next run\n"
      "  --upload-host <url> the upload service (default: the setting RecordUploadHost, else the\n"
      "                      embedded world's, else the service's list)\n"
      "  --directory         sign in, fetch the channel directory's five category lists and the\n"
      "                      recommended channels and print one line per list (a list kept from an\n"
      "                      earlier run is asked for with If-Modified-Since)\n"
      "  --directory-host <url> the channel directory (default: the setting ChannelDirectoryHost, else\n"
      "                      the embedded world's)\n"
      "  --account <name>    the account --headless signs in with (default: alice); the password is\n"
      "                      read from $ZORVA_PASSWORD\n"
      "  --window            show the client's window (the default on a display or with\n"
      "                      QT_QPA_PLATFORM set); it signs in as a guest\n"
      "  --login             open the login screen over the home tabs at start (leaving it keeps the\n"
      "                      guest session)\n"
      "  --platform <name>   the window's Qt platform; vnc:port=5900 serves it over VNC on 127.0.0.1\n"
      "                      only\n"
      "  --scale <factor>    window or picture pixels per point (default 1: 320x480)\n"
      "  --screens <folder>  draw every screen to <folder>/<name>.png without a display, on a fresh\n"
      "                      home folder of their own unless --home names one");
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--window") {
      options.window = true;
      continue;
    }
    if (flag == "--login") {
      options.login = true;
      continue;
    }
    if (flag == "--headless") {
      options.headless = true;
      continue;
    }
    if (flag == "--directory") {
      options.directory = true;
      options.headless = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    std::string value = argv[++i];
    if (flag == "--home") {
      ::setenv("ZORVA_HOME", value.c_str(), 1);
      options.home = true;
    } else if (flag == "--server") {
      options.server = value;
    } else if (flag == "--port") {
      options.port = static_cast<std::uint16_t>(std::atoi(value.c_str()));
    } else if (flag == "--gateway") {
      const auto colon = value.rfind(':');
      const int gatewayPort = colon == std::string::npos ? 0 : std::atoi(value.c_str() + colon + 1);
      if (colon == 0 || gatewayPort <= 0 || gatewayPort > 65535) return false;
      options.gateway = value;
    } else if (flag == "--account") {
      options.account = value;
    } else if (flag == "--sound") {
      options.sound = value;
    } else if (flag == "--play") {
      options.play = value;
      options.headless = true;
    } else if (flag == "--voice-wav") {
      options.voiceWav = value;
    } else if (flag == "--join") {
      options.join = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      options.headless = true;
      if (options.join == 0) return false;
    } else if (flag == "--stay") {
      options.stay = std::atoi(value.c_str());
      if (options.stay < 1) return false;
    } else if (flag == "--speak") {
      options.speak = std::atoi(value.c_str());
      if (options.speak < 0) return false;
    } else if (flag == "--call") {
      options.call = std::atoi(value.c_str());
      options.headless = true;
      if (options.call <= 0) return false;
    } else if (flag == "--upload") {
      options.upload = value;
      options.headless = true;
    } else if (flag == "--upload-host") {
      options.uploadHost = value;
      options.headless = true;
    } else if (flag == "--directory-host") {
      options.directoryHost = value;
      options.directory = true;
      options.headless = true;
    } else if (flag == "--screens") {
      options.screens = value;
    } else if (flag == "--platform" || flag == "-platform") {
      options.platform = value;
      options.window = true;
    } else if (flag == "--scale") {
      options.scale = std::atof(value.c_str());
      if (!(options.scale >= 0.5 && options.scale <= 8)) return false;
    } else {
      return false;
    }
  }
  return options.server.empty() || options.port != 0;
}

// The room run and its report lines.
int runRoom(zorva::RunLoop& mainLoop, const Options& options) {
  zorva::app::RoomJoinOptions room;
  room.channel = options.join;
  room.stay = std::chrono::seconds(options.stay > 0 ? options.stay : 15);
  room.speak = std::chrono::seconds(options.speak);
  // Without a stay of its own, a run that is to speak stays until its turn came (within a bound).
  room.untilTurn = options.stay == 0 && options.speak > 0;
  room.voice.device = options.sound;
  room.voice.capture_wav = options.voiceWav;
  room.account = options.account;
  room.password = options.password;
  const auto run = zorva::app::runRoomJoin(mainLoop, options.server, options.port, room);
  const std::string who = options.account.empty() ? std::string("guest") : options.account;
  if (run.signedIn)
    std::printf("room: %s (%u) %s channel %u\n", who.c_str(), run.uid, run.joined ? "joined" : "did not join", options.join);
  else
    std::printf("room: %s could not sign in, did not join channel %u\n", who.c_str(), options.join);
  for (const auto& member : run.members) std::printf("room: member %s\n", member.c_str());
  for (const auto& speaker : run.speakers) std::printf("room: speaker heard %s\n", speaker.c_str());
  for (const auto& line : run.textLines) std::printf("room: text %s\n", line.c_str());
  std::printf("room: %lld voice frames played", static_cast<long long>(run.framesPlayed));
  if (options.speak > 0) {
    if (run.gotTurn) {
      std::printf(", spoke %.1f s on the microphone", run.spokeSeconds);
    } else if (!run.queued) {
      std::printf(", no turn on the microphone (the queue was never joined)");
    } else if (run.aheadInQueue > 0) {
      std::printf(", no turn on the microphone in %lld s (%d still ahead in the queue)",
                  static_cast<long long>(run.roomSeconds), run.aheadInQueue);
    } else {
      std::printf(", no turn on the microphone in %lld s", static_cast<long long>(run.roomSeconds));
    }
  }
  std::printf("\n");
  return run.ok(options.speak > 0) ? 0 : 1;
}

// The pictures' own home folder, made fresh and removed at the end: drawing them never takes the
// first start, the guest's database or the settings of the home the window uses.
class PictureHome {
 public:
  bool make() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorva-screens-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return false;
    folder_ = pattern;
    ::setenv("ZORVA_HOME", folder_.c_str(), 1);
    return true;
  }
  ~PictureHome() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // One heap for every thread, set before the first thread starts. With an arena per thread a long
  // session in a room kept growing (16 to 38 KB a minute, left behind in the network threads'
  // arenas by lines made there and freed on the main thread); with one the heap gives it back.
  mallopt(M_ARENA_MAX, 1);
#endif
  Options options;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    printUsage();
    return 0;
  }
  if (!parse(argc, argv, options)) {
    printUsage();
    return 2;
  }
  PictureHome pictureHome;
  if (!options.screens.empty() && !options.home && !pictureHome.make()) {
    std::fprintf(stderr, "cannot make a home folder for the pictures\n");
    return 1;
  }
  // The crash handlers go in first, once the home folder (and so the log and caches folders) is known.
  zorva::app::installCrashHandlers(zorva::app::defaultCrashCaptureSettings());
  if (const char* password = std::getenv("ZORVA_PASSWORD")) options.password = password;
  if (options.password.empty()) options.password = "demo-password";

  zorva::RunLoop mainLoop;
  zorva::RunLoop::setMain(&mainLoop);
  auto& defaults = zorva::UserDefaults::standard();

  // A Qt platform chosen in the environment (QT_QPA_PLATFORM=vnc, xcb…) asks for the window too.
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  const bool qpaWindow = qpa != nullptr && *qpa != '\0' && std::strncmp(qpa, "offscreen", 9) != 0 &&
                         std::strncmp(qpa, "minimal", 7) != 0;
  const bool drawing = !options.screens.empty();
  const bool window = !drawing && !options.headless &&
                      (options.window || qpaWindow || zorva::ui::QtSession::displayAvailable());
  if (!drawing && !window && !options.headless) {
    std::printf("%s\n", zorva::app::kHeadlessWithoutDisplay);
    std::fflush(stdout);
    options.headless = true;
  }
  zorva::app::chooseStandardOutput(options.headless);

  // The shared start-up: the preparation and, unless another service is named, the embedded world.
  std::string error;
  auto startup = zorva::app::ProgramStartup::start(
      {zorva::app::ServiceAddress{options.server, options.port}, options.account, options.password, options.scale}, error);
  if (!startup) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  options.server = startup->service().address;
  options.port = startup->service().port;
  zorva::localpeers::LocalPeers* peers = startup->peers();
  const zorva::app::ServiceAddress& service = startup->service();
  const auto printLine = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };

  int status = 0;
  if (drawing) {
    // The embedded world's group tells a signed-in client its notice a moment after the login.
    const auto loginToldAll = [peers] {
      if (!peers) return true;
      const auto store = zorva::DBCenter::installed();
      const auto notices = store ? store->GetCommunityMessageByTitle(zorva::servicepeer::GroupWorld::kNoticeTitle)
                                 : std::nullopt;
      return notices && std::any_of(notices->begin(), notices->end(), [](const auto& notice) {
               return notice.content.find(zorva::servicepeer::GroupWorld::kNoticeText) != std::string::npos;
             });
    };
    status = zorva::app::drawScreens(mainLoop, options.screens, options.scale, service, printLine, loginToldAll);
  } else if (window) {
    zorva::app::ClientWindow::Options run;
    run.platform = options.platform;
    run.scale = options.scale;
    run.client.service = service;
    run.client.openLogin = options.login;
    run.client.soundDevice = options.sound;
    if (!options.gateway.empty()) {
      const auto colon = options.gateway.rfind(':');
      run.client.gateway = zorva::app::GatewayAddress{
          options.gateway.substr(0, colon), static_cast<std::uint16_t>(std::atoi(options.gateway.c_str() + colon + 1)),
          service.port};
    }
    run.report = printLine;
    status = zorva::app::runWindow(mainLoop, std::move(run));
  } else if (options.join != 0) {
    status = runRoom(mainLoop, options);
  } else if (options.directory) {
    zorva::app::HeadlessDirectoryOptions job;
    job.server = options.server;
    job.port = options.port;
    job.account = options.account;
    job.password = options.password;
    job.host = options.directoryHost.empty() ? zorva::channel::directoryHostSetting() : options.directoryHost;
    job.report = [](const std::string& line) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    };
    status = zorva::app::runHeadlessDirectory(mainLoop, job).ok() ? 0 : 1;
  } else if (!options.play.empty()) {
    zorva::app::RecordingPlayOptions play;
    play.address = options.play;
    play.voice.device = options.sound;
    play.report = [](const std::string& line) { std::printf("%s\n", line.c_str()); std::fflush(stdout); };
    status = zorva::app::runRecordingPlay(mainLoop, options.server, options.port, play).ok() ? 0 : 1;
  } else if (!options.upload.empty()) {
    zorva::app::HeadlessUploadOptions job;
    job.server = options.server;
    job.port = options.port;
    job.account = options.account;
    job.password = options.password;
    job.file = options.upload;
    job.uploadHost = options.uploadHost;
    if (job.uploadHost.empty()) job.uploadHost = defaults.string("RecordUploadHost");
    if (job.uploadHost.empty() && peers) job.uploadHost = peers->uploadUrl();
    job.report = [](const std::string& line) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    };
    const auto result = zorva::app::runHeadlessUpload(mainLoop, job);
    std::printf("%s: %s\n", options.account.c_str(), result.signedIn ? "signed in" : "not signed in");
    status = result.uploaded ? 0 : 1;
  } else {
    auto result = zorva::runDemoLogin(mainLoop, options.server, options.port, options.account, options.password);
    std::printf("%s: %s, %zu buddies\n", options.account.c_str(), result.loggedIn ? "signed in" : "not signed in",
                result.buddies.size());
    status = result.loggedIn ? 0 : 1;
    if (options.call != 0) {
      // The call run: the guest calls a user of the world, talks and hangs up.
      zorva::app::CallRunOptions call;
      call.callee = options.call;
      call.voice.device = options.sound;
      call.voice.capture_wav = options.voiceWav;
      call.stay = std::chrono::seconds(options.stay > 0 ? options.stay : 8);
      call.report = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
      if (peers) call.voice_at_proxy = [peers](std::uint32_t uid) { return peers->voicePacketsFrom(uid); };
      const auto run = zorva::app::runCall(mainLoop, options.server, options.port, call);
      if (!run.ok()) status = 1;
    } else {
    // The voice run: a guest joins the demonstration channel, speaks and is heard.
    zorva::app::ChannelVoiceOptions voice;
    voice.voice.device = options.sound;
    voice.voice.capture_wav = options.voiceWav;
    if (peers) voice.voice_at_proxy = [peers](std::uint32_t uid) { return peers->voicePacketsFrom(uid); };
    const auto run = zorva::app::runChannelVoice(mainLoop, options.server, options.port, voice);
    printLine(zorva::app::channelVoiceReport(voice.channel, run));
    if (!run.ok()) status = 1;
    }
  }
  startup.reset();
  zorva::RunLoop::setMain(nullptr);
  // No picture or voice transfer runs on into the process's exit (static objects go then).
  zorva::NetworkTaskMgr2::finishSharedTransfers();
  return status;
}
