#pragma once

// The device services on a desktop: local notifications go to the application (whose sink shows
// them or logs them), short sounds play on the sound server, a vibration marks the window and
// buzzes (ui::Vibration), and there is no text messaging. Any thread may call; the application is
// reached on the main loop.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/ports/SystemServicesPort.h"

namespace zorva {
class RunLoop;
}

namespace zorva::ui {
class Application;
}

namespace zorva::app {

// Plays short sound files one after another on a thread of its own, so a caller never waits for
// the sound server. A file that does not read as 16-bit PCM WAV, or a missing sound server, is
// logged and skipped.
class SoundEffects {
 public:
  // How a file's samples reach the speakers; the default plays them on the sound server.
  using Output = std::function<bool(const std::filesystem::path& file)>;
  explicit SoundEffects(Output output = {});
  ~SoundEffects();
  SoundEffects(const SoundEffects&) = delete;
  SoundEffects& operator=(const SoundEffects&) = delete;

  void play(const std::filesystem::path& file);
  // Waits until every queued sound has been handed to the output (tests).
  void drain();

 private:
  void run();

  Output output_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::filesystem::path> queue_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// Plays a 16-bit PCM WAV file on the user's sound server; false (logged) when it cannot.
bool playOnSoundServer(const std::filesystem::path& file);

// The application's desktop sinks, where none is set: an address opens in the desktop's browser
// (http and https only); a local notification is logged, asks for the window's attention and plays
// its sound through the installed device services.
void installDesktopApplicationSinks(ui::Application& application);

class DesktopSystemServices : public SystemServicesPort {
 public:
  DesktopSystemServices(RunLoop& mainLoop, std::shared_ptr<SoundEffects> sounds = std::make_shared<SoundEffects>());

  void cancelAllLocalNotifications() override;
  void scheduleLocalNotification(const std::string& alertBody, const std::string& alertAction,
                                 const std::string& soundName, int badgeNumber) override;
  void playSystemSound(const std::filesystem::path& file) override;
  void playVibrate(int soundId) override;
  // The vibration's buzz: "vibrate.wav" on this object's sounds.
  void installVibrationBuzz();
  bool canSendText() const override { return false; }

 private:
  RunLoop& loop_;
  std::shared_ptr<SoundEffects> sounds_;
};

}  // namespace zorva::app
