// The audio manager's recordings side: the studio's record and replay, playback of a recording by
// its URL (cached record file, downloaded file, online stream) and local sounds.
#include <filesystem>

#include "foundation/digest/Digest.h"
#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "media/client/AudioMgr.h"

namespace zorva::media {

namespace {

void log(std::uint32_t level, std::string_view text) { Utils::log(LogModule::kAudio, level, text); }

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Studio events arrive on the studio's threads and go on to the main thread without waiting.
class AudioMgr::SocAudioRecordObserver final : public IAudioStudioRecordObserver {
 public:
  explicit SocAudioRecordObserver(AudioMgr& mgr) : mgr_(mgr), alive_(mgr.alive_) {}
  void OnRecordStopped(AudioStudioReason reason) override {
    auto alive = alive_;
    AudioMgr* mgr = &mgr_;
    mgr_.ports_.client->post_main([mgr, alive, reason] {
      if (*alive) mgr->performRecordStoppedOnMainThread(reason);
    });
  }

 private:
  AudioMgr& mgr_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

class AudioMgr::SocAudioReplayObserver final : public IAudioStudioReplayObserver {
 public:
  explicit SocAudioReplayObserver(AudioMgr& mgr) : mgr_(mgr), alive_(mgr.alive_) {}
  void OnReplayStopped(AudioStudioReason reason, std::uint32_t) override {
    auto alive = alive_;
    AudioMgr* mgr = &mgr_;
    // Read on the replay's thread as it ends: a start or stop since then makes this end stale.
    const unsigned run = mgr_.replay_run_.load();
    mgr_.ports_.client->post_main([mgr, alive, reason, run] {
      if (*alive) mgr->replay_ended(reason, run);
    });
  }

 private:
  AudioMgr& mgr_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

std::string local_audio_path_for_url(const std::string& voice_folder, const std::string& url) {
  const auto digest = Utils::strMd5(url);
  const std::string ext = ends_with(url, ".m4a") ? ".m4a" : ".mp3";
  return (std::filesystem::path(voice_folder) / (digest.value_or("download") + ext)).string();
}

bool AudioMgr::switchPrerecordOn(bool on) {
  Utils::logf(LogModule::kAudio, LogLevel::kDebug, "AudioMgr switchPrerecordOn: {}", on ? 1 : 0);
  return studio_.RecordSwitchPrerecord(on) == 1;
}

bool AudioMgr::isSocRecording() { return studio_.RecordState(); }

bool AudioMgr::startSocRecord(const std::string& path, SocAudioRecordProtocol* delegate, std::uint32_t* prerecorded_ms) {
  setSocAudioRecordDelegate(delegate);
  if (!record_observer_) record_observer_ = std::make_shared<SocAudioRecordObserver>(*this);
  std::uint32_t pre = 0;
  const bool ok = studio_.RecordStart(path.c_str(), record_observer_.get(), &pre) == 1;
  Utils::logf(LogModule::kAudio, LogLevel::kDebug, "AudioMgr startSocRecord: {} prerecordLength:{}", path, pre);
  if (!ok) log(LogLevel::kError, "startSocRecord failed!!! ");
  if (ok && prerecorded_ms) *prerecorded_ms = pre;
  return ok;
}

bool AudioMgr::stopSocRecord(std::uint32_t* total_ms) {
  std::uint32_t total = 0;
  const bool ok = studio_.RecordStop(&total, nullptr) == 1;
  // The caller is done with the take and learns its end from the answer; a studio report still on
  // its way to the main thread must not reach a delegate that may be gone by then.
  setSocAudioRecordDelegate(nullptr);
  Utils::logf(LogModule::kAudio, LogLevel::kDebug, "stopSocRecord with totalTime:{}", total);
  if (!ok) log(LogLevel::kError, "stopSocRecord failed!!! ");
  if (ok && total_ms) *total_ms = total;
  return ok;
}

bool AudioMgr::prepareSocReplay(const std::string& path, std::uint32_t* total_ms) {
  if (path.empty()) return false;
  if (studio_.ReplayState()) {
    stopSocReplay();
    closeSocReplay();
  }
  std::uint32_t total = 0;
  const bool ok = studio_.ReplayPrepare(path.c_str(), &total) == 1;
  if (ok) replay_open_ = true;
  Utils::logf(LogModule::kAudio, LogLevel::kDebug, "prepareSocReplay with totalTime:{}", total);
  if (!ok) log(LogLevel::kError, "prepareSocReplay failed!!! ");
  if (ok && total_ms) *total_ms = total;
  return ok;
}

bool AudioMgr::setSocReplayRange(std::uint32_t start_ms, std::uint32_t stop_ms) {
  Utils::logf(LogModule::kAudio, LogLevel::kDebug, "AudioMgr setSocReplayRange start: {} stop: {}", start_ms, stop_ms);
  const bool ok = studio_.ReplayRange(start_ms, stop_ms) == 1;
  log(ok ? LogLevel::kDebug : LogLevel::kError, ok ? "setSocReplayRang" : "setSocReplayRange failed!!! ");
  return ok;
}

std::vector<int> AudioMgr::getSocReplayUids(int capacity) {
  std::vector<int> uids(static_cast<std::size_t>(std::max(capacity, 0)));
  const int count = studio_.ReplayUids(uids.data(), capacity);
  uids.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return uids;
}

bool AudioMgr::replaySocStart(SocAudioPlayProtocol* delegate) {
  log(LogLevel::kDebug, "AudioMgr replaySocStart");
  stopAllPreviousSound();
  soc_replay_delegate_ = delegate;
  if (!replay_observer_) replay_observer_ = std::make_shared<SocAudioReplayObserver>(*this);
  ++replay_run_;
  if (studio_.ReplayStart(replay_observer_.get()) != 1) {
    log(LogLevel::kError, "replaySocStart failed!!!");
    return false;
  }
  ports_.client->channel_voice(false);
  return true;
}

int AudioMgr::getSocReplayProgress() { return studio_.ReplayProgress(); }

bool AudioMgr::stopSocReplay() {
  const bool ok = stopSocReplayWithOutRecoverChannel();
  if (ok) ports_.client->channel_voice(true);
  return ok;
}

bool AudioMgr::stopSocReplayWithOutRecoverChannel() {
  log(LogLevel::kDebug, "AudioMgr stopSocReplay");
  ++replay_run_;
  const bool ok = studio_.ReplayStop() == 1;
  // The studio answers no also when nothing was replaying; that is logged as a failure too.
  if (!ok) log(LogLevel::kError, "stopSocReplay failed!!!");
  return ok;
}

bool AudioMgr::exportSocReplay(const std::string& path) {
  Utils::logf(LogModule::kAudio, LogLevel::kDebug, "AudioMgr exportSocReplay:{}", path);
  const bool ok = studio_.ReplayExport(path.c_str()) == 1;
  if (!ok) log(LogLevel::kError, "exportSocReplay failed!!!");
  return ok;
}

bool AudioMgr::closeSocReplay() {
  log(LogLevel::kDebug, "AudioMgr closeSocReplay");
  soc_replay_delegate_ = nullptr;
  const bool ok = studio_.ReplayClose() == 1;
  if (ok) replay_open_ = false;
  // The studio answers no also when nothing was prepared; that is logged as a failure too.
  if (!ok) log(LogLevel::kError, "closeSocReplay failed!!!");
  return ok;
}

void AudioMgr::performRecordStoppedOnMainThread(int reason) {
  if (soc_record_delegate_) soc_record_delegate_->onRecordStopped(reason);
}

void AudioMgr::performReplayStoppedOnMainThread(int reason) {
  if (!soc_replay_delegate_) return;
  sound_id_ = 0;
  SocAudioPlayProtocol* delegate = soc_replay_delegate_;
  soc_replay_delegate_ = nullptr;
  delegate->onStopped(reason);
}

void AudioMgr::replay_ended(int reason, unsigned run) {
  // The replay ended by itself; it muted the room when it started and gives its voice back. An
  // end that reaches here after another start or a stop is stale: those took care of the voice.
  if (run != replay_run_.load()) return;
  SocAudioPlayProtocol* delegate = soc_replay_delegate_;
  if (url_play_type_ == kUrlStudio) {
    // The recording was opened only to be played: it is closed and the URL playback is over, as a
    // stop would leave them. Kept open, the studio (one file at a time) would refuse the next
    // take's prepareSocReplay; kept as the URL playback, the next take's replaySocStart would stop
    // all previous sounds and so stop and close the take it has just prepared. The time played
    // stays the whole recording's, as for a replay that reports no progress.
    url_play_type_ = kUrlNone;
    url_replay_played_out_ = true;
    closeSocReplay();
  }
  soc_replay_delegate_ = delegate;
  give_back_channel_voice();
  performReplayStoppedOnMainThread(reason);
}

void AudioMgr::give_back_channel_voice() {
  log(LogLevel::kDebug, "AudioMgr playback ended: channel voice back");
  ports_.client->channel_voice(true);
}

void AudioMgr::url_playback_ended(int type) {
  if (url_play_type_ != type) return;
  url_play_type_ = kUrlNone;
  give_back_channel_voice();
}

bool AudioMgr::startPlayUrl(const std::string& url, SocAudioPlayProtocol* delegate, std::uint32_t,
                            std::int64_t sound_id) {
  if (url.size() < 4) {
    ports_.client->toast("音频URL为空或少于4个字节");
    return false;
  }
  stopAllPreviousSound();
  sound_id_ = sound_id;
  // The kept copy of a recording is looked for before the address's ending is checked. Checking
  // the ending first would refuse a recording whose file is on this device whenever its address
  // does not end in ".mp3" or ".m4a" (the upload answers "/recordings/<id>.rec"): a user's own
  // published recording could then never play and would only show "无效的音频URL".
  const std::string cached = ports_.client->cached_record_path(url);
  const bool kept = !cached.empty() && Utils::isFileExisted(cached);
  if (!kept && !ends_with(url, ".mp3") && !ends_with(url, ".m4a")) {
    Utils::logf(LogModule::kAudio, LogLevel::kInfo, "try to play a sound not mp3/mp4,url={}", url);
    ports_.client->toast("无效的音频URL");
    sound_id_ = 0;
    return false;
  }
  if (kept) {
    if (prepareSocReplay(cached, &soc_sound_total_) && setSocReplayRange(0, soc_sound_total_) &&
        replaySocStart(delegate)) {
      url_play_type_ = kUrlStudio;
      return true;
    }
    sound_id_ = 0;
    stopSocReplay();
    closeSocReplay();
    return false;
  }
  const std::string local = local_audio_path_for_url(ports_.client->voice_folder(), url);
  if (Utils::isFileExisted(local)) {
    url_play_type_ = kUrlSoundFile;
    if (playLocalSoundFile(local, 0)) {
      ports_.client->channel_voice(false);
      soc_replay_delegate_ = delegate;
      return true;
    }
    ports_.client->toast("无法播放");
    sound_id_ = 0;
    // The name is a digest inside the voice folder (see local_audio_path_for_url): no voice note,
    // other recording or folder can be removed here.
    Utils::removeFile(local);
    return false;
  }
  url_play_type_ = kUrlStream;
  if (ports_.client->online() && ports_.client->has_record_download_urls() && ports_.streamer) {
    // A stream that did not start is a failure, not "playing": answering true would leave the
    // caller's play button showing a playback that never comes and the channel voice muted.
    if (startPlayOnlineMp3(url)) {
      ports_.client->channel_voice(false);
      Utils::logf(LogModule::kAudio, LogLevel::kDebug, "m4a url={}", url);
      soc_replay_delegate_ = delegate;
      return true;
    }
  } else if (ports_.client->online()) {
    ports_.client->toast("播放URL不存在,请确认是否成功登录");
  }
  sound_id_ = 0;
  soc_replay_delegate_ = nullptr;
  return false;
}

bool AudioMgr::stopPlayUrl() {
  url_replay_played_out_ = false;
  if (url_play_type_ == kUrlNone) return false;
  soc_replay_delegate_ = nullptr;
  sound_id_ = 0;
  if (url_play_type_ == kUrlStudio) {
    stopSocReplay();
    closeSocReplay();
  } else if (url_play_type_ == kUrlStream) {
    stopPlayOnlineMp3();
  } else {
    stopPlayRingTone();
  }
  ports_.client->channel_voice(true);
  url_play_type_ = kUrlNone;
  return true;
}

double AudioMgr::getPlayUrlTime() {
  if (url_replay_played_out_) return soc_sound_total_ / 1000.0;
  if (url_play_type_ == kUrlStudio) {
    const int percent = studio_.ReplayProgress();
    if (percent < 0) return soc_sound_total_ / 1000.0;
    return static_cast<double>(soc_sound_total_) * percent / 100000.0;
  }
  if (url_play_type_ == kUrlStream && ports_.streamer) return ports_.streamer->progress_seconds();
  if (ports_.sounds && ports_.sounds->playing()) return ports_.sounds->current_seconds();
  return 0;
}

void AudioMgr::stopAllPreviousSound() {
  stopPlayFile();
  stopPlayOnlineMp3();
  stopPlayRingTone();
  stopPlayUrl();
}

void AudioMgr::beginInterruption() {
  if (++interruptions_ == 1 && ports_.streamer) ports_.streamer->interruption(true);
}

void AudioMgr::endInterruption() {
  if (interruptions_ == 0) return;
  if (--interruptions_ == 0 && ports_.streamer) ports_.streamer->interruption(false);
}

bool AudioMgr::startPlayOnlineMp3(const std::string& url) {
  if (url.empty() || !ports_.streamer) return false;
  // The stream under way goes; the sound and its delegate stay with the caller.
  if (streaming_) {
    ports_.streamer->stop();
    streaming_ = false;
  }
  auto alive = alive_;
  AudioMgr* self = this;
  // The streamer's thread hands its state to the main thread without waiting for it: the main
  // thread stops the streamer by joining that thread, so a thread waiting for the main one would
  // never be joined.
  auto playbackStateChanged = [self, alive, client = ports_.client](int state) {
    client->post_main([self, alive, state] {
      if (*alive) self->notifyStateChanged(state);
    });
  };
  streaming_ = ports_.streamer->start(url, playbackStateChanged);
  return streaming_;
}

void AudioMgr::stopPlayOnlineMp3() { destroyStreamer(); }

void AudioMgr::destroyStreamer() {
  if (!ports_.streamer || !streaming_) return;
  ports_.streamer->stop();
  streaming_ = false;
  sound_id_ = 0;
  soc_replay_delegate_ = nullptr;
}

void AudioMgr::notifyStateChanged(int state) {
  if (state == 1) {
    doOnPaused();
    return;
  }
  if (state == 2) {
    doOnResume();
    return;
  }
  // Idle: the stream ended by itself. Also without a replay delegate the streamer goes and the
  // room's voice comes back: left to a delegate alone, a stream started without one (or whose
  // delegate a stop forgot) would keep the channel muted and its streamer held after it ended.
  SocAudioPlayProtocol* delegate = soc_replay_delegate_;
  destroyStreamer();
  url_playback_ended(kUrlStream);
  if (delegate) delegate->onStopped(0);
}

void AudioMgr::doOnPaused() {
  if (soc_replay_delegate_) soc_replay_delegate_->onPaused(0);
}

void AudioMgr::doOnResume() {
  if (soc_replay_delegate_) soc_replay_delegate_->onResume(0);
}

bool AudioMgr::playLocalSoundFile(const std::string& path, int loops) {
  if (!ports_.sounds) return false;
  resetSoundPlayer();
  auto alive = alive_;
  AudioMgr* self = this;
  const unsigned run = ++sound_run_;
  // The player's end reaches the main thread without its thread waiting (see startPlayOnlineMp3).
  const bool ok = ports_.sounds->play(path, loops, [self, alive, run](bool) {
    self->ports_.client->post_main([self, alive, run] {
      if (*alive && run == self->sound_run_) self->doOnUrlPlayStopped();
    });
  });
  if (!ok) Utils::logf(LogModule::kAudio, LogLevel::kError, "failed to create player for sound:{}", path);
  return ok;
}

void AudioMgr::doOnUrlPlayStopped() {
  // The sound has played out: its device stops, so that nothing of the sound runs any more.
  ports_.sounds->stop();
  sound_id_ = 0;
  SocAudioPlayProtocol* delegate = soc_replay_delegate_;
  soc_replay_delegate_ = nullptr;
  url_playback_ended(kUrlSoundFile);
  if (delegate) delegate->onStopped(0);
}

bool AudioMgr::playRingTone(const std::string& name, const std::string& type, int loops) {
  const auto path = std::filesystem::path(ports_.resource_folder) / (name + "." + type);
  return playLocalSoundFile(path.string(), loops);
}

void AudioMgr::stopPlayRingTone() { resetSoundPlayer(); }

void AudioMgr::resetSoundPlayer() {
  // Also when the sound has played out: the stop releases its device.
  if (ports_.sounds) {
    ++sound_run_;
    ports_.sounds->stop();
  }
}

}  // namespace zorva::media
