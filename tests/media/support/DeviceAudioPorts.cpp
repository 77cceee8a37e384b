#include "tests/media/support/DeviceAudioPorts.h"

#include <algorithm>
#include <cstring>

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

int DeviceNotePlayer::input(const std::uint8_t* data, int length) {
  if (!decoder_) return -1;
  std::vector<std::int16_t> out;
  t_decoding = &out;
  DecodeCallback sink;
  sink.fn = decoded;
  const int taken = decoder_->Decode(data, static_cast<unsigned>(length), sink);
  t_decoding = nullptr;
  std::lock_guard guard(lock_);
  pcm_.insert(pcm_.end(), out.begin(), out.end());
  return taken;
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
