// The audio manager's voice notes: recording from the capture into the voice-note file (or, for a
// channel recording, into the studio) and queued playback, one note at a time.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/logging/Log.h"
#include "media/client/AudioMgr.h"
#include "media/client/MediaGlue.h"
#include "media/codecs/Codec.h"

namespace zorva::media {

namespace {

constexpr int kFrameMs = 20;  // every captured Speex frame holds 20 ms

void voiceLog(std::uint32_t level, std::string_view text) { Utils::log(LogModule::kAudio, level, text); }

}  // namespace

CachedPlayer::CachedPlayer(std::shared_ptr<AudioEnginePort> engine, bool high)
    : engine_(std::move(engine)), high_(high), opened_(engine_->engine_up() && engine_->open_cached_player(high)) {}

CachedPlayer::~CachedPlayer() {
  if (opened_) engine_->close_cached_player();
}

AudioMgr::AudioMgr(AudioMgrPorts ports)
    : ports_(std::move(ports)), studio_(ports_.studio ? *ports_.studio : CAudioStudio::Static()) {
  if (!ports_.sleeper) ports_.sleeper = StudioSleeper::real();
  if (ports_.sounds) {
    // The sound player's interruptions pause and resume what plays for the replay delegate, handed
    // to the main thread without waiting: a stop on the main thread waits for the player's thread.
    ports_.sounds->set_interruption_handler(
        [self = this, alive = alive_, client = ports_.client](bool began) {
          client->post_main([self, alive, began] {
            if (!*alive) return;
            if (began) self->doOnPaused();
            else self->doOnResume();
          });
        });
  }
}

AudioMgr::~AudioMgr() {
  *alive_ = false;
  cancel_ = true;
  ports_.sleeper->wake();
  task_queue_.waitUntilAllFinished();
  if (recording_) stopRecordToFile(record_type_);
  if (ports_.sounds) {
    ports_.sounds->set_interruption_handler({});
    ports_.sounds->stop();
  }
  if (ports_.streamer) ports_.streamer->stop();
  cached_player_.reset();
  // The studio outlives the manager: nothing it runs for the manager may keep the manager's observers.
  if (replay_observer_) studio_.ReplayStop();
  if (record_observer_ && studio_.RecordState()) studio_.RecordStop(nullptr, nullptr);
  // Nor a take it opened for replay: the studio opens one at a time, and a take left open would
  // refuse the next client's (a channel take then never gets past its export).
  if (replay_open_) {
    studio_.ReplayStop();
    studio_.ReplayClose();
  }
}

bool AudioMgr::initAudio() {
  if (inited_) return inited_;
  inited_ = true;
  keepPlayerUsingHighQuality(false);
  return inited_;
}

void AudioMgr::enterBackground() {
  if (ports_.engine) ports_.engine->app_active(false);
}

void AudioMgr::enterForeground() {
  if (!ports_.engine) return;
  ports_.engine->app_active(true);
  // A device lost while in the background is tried again now.
  if (device_lost_ && ports_.engine->engine_up()) ports_.engine->retry_device();
  device_lost_ = false;
}

bool AudioMgr::isHeadsetPluggedIn() {
  return ports_.engine && ports_.engine->route_name().find("Head") != std::string::npos;
}

void AudioMgr::keepPlayerUsingHighQuality(bool high) {
  if (!ports_.engine || !ports_.engine->application_active()) return;
  if (cached_player_ && cached_player_->highQuality() == high) return;
  cached_player_.reset();
  auto player = std::make_unique<CachedPlayer>(ports_.engine, high);
  if (player->isMixValid()) {
    cached_player_ = std::move(player);
  } else {
    voiceLog(LogLevel::kError, "failed to create mixter in keepPlayerUsingHighQuality");
  }
}

std::string AudioMgr::getRecordFileName() const { return temp_record_file_; }

void AudioMgr::setRecordDelegate(std::shared_ptr<RecordProtocol> delegate) {
  std::lock_guard guard(record_lock_);
  record_delegate_ = std::move(delegate);
}

void AudioMgr::captured(void* context, audio_buffer* packet, int level) {
  auto* self = static_cast<AudioMgr*>(context);
  std::shared_ptr<RecordProtocol> delegate;
  double duration = 0;
  {
    std::lock_guard guard(self->record_lock_);
    if (self->record_type_ == kRecordVoiceNote) {
      if (self->writer_.write(packet->data, packet->length) == packet->length) {
        self->duration_ms_ += kFrameMs;
        delegate = self->record_delegate_;
        duration = self->duration_ms_;
      }
    } else {
      audio_buffer* media = stub_pack_recorded_frame(self->ports_.client->uid(), kCodecSpeex, kVoiceNoteQuality,
                                                     packet->data, packet->length);
      if (media && AudioStudioFeed(media, nullptr) == 0) buf_release(media);
      self->duration_ms_ += kFrameMs;
    }
  }
  buf_release(packet);
  if (delegate) delegate->recordInfo(level < 0 ? 0 : level, duration);
}

bool AudioMgr::startRecordToFile(int type) {
  if (recording_) {
    voiceLog(LogLevel::kWarning, "Start record to file while recording is already on");
    return false;
  }
  if (type != kRecordVoiceNote && type != kRecordChannel) {
    voiceLog(LogLevel::kError, "bad recording type");
    return false;
  }
  {
    std::lock_guard guard(record_lock_);
    duration_ms_ = 0;
    record_type_ = type;
  }
  temp_record_file_ = ports_.client->temp_voice_note_path();
  if (type == kRecordChannel) {
    switchPrerecordOn(false);
    if (!startSocRecord(temp_record_file_, nullptr, nullptr)) return false;
  }
  decoder_format format;
  if (!ports_.capture->start(kVoiceNoteQuality, captured, this, &format)) {
    voiceLog(LogLevel::kError, "Failed to create audio capture");
    if (type == kRecordChannel) stopSocRecord(nullptr);
    return false;
  }
  if (type == kRecordVoiceNote) {
    VoiceNoteHeader header{};
    bool ok = voice_note_make_header(header, format.codec, format.channels, kVoiceNoteQuality) == 0;
    {
      std::lock_guard guard(record_lock_);
      ok = ok && writer_.open(temp_record_file_, header);
    }
    if (!ok) {
      ports_.capture->stop();
      voiceLog(LogLevel::kError, "Failed to prepare audio output file");
      return false;
    }
  }
  recording_ = true;
  ports_.client->channel_voice(false);
  if (type == kRecordVoiceNote) beginInterruption();
  return true;
}

int AudioMgr::stopRecordToFile(int type) {
  int duration = 0;
  if (recording_) {
    ports_.capture->stop();
    std::lock_guard guard(record_lock_);
    duration = static_cast<int>(duration_ms_);
    if (record_type_ == kRecordVoiceNote) writer_.finish(static_cast<std::uint32_t>(duration));
  } else {
    std::lock_guard guard(record_lock_);
    duration = static_cast<int>(duration_ms_);
  }
  const bool was_recording = recording_.exchange(false);
  if (was_recording && record_type_ == kRecordVoiceNote) endInterruption();
  if (was_recording && type == kRecordChannel) {
    std::uint32_t total = 0;
    if (stopSocRecord(&total)) duration = static_cast<int>(total);
  }
  ports_.client->channel_voice(true);
  return duration;
}

bool AudioMgr::startPlayFile(const std::string& path, std::shared_ptr<AudioPlayProgressProtocol> delegate) {
  std::lock_guard guard(play_lock_);
  if (playing_file_) {
    // The note playing ends; this one follows it. Whether a note plays is read from the play
    // itself, not from its screen's delegate: a note whose chat was left (its delegate detached)
    // would otherwise play on while the tapped one waited behind it, and two taps would start two
    // plays on the one device.
    next_file_ = path;
    next_delegate_ = std::move(delegate);
    cancel_ = true;
    ports_.sleeper->wake();
    return true;
  }
  playing_file_ = true;
  next_file_.clear();
  next_delegate_.reset();
  cancel_ = false;
  playing_delegate_ = std::move(delegate);
  playing_file_name_ = path;
  queue_play(path);
  enableCloseToFaceDetection();
  return true;
}

void AudioMgr::queue_play(const std::string& path) {
  task_queue_.add([this, path] { playAudioTask(path); });
}

void AudioMgr::playAudioTask(const std::string& path) {
  VoiceNoteReader reader;
  const auto format = voice_note_open_for_play(reader, path);
  const decoder_format decoding = format ? decoder_format{format->codec, format->frame, format->rate, 1, 16}
                                         : decoder_format{};
  if (!format || !ports_.note_player->open(decoding, format->profile)) {
    Utils::logf(LogModule::kAudio, LogLevel::kError, "cannot play voice note {}", path);
    finishPlayAudio(false);
    return;
  }
  ports_.client->channel_voice(false);
  {
    std::lock_guard guard(play_lock_);
    if (playing_delegate_) playing_delegate_->playDidStarted();
  }
  // AAC and SILK frames do not keep to the file's chunks: the start of a frame that a chunk cuts is
  // carried to the front of the next one, or each cut frame would be lost and the next chunk would
  // be read from the middle of a frame. Nothing longer than the longest frame is carried. The short
  // chunk at the end goes in too: it holds the last frames of an AAC or SILK note (a Speex decoder
  // refuses a short frame).
  constexpr std::size_t kLongestFrame = 8191;
  const auto frame = static_cast<std::size_t>(format->frame);
  std::vector<std::uint8_t> chunk;
  std::size_t carried = 0;
  while (!cancel_) {
    chunk.resize(carried + frame);
    const int got = std::max(reader.read(chunk.data() + carried, format->frame), 0);
    const std::size_t have = carried + static_cast<std::size_t>(got);
    if (have == 0) break;
    const int taken = ports_.note_player->input(chunk.data(), static_cast<int>(have));
    if (static_cast<std::size_t>(got) < frame || taken < 0) break;
    carried = have - static_cast<std::size_t>(taken);
    if (carried > kLongestFrame) carried = 0;
    std::memmove(chunk.data(), chunk.data() + taken, carried);
  }
  int shown = -1;
  while (!cancel_) {
    std::uint64_t played = 0, total = 0;
    ports_.note_player->position(&played, &total);
    const int percent = voice_note_percent(played, total);
    if (percent != shown) {
      std::lock_guard guard(play_lock_);
      if (!cancel_ && playing_delegate_) playing_delegate_->progressInfo(percent);
      shown = percent;
    }
    if (played >= total) break;
    ports_.sleeper->sleep_ms(100);
  }
  const bool completed = !cancel_.exchange(false);
  ports_.note_player->close();
  reader.close();
  ports_.client->channel_voice(true);
  finishPlayAudio(completed);
}

void AudioMgr::finishPlayAudio(bool completed) {
  {
    std::lock_guard guard(play_lock_);
    if (playing_delegate_) playing_delegate_->playDidStopped(completed);
    playing_delegate_.reset();
    // With a note queued behind this one, the playing state carries on into it.
    if (next_file_.empty()) playing_file_ = false;
  }
  auto alive = alive_;
  ports_.client->post_main([this, alive] {
    if (*alive) playAudioDidFinished();
  });
}

void AudioMgr::playAudioDidFinished() {
  std::lock_guard guard(play_lock_);
  if (next_file_.empty()) {
    // A note started since this one ended (while this call waited for the main thread) keeps its
    // name and the proximity monitoring.
    if (playing_file_) return;
    playing_file_name_.clear();
    disableCloseToFaceDetection();
    return;
  }
  cancel_ = false;
  playing_delegate_ = std::move(next_delegate_);
  playing_file_name_ = next_file_;
  queue_play(next_file_);
  next_file_.clear();
  next_delegate_.reset();
}

bool AudioMgr::attachVoicePlayerUI(std::shared_ptr<AudioPlayProgressProtocol> delegate, const std::string& path) {
  std::lock_guard guard(play_lock_);
  if (playing_file_name_.empty() || path != playing_file_name_) return false;
  playing_delegate_ = std::move(delegate);
  return true;
}

void AudioMgr::detachVoicePlayerUI() {
  std::lock_guard guard(play_lock_);
  playing_delegate_.reset();
}

void AudioMgr::reset() {
  {
    std::lock_guard guard(play_lock_);
    next_file_.clear();
    next_delegate_.reset();
    playing_delegate_.reset();
  }
  stopPlayFile();
}

std::string AudioMgr::playingFileName() {
  std::lock_guard guard(play_lock_);
  return playing_file_name_;
}

void AudioMgr::waitForPlayback() { task_queue_.waitUntilAllFinished(); }

void AudioMgr::disableCloseToFaceDetection() { ports_.client->loudspeaker(true); }

void AudioMgr::closeToFace(bool near_face) { ports_.client->loudspeaker(!near_face); }

}  // namespace zorva::media
