#include "app/delegate/DesktopSystemServices.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include "app/delegate/VersionRules.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "media/device/PulseDevice.h"
#include "media/device/Wav.h"
#include "platform/RunLoop.h"
#include "platform/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Vibration.h"
#include "platform/ui/qt/DesktopBrowser.h"

namespace zorva::app {

bool playOnSoundServer(const std::filesystem::path& file) {
  // Where no sound server can be, the client library is not loaded for nothing.
  if (!media::pulse_server_may_answer("")) {
    Utils::logf(LogModule::kService, LogLevel::kInfo, "sound {} not played: no sound server", file.filename().string());
    return false;
  }
  const auto read = media::wav_read_file(file.string());
  if (!read.wav) {
    Utils::logf(LogModule::kService, LogLevel::kWarning, "sound {} not played: {}", file.filename().string(), read.error);
    return false;
  }
  const auto& wav = *read.wav;
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = static_cast<std::uint32_t>(wav.format.rate);
  spec.channels = static_cast<std::uint8_t>(wav.format.channels);
  int error = 0;
  pa_simple* stream = pa_simple_new(nullptr, "zorva", PA_STREAM_PLAYBACK, nullptr, "event sound", &spec, nullptr, nullptr, &error);
  if (stream == nullptr) {
    Utils::logf(LogModule::kService, LogLevel::kInfo, "sound {} not played: {}", file.filename().string(), pa_strerror(error));
    return false;
  }
  const bool played = pa_simple_write(stream, wav.samples.data(), wav.samples.size() * sizeof(std::int16_t), &error) == 0 &&
                      pa_simple_drain(stream, &error) == 0;
  if (!played) Utils::logf(LogModule::kService, LogLevel::kInfo, "sound {} cut short: {}", file.filename().string(), pa_strerror(error));
  pa_simple_free(stream);
  return played;
}

SoundEffects::SoundEffects(Output output) : output_(output ? std::move(output) : Output(playOnSoundServer)) {
  thread_ = std::thread([this] { run(); });
}

SoundEffects::~SoundEffects() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SoundEffects::play(const std::filesystem::path& file) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(file);
  }
  wake_.notify_one();
}

void SoundEffects::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void SoundEffects::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    const auto file = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    output_(file);
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

DesktopSystemServices::DesktopSystemServices(RunLoop& mainLoop, std::shared_ptr<SoundEffects> sounds)
    : loop_(mainLoop), sounds_(std::move(sounds)) {}

void DesktopSystemServices::cancelAllLocalNotifications() {
  loop_.perform([] { ui::Application::shared().cancelAllLocalNotifications(); }, false);
}

void DesktopSystemServices::scheduleLocalNotification(const std::string& alertBody, const std::string& alertAction,
                                                      const std::string& soundName, int badgeNumber) {
  ui::LocalNotification notification;
  notification.alertBody = alertBody;
  notification.alertAction = alertAction;
  notification.soundName = soundName;
  notification.applicationIconBadgeNumber = badgeNumber;
  loop_.perform([notification] { ui::Application::shared().presentLocalNotificationNow(notification); }, false);
}

void DesktopSystemServices::playSystemSound(const std::filesystem::path& file) { sounds_->play(file); }

void DesktopSystemServices::installVibrationBuzz() {
  const auto buzz = AppFolders::shared().resource("vibrate.wav");
  if (buzz.empty()) {
    Utils::log(LogModule::kService, LogLevel::kWarning, "vibrate.wav is not shipped: a vibration only marks the window");
    return;
  }
  ui::Vibration::setBuzz([sounds = sounds_, buzz] { sounds->play(buzz); });
}

// A desktop has no motor: the window asks for attention and the buzz plays (ui::Vibration).
void DesktopSystemServices::playVibrate(int soundId) {
  loop_.perform(
      [soundId] {
        const int outputs = ui::Vibration::vibrate();
        Utils::logf(LogModule::kService, LogLevel::kDebug, "vibrate (sound id {}): {} of the window's attention and the buzz",
                    soundId, outputs);
      },
      false);
}

void installDesktopApplicationSinks(ui::Application& application) {
  if (!application.openURLSink) {
    application.openURLSink = [](const std::string& url) { return isWebAddress(url) && ui::openInDesktopBrowser(url); };
  }
  if (!application.localNotificationSink) {
    application.localNotificationSink = [](const ui::LocalNotification& notification) {
      Utils::logf(LogModule::kService, LogLevel::kInfo, "notification: {}", notification.alertBody);
      ui::Vibration::requestAttention();
      const auto sound = notification.soundName.empty() ? std::filesystem::path()
                                                        : AppFolders::shared().resource(notification.soundName);
      const auto services = SystemServicesPort::shared();
      if (!sound.empty() && services) services->playSystemSound(sound);
    };
  }
}

}  // namespace zorva::app
