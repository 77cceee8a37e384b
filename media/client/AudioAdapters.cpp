#include "media/client/AudioAdapters.h"

#include <algorithm>
#include <cstring>

#include <sndfile.h>

namespace zorva::media {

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

}  // namespace zorva::media
