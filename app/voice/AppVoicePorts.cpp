#include "app/voice/AppVoicePorts.h"

#include <ctime>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"

namespace zorva::app {

void AppGluePorts::speaker_changed(std::uint32_t uid, std::uint32_t ssid, bool started) {
  if (started) ++speakers_started_;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "speaker {} {} in sub-channel {}", uid,
              started ? "started" : "ended", ssid);
}

void AppGluePorts::set_media_front_ip(const std::string& ip) {
  {
    std::lock_guard guard(lock_);
    front_ip_ = ip;
  }
  ++tcp_logins_;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "media login: tcp at {}", ip);
}

void AppGluePorts::login_channel_audio_fail(int code) {
  // The UDP login (5) reaches the facade as a channel event like any other; it is the one the run
  // waits for, so it gets its own line.
  if (code == 5) {
    ++udp_logins_;
    Utils::log(LogModule::kChannel, LogLevel::kInfo, "media login: udp");
    return;
  }
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "media channel event {}", code);
}

void AppGluePorts::post_notification(const std::string& name) {
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "notification {}", name);
}

void AppGluePorts::media_server_switch(bool voice, bool text) {
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "media switches: voice {}, text {}", voice ? "on" : "off",
              text ? "on" : "off");
}

void AppGluePorts::public_text(const media::PubTextLine& line) {
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "public text from {}: {}", line.uid, line.text);
}

std::string AppGluePorts::time_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "(%H:%M:%S)", &local);
  return text;
}

void AppGluePorts::device_lost(bool lost) {
  Utils::logf(LogModule::kChannel, LogLevel::kWarning, "sound device {}", lost ? "lost" : "back");
}

std::string AppGluePorts::media_front_ip() const {
  std::lock_guard guard(lock_);
  return front_ip_;
}

void AppAudioClient::channel_voice(bool on) {
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "channel voice {}", on ? "on" : "off");
}

void AppAudioClient::loudspeaker(bool on) {
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "loudspeaker {}", on ? "on" : "off");
}

void AppAudioClient::toast(const std::string& text) { Utils::logf(LogModule::kChannel, LogLevel::kInfo, "toast: {}", text); }

void AppAudioClient::post_main(std::function<void()> work) {
  if (RunLoop* loop = RunLoop::main()) loop->post(std::move(work));
}

std::string AppAudioClient::cached_record_path(const std::string&) { return {}; }

std::string AppAudioClient::temp_voice_note_path() {
  return (AppFolders::shared().temporary() / "voice-note.aud").string();
}

std::string AppAudioClient::voice_folder() { return (AppFolders::shared().caches() / "voice").string(); }

}  // namespace zorva::app
