#include "app/voice/AppVoicePorts.h"

#include "channel/media/AudioMiddleBiz.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toaster.h"
#include "recordings/FileService.h"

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

void AppAudioClient::toast(const std::string& text) {
  Utils::logf(LogModule::kAudio, LogLevel::kInfo, "toast: {}", text);
  post_main([text] { ui::Toaster::showWarning(text); });
}

void AppAudioClient::errorToast(const std::string& text) {
  Utils::logf(LogModule::kAudio, LogLevel::kWarning, "error toast: {}", text);
  post_main([text] { ui::Toaster::showBad(text); });
}

void AppAudioClient::alert(const std::string& title, const std::string& text) {
  Utils::logf(LogModule::kAudio, LogLevel::kWarning, "alert: {}: {}", title, text);
  post_main([title, text] {
    // Without a window (a headless run) the alert's words go where toasts go.
    if (!ui::Application::hasShared()) return ui::Toaster::showBad(title + ": " + text);
    auto box = std::make_shared<ui::AlertView>(title, text, std::weak_ptr<ui::AlertViewDelegate>{}, std::string("确定"));
    box->show();
  });
}

void AppAudioClient::post_main(std::function<void()> work) {
  if (RunLoop* loop = RunLoop::main()) loop->post(std::move(work));
}

std::string AppAudioClient::cached_record_path(const std::string& url) {
  const auto files = FileService::shareFileService();
  if (!files || url.empty()) return {};
  return files->getLocalFormatAudioFilePathFromUrl(url).string();
}

// The one temporary recording: the chat and the studio move it from there when it is done.
std::string AppAudioClient::temp_voice_note_path() { return Utils::getTempAudioFilePath().string(); }

std::string AppAudioClient::voice_folder() { return (AppFolders::shared().caches() / "voice").string(); }

}  // namespace zorva::app
