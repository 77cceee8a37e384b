#include "media/studio/LocalPlayer.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "media/base/MediaLog.h"
#include "media/codecs/Codec.h"

namespace zorva::media {

namespace {

struct ReplayRow {
  int payload_type, codec, rate, frame, profile;
};
// Every stored payload type plays mono, 16 bits; AAC with its SBR profile.
constexpr ReplayRow kReplayRows[] = {
    {0, kCodecSpeex, 8000, 38, 8}, {1, kCodecAac, 22050, 0, 5},  {2, kCodecSilk, 16000, 0, 0},
    {3, kCodecAmrWb, 16000, 41, 0}, {21, kCodecSpeex, 8000, 20, 4}, {22, kCodecSilk, 24000, 0, 0},
    {23, kCodecSpeex, 8000, 15, 2},
};

class RealSleeper final : public StudioSleeper {
 public:
  void sleep_ms(std::uint32_t ms) override {
    std::unique_lock lock(mutex_);
    const std::uint64_t started = wakes_;
    woken_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return wakes_ != started; });
  }
  void wake() override {
    {
      std::lock_guard lock(mutex_);
      ++wakes_;
    }
    woken_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  std::uint64_t wakes_ = 0;
};

}  // namespace

std::optional<ReplayFormat> replay_format(int payload_type) {
  for (const auto& r : kReplayRows) {
    if (r.payload_type != payload_type) continue;
    ReplayFormat f;
    f.decoder.codec = r.codec;
    f.decoder.frame = r.frame;
    f.decoder.rate = r.rate;
    f.decoder.channels = 1;
    f.decoder.bits = 16;
    f.profile = r.profile;
    return f;
  }
  return std::nullopt;
}

std::shared_ptr<StudioSleeper> StudioSleeper::real() { return std::make_shared<RealSleeper>(); }

CLocalPlayer::CLocalPlayer(std::shared_ptr<LocalOutput> output, std::shared_ptr<StudioSleeper> sleeper)
    : output_(std::move(output)), sleeper_(sleeper ? std::move(sleeper) : StudioSleeper::real()) {}

void CLocalPlayer::Init() { player_ = false; }

void CLocalPlayer::DeInit() {
  while (!handles_.empty()) {
    DestroyChannel(handles_.back(), slots_.back());
    uids_.pop_back();
    handles_.pop_back();
    slots_.pop_back();
  }
  if (player_ && output_) output_->close();
  player_ = false;
}

int CLocalPlayer::Play(const std::uint8_t* packet, std::size_t length) {
  if (length < static_cast<std::size_t>(kMediaHeaderSize)) {
    media_log("CAudioStudio Play failed : length<28 %d", static_cast<int>(length));
    return 0;
  }
  media_packet_header header;
  std::memcpy(&header, packet, sizeof header);
  const int uid = static_cast<int>(header.uid);
  const int payload_type = static_cast<int>(header.payload_type);
  int handle = -1;
  for (std::size_t i = 0; i < uids_.size(); ++i)
    if (uids_[i] == uid) handle = handles_[i];
  if (handle < 0) {
    int slot = -1;
    handle = CreateChannel(payload_type, uid, &slot);
    if (handle < 0) {
      media_log("CAudioStudio Play CreateChannel failed : codec=%d,uid=%d,handle=%d", payload_type, uid, handle);
      return 0;
    }
    uids_.push_back(uid);
    handles_.push_back(handle);
    slots_.push_back(slot);
  }
  const int frame_length = static_cast<int>(length) - kMediaHeaderSize;
  const int res = StreamInput(handle, packet + kMediaHeaderSize, frame_length);
  if (res < 0) {
    media_log("CAudioStudio Play StreamInput failed : handle=%d,length=%d,res=%d", handle, frame_length, res);
    return 0;
  }
  return 1;
}

int CLocalPlayer::InitMixer(int channels, int bits, int rate) {
  if (player_) return 0;
  if (!output_ || !output_->open(channels, bits, rate)) return -1;
  player_ = true;
  return 0;
}

int CLocalPlayer::CreateChannel(int payload_type, int /*uid*/, int* slot) {
  const auto format = replay_format(payload_type);
  if (!format) return -1;
  // AAC decodes to stereo at twice its rate (SBR).
  const bool aac = format->decoder.codec == kCodecAac;
  const int channels = aac ? 2 : format->decoder.channels;
  const int rate = aac ? format->decoder.rate * 2 : format->decoder.rate;
  const bool made_player = !player_;
  if (InitMixer(channels, format->decoder.bits, rate) != 0) return -1;
  // The replay queues half a second of each speaker at a tick, and a late tick or a late render
  // more: the stream keeps all of it (a limit would drop frames), and with no limit it plays from
  // its first frame, so the last frames of a speaker are never held back for a start level that no
  // further frame will reach.
  const int handle = backend_create(-1, format->decoder, &format->profile);
  int input = handle < 0 ? -1 : output_->add_stream(handle, channels, format->decoder.bits, rate);
  if (input < 0) {
    if (handle >= 0) backend_destroy(handle);
    if (made_player) {
      output_->close();
      player_ = false;
    }
    return -1;
  }
  if (slot) *slot = input;
  return handle;
}

int CLocalPlayer::DestroyChannel(int handle, int slot) {
  if (!player_) return -1;
  if (!output_->remove_stream(slot)) media_log("local_stream_destroy: mixer->handle = %d invalid", slot);
  if (handle != -1) backend_destroy(handle);
  return 0;
}

int CLocalPlayer::StreamInput(int handle, const std::uint8_t* data, int length) {
  // A stored frame goes in without its packet header: the numbers in it were the network's (the
  // user's own frames carry frame number 0 on each), and a record file has nothing to conceal.
  if (backend_input(nullptr, handle, data, length) < 0) return -1;
  return StreamPeek(handle);
}

int CLocalPlayer::StreamPeek(int handle) {
  int count = 0;
  return backend_stat(handle, nullptr, &count, nullptr, nullptr) == 0 ? count : 0;
}

int CLocalPlayer::WaitComplete(std::uint32_t timeout_us, const std::atomic<bool>& going) {
  std::uint64_t waited = 0;
  while (!handles_.empty()) {
    if (StreamPeek(handles_.back()) == 0 || waited >= timeout_us || !going.load()) {
      DestroyChannel(handles_.back(), slots_.back());
      uids_.pop_back();
      handles_.pop_back();
      slots_.pop_back();
    } else {
      sleeper_->sleep_ms(50);
      waited += 50000;
    }
  }
  return 0;
}

}  // namespace zorva::media
