#pragma once
// The client's one audio object: voice notes (recorded from the capture into the voice-note file,
// played one at a time on a queue of their own, a new note cancelling the one playing), channel
// recordings through the studio, playback of recordings by URL (the studio's cached record, a
// downloaded file through the sound player, or the online streamer) and local sounds and ring
// tones. Everything outside the engine core is reached through the ports of AudioPorts.h.
//
// Threads: calls come from the main thread; voice-note delegates are called on the playback
// queue's thread under the play lock; recording delegates on the capture thread; studio events and
// sound-player ends reach the soc delegates on the main thread through AudioClientPort::post_main.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "media/client/AudioPorts.h"
#include "media/client/VoiceNoteFile.h"
#include "media/client/VoiceNoteProtocols.h"
#include "media/studio/AudioStudio.h"
#include "platform/OperationQueue.h"

namespace zorva::media {

class SocAudioRecordProtocol {
 public:
  virtual ~SocAudioRecordProtocol() = default;
  virtual void onRecordStopped(int reason) = 0;
};

class SocAudioPlayProtocol {
 public:
  virtual ~SocAudioPlayProtocol() = default;
  virtual void onStopped(int reason) = 0;
  virtual void onPaused(int) {}
  virtual void onResume(int) {}
};

struct AudioMgrPorts {
  std::shared_ptr<VoiceCapturePort> capture;
  std::shared_ptr<NotePlayerPort> note_player;
  std::shared_ptr<AudioClientPort> client;
  std::shared_ptr<StreamerPort> streamer;
  std::shared_ptr<SoundPlayerPort> sounds;
  std::shared_ptr<AudioEnginePort> engine;
  // nullptr: the process's studio. The user's own voice of a channel recording is fed, as the
  // media thread feeds what is heard, to the process's studio (AudioStudioFeed): a channel
  // recording is the process studio's.
  CAudioStudio* studio = nullptr;
  std::shared_ptr<StudioSleeper> sleeper;        // the playback loop's 100 ms waits
  std::string resource_folder;                   // where ring tones and sounds are shipped
};

// The local file of a downloaded recording: the voice folder, the MD5 of the whole address, and the
// address's ".mp3" or ".m4a"; never a name taken from the address itself. Named by the address's
// last part, two recordings whose addresses end alike (".../12/take.mp3", ".../34/take.mp3"), or a
// recording and a received voice note of that name in the same folder, would share one file: the
// second would play the first one's sound, and a copy that fails to play is deleted, taking the
// other's file with it. A last part of ".." or none would name the folder's parent or the folder
// itself, which the download would be moved onto and the failure path would try to remove.
std::string local_audio_path_for_url(const std::string& voice_folder, const std::string& url);

// The output player kept open while the application is active, so that the engine's output is
// warm when a voice note or a sound starts: opened with its quality when made, closed when it goes.
class CachedPlayer {
 public:
  CachedPlayer(std::shared_ptr<AudioEnginePort> engine, bool high);
  ~CachedPlayer();
  CachedPlayer(const CachedPlayer&) = delete;
  CachedPlayer& operator=(const CachedPlayer&) = delete;
  // True when the player was opened (an engine that is down or refuses the format opens none).
  bool isMixValid() const { return opened_; }
  bool highQuality() const { return high_; }

 private:
  std::shared_ptr<AudioEnginePort> engine_;
  bool high_;
  bool opened_;
};

class AudioMgr {
 public:
  static constexpr int kRecordVoiceNote = 0;
  static constexpr int kRecordChannel = 1;
  // What plays by URL.
  static constexpr int kUrlNone = 0, kUrlStudio = 1, kUrlStream = 2, kUrlSoundFile = 3;

  explicit AudioMgr(AudioMgrPorts ports);
  ~AudioMgr();
  AudioMgr(const AudioMgr&) = delete;
  AudioMgr& operator=(const AudioMgr&) = delete;

  // --- life cycle
  bool initAudio();
  void clearAudio() { inited_ = false; }
  bool inited() const { return inited_; }
  void enterBackground();
  void enterForeground();
  // Set by the engine's device-lost event: true when the device was lost (code 1).
  void setDeviceLost(bool lost) { device_lost_ = lost; }
  bool isHeadsetPluggedIn();
  void keepPlayerUsingHighQuality(bool high);
  // Whether a cached player is kept, and its quality.
  bool hasCachedPlayer() const { return cached_player_ != nullptr; }
  bool cachedPlayerHigh() const { return cached_player_ && cached_player_->highQuality(); }

  // --- voice notes
  bool startRecordToFile(int type);
  int stopRecordToFile(int type);
  std::string getRecordFileName() const;
  void setRecordDelegate(std::shared_ptr<RecordProtocol> delegate);
  bool isRecording() const { return recording_.load(); }
  static bool isValidAudioFile(const std::string& path) { return voice_note_file_valid(path); }
  bool startPlayFile(const std::string& path, std::shared_ptr<AudioPlayProgressProtocol> delegate);
  void stopPlayFile() {
    cancel_ = true;
    ports_.sleeper->wake();
  }
  bool attachVoicePlayerUI(std::shared_ptr<AudioPlayProgressProtocol> delegate, const std::string& path);
  void detachVoicePlayerUI();
  void reset();
  bool isPlayingAudioFile() const { return playing_file_.load(); }
  std::string playingFileName();
  // Waits until the playback queue is idle and its main-thread follow-ups have been posted.
  void waitForPlayback();
  // No proximity sensor on a desktop: monitoring never turns the loudspeaker off.
  void enableCloseToFaceDetection() {}
  void disableCloseToFaceDetection();
  // A proximity change: the receiver while the device is near the face, else the loudspeaker.
  void closeToFace(bool near_face);

  // --- channel recordings and their replay
  bool switchPrerecordOn(bool on);
  bool isSocRecording();
  bool startSocRecord(const std::string& path, SocAudioRecordProtocol* delegate, std::uint32_t* prerecorded_ms);
  bool stopSocRecord(std::uint32_t* total_ms);
  bool prepareSocReplay(const std::string& path, std::uint32_t* total_ms);
  bool setSocReplayRange(std::uint32_t start_ms, std::uint32_t stop_ms);
  std::vector<int> getSocReplayUids(int capacity);
  bool replaySocStart(SocAudioPlayProtocol* delegate);
  int getSocReplayProgress();
  bool stopSocReplay();
  bool stopSocReplayWithOutRecoverChannel();
  bool exportSocReplay(const std::string& path);
  bool closeSocReplay();
  void setSocAudioRecordDelegate(SocAudioRecordProtocol* d) { soc_record_delegate_ = d; }
  void setSocAudioReplayDelegate(SocAudioPlayProtocol* d) { soc_replay_delegate_ = d; }
  void performRecordStoppedOnMainThread(int reason);
  void performReplayStoppedOnMainThread(int reason);

  // --- playback by URL and sounds
  bool startPlayUrl(const std::string& url, SocAudioPlayProtocol* delegate, std::uint32_t total_time,
                    std::int64_t sound_id);
  bool stopPlayUrl();
  double getPlayUrlTime();
  std::int64_t getSoundId() const { return sound_id_; }
  int urlPlayType() const { return url_play_type_; }
  void stopAllPreviousSound();
  // Another use takes the sound device over (a call, a voice note being recorded): the streamed
  // recording pauses, and resumes when the last of them has ended. Main thread.
  void beginInterruption();
  void endInterruption();
  // Whether such a use holds the device now (the streamed recording stands paused for it).
  bool interrupted() const { return interruptions_ > 0; }
  // Streams a recording from its address (nothing for an empty one), replacing a stream under
  // way; its state changes reach the replay delegate. False when the streamer did not start.
  bool startPlayOnlineMp3(const std::string& url);
  void stopPlayOnlineMp3();
  // Stops and forgets the streamer when one runs; the sound's id and the replay delegate go with it.
  void destroyStreamer();
  bool playLocalSoundFile(const std::string& path, int loops);
  bool playRingTone(const std::string& name, const std::string& type, int loops);
  void stopPlayRingTone();
  // Stops the sound player; an end it reports later for what it played is not heard.
  void resetSoundPlayer();
  // The playback was paused or goes on again (the online stream reports both): the replay delegate
  // hears onPaused or onResume with 0; with no delegate nothing happens.
  void doOnPaused();
  void doOnResume();
  // The sound player's sound ended (played out or failed to decode): the sound's id goes and the
  // replay delegate hears onStopped with 0 and is forgotten; the room's voice comes back.
  void doOnUrlPlayStopped();

 private:
  class SocAudioRecordObserver;
  class SocAudioReplayObserver;

  void queue_play(const std::string& path);
  void playAudioTask(const std::string& path);
  void finishPlayAudio(bool completed);
  void playAudioDidFinished();
  static void captured(void* context, audio_buffer* packet, int level);
  // The ways a playback ends by itself (with doOnUrlPlayStopped); each gives the room's voice
  // back that the playback muted when it started.
  void replay_ended(int reason, unsigned run);
  // The online stream's state (0 idle, 1 waiting, 2 playing), on the main thread.
  void notifyStateChanged(int state);
  void url_playback_ended(int type);
  void give_back_channel_voice();

  AudioMgrPorts ports_;
  CAudioStudio& studio_;
  bool inited_ = false;
  std::atomic<bool> device_lost_{false};
  std::unique_ptr<CachedPlayer> cached_player_;
  // recording
  std::mutex record_lock_;  // the writer and the running duration, against the capture thread
  std::atomic<bool> recording_{false};
  int record_type_ = kRecordVoiceNote;
  std::string temp_record_file_;
  double duration_ms_ = 0;
  VoiceNoteWriter writer_;
  std::shared_ptr<RecordProtocol> record_delegate_;
  // voice-note playback
  OperationQueue task_queue_{1, "voice-note playback"};
  std::mutex play_lock_;
  std::atomic<bool> playing_file_{false};
  std::atomic<bool> cancel_{false};
  std::string playing_file_name_;
  std::shared_ptr<AudioPlayProgressProtocol> playing_delegate_, next_delegate_;
  std::string next_file_;
  // recordings and URL playback (main thread)
  int url_play_type_ = kUrlNone;
  std::int64_t sound_id_ = 0;
  std::uint32_t soc_sound_total_ = 0;
  // A recording played from its address ran to its end: the time played is its whole length
  // until the next stopPlayUrl (a new playback stops the previous one first).
  bool url_replay_played_out_ = false;
  bool streaming_ = false;
  SocAudioRecordProtocol* soc_record_delegate_ = nullptr;
  SocAudioPlayProtocol* soc_replay_delegate_ = nullptr;
  std::shared_ptr<SocAudioRecordObserver> record_observer_;
  std::shared_ptr<SocAudioReplayObserver> replay_observer_;
  unsigned sound_run_ = 0;  // raised by every sound started or stopped (main thread)
  std::atomic<unsigned> replay_run_{0};  // raised by every replay started or stopped
  // A take this manager opened in the studio for replay (and has not closed since).
  std::atomic<bool> replay_open_{false};
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  int interruptions_ = 0;
};

}  // namespace zorva::media
