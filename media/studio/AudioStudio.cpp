#include "media/studio/AudioStudio.h"

#include <cstring>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/base/MediaPacket.h"

namespace zorva::media {

CAudioStudio::CAudioStudio(std::shared_ptr<LocalOutput> output, std::shared_ptr<StudioSleeper> sleeper)
    : sleeper_(sleeper ? std::move(sleeper) : StudioSleeper::real()),
      player_(std::make_unique<CLocalPlayer>(std::move(output), sleeper_)) {}

CAudioStudio::~CAudioStudio() {
  ReplayStop();
  join_finished_replay();
  ReplayClose();
  std::lock_guard guard(lock_);
  if (record_file_) std::fclose(record_file_);
  record_file_ = nullptr;
  release_cache();
}

CAudioStudio& CAudioStudio::Static() {
  static CAudioStudio* studio = new CAudioStudio();
  return *studio;
}

bool CAudioStudio::SetLocalOutput(std::shared_ptr<LocalOutput> output) {
  std::lock_guard guard(replay_lock_);
  if (replaying_) return false;
  join_finished_replay();
  player_ = std::make_unique<CLocalPlayer>(std::move(output), sleeper_);
  return true;
}

std::shared_ptr<LocalOutput> CAudioStudio::LocalOutputInUse() {
  std::lock_guard guard(replay_lock_);
  return player_ ? player_->output() : nullptr;
}

void CAudioStudio::drop_old_cache(std::uint32_t t) {
  while (!cache_.empty() && time_after(t, cache_.front().time + kCacheLength)) {
    buf_release(cache_.front().packet);
    cache_.pop_front();
  }
}

void CAudioStudio::release_cache() {
  for (auto& entry : cache_) buf_release(entry.packet);
  cache_.clear();
}

int CAudioStudio::cached_packets() {
  std::lock_guard guard(lock_);
  return static_cast<int>(cache_.size());
}

void CAudioStudio::clear_recording_state() {
  record_counts_.clear();
  prerecorded_ = 0;
}

bool CAudioStudio::finish_file() {
  recording_ = false;
  if (!ZORVA_STUDIO_ASSERT(record_file_ != nullptr)) return false;
  bool ok = record_header_write(record_file_, record_header_) && std::fseek(record_file_, 0, SEEK_END) == 0;
  ok = std::fclose(record_file_) == 0 && ok;
  record_file_ = nullptr;
  return ok;
}

bool CAudioStudio::write_packet(std::uint32_t time, const audio_buffer* packet, bool flush) {
  if (!ZORVA_STUDIO_ASSERT(record_file_ != nullptr)) return false;
  const auto length = static_cast<std::uint32_t>(packet->length);
  if (!record_write(record_file_, time, packet->data, length)) return false;
  // Each live packet reaches the file as it is written (packets come a few dozen a second at
  // most), so a killed process leaves every packet recorded before it.
  if (flush && std::fflush(record_file_) != 0) return false;
  ++record_header_.packets;
  record_header_.stop = now();
  record_counts_.add_packet(packet->data, length);
  record_header_.counts = record_counts_.packed();
  return true;
}

int CAudioStudio::RecordFeed(audio_buffer* packet, audio_buffer* late) {
  AudioStudioReason ended = 0;
  IAudioStudioRecordObserver* observer = nullptr;
  {
    std::lock_guard guard(lock_);
    if (!prerecord_ && !recording_) return 0;
    if (late) buf_list_release(late);
    if (!packet) return 1;
    // Every packet carries a media header; anything shorter cannot be a packet.
    if (!packet->data || packet->length < kMediaHeaderSize) {
      buf_release(packet);
      return 1;
    }
    const media_packet_header h = packet_header(packet);
    const CacheDesc entry{h.seq, h.uid, h.stamp, now(), packet};
    if (prerecord_) {
      drop_old_cache(entry.time);
      cache_.push_back(entry);
    }
    if (recording_) {
      if (!write_packet(entry.time, packet, true)) {
        media_log("CAudioStudio::RecordFeedAudioBuffer write failed");
        finish_file();
        ended = kStudioFileError;
      } else if (record_header_.stop - record_header_.start > kMaxRecordMs) {
        media_log("CAudioStudio::RecordWriteCacheDesc reach maximum 6mins total=%d,start=%d,stop=%d,pre=%d,uids=%d,"
                  "codecs=%d,pack=%d",
                  static_cast<int>(record_header_.stop - record_header_.start), static_cast<int>(record_header_.start),
                  static_cast<int>(record_header_.stop), static_cast<int>(prerecorded_),
                  static_cast<int>(record_header_.uids()), static_cast<int>(record_header_.payload_types()),
                  static_cast<int>(record_header_.packets));
        ended = finish_file() ? kStudioLimitOrEnd : kStudioFileError;
      }
      if (ended) {
        observer = record_observer_;
        clear_recording_state();
      }
    }
    if (!prerecord_) buf_release(packet);
  }
  // Told outside the lock: an observer may well call back into the studio.
  if (observer) observer->OnRecordStopped(ended);
  return 1;
}

int CAudioStudio::RecordStart(const char* path, IAudioStudioRecordObserver* observer, std::uint32_t* prerecorded_ms) {
  std::lock_guard guard(lock_);
  if (recording_ || !path) return 0;
  // No record file is open while nothing records.
  if (!ZORVA_STUDIO_ASSERT(record_file_ == nullptr)) {
    std::fclose(record_file_);
    record_file_ = nullptr;
  }
  record_file_ = std::fopen(path, "wb");
  if (!record_file_) return 0;
  const std::uint32_t t = now();
  std::uint32_t pre = 0;
  if (prerecord_) {
    drop_old_cache(t);
    if (!cache_.empty()) pre = t - cache_.front().time;
    if (pre > 59000) pre = kCacheLength;
  }
  clear_recording_state();
  prerecorded_ = pre;
  record_header_ = RecordHeader{};
  record_header_.start = t - pre;
  record_header_.stop = t;
  record_observer_ = observer;
  bool ok = record_header_write(record_file_, record_header_);
  for (const auto& entry : cache_) {
    if (!ok) break;
    if (time_after(record_header_.start, entry.time) || time_after(entry.time, record_header_.stop)) continue;
    const std::uint32_t keep_stop = record_header_.stop;
    ok = write_packet(entry.time, entry.packet, false);
    record_header_.stop = keep_stop;
  }
  // The header and the pre-recorded packets are in the file before the first live one.
  ok = ok && std::fflush(record_file_) == 0;
  if (!ok) {
    std::fclose(record_file_);
    record_file_ = nullptr;
    clear_recording_state();
    return 0;
  }
  recording_ = true;
  if (prerecorded_ms) *prerecorded_ms = pre;
  return 1;
}

int CAudioStudio::RecordStop(std::uint32_t* total_ms, std::uint32_t* packets) {
  IAudioStudioRecordObserver* observer = nullptr;
  int result = 0;
  {
    std::lock_guard guard(lock_);
    if (!recording_) return 0;
    record_header_.stop = now();
    if (finish_file()) {
      const std::uint32_t total = record_header_.stop - record_header_.start;
      if (total_ms) *total_ms = total;
      if (packets) *packets = record_header_.packets;
      media_log("CAudioStudio::RecordStop total=%d,start=%d,stop=%d,pre=%d,uids=%d,codecs=%d,pack=%d",
                static_cast<int>(total), static_cast<int>(record_header_.start), static_cast<int>(record_header_.stop),
                static_cast<int>(prerecorded_), static_cast<int>(record_header_.uids()),
                static_cast<int>(record_header_.payload_types()), static_cast<int>(record_header_.packets));
      result = 1;
    } else {
      observer = record_observer_;
    }
    clear_recording_state();
  }
  if (observer) observer->OnRecordStopped(kStudioFileError);
  return result;
}

int CAudioStudio::RecordSwitchPrerecord(bool on) {
  std::lock_guard guard(lock_);
  if (recording_) return 0;
  prerecord_ = on;
  if (!on) release_cache();
  return 1;
}

bool AudioStudioAssert(bool condition, const char* file, const char* function, int line) {
  if (condition) return true;
  const char* name = file ? file : "";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  media_log("assert failed: %s:%s:%d", name, function ? function : "", line);
  return false;
}

int AudioStudioFeed(audio_buffer* packet, audio_buffer* late) { return CAudioStudio::Static().RecordFeed(packet, late); }

}  // namespace zorva::media
