#pragma once

// What the voice-note views ask of the audio manager, and what it reports back to them. The
// application installs the audio manager behind VoiceNoteAudioPort; tests install a fake.
//
// Threads: the port is called on the main thread. RecordProtocol reports come on the recording
// thread, AudioPlayProgressProtocol reports on the playing thread; receivers store plain values
// and hand drawing to the main thread without waiting.

#include <filesystem>
#include <memory>

#include "foundation/ports/Port.h"

namespace zorva::ui {

class RecordProtocol {
 public:
  virtual ~RecordProtocol() = default;
  // The level and the milliseconds recorded so far, each time a piece was written.
  virtual void recordInfo(int level, double milliseconds) = 0;
};

class AudioPlayProgressProtocol {
 public:
  virtual ~AudioPlayProgressProtocol() = default;
  virtual void playDidStarted() = 0;
  virtual void progressInfo(int percent) = 0;
  // completed: the note played to its end (false: stopped or failed).
  virtual void playDidStopped(bool completed) = 0;
};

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
