#pragma once
// The audio studio: records what is heard and said in a voice channel, packet by packet as it
// travels, into a record file (media/studio/RecordFile.h), with an optional 60-second pre-record
// cache so a recording may begin up to a minute in the past, and a 6-minute limit; and replays a
// time range of a record file in real time through the local player, lists its speakers and
// exports it as a new record file.
//
// Threads: packets are fed from the media thread and the capture thread; record and replay
// control runs on the client's main thread; the replay runs on a thread of its own. One mutex
// serialises feeding, starting and stopping, so the 6-minute stop on a feeding thread and a stop
// from the client never both finish the same file.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/base/AudioBuffer.h"
#include "media/studio/LocalPlayer.h"
#include "media/studio/RecordFile.h"

namespace zorva::media {

using AudioStudioReason = int;
inline constexpr AudioStudioReason kStudioFileError = 2;
inline constexpr AudioStudioReason kStudioLimitOrEnd = 3;  // recording: 6 minutes; replay: range played
inline constexpr AudioStudioReason kStudioPlayerRefused = 4;

class IAudioStudioRecordObserver {
 public:
  virtual ~IAudioStudioRecordObserver() = default;
  virtual void OnRecordStopped(AudioStudioReason reason) = 0;
};

class IAudioStudioReplayObserver {
 public:
  virtual ~IAudioStudioReplayObserver() = default;
  virtual void OnReplayStopped(AudioStudioReason reason, std::uint32_t range_start) = 0;
};

class CAudioStudio {
 public:
  static constexpr std::uint32_t kCacheLength = 60000;
  static constexpr std::uint32_t kMaxRecordMs = 359999;
  static constexpr std::uint32_t kReplayTick = 500;

  explicit CAudioStudio(std::shared_ptr<LocalOutput> output = nullptr, std::shared_ptr<StudioSleeper> sleeper = nullptr);
  ~CAudioStudio();
  CAudioStudio(const CAudioStudio&) = delete;
  CAudioStudio& operator=(const CAudioStudio&) = delete;

  // The process's studio, made on first use and kept for the whole run.
  static CAudioStudio& Static();
  // The player replays go through (the process's studio starts without one: replays then end
  // with reason 4 at their first packet; the program's start-up gives it the engine's). False,
  // and nothing changed, while a replay runs.
  bool SetLocalOutput(std::shared_ptr<LocalOutput> output);
  // The player replays go through now (null: none).
  std::shared_ptr<LocalOutput> LocalOutputInUse();

  // --- recording
  int RecordStart(const char* path, IAudioStudioRecordObserver* observer, std::uint32_t* prerecorded_ms);
  int RecordStop(std::uint32_t* total_ms, std::uint32_t* packets);
  int RecordSwitchPrerecord(bool on);
  bool RecordState() const { return recording_.load(); }
  // 0 when the cache is off and nothing records (the caller keeps the buffers); else 1: the studio
  // takes the packet and releases every buffer of the late list.
  int RecordFeed(audio_buffer* packet, audio_buffer* late);
  int cached_packets();

  // --- replay
  int ReplayPrepare(const char* path, std::uint32_t* length_ms);
  int ReplayRange(std::uint32_t start_ms, std::uint32_t end_ms);
  int ReplayUids(int* uids, int capacity);
  int ReplayStart(IAudioStudioReplayObserver* observer);
  int ReplayProgress() const;
  int ReplayStop();
  int ReplayExport(const char* path);
  int ReplayClose();
  bool ReplayState() const { return replaying_.load(); }
  // Whether a record file is prepared for replay (between ReplayPrepare and ReplayClose).
  bool ReplayPrepared() const { return file_open_.load(); }
  std::uint32_t ReplayPosition() const { return position_.load(); }

 private:
  struct CacheDesc {
    std::uint32_t seq, uid, stamp, time;
    audio_buffer* packet;
  };

  void drop_old_cache(std::uint32_t t);
  void release_cache();
  // flush: the record goes to the file at once (live packets).
  bool write_packet(std::uint32_t time, const audio_buffer* packet, bool flush);
  // Ends the recording with the header rewritten; false when finishing the file failed.
  bool finish_file();
  void clear_recording_state();
  void replay_thread();
  void join_finished_replay();

  // recorder
  std::mutex lock_;
  bool prerecord_ = false;
  std::atomic<bool> recording_{false};
  std::FILE* record_file_ = nullptr;
  RecordHeader record_header_;
  std::uint32_t prerecorded_ = 0;
  std::deque<CacheDesc> cache_;  // oldest first
  IAudioStudioRecordObserver* record_observer_ = nullptr;
  RecordCounts record_counts_;

  // replay
  std::mutex replay_lock_;  // the client's replay calls
  std::atomic<bool> file_open_{false};
  std::atomic<bool> replaying_{false};
  std::FILE* replay_file_ = nullptr;
  RecordHeader replay_header_;
  std::uint32_t range_start_ = 0, range_end_ = 0;
  std::atomic<std::uint32_t> position_{0};
  long first_offset_ = kRecordHeaderSize;
  std::thread replay_thread_;
  IAudioStudioReplayObserver* replay_observer_ = nullptr;
  std::shared_ptr<StudioSleeper> sleeper_;
  std::unique_ptr<CLocalPlayer> player_;
  std::atomic<std::uint32_t> elapsed_{0};
  std::atomic<std::uint32_t> horizon_{0};
  std::uint32_t play_start_ = 0;
};

// A broken invariant of the studio itself (an open file where none may be, a file missing where one
// must be); ordinary input never breaks one. True when the condition holds; otherwise the line
// "assert failed: <last path component of file>:<function>:<line>" goes to the media log and the
// answer is false. The process goes on: every caller puts the studio right (closes the stray
// file, or fails the call as a file error the observer hears of), since ending the process would
// cut the user's channel or call and lose the recording under way for a fault the studio can mend.
bool AudioStudioAssert(bool condition, const char* file, const char* function, int line);
#define ZORVA_STUDIO_ASSERT(condition) ::zorva::media::AudioStudioAssert((condition), __FILE__, __func__, __LINE__)

// The process studio's feed, CAudioStudio::Static().RecordFeed: the media thread's studio hook
// (a frame heard, or the list of late frames) and the audio manager's road for the user's own
// recorded voice. 1 when the studio took them, 0 when the caller keeps them.
int AudioStudioFeed(audio_buffer* packet, audio_buffer* late);

}  // namespace zorva::media
