#pragma once

// What the voice-note views ask of the audio manager. The views receive its reports through the
// audio manager's own interfaces (media/client/VoiceNoteProtocols.h). The application installs the
// audio manager behind VoiceNoteAudioPort (im/chat/VoiceNoteAdapters.h); tests install a fake.
// The port is called on the main thread.

#include <filesystem>
#include <memory>

#include "foundation/ports/Port.h"
#include "media/client/VoiceNoteProtocols.h"

namespace zorva::ui {

// The views implement the audio manager's own report interfaces.
using media::AudioPlayProgressProtocol;
using media::RecordProtocol;

class VoiceNoteAudioPort {
 public:
  virtual ~VoiceNoteAudioPort() = default;
  virtual void setRecordDelegate(std::weak_ptr<RecordProtocol> delegate) = 0;
  // Plays one note at a time: a new note ends the one playing first.
  virtual bool startPlayFile(const std::filesystem::path& path, std::weak_ptr<AudioPlayProgressProtocol> delegate) = 0;
  // Ends the playback; its delegate gets playDidStopped(false).
  virtual void stopPlayFile() = 0;
  [[nodiscard]] virtual bool isValidAudioFile(const std::filesystem::path& path) const = 0;
  // When that file plays now, the delegate receives its progress from here on: true.
  virtual bool attachVoicePlayerUI(std::weak_ptr<AudioPlayProgressProtocol> delegate,
                                   const std::filesystem::path& path) = 0;
  virtual void detachVoicePlayerUI() = 0;

  static std::shared_ptr<VoiceNoteAudioPort> shared() { return PortSlot<VoiceNoteAudioPort>::get(); }
  static void setShared(std::shared_ptr<VoiceNoteAudioPort> port) { PortSlot<VoiceNoteAudioPort>::set(std::move(port)); }
};

}  // namespace zorva::ui
