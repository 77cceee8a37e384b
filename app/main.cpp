// The client's entry point: installs the crash handlers, prepares the application folders, the
// defaults, the logger and the main run loop, starts the embedded local service peer unless another
// service is named, then either shows the client's window (on a display, or when asked), draws the
// screens to PNG files (--screens), or signs in, reports the buddy list it received and signs out
// (--headless). Without a display and without any of these it says what works instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/CrashCapture.h"
#include "app/voice/ChannelVoiceRun.h"
#include "app/ui/Screens.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "media/base/MediaLog.h"
#include "media/codecs/TableSetCodecs.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/qt/QtSession.h"
#include "protocol/envelope/ProtocolLog.h"
#include "service/biz/DemoSession.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/BindingWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"
#include "tools/servicepeer/ChatWorld.h"
#include "tools/servicepeer/GuestWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace {

constexpr const char* kBundleVersion = "1.0.0";  // as data/Info.plist and the launch settings say
constexpr const char* kBundleBuild = "1";

struct Options {
  std::string server;  // empty: the embedded local peer
  std::uint16_t port = 0;
  std::string account = "alice";
  std::string password;
  bool headless = false;  // the sign-in job and its report, then the guest's voice run
  std::string sound;      // the voice run's sound device: "" (the sound server, else null), null, file
  std::string voiceWav;   // a WAV file (8000 Hz mono) the voice run speaks from
  std::string screens;    // draw the screens to this folder
  bool window = false;    // show the window even without a display variable (e.g. on VNC)
  bool login = false;     // open the login screen over the home tabs at start
  std::string platform;   // Qt platform of the window
  double scale = 1;
};

void printUsage() {
  std::puts(
      "usage: zorva [--home <folder>] [--server <address> --port <port>] [--window] [--login]\n"
      "             [--platform <qt platform>] [--scale <factor>]\n"
      "       zorva --screens <folder> [--scale <factor>]\n"
      "       zorva --headless [--account <name>] [--sound <device>] [--voice-wav <file>]\n"
      "  --home <folder>     keep documents, caches and settings there\n"
      "                      (default: $ZORVA_HOME, else ~/.local/share/zorva)\n"
      "  --server, --port    use that service instead of the embedded local peer\n"
      "  --headless          sign in without a window, report the buddy list received and sign out;\n"
      "                      then a guest joins channel 87001, speaks and is heard (the voice run)\n"
      "  --sound <device>    the voice run's sound device: pulse, null or file (default: the sound\n"
      "                      server when one answers, else null)\n"
      "  --voice-wav <file>  the voice run speaks this WAV file (8000 Hz mono) through the file device\n"
      "  --account <name>    the account --headless signs in with (default: alice); the password is\n"
      "                      read from $ZORVA_PASSWORD\n"
      "  --window            show the client's window (the default on a display or with\n"
      "                      QT_QPA_PLATFORM set); it signs in as a guest\n"
      "  --login             open the login screen over the home tabs at start (leaving it keeps the\n"
      "                      guest session)\n"
      "  --platform <name>   the window's Qt platform; vnc:port=5900 serves it over VNC on 127.0.0.1\n"
      "                      only\n"
      "  --scale <factor>    window or picture pixels per point (default 1: 320x480)\n"
      "  --screens <folder>  draw every screen to <folder>/<name>.png without a display");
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
    if (i + 1 >= argc) return false;
    std::string value = argv[++i];
    if (flag == "--home") {
      ::setenv("ZORVA_HOME", value.c_str(), 1);
    } else if (flag == "--server") {
      options.server = value;
    } else if (flag == "--port") {
      options.port = static_cast<std::uint16_t>(std::atoi(value.c_str()));
    } else if (flag == "--account") {
      options.account = value;
      options.headless = true;
    } else if (flag == "--sound") {
      options.sound = value;
      options.headless = true;
    } else if (flag == "--voice-wav") {
      options.voiceWav = value;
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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    printUsage();
    return 0;
  }
  if (!parse(argc, argv, options)) {
    printUsage();
    return 2;
  }
  // The crash handlers go in first, once the home folder (and so the log and caches folders) is known.
  zorva::app::installCrashHandlers(zorva::app::defaultCrashCaptureSettings(kBundleVersion, kBundleBuild));
  if (const char* password = std::getenv("ZORVA_PASSWORD")) options.password = password;
  if (options.password.empty()) options.password = "demo-password";

  zorva::RunLoop mainLoop;
  zorva::RunLoop::setMain(&mainLoop);
  zorva::ProtocolLog::setSink([](int module, int level, std::string_view text) {
    zorva::Utils::log(static_cast<std::uint32_t>(module), static_cast<std::uint32_t>(level), text);
  });
  // The media engine says what it does through the log from the start, not on standard output.
  zorva::media::media_set_log_hook(zorva::mediaLogSink);
  const auto& folders = zorva::AppFolders::shared();
  auto& defaults = zorva::UserDefaults::standard();
  std::string lastBoot = defaults.string("LastBootVersion");
  defaults.set("LastBootVersion", kBundleVersion);
  defaults.synchronize();
  zorva::Utils::logf(zorva::LogModule::kService, zorva::LogLevel::kInfo, "zorva {} (previous start: {}), documents in {}",
                     kBundleVersion, lastBoot.empty() ? "none" : lastBoot, folders.documents().string());
  // The codecs' table files: from the folder the setting "CodecTablesFolder" names, else data/codecs.
  std::string codecTables = defaults.string("CodecTablesFolder");
  if (codecTables.empty()) codecTables = (folders.resources() / "codecs").string();
  for (const auto& set : zorva::media::codec_load_table_sets(codecTables)) {
    zorva::Utils::logf(zorva::LogModule::kAudio, zorva::LogLevel::kInfo, "{}", zorva::media::describe(set));
  }

  // A Qt platform chosen in the environment (QT_QPA_PLATFORM=vnc, xcb…) asks for the window too.
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  const bool qpaWindow = qpa != nullptr && *qpa != '\0' && std::strncmp(qpa, "offscreen", 9) != 0 &&
                         std::strncmp(qpa, "minimal", 7) != 0;
  const bool drawing = !options.screens.empty();
  const bool window = !drawing && !options.headless &&
                      (options.window || qpaWindow || zorva::ui::QtSession::displayAvailable());
  if (!drawing && !window && !options.headless) {
    std::printf("%s\n", zorva::app::kWaysWithoutDisplay);
    zorva::RunLoop::setMain(nullptr);
    return 0;
  }

  // The embedded peers on loopback: the service answers the key exchange, the logins, the buddy list,
  // channel joins (naming the media proxy peer) and, for a guest, a small world of three users and
  // their offline messages; the media proxy carries the channels' voice.
  std::unique_ptr<zorva::localpeers::LocalPeers> peers;
  std::unique_ptr<zorva::servicepeer::GuestWorld> world;
  std::unique_ptr<zorva::servicepeer::ChatMediaServer> chatMedia;  // chat pictures and voice notes
  std::unique_ptr<zorva::servicepeer::ChatWorld> chats;            // the world's users answer chats
  std::unique_ptr<zorva::servicepeer::AccountWorld> accounts;  // logins, resets and registrations
  std::unique_ptr<zorva::servicepeer::BindingWorld> bindings;  // one-key registration, password and binding answers
  if (options.server.empty()) {
    zorva::localpeers::LocalPeers::Options local;
    local.buddies.clear();
    for (const auto& person : zorva::servicepeer::GuestWorld::people()) local.buddies.push_back(person.uid);
    local.behaviour = zorva::servicepeer::AccountWorld::behaviour();
    chatMedia = zorva::servicepeer::ChatMediaServer::start();
    if (chatMedia) {
      local.behaviour.mediaUploadUrls = {chatMedia->uploadUrl()};
      local.behaviour.mediaDownloadUrls = {chatMedia->downloadPrefix()};
    }
    peers = zorva::localpeers::LocalPeers::start(local);
    if (!peers) {
      std::fprintf(stderr, "cannot start the local peers\n");
      return 1;
    }
    options.server = zorva::localpeers::LocalPeers::kAddress;
    options.port = peers->servicePort();
    auto& peer = peers->service();
    world = std::make_unique<zorva::servicepeer::GuestWorld>(peer);
    chats = std::make_unique<zorva::servicepeer::ChatWorld>(
        peer, zorva::servicepeer::ChatWorld::Options{local.buddies, local.buddies.front(), std::chrono::milliseconds(1500),
                                                     chatMedia.get()});
    accounts = zorva::servicepeer::AccountWorld::withDemoAccount(peer);
    accounts->setLeaveBindingRequests(true);
    // The account the headless job signs in with exists in the embedded world too.
    if (!accounts->hasAccount(options.account)) accounts->addAccount(options.account, options.password, 20001);
    zorva::servicepeer::AccountScript bindingScript;
    bindingScript.onlyBindingRequests = true;
    bindings = std::make_unique<zorva::servicepeer::BindingWorld>(peer, bindingScript);
    zorva::Utils::logf(zorva::LogModule::kService, zorva::LogLevel::kInfo, "local service peer on {}:{}", options.server,
                       options.port);
  }
  const zorva::app::ServiceAddress service{options.server, options.port};

  // Named images come at 2x for a window or pictures of scale 2 or more.
  zorva::ui::Image::setDisplayScale(options.scale);
  int status = 0;
  if (drawing) {
    status = zorva::app::drawScreens(mainLoop, options.screens, options.scale, service);
  } else if (window) {
    status = zorva::app::runWindow(mainLoop, options.platform, options.scale, service, options.login);
  } else {
    auto result = zorva::runDemoLogin(mainLoop, options.server, options.port, options.account, options.password);
    std::printf("%s: %s, %zu buddies\n", options.account.c_str(), result.loggedIn ? "signed in" : "not signed in",
                result.buddies.size());
    status = result.loggedIn ? 0 : 1;
    // The voice run: a guest joins the demonstration channel, speaks and is heard.
    zorva::app::ChannelVoiceOptions voice;
    voice.voice.device = options.sound;
    voice.voice.capture_wav = options.voiceWav;
    if (peers) voice.voice_at_proxy = [&peers](std::uint32_t uid) { return peers->voicePacketsFrom(uid); };
    const auto run = zorva::app::runChannelVoice(mainLoop, options.server, options.port, voice);
    std::printf("guest: %s channel %u, media login %s, %d voice packets sent, %lld frames heard, %lld echo frames played\n",
                run.joined ? "joined" : "did not join", voice.channel, run.mediaLoggedIn ? "done" : "failed",
                run.voiceSent, static_cast<long long>(run.voiceHeard), static_cast<long long>(run.framesPlayed));
    if (!run.ok()) status = 1;
  }
  bindings.reset();
  accounts.reset();
  chats.reset();
  world.reset();
  peers.reset();
  chatMedia.reset();
  zorva::RunLoop::setMain(nullptr);
  return status;
}
