#include "media/stream/CaptureWriters.h"

#include <algorithm>
#include <cstring>

#include "media/base/MediaLog.h"

namespace zorva::media {

CaptureFanout::CaptureFanout(AudioCapture& capture, device_event_fn events, void* events_user)
    : capture_(capture), events_(events), events_user_(events_user) {
  writers_.reserve(8);
}

CaptureFanout::~CaptureFanout() {
  std::vector<capture_writer*> left;
  {
    std::lock_guard guard(lock_);
    left = writers_;
  }
  for (capture_writer* w : left) detach(w);
}

capture_writer* CaptureFanout::attach(capture_writer* writer, const capture_params& params) {
  if (!writer || !writer->write) return nullptr;
  std::lock_guard guard(lock_);
  if (std::find(writers_.begin(), writers_.end(), writer) != writers_.end()) {
    media_log("bugs: trying to upload multi streams to same network");
    return nullptr;
  }
  writer->format = format_;
  if (!capturing_) {
    writer->write(writer->context, nullptr, 0, kWriterStarting);
    format_.codec = params.format.codec;
    decoder_format wanted = params.format;
    wanted.rate = format_.rate;
    wanted.channels = format_.channels;
    wanted.bits = format_.bits;
    if (capture_.capture_create(wanted, params.quality, params.track_level, params.echo_cancel, on_packet, this) != 0) {
      writer->write(writer->context, nullptr, 0, kWriterFailed);
      media_log("capture create error");
      return nullptr;
    }
    capturing_ = true;
    running_ = params;
    state_ = 0;
  } else if (!(params == running_)) {
    media_log("bugs: trying create a differenct capture");
    return nullptr;
  } else {
    writer->write(writer->context, nullptr, 0, kWriterStarting);
  }
  writers_.push_back(writer);
  media_log("capture create ok");
  return writer;
}

void CaptureFanout::detach(capture_writer* writer) {
  {
    std::lock_guard guard(lock_);
    auto it = std::find(writers_.begin(), writers_.end(), writer);
    if (it == writers_.end()) return;
    writers_.erase(it);
    if (writers_.empty() && capturing_) {
      capture_.capture_destroy();
      capturing_ = false;
    }
  }
  writer->write(writer->context, nullptr, 0, kWriterStopped);
}

decoder_format CaptureFanout::capture_format() const {
  std::lock_guard guard(lock_);
  return format_;
}

int CaptureFanout::writers() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(writers_.size());
}

int CaptureFanout::dropped() const {
  std::lock_guard guard(lock_);
  return dropped_;
}

void CaptureFanout::on_packet(void* self, audio_buffer* packet, int level) {
  static_cast<CaptureFanout*>(self)->fan_out(packet, level);
}

void CaptureFanout::fan_out(audio_buffer* packet, int level) {
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) {
    ++dropped_;  // a writer is being attached or detached: this frame is not written
    buf_release(packet);
    return;
  }
  for (std::size_t i = 0; i < writers_.size(); ++i) {
    capture_writer* w = writers_[i];
    audio_buffer* frame = packet;
    if (i + 1 < writers_.size()) {  // every writer but the last gets its own copy
      frame = buf_alloc2(packet->length);
      if (!frame) continue;
      std::memcpy(frame->data, packet->data, static_cast<std::size_t>(packet->length));
    }
    if (w->transform) frame = w->transform(w->context, frame);
    if (!frame) continue;
    if (w->write(w->context, frame, level, kWriterFrame) != 0) {
      if (failures_ < 64 || failures_ % 64 == 0) media_log("func_write failed %p", static_cast<void*>(w));
      ++failures_;
    }
  }
  if (writers_.empty()) buf_release(packet);
  const int state = level == -1 ? 1 : 2;
  if (state != state_) {
    state_ = state;
    if (events_) events_(events_user_, kEventCaptureState, state);
  }
}

}  // namespace zorva::media
