#include "recordings/RecordingPlayers.h"

#include <algorithm>
#include <cctype>

#include "media/client/AudioMgr.h"

namespace zorva {

namespace {

AudioStreamerEnvironment environmentFor(const RecordingPlayerOptions& o, NotificationCenter& center) {
  AudioStreamerEnvironment env;
  env.downloadUrls = o.downloadUrls;
  env.tempFile = o.tempFile;
  env.makeDevice = o.makeDevice;
  env.postMain = o.postMain;
  env.showError = o.showError;
  env.showAlert = o.showAlert;
  env.center = &center;
  return env;
}

}  // namespace

bool StreamedRecordingPlayer::start(const std::string& url, std::function<void(int)> changed) {
  stop();
  AudioStreamerEnvironment env = environmentFor(options_, center_);
  // Kept under the digest of the whole address, not its last part: recordings whose addresses end
  // alike would share one copy and play each other's sound (see local_audio_path_for_url).
  if (!options_.voiceFolder.empty()) env.localFile = media::local_audio_path_for_url(options_.voiceFolder, url);
  streamer_ = std::make_unique<AudioStreamer>(url, std::move(env));
  AudioStreamer* streamer = streamer_.get();
  center_.addObserver(this, AudioStreamer::kStatusChangedNotification, streamer,
                      [streamer, changed = std::move(changed)](const Notification&) {
                        if (!changed) return;
                        if (streamer->isIdle()) {
                          changed(0);
                        } else if (streamer->isPlaying()) {
                          changed(2);
                        } else if (streamer->isWaiting()) {
                          changed(1);
                        }
                      });
  streamer_->start();
  return true;
}

void StreamedRecordingPlayer::stop() {
  center_.removeObserver(this);
  if (streamer_) {
    streamer_->stop();
    lastSeconds_ = streamer_->progress();
  }
  streamer_.reset();
}

bool RecordingSoundPlayer::isRecordingFile(const std::string& path) {
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "m4a" || ext == "mp3" || ext == "aac" || ext == "mp4";
}

bool RecordingSoundPlayer::play(const std::string& path, int loops, std::function<void(bool)> finished) {
  stop();
  if (!isRecordingFile(path)) return others_ && others_->play(path, loops, std::move(finished));
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  AudioStreamerEnvironment env = environmentFor(options_, center_);
  env.downloadUrls = [] { return std::vector<std::string>{"file://"}; };
  env.writeToFile = false;
  env.showError = nullptr;  // the audio manager tells the user why a file does not play
  const std::string absolute = std::filesystem::absolute(path, error).string();
  streamer_ = std::make_unique<AudioStreamer>(absolute, std::move(env));
  AudioStreamer* streamer = streamer_.get();
  center_.addObserver(this, AudioStreamer::kStatusChangedNotification, streamer,
                      [streamer, finished = std::move(finished)](const Notification&) {
                        if (finished && streamer->isIdle()) finished(streamer->errorCode() == AudioStreamer::kNoError);
                      });
  streamer_->start();
  return true;
}

void RecordingSoundPlayer::stop() {
  center_.removeObserver(this);
  if (streamer_) streamer_->stop();
  streamer_.reset();
  if (others_) others_->stop();
}

bool RecordingSoundPlayer::playing() {
  if (streamer_) return !streamer_->isIdle();
  return others_ && others_->playing();
}

double RecordingSoundPlayer::current_seconds() {
  if (streamer_) return streamer_->progress();
  return others_ ? others_->current_seconds() : 0;
}

}  // namespace zorva
