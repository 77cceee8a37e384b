#pragma once
// Plays a published recording while it downloads: on a thread of its own the streamer reads the
// recording over HTTP, hands the bytes to the audio file stream parser, copies the packets into
// four 2048-byte buffers of an output audio queue and starts the queue once three are queued (or
// the download ended); when the queue runs dry it pauses until enough has come again. Every byte
// downloaded also goes to the streamer's own temporary file, which becomes the recording's local
// copy when the download ends whole. One streamer plays one recording once.
//
// Threads: the public operations are called from one thread (the main thread); the streaming
// thread reads, parses and queues; the queue's thread gives buffers back and reports running
// changes. The state notification, toasts and alerts go through Environment::postMain.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "media/device/AudioOutputQueue.h"
#include "platform/audio/AudioFileStream.h"

namespace zorva {

class HttpReadStream;
class NotificationCenter;

struct AudioStreamerEnvironment {
  // The recordings download addresses (the account's list); the first one is used.
  std::function<std::vector<std::string>()> downloadUrls;
  // The streamer's own temporary file, and where a whole download goes (empty: not kept).
  std::filesystem::path tempFile;
  std::filesystem::path localFile;
  // The device the output queue plays through.
  media::AudioOutputQueue::DeviceFactory makeDevice;
  // Runs work on the main thread without waiting; inline when empty.
  std::function<void(std::function<void()>)> postMain;
  // The error toast and the alert (title, message), both called on the main thread.
  std::function<void(const std::string&)> showError;
  std::function<void(const std::string&, const std::string&)> showAlert;
  // Where "ASStatusChangedNotification" goes (the default centre when null).
  NotificationCenter* center = nullptr;
  bool writeToFile = true;
};

class AudioStreamer {
 public:
  enum State : int {
    kIdle = 0,
    kStarting = 1,
    kWaitingForData = 2,
    kWaitingForQueue = 3,
    kPlaying = 4,
    kBuffering = 5,
    kStopping = 6,
    kStopped = 7,
    kPaused = 8,
  };
  enum StopReason : int { kNoStop = 0, kStoppingEOF = 1, kStoppingUserAction = 2, kStoppingError = 3, kStoppingTemporarily = 4 };
  enum ErrorCode : int {
    kNoError = 0,
    kNetworkConnectionFailed = 1,
    kFileStreamGetPropertyFailed = 2,
    kFileStreamSeekFailed = 3,
    kFileStreamParseBytesFailed = 4,
    kFileStreamOpenFailed = 5,
    kFileStreamCloseFailed = 6,
    kAudioDataNotFound = 7,
    kAudioQueueCreationFailed = 8,
    kAudioQueueBufferAllocationFailed = 9,
    kAudioQueueEnqueueFailed = 10,
    kAudioQueueAddListenerFailed = 11,
    kAudioQueueRemoveListenerFailed = 12,
    kAudioQueueStartFailed = 13,
    kAudioQueuePauseFailed = 14,
    kAudioQueueBufferMismatch = 15,
    kAudioQueueDisposeFailed = 16,
    kAudioQueueStopFailed = 17,
    kAudioQueueFlushFailed = 18,
    kAudioStreamerFailed = 19,
    kGetAudioTimeFailed = 20,
    kAudioBufferTooSmall = 21,
  };

  static constexpr int kNumAQBufs = 4;
  static constexpr std::uint32_t kAQBufSize = 2048;
  static constexpr std::size_t kAQMaxPacketDescs = 512;
  static constexpr int kBuffersToStart = kNumAQBufs - 1;
  static constexpr const char* kStatusChangedNotification = "ASStatusChangedNotification";

  // initWithURL: the recording's path, relative to the download address.
  AudioStreamer(std::string urlStr, AudioStreamerEnvironment environment);
  // Stops first.
  ~AudioStreamer();
  AudioStreamer(const AudioStreamer&) = delete;
  AudioStreamer& operator=(const AudioStreamer&) = delete;

  // Also resumes a paused streamer.
  void start();
  // Pauses a streamer that plays (also one playing out the end of a finished download) or waits
  // for bytes (one waiting is held: the bytes that come do not start it), or resumes a paused one:
  // it plays on, or waits again for as much as starts it.
  void pause();
  // The sound device taken over by another use (1) and given back (0): a streamer playing (also
  // out the end of its download) or waiting for bytes pauses, and one that the interruption paused
  // resumes; a streamer paused for another reason stays so (calling `pause` on it would turn it
  // back on over the call, and the end would resume it against the user's pause).
  void handleInterruptionChangeToState(int state);
  // Whether the address answers a HEAD request at all, whatever its status (blocking).
  static bool isUrlExisted(const std::string& url);
  // Returns once the streamer is idle again; wakes a streaming thread that waits for a buffer.
  void stop();
  double progress();

  bool isPlaying() const { return state_ == kPlaying; }
  bool isPaused() const { return state_ == kPaused; }
  bool isIdle() const { return state_ == kIdle; }
  bool isWaiting();
  int state() const { return state_; }
  int stopReason() const { return stopReason_; }
  int errorCode() const { return errorCode_; }
  // The status of the last platform call (the output queue's, the parser's) up to the first failure;
  // 0 for a success.
  std::int32_t err() const { return err_; }
  std::uint32_t bitRate() const { return bitRate_; }
  bool writeToFile() const { return writeToFile_; }

  static std::string stringForErrorCode(int code);

 private:
  // Keeps a platform call's status as `err` and answers whether the call succeeded (status 0). After a
  // failure `err` stays the status that went with it, as the failure's code stays the first one.
  template <class Status>
  bool platformOk(Status status) {
    const auto value = static_cast<std::int32_t>(status);
    if (errorCode_ == kNoError) err_ = value;
    return value == 0;
  }
  void setState(int state);
  void resume();
  // The download has ended whole and the queue plays out what it holds (state stopping).
  bool isPlayingOut();
  // Paused before the queue ever started (while waiting for the first bytes).
  bool pausedBeforeStart();
  void startInternal();
  bool openFileStream(const std::string& url);
  void handleReadFromStream(int event);
  void handlePropertyChangeForFileStream(platform::audio::FileStreamProperty property);
  void handleAudioPackets(std::span<const std::uint8_t> bytes, std::span<const platform::audio::PacketDescription> packets);
  // False when the streamer is finishing (the packet was not taken).
  bool copyPacket(const std::uint8_t* data, std::uint32_t size, const platform::audio::PacketDescription* description);
  void enqueueBuffer();
  void handleBufferCompleteForQueue(media::AudioQueueBuffer* buffer);
  void handlePropertyChangeForQueue(bool running);
  void failWithErrorCode(int code);
  // On the main thread: the error toast with the text of the code that failed the streamer.
  void showErrorMsg();
  bool isFinishing();
  bool runLoopShouldExit();
  void finishCacheFile();
  void discardCacheFile();
  void wakeStreamingThread();
  void onMain(std::function<void()> work);

  const std::string urlStr_;
  AudioStreamerEnvironment env_;
  const bool writeToFile_;

  std::recursive_mutex lock_;  // the streamer's lock: state, queue, parser, stream, cache file
  std::atomic<int> state_{kIdle};
  std::atomic<int> stopReason_{kNoStop};
  std::atomic<int> errorCode_{kNoError};
  std::atomic<std::int32_t> err_{0};
  std::atomic<std::uint32_t> bitRate_{0};
  std::unique_ptr<media::AudioOutputQueue> audioQueue_;
  std::unique_ptr<platform::audio::AudioFileStream> audioFileStream_;
  std::unique_ptr<HttpReadStream> stream_;
  media::AudioQueueBuffer* audioQueueBuffer_[kNumAQBufs] = {};
  std::vector<platform::audio::PacketDescription> packetDescs_ = std::vector<platform::audio::PacketDescription>(kAQMaxPacketDescs);
  std::uint32_t fillBufferIndex_ = 0;
  std::uint32_t bytesFilled_ = 0;
  std::uint32_t packetsFilled_ = 0;
  bool discontinuous_ = false;
  bool endOfNetworkStream_ = false;
  // The download has ended (before or during the pause): resuming plays the rest out. The stream
  // stays paused meanwhile; a paused queue never plays out, so "stopping" would never end.
  bool endWhilePaused_ = false;
  bool pausedByInterruption_ = false;
  int pausedFrom_ = kPlaying;  // while paused: kPlaying (the queue ran), kBuffering or kWaitingForData
  double sampleRate_ = 0;
  double lastProgress_ = 0;
  std::ofstream cacheFile_;

  // The in-use flags and their count, against the queue's thread.
  std::mutex queueBuffersMutex_;
  std::condition_variable queueBufferReadyCondition_;
  bool inuse_[kNumAQBufs] = {};
  int buffersUsed_ = 0;
  bool waitAbandoned_ = false;  // the streamer is finishing: nobody waits for a buffer any more

  std::mutex idleMutex_;  // with idleCondition_: stop waits for the streaming thread's cleanup
  std::condition_variable idleCondition_;
  bool wakeRequested_ = false;  // with idleMutex_: ends the streaming thread's wait after the download
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace zorva
