#include "recordings/AudioStreamer.h"

#include <algorithm>
#include <cstring>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/text/ChatMarkup.h"
#include "platform/HttpClient.h"
#include "platform/HttpReadStream.h"
#include "platform/NotificationCenter.h"

namespace zorva {

using platform::audio::AudioFileStream;
using platform::audio::FileStreamError;
using platform::audio::FileStreamProperty;
using platform::audio::PacketDescription;

namespace {

constexpr auto kRunLoopSlice = std::chrono::milliseconds(250);
constexpr const char* kAlertTitle = "File Error";
constexpr const char* kAlertMessage = "Unable to configure network read stream.";

// The extension of the path's last component, without a query.
std::string extensionOf(const std::string& path) {
  const std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  return name.substr(dot + 1, name.find_first_of("?#", dot) - dot - 1);
}

}  // namespace

std::string AudioStreamer::stringForErrorCode(int code) {
  switch (code) {
    case kNoError: return "No error.";
    case kNetworkConnectionFailed: return "Network connection failed";
    case kFileStreamGetPropertyFailed: return "File stream get property failed.";
    case kFileStreamSeekFailed: return "File stream seek failed.";
    case kFileStreamParseBytesFailed: return "分析音频数据出错.";
    case kFileStreamOpenFailed: return "Open audio file stream failed.";
    case kFileStreamCloseFailed: return "Close audio file stream failed.";
    case kAudioDataNotFound: return "哎呀，网络不给力哦，稍后再试吧";
    case kAudioQueueCreationFailed: return "Audio queue creation failed.";
    case kAudioQueueBufferAllocationFailed: return "Audio buffer allocation failed.";
    case kAudioQueueEnqueueFailed: return "Queueing of audio buffer failed.";
    case kAudioQueueAddListenerFailed: return "Audio queue add listener failed.";
    case kAudioQueueRemoveListenerFailed: return "Audio queue remove listener failed.";
    case kAudioQueueStartFailed: return "Audio queue start failed.";
    case kAudioQueuePauseFailed: return "Audio queue dispose failed.";
    case kAudioQueueBufferMismatch: return "Audio queue buffers don't match.";
    case kAudioQueueDisposeFailed: return "Audio queue dispose failed.";
    case kAudioQueueStopFailed: return "Audio queue stop failed.";
    case kAudioQueueFlushFailed: return "Audio queue flush failed.";
    case kGetAudioTimeFailed: return "Audio queue get current time failed.";
    case kAudioBufferTooSmall: return "Audio packets are larger than kAQBufSize.";
    default: return "Audio playback failed";
  }
}

AudioStreamer::AudioStreamer(std::string urlStr, AudioStreamerEnvironment environment)
    : urlStr_(std::move(urlStr)), env_(std::move(environment)), writeToFile_(env_.writeToFile) {
  if (writeToFile_ && !env_.tempFile.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(env_.tempFile.parent_path(), ignored);
    cacheFile_.open(env_.tempFile, std::ios::binary | std::ios::trunc);
  }
}

AudioStreamer::~AudioStreamer() {
  stop();
  *alive_ = false;
}

void AudioStreamer::onMain(std::function<void()> work) {
  if (env_.postMain) {
    env_.postMain(std::move(work));
  } else {
    work();
  }
}

void AudioStreamer::setState(int state) {
  std::lock_guard lock(lock_);
  const int old = state_;
  {
    std::lock_guard idle(idleMutex_);
    state_ = state;
  }
  idleCondition_.notify_all();
  if (old == state) return;
  NotificationCenter* center = env_.center ? env_.center : &NotificationCenter::defaultCenter();
  onMain([center, alive = alive_, self = this] {
    if (*alive) center->post(kStatusChangedNotification, self);
  });
}

bool AudioStreamer::isWaiting() {
  std::lock_guard lock(lock_);
  const int s = state_;
  return isFinishing() || s == kStarting || s == kWaitingForData || s == kWaitingForQueue || s == kBuffering;
}

bool AudioStreamer::isFinishing() {
  std::lock_guard lock(lock_);
  const int s = state_;
  return (errorCode_ != kNoError && s != kIdle) ||
         ((s == kStopping || s == kStopped) && stopReason_ != kStoppingTemporarily);
}

bool AudioStreamer::runLoopShouldExit() {
  std::lock_guard lock(lock_);
  return errorCode_ != kNoError || (state_ == kStopped && stopReason_ != kStoppingTemporarily);
}

void AudioStreamer::wakeStreamingThread() {
  std::lock_guard lock(lock_);
  {
    std::lock_guard buffers(queueBuffersMutex_);
    waitAbandoned_ = true;
  }
  queueBufferReadyCondition_.notify_all();
  {
    std::lock_guard idle(idleMutex_);
    wakeRequested_ = true;
  }
  idleCondition_.notify_all();
  if (stream_) stream_->wake();
}

void AudioStreamer::start() {
  Utils::consoleLog("starting");
  std::lock_guard lock(lock_);
  if (state_ == kPaused) {
    Utils::consoleLog("starting1");
    pause();
  } else if (state_ == kIdle) {
    Utils::consoleLog("starting2");
    if (thread_.joinable()) thread_.join();  // a finished run: its thread no longer needs the lock
    {
      std::lock_guard buffers(queueBuffersMutex_);
      waitAbandoned_ = false;
    }
    setState(kStarting);
    thread_ = std::thread([this] { startInternal(); });
  }
}

void AudioStreamer::startInternal() {
  std::string url;
  if (env_.downloadUrls) {
    const auto urls = env_.downloadUrls();
    if (!urls.empty()) url = Utils::escapeString(urls.front() + urlStr_);
  }
  {
    std::lock_guard lock(lock_);
    if (state_ != kStarting) {
      if (state_ != kStopping && state_ != kStopped)
        Utils::consoleLog(fmt::format("### Not starting audio thread. State code is: {}", state_.load()));
      setState(kIdle);
      return;
    }
    if (url.empty()) {
      setState(kIdle);
      return;
    }
    setState(kWaitingForData);
  }
  if (openFileStream(url)) {
    for (;;) {
      HttpReadStream* stream = nullptr;
      {
        std::lock_guard lock(lock_);
        stream = stream_.get();
      }
      const bool more = stream->runFor(kRunLoopSlice, [this](HttpReadStream::Event e) { handleReadFromStream(static_cast<int>(e)); });
      {
        std::lock_guard lock(lock_);
        int used = 0;
        {
          std::lock_guard buffers(queueBuffersMutex_);
          used = buffersUsed_;
        }
        if (used == 0 && state_ == kPlaying && audioQueue_) {
          if (!platformOk(audioQueue_->pause())) {
            failWithErrorCode(kAudioQueuePauseFailed);
            break;
          }
          setState(kBuffering);
        }
      }
      if (runLoopShouldExit()) break;
      if (!more) {  // the download has ended: wait for the queue to play out, or for a wake-up
        std::unique_lock idle(idleMutex_);
        idleCondition_.wait_for(idle, kRunLoopSlice, [this] { return wakeRequested_; });
        wakeRequested_ = false;
      }
    }
  }
  // Cleanup. The queue goes outside the lock: its thread may be waiting for the lock to report.
  std::unique_ptr<media::AudioOutputQueue> queue;
  {
    std::lock_guard lock(lock_);
    if (stream_) stream_->close();
    stream_.reset();
    audioFileStream_.reset();
    queue = std::move(audioQueue_);
    bytesFilled_ = packetsFilled_ = 0;
  }
  queue.reset();
  std::lock_guard lock(lock_);
  std::fill(std::begin(audioQueueBuffer_), std::end(audioQueueBuffer_), nullptr);
  setState(kIdle);
}

bool AudioStreamer::openFileStream(const std::string& url) {
  std::lock_guard lock(lock_);
  const auto hint = platform::audio::audioFileTypeForExtension(extensionOf(urlStr_));
  AudioFileStream::Options options;
  options.maxPacketBytes = 1 << 16;  // larger packets than a buffer holds fail here with their own code
  audioFileStream_ = std::make_unique<AudioFileStream>(
      hint,
      AudioFileStream::Callbacks{
          [this](FileStreamProperty p) { handlePropertyChangeForFileStream(p); },
          [this](std::span<const std::uint8_t> bytes, std::span<const PacketDescription> packets) {
            handleAudioPackets(bytes, packets);
          }},
      options);
  // An https address is read with its certificate chain and peer name checked (HttpClientLink), not
  // with every certificate taken.
  stream_ = std::make_unique<HttpReadStream>(url);
  if (!stream_->open()) {
    stream_.reset();
    Utils::logf(LogModule::kService, LogLevel::kError, "the download of {} cannot be opened", url);
    onMain([alert = env_.showAlert] {
      if (alert) alert(kAlertTitle, kAlertMessage);
    });
    return false;
  }
  return true;
}

void AudioStreamer::handleReadFromStream(int event) {
  const auto e = static_cast<HttpReadStream::Event>(event);
  if (e == HttpReadStream::Event::ErrorOccurred) {
    std::lock_guard lock(lock_);
    if (stream_) Utils::logf(LogModule::kService, LogLevel::kError, "download failed: {}", stream_->error());
    failWithErrorCode(kAudioDataNotFound);
    return;
  }
  if (e == HttpReadStream::Event::BytesAvailable) {
    std::uint8_t bytes[kAQBufSize];
    long count = 0;
    bool discontinuous = false;
    {
      std::lock_guard lock(lock_);
      if (isFinishing()) return;
      count = stream_->read(bytes, sizeof bytes);
      if (count < 0) {
        failWithErrorCode(kAudioDataNotFound);
        return;
      }
      if (count == 0) {
        finishCacheFile();
        return;
      }
      if (cacheFile_.is_open()) cacheFile_.write(reinterpret_cast<const char*>(bytes), count);
      discontinuous = discontinuous_;
    }
    const FileStreamError error =
        audioFileStream_->parse(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(count)), discontinuous);
    if (!platformOk(error)) {
      Utils::logf(LogModule::kService, LogLevel::kError, "parser: {}", platform::audio::fileStreamErrorText(error));
      failWithErrorCode(kFileStreamParseBytesFailed);
    }
    return;
  }
  // The end of the download.
  {
    std::lock_guard lock(lock_);
    endOfNetworkStream_ = true;
    if (isFinishing()) return;
  }
  // The parser holds what it could not place yet (a file whose index comes last, a packet's tail).
  const FileStreamError error = audioFileStream_->finish();
  platformOk(error);
  if (error == FileStreamError::Truncated) {
    failWithErrorCode(kAudioDataNotFound);
    return;
  }
  if (error != FileStreamError::None) {
    failWithErrorCode(kFileStreamParseBytesFailed);
    return;
  }
  if (isFinishing()) return;
  if (bytesFilled_ > 0) enqueueBuffer();
  std::lock_guard lock(lock_);
  int used = 0;
  {
    std::lock_guard buffers(queueBuffersMutex_);
    used = buffersUsed_;
  }
  if (state_ == kWaitingForData || (pausedBeforeStart() && used == 0)) {
    failWithErrorCode(kAudioDataNotFound);  // the download ended before any audio
  } else if (!isFinishing()) {
    if (!audioQueue_) {
      stopReason_ = kStoppingEOF;
      setState(kStopped);
    } else {
      if (!platformOk(audioQueue_->flush())) {
        failWithErrorCode(kAudioQueueFlushFailed);
      } else {
        stopReason_ = kStoppingEOF;
        // A paused streamer stays paused and plays the rest out once resumed. Turned to stopping
        // here, its paused queue would never play out what it holds, so the stop after it would
        // never come: the play would sit in stopping for good, which pause neither resumes nor
        // ends, and the user could neither play the rest nor see the recording end.
        // A queue paused because it ran dry (buffering) holds what came after that, too few buffers
        // to start it again: it is started, so that it plays them out and the stop after them
        // comes. Left paused, it would never play them and the play would sit in stopping for good.
        bool started = true;
        if (state_ == kPaused) {
          endWhilePaused_ = true;
        } else {
          if (state_ == kBuffering && !platformOk(audioQueue_->start())) {
            failWithErrorCode(kAudioQueueStartFailed);
            started = false;
          }
          if (started) setState(kStopping);
        }
        if (started && !platformOk(audioQueue_->stop(false))) failWithErrorCode(kAudioQueueFlushFailed);
      }
    }
  }
  if (errorCode_ == kNoError) finishCacheFile();
}

void AudioStreamer::handlePropertyChangeForFileStream(FileStreamProperty property) {
  std::lock_guard lock(lock_);
  if (isFinishing()) return;
  if (property == FileStreamProperty::DataOffset) {
    if (!audioFileStream_->dataOffset()) failWithErrorCode(kFileStreamGetPropertyFailed);
    return;
  }
  discontinuous_ = true;
  const auto format = audioFileStream_->dataFormat();
  if (!format) {
    failWithErrorCode(kFileStreamGetPropertyFailed);
    return;
  }
  sampleRate_ = format->sampleRate;
  media::QueueStatus status = media::QueueStatus::Ok;
  audioQueue_ = media::AudioOutputQueue::create(
      *format,
      {[this](media::AudioQueueBuffer* b) { handleBufferCompleteForQueue(b); },
       [this](bool running) { handlePropertyChangeForQueue(running); }},
      env_.makeDevice, &status);
  platformOk(status);
  if (!audioQueue_) {
    Utils::logf(LogModule::kService, LogLevel::kError, "no output queue for this stream ({})", static_cast<int>(status));
    failWithErrorCode(kAudioQueueCreationFailed);
    return;
  }
  for (auto& buffer : audioQueueBuffer_) buffer = audioQueue_->allocateBuffer(kAQBufSize);
  const auto cookie = audioFileStream_->magicCookie();
  if (!cookie.empty()) (void)platformOk(audioQueue_->setMagicCookie(cookie));  // a cookie the queue refuses is ignored
}

void AudioStreamer::handleAudioPackets(std::span<const std::uint8_t> bytes, std::span<const PacketDescription> packets) {
  {
    std::lock_guard lock(lock_);
    if (isFinishing()) return;
    if (bitRate_ == 0) bitRate_ = audioFileStream_->bitRate().value_or(0xFFFFFFFFu);
    discontinuous_ = false;
  }
  if (!packets.empty()) {
    for (const PacketDescription& d : packets) {
      // A description that reaches outside the bytes handed over (a damaged stream) would have the
      // copy read memory past them: the stream is reported as bytes that could not be parsed.
      if (d.startOffset < 0 || static_cast<std::uint64_t>(d.startOffset) + d.dataByteSize > bytes.size()) {
        failWithErrorCode(kFileStreamParseBytesFailed);
        return;
      }
      if (!copyPacket(bytes.data() + d.startOffset, d.dataByteSize, &d)) return;
    }
    return;
  }
  // Constant bit rate: the bytes go in as they fit.
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    if (kAQBufSize - bytesFilled_ < bytes.size() - offset) enqueueBuffer();
    std::lock_guard lock(lock_);
    if (isFinishing()) return;
    const std::size_t n = std::min<std::size_t>(kAQBufSize - bytesFilled_, bytes.size() - offset);
    std::memcpy(audioQueueBuffer_[fillBufferIndex_]->data.data() + bytesFilled_, bytes.data() + offset, n);
    bytesFilled_ += static_cast<std::uint32_t>(n);
    packetsFilled_ = 0;
    offset += n;
  }
}

bool AudioStreamer::copyPacket(const std::uint8_t* data, std::uint32_t size, const PacketDescription* description) {
  {
    std::lock_guard lock(lock_);
    if (isFinishing()) return false;
    if (size > kAQBufSize) {
      failWithErrorCode(kAudioBufferTooSmall);
      return false;
    }
  }
  if (kAQBufSize - bytesFilled_ < size) enqueueBuffer();
  {
    std::lock_guard lock(lock_);
    if (isFinishing()) return false;
    std::memcpy(audioQueueBuffer_[fillBufferIndex_]->data.data() + bytesFilled_, data, size);
    packetDescs_[packetsFilled_] = {static_cast<std::int64_t>(bytesFilled_), description->variableFramesInPacket, size};
    bytesFilled_ += size;
    ++packetsFilled_;
  }
  if (packetsFilled_ >= kAQMaxPacketDescs) enqueueBuffer();
  return true;
}

void AudioStreamer::enqueueBuffer() {
  std::uint32_t next = 0;
  {
    std::lock_guard lock(lock_);
    if (isFinishing()) return;
    // Audio bytes with no queue to take them (a stream whose packets come before its format, so no
    // queue was made) would be handed to a null queue and crash the player: reported as a buffer
    // the queue could not take.
    if (!audioQueue_) {
      failWithErrorCode(kAudioQueueEnqueueFailed);
      return;
    }
    int used = 0;
    {
      std::lock_guard buffers(queueBuffersMutex_);
      inuse_[fillBufferIndex_] = true;
      used = ++buffersUsed_;
    }
    media::AudioQueueBuffer* buffer = audioQueueBuffer_[fillBufferIndex_];
    buffer->byteSize = bytesFilled_;
    const auto descriptions = std::span<const PacketDescription>(packetDescs_.data(), packetsFilled_);
    if (!platformOk(audioQueue_->enqueueBuffer(buffer, descriptions))) {
      failWithErrorCode(kAudioQueueEnqueueFailed);
      return;
    }
    const int s = state_;
    if ((s == kBuffering || s == kWaitingForData || (s == kStopped && stopReason_ == kStoppingTemporarily)) &&
        (used >= kBuffersToStart || endOfNetworkStream_)) {
      if (s == kBuffering) {
        if (!platformOk(audioQueue_->start())) {
          failWithErrorCode(kAudioQueueStartFailed);
          return;
        }
        setState(kPlaying);
      } else {
        setState(kWaitingForQueue);
        if (!platformOk(audioQueue_->start())) {
          failWithErrorCode(kAudioQueueStartFailed);
          return;
        }
      }
    }
    fillBufferIndex_ = (fillBufferIndex_ + 1) % kNumAQBufs;
    bytesFilled_ = packetsFilled_ = 0;
    next = fillBufferIndex_;
  }
  // Outside the streamer's lock, so that pause, stop and progress are never held up by this wait.
  std::unique_lock buffers(queueBuffersMutex_);
  queueBufferReadyCondition_.wait(buffers, [&] { return !inuse_[next] || waitAbandoned_; });
}

void AudioStreamer::handleBufferCompleteForQueue(media::AudioQueueBuffer* buffer) {
  const auto* found = std::find(std::begin(audioQueueBuffer_), std::end(audioQueueBuffer_), buffer);
  if (found == std::end(audioQueueBuffer_)) {
    failWithErrorCode(kAudioQueueBufferMismatch);
    queueBufferReadyCondition_.notify_all();
    return;
  }
  {
    std::lock_guard buffers(queueBuffersMutex_);
    const auto index = static_cast<std::size_t>(found - std::begin(audioQueueBuffer_));
    if (inuse_[index]) {
      inuse_[index] = false;
      --buffersUsed_;
    }
  }
  queueBufferReadyCondition_.notify_all();
}

void AudioStreamer::handlePropertyChangeForQueue(bool running) {
  std::lock_guard lock(lock_);
  // The running value is read: a queue started just before the download ended still plays out. A
  // paused one that stops had nothing left to play: the recording has ended. (A download that ends
  // while paused leaves the stream paused, not stopping; see handleReadFromStream.)
  if (state_ == kStopping || (state_ == kPaused && endWhilePaused_)) {
    if (!running) {
      // The whole recording played: the position ends at its full length. Kept from the last read
      // while playing, an ended recording would show a position short of its end, by as much as
      // the time since the last read.
      if (stopReason_ == kStoppingEOF && sampleRate_ > 0 && audioQueue_) {
        if (const auto time = audioQueue_->currentTime()) lastProgress_ = *time / sampleRate_;
      }
      setState(kStopped);
      wakeStreamingThread();
    }
  } else if (state_ == kWaitingForQueue) {
    if (running) setState(kPlaying);
  } else {
    Utils::consoleLog("AudioQueue changed state in unexpected way.");
  }
}

void AudioStreamer::pause() {
  std::lock_guard lock(lock_);
  const int s = state_;
  // Waiting for the queue's running notice, the queue is started already: a pause that changed
  // nothing here would be lost, the notice would turn the stream to playing and the recording would
  // play on over the user's pause.
  if (s == kPlaying || s == kWaitingForQueue) {
    if (!platformOk(audioQueue_->pause())) {
      failWithErrorCode(kAudioQueuePauseFailed);
      return;
    }
    pausedFrom_ = kPlaying;
    setState(kPaused);
  } else if (isPlayingOut()) {
    // The download has ended and the queue plays out what it holds: held like a playing stream.
    // Resumed, it plays out the rest and ends as usual; a queue that ran out just as it was paused
    // reports stopping, which ends the recording.
    if (!platformOk(audioQueue_->pause())) {
      failWithErrorCode(kAudioQueuePauseFailed);
      return;
    }
    pausedFrom_ = kPlaying;
    endWhilePaused_ = true;
    setState(kPaused);
  } else if (s == kBuffering || s == kWaitingForData) {
    // Waiting for bytes (the queue paused for lack of them, or not started yet): the stream is
    // held, so that the bytes still to come do not start it. A pause that changed nothing in these
    // states would be lost: the stream would start or resume by itself once enough bytes came,
    // playing over the call that paused it, and the user's pause would be undone.
    pausedFrom_ = s;
    setState(kPaused);
  } else if (s == kPaused) {
    Utils::consoleLog("play again");
    resume();
  }
}

void AudioStreamer::resume() {
  std::lock_guard lock(lock_);
  if (pausedFrom_ != kPlaying && !endWhilePaused_) {
    // Paused while waiting for bytes: the queue starts only once as much has come as would have
    // started it; until then the stream waits as it did before the pause. (A download that ended
    // meanwhile plays out whatever it left.)
    int used = 0;
    {
      std::lock_guard buffers(queueBuffersMutex_);
      used = buffersUsed_;
    }
    if (!audioQueue_ || used == 0 || (used < kBuffersToStart && !endOfNetworkStream_)) {
      setState(pausedFrom_);
      return;
    }
  }
  if (!platformOk(audioQueue_->start())) {
    failWithErrorCode(kAudioQueueStartFailed);
    return;
  }
  if (endWhilePaused_) {
    setState(kStopping);
  } else {
    // A queue started for the first time reports running, which makes the stream playing.
    setState(pausedFrom_ == kWaitingForData ? kWaitingForQueue : kPlaying);
  }
  pausedFrom_ = kPlaying;
}

bool AudioStreamer::isPlayingOut() {
  std::lock_guard lock(lock_);
  return state_ == kStopping && stopReason_ == kStoppingEOF && errorCode_ == kNoError && audioQueue_;
}

bool AudioStreamer::pausedBeforeStart() {
  std::lock_guard lock(lock_);
  return state_ == kPaused && pausedFrom_ == kWaitingForData;
}

void AudioStreamer::handleInterruptionChangeToState(int state) {
  std::lock_guard lock(lock_);
  if (state == 1) {
    Utils::consoleLog("kAudioSessionBeginInterruption");
    const int s = state_;
    // A streamer the user paused is left alone: `pause` turns a paused streamer back on, so it
    // would play over the call, and the interruption's end would resume it against the user's pause.
    if (s != kPlaying && s != kWaitingForQueue && s != kBuffering && s != kWaitingForData && !isPlayingOut()) return;
    pause();
    pausedByInterruption_ = state_ == kPaused;
    return;
  }
  Utils::consoleLog("kAudioSessionEndInterruption");
  // Only the pause the interruption made is undone: a streamer stopped meanwhile stays idle.
  if (!pausedByInterruption_) return;
  pausedByInterruption_ = false;
  if (state_ == kPaused) start();
}

bool AudioStreamer::isUrlExisted(const std::string& url) {
  HttpRequest request;
  request.method = "HEAD";
  request.url = url;
  Utils::log(LogModule::kService, LogLevel::kInfo, "NSURLConnection created in AudioStreamer");
  return HttpClient::send(request).status != 0;
}

void AudioStreamer::stop() {
  {
    std::lock_guard lock(lock_);
    const int s = state_;
    // A queue never started does not report stopping: the stream stops at once.
    if (audioQueue_ && (s == kPlaying || s == kPaused || s == kBuffering || s == kWaitingForQueue) && !pausedBeforeStart()) {
      stopReason_ = kStoppingUserAction;
      setState(kStopping);
      // A failed stop still waits below for the streaming thread to end: returning at once would
      // let the owner free the streamer (the destructor stops it) while that thread still uses it.
      // The reported failure makes the thread leave its loop, so the wait ends.
      if (!platformOk(audioQueue_->stop(true))) failWithErrorCode(kAudioQueueStopFailed);
    } else if (s != kIdle) {
      stopReason_ = kStoppingUserAction;
      setState(kStopped);
    }
    wakeStreamingThread();
  }
  {
    std::unique_lock idle(idleMutex_);
    idleCondition_.wait(idle, [this] { return state_ == kIdle; });
  }
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

double AudioStreamer::progress() {
  std::lock_guard lock(lock_);
  const int s = state_;
  // The position is also read while the finished download plays out (the streamer is finishing
  // then). Returning the last position in that state would freeze every recording's position for
  // its last buffers, and one downloaded whole before it played (a file with its index at the end,
  // a short take on a fast link) would show 0 s for its whole play. A stream paused before its
  // first sound is not read: its queue never started and has no time to give, and reading it would
  // report failure 20, a toast and the end of a play that only waits for the user.
  if (sampleRate_ > 0 && audioQueue_ &&
      (isPlayingOut() || (!isFinishing() && !pausedBeforeStart() && (s == kPlaying || s == kPaused || s == kBuffering)))) {
    const auto time = audioQueue_->currentTime();
    if (!time) {
      failWithErrorCode(kGetAudioTimeFailed);
      return lastProgress_;
    }
    lastProgress_ = std::max(0.0, *time / sampleRate_);
  }
  return lastProgress_;
}

void AudioStreamer::failWithErrorCode(int code) {
  std::lock_guard lock(lock_);
  if (errorCode_ != kNoError) return;
  errorCode_ = code;
  const std::string text = stringForErrorCode(code);
  // The status of the last platform call goes with the text when it is not 0 (the call that failed,
  // most of the time), as a number: a status here is no four-character code.
  const std::int32_t status = err_;
  Utils::consoleLog(status != 0 ? fmt::format("{} err: {}", text, status) : text);
  const int s = state_;
  if (s == kPlaying || s == kPaused || s == kBuffering) {
    stopReason_ = kStoppingError;
    setState(kStopping);
    if (audioQueue_) (void)audioQueue_->stop(true);
  }
  onMain([alive = alive_, self = this] {
    if (*alive) self->showErrorMsg();
  });
  discardCacheFile();
  wakeStreamingThread();
}

void AudioStreamer::showErrorMsg() {
  if (env_.showError) env_.showError(stringForErrorCode(errorCode_));
}

void AudioStreamer::finishCacheFile() {
  std::lock_guard lock(lock_);
  if (!cacheFile_.is_open()) return;
  cacheFile_.close();
  if (env_.localFile.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(env_.localFile.parent_path(), error);
  std::filesystem::rename(env_.tempFile, env_.localFile, error);
  if (error) Utils::logf(LogModule::kService, LogLevel::kError, "the download cannot be kept: {}", error.message());
}

void AudioStreamer::discardCacheFile() {
  std::lock_guard lock(lock_);
  if (!cacheFile_.is_open()) return;
  cacheFile_.close();
  std::error_code ignored;
  std::filesystem::remove(env_.tempFile, ignored);
}

}  // namespace zorva
