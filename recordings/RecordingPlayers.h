#pragma once
// The audio manager's players built on the streamer: the online streamer of published recordings,
// and the sound player that plays downloaded recordings (".m4a", ".mp3", ".aac") through the same
// file stream parser and output queue, leaving other sounds (WAV ring tones) to another player.
// Main thread only; the players' reports come on the main thread (Options::postMain).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/client/AudioPorts.h"
#include "platform/NotificationCenter.h"
#include "recordings/AudioStreamer.h"

namespace zorva {

struct RecordingPlayerOptions {
  std::function<std::vector<std::string>()> downloadUrls;
  // The streamer's own temporary file, and the folder a whole download is kept in (named as the
  // audio manager looks for it: local_audio_path_for_url).
  std::filesystem::path tempFile;
  std::string voiceFolder;
  media::AudioOutputQueue::DeviceFactory makeDevice;
  std::function<void(std::function<void()>)> postMain;
  std::function<void(const std::string&)> showError;
  std::function<void(const std::string&, const std::string&)> showAlert;
};

// One streamer at a time: a new start stops the one before.
class StreamedRecordingPlayer final : public media::StreamerPort {
 public:
  explicit StreamedRecordingPlayer(RecordingPlayerOptions options) : options_(std::move(options)) {}
  ~StreamedRecordingPlayer() override { stop(); }
  // `changed` hears 1 while the streamer waits, 2 while it plays and 0 once it is idle again.
  bool start(const std::string& url, std::function<void(int state)> changed) override;
  void stop() override;
  // The position of the recording playing, or where the last one stopped.
  double progress_seconds() override { return streamer_ ? streamer_->progress() : lastSeconds_; }
  void interruption(bool began) override {
    if (streamer_) streamer_->handleInterruptionChangeToState(began ? 1 : 0);
  }
  AudioStreamer* streamer() { return streamer_.get(); }

 private:
  RecordingPlayerOptions options_;
  NotificationCenter center_;
  std::unique_ptr<AudioStreamer> streamer_;
  double lastSeconds_ = 0;
};

// Plays local recordings through a streamer reading the file; hands everything else to `others`.
class RecordingSoundPlayer final : public media::SoundPlayerPort {
 public:
  RecordingSoundPlayer(RecordingPlayerOptions options, std::shared_ptr<media::SoundPlayerPort> others)
      : options_(std::move(options)), others_(std::move(others)) {}
  ~RecordingSoundPlayer() override { stop(); }
  // Recordings play once (`loops` is for sounds); `finished` runs on the main thread.
  bool play(const std::string& path, int loops, std::function<void(bool ok)> finished) override;
  void stop() override;
  bool playing() override;
  double current_seconds() override;

  static bool isRecordingFile(const std::string& path);

 private:
  RecordingPlayerOptions options_;
  std::shared_ptr<media::SoundPlayerPort> others_;
  NotificationCenter center_;
  std::unique_ptr<AudioStreamer> streamer_;
};

}  // namespace zorva
