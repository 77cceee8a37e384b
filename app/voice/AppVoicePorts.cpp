#include "app/voice/AppVoicePorts.h"

#include "channel/media/AudioMiddleBiz.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"

namespace zorva::app {

void AppAudioClient::channel_voice(bool on) {
  const auto facade = channel::AudioMiddleBiz::shareObj();
  if (!facade) return;
  if (on)
    facade->turnOnChannelVoiceByConversation();
  else
    facade->turnOffChannelVoiceByConversation();
}

void AppAudioClient::loudspeaker(bool on) {
  if (const auto facade = channel::AudioMiddleBiz::shareObj()) facade->switchOuterSpeakerOn(on);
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
