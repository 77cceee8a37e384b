// The replay side of the studio: a time range of a record file, its speakers, real-time replay
// through the local player, and export of the range as a new record file.
#include <algorithm>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/studio/AudioStudio.h"

namespace zorva::media {

namespace {

// Signed distance a - b of two clock values.
std::int64_t diff(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }

}  // namespace

void CAudioStudio::join_finished_replay() {
  if (replay_thread_.joinable() && replay_thread_.get_id() != std::this_thread::get_id()) replay_thread_.join();
}

int CAudioStudio::ReplayPrepare(const char* path, std::uint32_t* length_ms) {
  std::lock_guard guard(replay_lock_);
  if (file_open_ || replaying_ || !path) return 0;
  // No replay file is open while none is prepared.
  if (!ZORVA_STUDIO_ASSERT(replay_file_ == nullptr)) {
    std::fclose(replay_file_);
    replay_file_ = nullptr;
  }
  replay_file_ = std::fopen(path, "rb");
  if (!replay_file_) return 0;
  if (!record_header_read(replay_file_, replay_header_)) {
    std::fclose(replay_file_);
    replay_file_ = nullptr;
    return 0;
  }
  // A file cut off while it was written still carries the header of its start: its length is
  // then taken from the last whole record it holds.
  RecordReader reader(replay_file_);
  std::uint32_t time = 0, length = 0;
  while (reader.head(time, length) == RecordReader::Result::record) {
    if (diff(time, replay_header_.stop) > 0) replay_header_.stop = time;
    if (reader.skip(length) != RecordReader::Result::record) break;
  }
  if (diff(replay_header_.stop, replay_header_.start) < 0) replay_header_.stop = replay_header_.start;
  file_open_ = true;
  range_start_ = 0;
  range_end_ = replay_header_.stop - replay_header_.start;
  first_offset_ = kRecordHeaderSize;
  position_ = 0;
  if (length_ms) *length_ms = range_end_;
  return 1;
}

int CAudioStudio::ReplayRange(std::uint32_t start_ms, std::uint32_t end_ms) {
  std::lock_guard guard(replay_lock_);
  if (!file_open_ || replaying_ || start_ms >= end_ms || end_ms > replay_header_.stop - replay_header_.start) return 0;
  RecordReader reader(replay_file_);
  if (!reader.seek(kRecordHeaderSize)) return 0;
  const std::uint32_t first = replay_header_.start + start_ms;
  long offset = kRecordHeaderSize;
  for (;;) {
    offset = reader.offset();
    std::uint32_t time = 0, length = 0;
    const auto r = reader.head(time, length);
    if (r == RecordReader::Result::error) return 0;
    if (r == RecordReader::Result::end || diff(time, first) >= 0) break;
    if (reader.skip(length) != RecordReader::Result::record) return 0;
  }
  range_start_ = start_ms;
  range_end_ = end_ms;
  first_offset_ = offset;
  position_ = start_ms;
  return 1;
}

int CAudioStudio::ReplayUids(int* uids, int capacity) {
  std::lock_guard guard(replay_lock_);
  if (!file_open_ || replaying_ || !uids || capacity < 0) return -1;
  RecordReader reader(replay_file_);
  if (!reader.seek(first_offset_)) return -1;
  const std::uint32_t last = replay_header_.start + range_end_;
  std::vector<std::uint8_t> packet;
  int count = 0;
  for (;;) {
    std::uint32_t time = 0, length = 0;
    const auto r = reader.head(time, length);
    if (r == RecordReader::Result::error) return -1;
    if (r == RecordReader::Result::end || diff(time, last) > 0) break;
    if (length < 8 || reader.body(length, packet) != RecordReader::Result::record) return -1;
    const int uid = static_cast<int>(packet[4] | (packet[5] << 8) | (packet[6] << 16) |
                                     (static_cast<std::uint32_t>(packet[7]) << 24));
    if (std::find(uids, uids + count, uid) == uids + count && count < capacity) uids[count++] = uid;
  }
  return count;
}

int CAudioStudio::ReplayStart(IAudioStudioReplayObserver* observer) {
  std::lock_guard guard(replay_lock_);
  if (!file_open_ || replaying_) return 0;
  join_finished_replay();
  replay_observer_ = observer;
  position_ = range_start_;
  elapsed_ = 0;
  horizon_ = 0;
  replaying_ = true;
  try {
    replay_thread_ = std::thread([this] { replay_thread(); });
  } catch (const std::system_error&) {
    replaying_ = false;
    replay_observer_ = nullptr;
    return 0;
  }
  return 1;
}

int CAudioStudio::ReplayProgress() const {
  if (!replaying_) return -1;
  const std::uint32_t range = range_end_ - range_start_;
  const std::uint32_t elapsed = elapsed_;
  // An empty range counts as played through once its first tick has passed.
  if (range == 0) return elapsed > 0 ? 100 : 0;
  return static_cast<int>(std::min<std::uint64_t>(100, static_cast<std::uint64_t>(elapsed) * 100 / range));
}

int CAudioStudio::ReplayStop() {
  std::lock_guard guard(replay_lock_);
  if (!replaying_) {
    join_finished_replay();
    return 0;
  }
  replaying_ = false;
  sleeper_->wake();  // the replay thread's tick or tail wait ends now
  join_finished_replay();
  position_ = range_start_;
  replay_observer_ = nullptr;
  return 1;
}

void CAudioStudio::replay_thread() {
  const std::uint32_t range = range_end_ - range_start_;
  const std::uint32_t first = replay_header_.start + range_start_;
  play_start_ = now();
  std::uint32_t last_tick = play_start_;
  player_->Init();
  RecordReader reader(replay_file_);
  std::vector<std::uint8_t> packet;
  std::uint32_t pending_time = 0;
  bool pending = false, file_done = false;
  AudioStudioReason reason = 0;
  if (!reader.seek(first_offset_)) reason = kStudioFileError;
  while (!reason) {
    if (!replaying_) break;
    if (elapsed_ > range) {
      // A stop while the streams play out ends the replay at once: the client's stop waits for
      // this thread, and nothing it waits for may hang on the sound device.
      player_->WaitComplete(30u * 1000 * 1000, replaying_);
      if (!replaying_) break;
      const std::int64_t left = static_cast<std::int64_t>(range) - diff(now(), play_start_);
      if (left > 0) sleeper_->sleep_ms(static_cast<std::uint32_t>(left));
      if (!replaying_) break;
      reason = kStudioLimitOrEnd;
      break;
    }
    sleeper_->sleep_ms(kReplayTick);
    const std::uint32_t t = now();
    const std::uint32_t horizon = static_cast<std::uint32_t>(
        std::min<std::int64_t>(range, static_cast<std::int64_t>(elapsed_) + std::max<std::int64_t>(0, diff(t, last_tick))));
    last_tick = t;
    horizon_ = horizon;
    while (!file_done && !reason) {
      if (!pending) {
        std::uint32_t length = 0;
        const auto r = reader.head(pending_time, length);
        if (r == RecordReader::Result::end) {
          file_done = true;
          break;
        }
        if (r == RecordReader::Result::error || reader.body(length, packet) != RecordReader::Result::record) {
          reason = kStudioFileError;
          break;
        }
        pending = true;
      }
      // Records before the elapsed time (out of order in the file) are played at once.
      if (diff(pending_time, first) > static_cast<std::int64_t>(horizon)) break;
      if (!player_->Play(packet.data(), packet.size())) {
        reason = kStudioPlayerRefused;
        break;
      }
      position_ = pending_time - replay_header_.start;
      pending = false;
    }
    elapsed_ = horizon + 1;
  }
  const std::int64_t played = diff(now(), play_start_);
  media_log("ReplayThreadTerm reason=%d,play_interval=%d,set_interval=%d,diff=%d,header_interval=%d", reason,
            static_cast<int>(played), static_cast<int>(range), static_cast<int>(played - range),
            static_cast<int>(replay_header_.stop - replay_header_.start));
  player_->DeInit();
  IAudioStudioReplayObserver* observer = replay_observer_;
  replay_observer_ = nullptr;
  position_ = range_start_;
  elapsed_ = 0;
  horizon_ = 0;
  replaying_ = false;
  if (reason && observer) observer->OnReplayStopped(reason, range_start_);
}

int CAudioStudio::ReplayExport(const char* path) {
  std::lock_guard guard(replay_lock_);
  if (!file_open_ || replaying_ || !path) return 0;
  std::FILE* out = std::fopen(path, "wb");
  if (!out) {
    media_log("ReplayExport cannot open %s", path);
    return 0;
  }
  RecordHeader header;
  header.start = replay_header_.start + range_start_;
  header.stop = replay_header_.start + range_end_;
  RecordCounts counts;
  RecordReader reader(replay_file_);
  bool ok = record_header_write(out, header) && reader.seek(first_offset_);
  std::vector<std::uint8_t> packet;
  while (ok) {
    std::uint32_t time = 0, length = 0;
    const auto r = reader.head(time, length);
    if (r == RecordReader::Result::end || (r == RecordReader::Result::record && diff(time, header.stop) > 0)) break;
    ok = r == RecordReader::Result::record && length > 28 && reader.body(length, packet) == RecordReader::Result::record &&
         record_write(out, time, packet.data(), length);
    if (!ok) {
      // Which record stopped the export: a take that cannot be exported says why in the log.
      media_log("ReplayExport stopped at record %u: result=%d,length=%u,offset=%ld", header.packets,
                static_cast<int>(r), length, reader.offset());
      break;
    }
    counts.add_packet(packet.data(), length);
    ++header.packets;
    header.counts = counts.packed();
  }
  ok = ok && record_header_write(out, header);
  ok = std::fclose(out) == 0 && ok;
  return ok ? 1 : 0;
}

int CAudioStudio::ReplayClose() {
  std::lock_guard guard(replay_lock_);
  if (!file_open_ || replaying_) return 0;
  join_finished_replay();
  std::fclose(replay_file_);
  replay_file_ = nullptr;
  range_start_ = range_end_ = 0;
  first_offset_ = 0;
  position_ = 0;
  file_open_ = false;
  return 1;
}

}  // namespace zorva::media
