#include "media/client/AudioAdapters.h"

#include <algorithm>
#include <cstring>

#include <sndfile.h>

#include "media/codecs/Codec.h"
#include "media/processing/GenericMixer.h"
#include "media/stream/DecodingStream.h"

namespace zorva::media {

bool DeviceVoiceCapture::start(int quality, capture_writer_fn writer, void* context, decoder_format* format) {
  const decoder_format speex{kCodecSpeex, 0, 8000, 1, 16};
  if (capture_.capture_create(speex, quality, true, false, writer, context) != 0) return false;
  if (format) *format = speex;
  return true;
}

namespace {

// The whole file as 16-bit samples, or false when libsndfile cannot read it.
bool read_sound_file(const std::string& path, audio_format& format, std::vector<std::int16_t>& samples) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  bool ok = info.channels > 0 && info.channels <= 8 && info.samplerate > 0 && info.frames > 0 &&
            info.frames < 48000LL * 60 * 30;  // half an hour at most
  if (ok) {
    samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_short(file, samples.data(), info.frames);
    samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * static_cast<std::size_t>(info.channels));
    format = {info.channels, info.samplerate, 16};
    ok = !samples.empty();
  }
  sf_close(file);
  return ok;
}

}  // namespace

bool SoundFilePlayer::play(const std::string& path, int loops, std::function<void(bool)> finished) {
  stop();
  if (!read_sound_file(path, format_, samples_)) return false;
  position_ = 0;
  loops_left_ = loops;
  done_ = false;
  rendered_ = 0;
  finished_ = std::move(finished);
  device_ = make_device_();
  DeviceCallbacks cb;
  cb.render = render;
  cb.user = this;
  if (!device_ || !device_->open(format_, format_, 20, cb) || !device_->start_render()) {
    device_.reset();
    return false;
  }
  return true;
}

void SoundFilePlayer::render(void* user, std::int16_t* samples, int frames) {
  auto* self = static_cast<SoundFilePlayer*>(user);
  const std::size_t wanted = static_cast<std::size_t>(frames) * static_cast<std::size_t>(self->format_.channels);
  std::size_t filled = 0;
  while (!self->done_ && filled < wanted) {
    const std::size_t n = std::min(wanted - filled, self->samples_.size() - self->position_);
    std::memcpy(samples + filled, self->samples_.data() + self->position_, n * sizeof(std::int16_t));
    filled += n;
    self->position_ += n;
    self->rendered_ += n;
    if (self->position_ < self->samples_.size()) continue;
    if (self->loops_left_ != 0) {
      if (self->loops_left_ > 0) --self->loops_left_;
      self->position_ = 0;
    } else {
      self->done_ = true;
      if (self->finished_) self->finished_(true);
    }
  }
  std::fill(samples + filled, samples + wanted, std::int16_t{0});
}

void SoundFilePlayer::stop() {
  if (!device_) return;
  device_->stop_render();
  device_.reset();
  done_ = true;
}

double SoundFilePlayer::current_seconds() {
  const int per_second = format_.rate * std::max(format_.channels, 1);
  return per_second > 0 ? static_cast<double>(rendered_.load()) / per_second : 0;
}

namespace {
// The note player decoding on this thread (the decoder hands its output back within Decode).
thread_local std::vector<std::int16_t>* t_decoding = nullptr;
}  // namespace

bool DeviceNotePlayer::open(const decoder_format& format, int profile) {
  close();
  decoder_ = std::make_unique<CAudioDecoder>();
  if (!decoder_->Prepare(format.codec, format.frame, format.rate, 1, 16, profile)) {
    decoder_.reset();
    return false;
  }
  int rate = format.rate, channels = 1;
  if (decoder_->codec()) decoder_->codec()->GetStreamConfig(&rate, &channels);
  channels_ = channels;
  const audio_format pcm{channels, rate, 16};
  device_ = make_device_();
  DeviceCallbacks cb;
  cb.render = render;
  cb.user = this;
  if (!device_ || !device_->open(pcm, pcm, 20, cb) || !device_->start_render()) {
    device_.reset();
    decoder_.reset();
    return false;
  }
  return true;
}

void DeviceNotePlayer::decoded(double, std::int32_t, audio_buffer* buffer) {
  if (t_decoding && buffer->length > 0) {
    const auto* samples = reinterpret_cast<const std::int16_t*>(buffer->data);
    t_decoding->insert(t_decoding->end(), samples, samples + buffer->length / 2);
  }
  buf_release(buffer);
}

bool DeviceNotePlayer::input(const std::uint8_t* data, int length) {
  if (!decoder_) return false;
  std::vector<std::int16_t> out;
  t_decoding = &out;
  DecodeCallback sink;
  sink.fn = decoded;
  const int taken = decoder_->Decode(data, static_cast<unsigned>(length), sink);
  t_decoding = nullptr;
  std::lock_guard guard(lock_);
  pcm_.insert(pcm_.end(), out.begin(), out.end());
  return taken >= 0;
}

void DeviceNotePlayer::render(void* user, std::int16_t* samples, int frames) {
  auto* self = static_cast<DeviceNotePlayer*>(user);
  std::size_t n = 0;
  std::unique_lock guard(self->lock_, std::try_to_lock);
  if (guard.owns_lock()) {
    n = std::min(static_cast<std::size_t>(frames) * static_cast<std::size_t>(self->channels_),
                 self->pcm_.size() - self->played_);
    std::memcpy(samples, self->pcm_.data() + self->played_, n * sizeof(std::int16_t));
    self->played_ += n;
  }
  std::fill(samples + n, samples + static_cast<std::size_t>(frames) * static_cast<std::size_t>(self->channels_),
            std::int16_t{0});
}

void DeviceNotePlayer::position(std::uint64_t* played, std::uint64_t* total) {
  std::lock_guard guard(lock_);
  *played = played_ * 2;
  *total = pcm_.size() * 2;
}

void DeviceNotePlayer::close() {
  if (device_) device_->stop_render();
  device_.reset();
  decoder_.reset();
  std::lock_guard guard(lock_);
  pcm_.clear();
  played_ = 0;
}

bool DeviceLocalOutput::open(int channels, int bits, int rate) {
  close();
  format_ = {channels, rate, bits};
  mixer_ = generic_mixer_create(&format_, kMixerMaxMixed);
  if (mixer_ < 0) return false;
  device_ = make_device_();
  DeviceCallbacks cb;
  cb.render = render;
  cb.user = this;
  if (!device_ || !device_->open(format_, format_, 20, cb) || !device_->start_render()) {
    close();
    return false;
  }
  return true;
}

int DeviceLocalOutput::add_stream(int stream, int channels, int bits, int rate) {
  if (mixer_ < 0) return -1;
  const audio_format input{channels, rate, bits};
  return generic_mixer_config_input(mixer_, -1, &input, backend_mixer_pull,
                                    reinterpret_cast<void*>(static_cast<std::intptr_t>(stream)));
}

bool DeviceLocalOutput::remove_stream(int slot) {
  return mixer_ >= 0 && generic_mixer_config_input(mixer_, slot, nullptr, nullptr, nullptr) == 0;
}

void DeviceLocalOutput::close() {
  if (device_) device_->stop_render();
  device_.reset();
  if (mixer_ >= 0) generic_mixer_destroy(mixer_);
  mixer_ = -1;
}

void DeviceLocalOutput::render(void* user, std::int16_t* samples, int frames) {
  auto* self = static_cast<DeviceLocalOutput*>(user);
  const int bytes = frames * self->format_.channels * 2;
  std::memset(samples, 0, static_cast<std::size_t>(bytes));
  const int mixer = self->mixer_;
  if (mixer < 0) return;
  audio_buffer head, out{nullptr, nullptr, bytes, reinterpret_cast<std::uint8_t*>(samples), [](audio_buffer*) {}};
  buf_list_init(&head);
  buf_list_init(&out);
  buf_link_tail(&head, &out);
  generic_mixer_pull(mixer, &head);
}

}  // namespace zorva::media
