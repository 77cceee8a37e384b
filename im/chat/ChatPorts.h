#pragma once

// What the chat screen asks of the audio manager for recording a voice note; the application
// installs the audio manager behind it (AudioMgrRecorder), tests a fake that writes the file.

#include <cstdint>
#include <memory>

#include "foundation/ports/Port.h"

namespace zorva::media {
class AudioMgr;
}

namespace zorva::im {

class ChatRecorderPort {
 public:
  virtual ~ChatRecorderPort() = default;
  // Records a voice note into the temporary voice-note file; false when the device cannot record.
  virtual bool startRecordToFile() = 0;
  // Ends the recording: the milliseconds recorded.
  virtual std::int32_t stopRecordToFile() = 0;
  // Stops any voice-note playback.
  virtual void reset() = 0;

  static std::shared_ptr<ChatRecorderPort> shared() { return PortSlot<ChatRecorderPort>::get(); }
  static void setShared(std::shared_ptr<ChatRecorderPort> port) { PortSlot<ChatRecorderPort>::set(std::move(port)); }
};

class AudioMgrRecorder : public ChatRecorderPort {
 public:
  explicit AudioMgrRecorder(std::shared_ptr<media::AudioMgr> audio) : audio_(std::move(audio)) {}
  bool startRecordToFile() override;
  std::int32_t stopRecordToFile() override;
  void reset() override;

 private:
  std::shared_ptr<media::AudioMgr> audio_;
};

}  // namespace zorva::im
