#include "media/device/AudioOutputQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <variant>

namespace zorva::media {

using platform::audio::AudioFormatId;
using platform::audio::AudioStreamDescription;
using platform::audio::PacketDescription;

namespace {

AVCodecID codecFor(const AudioStreamDescription& f) {
  switch (f.formatId) {
    case AudioFormatId::MPEG4AAC: return AV_CODEC_ID_AAC;
    case AudioFormatId::MPEGLayer3: return AV_CODEC_ID_MP3;
    case AudioFormatId::LinearPCM:
      if (f.bitsPerChannel == 16) return AV_CODEC_ID_PCM_S16LE;
      if (f.bitsPerChannel == 8) return AV_CODEC_ID_PCM_U8;
      if (f.bitsPerChannel == 24) return AV_CODEC_ID_PCM_S24LE;
      return AV_CODEC_ID_NONE;
    case AudioFormatId::Other: return AV_CODEC_ID_NONE;
  }
  return AV_CODEC_ID_NONE;
}

}  // namespace

// The decoder and the converter; used by the queue's thread only (and before start).
struct AudioOutputQueue::Codec {
  AVCodecID id = AV_CODEC_ID_NONE;
  AVCodecContext* ctx = nullptr;
  AVCodecParserContext* parser = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<std::uint8_t> cookie;
  std::vector<std::int16_t> out;
  int channels = 1, rate = 0;

  ~Codec() {
    close();
    av_packet_free(&pkt);
    av_frame_free(&frame);
  }
  void close() {
    avcodec_free_context(&ctx);
    if (parser) av_parser_close(parser);
    parser = nullptr;
    swr_free(&swr);
  }
  bool open(const AudioStreamDescription& f) {
    close();
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec || !pkt || !frame) return false;
    ctx = avcodec_alloc_context3(codec);
    if (!ctx) return false;
    ctx->sample_rate = static_cast<int>(f.sampleRate);
    av_channel_layout_default(&ctx->ch_layout, static_cast<int>(std::max<std::uint32_t>(f.channelsPerFrame, 1)));
    if (!cookie.empty()) {
      ctx->extradata = static_cast<std::uint8_t*>(av_mallocz(cookie.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!ctx->extradata) return false;
      std::memcpy(ctx->extradata, cookie.data(), cookie.size());
      ctx->extradata_size = static_cast<int>(cookie.size());
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
      avcodec_free_context(&ctx);
      return false;
    }
    parser = av_parser_init(id);  // none for PCM, which needs none
    return true;
  }

  // Decodes one packet (nullptr drains the decoder); the PCM goes to `sink`.
  template <class Sink>
  void decode(const std::uint8_t* data, int size, Sink&& sink) {
    if (!ctx) return;
    if (data) {
      av_packet_unref(pkt);
      if (av_new_packet(pkt, size) < 0) return;
      std::memcpy(pkt->data, data, static_cast<std::size_t>(size));
      if (avcodec_send_packet(ctx, pkt) < 0) return;  // a bad packet is skipped
    } else if (avcodec_send_packet(ctx, nullptr) < 0) {
      return;
    }
    while (avcodec_receive_frame(ctx, frame) == 0) {
      convert(sink);
      av_frame_unref(frame);
    }
    if (!data) avcodec_flush_buffers(ctx);
  }

  template <class Sink>
  void convert(Sink&& sink) {
    if (!swr) {
      AVChannelLayout outLayout;
      av_channel_layout_default(&outLayout, channels);
      if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, rate, &frame->ch_layout,
                              static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr) < 0) {
        swr_free(&swr);
        return;
      }
    }
    int room = swr_get_out_samples(swr, frame->nb_samples);
    if (room <= 0) return;
    out.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(channels));
    std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(out.data())};
    int got = swr_convert(swr, dst, room, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got > 0) sink(out.data(), got);
  }
};

std::unique_ptr<AudioOutputQueue> AudioOutputQueue::create(const AudioStreamDescription& format, Callbacks callbacks,
                                                           DeviceFactory makeDevice, QueueStatus* status) {
  auto set = [&](QueueStatus s) {
    if (status) *status = s;
  };
  if (codecFor(format) == AV_CODEC_ID_NONE || format.sampleRate < 1000 || format.sampleRate > 384000 ||
      format.channelsPerFrame < 1 || format.channelsPerFrame > 8) {
    set(QueueStatus::UnsupportedFormat);
    return nullptr;
  }
  std::unique_ptr<AudioOutputQueue> q(new AudioOutputQueue(format, std::move(callbacks), std::move(makeDevice)));
  if (!q->codec_->open(format)) {
    set(QueueStatus::DecoderFailed);
    return nullptr;
  }
  q->thread_ = std::thread([p = q.get()] { p->run(); });
  set(QueueStatus::Ok);
  return q;
}

AudioOutputQueue::AudioOutputQueue(const AudioStreamDescription& format, Callbacks callbacks, DeviceFactory makeDevice)
    : format_(format), callbacks_(std::move(callbacks)), makeDevice_(std::move(makeDevice)), codec_(std::make_unique<Codec>()) {
  pcmFormat_.channels = static_cast<int>(std::min<std::uint32_t>(format.channelsPerFrame, 2));
  pcmFormat_.rate = static_cast<int>(format.sampleRate);
  pcmFormat_.bits = 16;
  codec_->id = codecFor(format);
  codec_->channels = pcmFormat_.channels;
  codec_->rate = pcmFormat_.rate;
}

AudioOutputQueue::~AudioOutputQueue() {
  if (device_) device_->stop_render();
  {
    std::lock_guard lock(lock_);
    disposing_ = true;
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  device_.reset();
}

AudioQueueBuffer* AudioOutputQueue::allocateBuffer(std::uint32_t capacity) {
  auto b = std::make_unique<AudioQueueBuffer>();
  b->data.resize(capacity);
  std::lock_guard lock(lock_);
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

QueueStatus AudioOutputQueue::setMagicCookie(std::span<const std::uint8_t> cookie) {
  std::lock_guard lock(lock_);
  if (started_ || !pending_.empty()) return QueueStatus::DecoderFailed;  // only before any audio
  codec_->cookie.assign(cookie.begin(), cookie.end());
  return codec_->open(format_) ? QueueStatus::Ok : QueueStatus::DecoderFailed;
}

QueueStatus AudioOutputQueue::enqueueBuffer(AudioQueueBuffer* buffer, std::span<const PacketDescription> packets) {
  std::lock_guard lock(lock_);
  if (disposing_) return QueueStatus::Disposed;
  if (std::none_of(buffers_.begin(), buffers_.end(), [&](const auto& b) { return b.get() == buffer; }))
    return QueueStatus::UnknownBuffer;
  if (buffer->byteSize > buffer->data.size()) return QueueStatus::BadPackets;
  for (const PacketDescription& d : packets)
    if (d.startOffset < 0 || static_cast<std::uint64_t>(d.startOffset) + d.dataByteSize > buffer->byteSize)
      return QueueStatus::BadPackets;
  pending_.push_back({buffer, {packets.begin(), packets.end()}});
  wake_.notify_all();
  return QueueStatus::Ok;
}

QueueStatus AudioOutputQueue::start() {
  {
    std::lock_guard lock(lock_);
    if (disposing_) return QueueStatus::Disposed;
    if (rendering_) return QueueStatus::Ok;
  }
  if (!device_) {
    std::unique_ptr<AudioDevice> device = makeDevice_ ? makeDevice_() : nullptr;
    DeviceCallbacks cb;
    cb.render = &AudioOutputQueue::render;
    cb.user = this;
    if (!device || !device->open(pcmFormat_, pcmFormat_, 20, cb)) return QueueStatus::DeviceFailed;
    device_ = std::move(device);
  }
  {
    std::unique_lock lock(lock_);
    started_ = rendering_ = true;
    setRunning(lock, true);
  }
  if (!device_->start_render()) {
    std::unique_lock lock(lock_);
    rendering_ = false;
    setRunning(lock, false);
    return QueueStatus::DeviceFailed;
  }
  return QueueStatus::Ok;
}

QueueStatus AudioOutputQueue::pause() {
  if (device_) device_->stop_render();
  std::lock_guard lock(lock_);
  rendering_ = false;  // the queue still counts as running: a pause is no stop
  return QueueStatus::Ok;
}

QueueStatus AudioOutputQueue::flush() {
  std::lock_guard lock(lock_);
  flushRequested_ = true;
  wake_.notify_all();
  return QueueStatus::Ok;
}

QueueStatus AudioOutputQueue::stop(bool immediate) {
  if (!immediate) {
    std::lock_guard lock(lock_);
    flushRequested_ = stopAfterQueued_ = true;
    wake_.notify_all();
    return QueueStatus::Ok;
  }
  if (device_) device_->stop_render();
  std::unique_lock lock(lock_);
  stopNow_ = true;
  rendering_ = false;
  pcm_.clear();  // what was decoded is dropped at once; the queue's thread gives the buffers back
  pcmRead_ = 0;
  framesDecoded_ = framesPlayed_;
  wake_.notify_all();
  return QueueStatus::Ok;
}

std::optional<double> AudioOutputQueue::currentTime() const {
  std::lock_guard lock(lock_);
  if (!started_) return std::nullopt;
  return static_cast<double>(framesPlayed_);
}

std::uint64_t AudioOutputQueue::bufferedFrames() const {
  std::lock_guard lock(lock_);
  return framesDecoded_ - framesPlayed_;
}

bool AudioOutputQueue::decoding() const {
  std::lock_guard lock(lock_);
  return flushRequested_ ||
         std::any_of(pending_.begin(), pending_.end(), [](const Pending& p) { return !p.decoded; });
}

bool AudioOutputQueue::isRunning() const {
  std::lock_guard lock(lock_);
  return running_;
}

void AudioOutputQueue::setRunning(std::unique_lock<std::mutex>&, bool running) {
  if (running_ == running) return;
  running_ = running;
  runningNotices_.push_back(running);  // every change is heard, even a start and a stop in one turn
  wake_.notify_all();
}

void AudioOutputQueue::render(void* user, std::int16_t* samples, int frames) {
  auto* self = static_cast<AudioOutputQueue*>(user);
  const std::size_t channels = static_cast<std::size_t>(self->pcmFormat_.channels);
  const std::size_t wanted = static_cast<std::size_t>(frames) * channels;
  std::size_t n = 0;
  {
    std::lock_guard lock(self->lock_);
    if (self->rendering_) {
      n = std::min(wanted, self->pcm_.size() - self->pcmRead_);
      if (n > 0) std::memcpy(samples, self->pcm_.data() + self->pcmRead_, n * sizeof(std::int16_t));
      self->pcmRead_ += n;
      self->framesPlayed_ += n / channels;
      if (n > 0) self->wake_.notify_all();
    }
  }
  std::fill(samples + n, samples + wanted, std::int16_t{0});
}

void AudioOutputQueue::appendPcm(const std::int16_t* samples, int frames) {
  std::lock_guard lock(lock_);
  if (pcmRead_ > 0 && pcmRead_ * 2 >= pcm_.size()) {  // drop what was played
    pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(pcmRead_));
    pcmRead_ = 0;
  }
  pcm_.insert(pcm_.end(), samples, samples + static_cast<std::size_t>(frames) * static_cast<std::size_t>(pcmFormat_.channels));
  framesDecoded_ += static_cast<std::uint64_t>(frames);
}

void AudioOutputQueue::decode(Pending& p) {
  auto sink = [this](const std::int16_t* s, int frames) { appendPcm(s, frames); };
  const std::uint8_t* bytes = p.buffer->data.data();
  if (!p.packets.empty()) {
    for (const PacketDescription& d : p.packets)
      codec_->decode(bytes + d.startOffset, static_cast<int>(d.dataByteSize), sink);
    return;
  }
  if (!codec_->parser) {  // PCM: every run of bytes is whole frames
    if (p.buffer->byteSize > 0) codec_->decode(bytes, static_cast<int>(p.buffer->byteSize), sink);
    return;
  }
  int left = static_cast<int>(p.buffer->byteSize);
  while (left > 0) {
    std::uint8_t* frame = nullptr;
    int frameSize = 0;
    int used = av_parser_parse2(codec_->parser, codec_->ctx, &frame, &frameSize, bytes, left, AV_NOPTS_VALUE,
                                AV_NOPTS_VALUE, 0);
    if (used < 0) break;
    bytes += used;
    left -= used;
    if (frameSize > 0) codec_->decode(frame, frameSize, sink);
  }
}

void AudioOutputQueue::run() {
  using Event = std::variant<AudioQueueBuffer*, bool>;  // a buffer given back, or a running change
  std::unique_lock lock(lock_);
  while (!disposing_) {
    std::vector<Event> events;
    if (stopNow_) {
      stopNow_ = flushRequested_ = stopAfterQueued_ = false;
      for (Pending& p : pending_) events.emplace_back(p.buffer);
      pending_.clear();
      pcm_.clear();
      pcmRead_ = 0;
      framesDecoded_ = framesPlayed_;
      if (codec_->ctx) avcodec_flush_buffers(codec_->ctx);
      setRunning(lock, false);
    }
    auto undecoded = std::find_if(pending_.begin(), pending_.end(), [](const Pending& p) { return !p.decoded; });
    if (undecoded != pending_.end()) {
      Pending work{undecoded->buffer, undecoded->packets};
      lock.unlock();
      decode(work);
      lock.lock();
      if (stopNow_ || disposing_) continue;  // given back by the stop
      undecoded = std::find_if(pending_.begin(), pending_.end(), [](const Pending& p) { return !p.decoded; });
      if (undecoded != pending_.end()) {
        undecoded->decoded = true;
        undecoded->endFrame = framesDecoded_;
      }
      continue;
    }
    if (flushRequested_) {
      flushRequested_ = false;
      lock.unlock();
      codec_->decode(nullptr, 0, [this](const std::int16_t* s, int frames) { appendPcm(s, frames); });
      lock.lock();
      if (!pending_.empty()) pending_.back().endFrame = framesDecoded_;
    }
    while (!pending_.empty() && pending_.front().decoded && pending_.front().endFrame <= framesPlayed_) {
      events.emplace_back(pending_.front().buffer);
      pending_.pop_front();
    }
    bool stopDevice = false;
    if (stopAfterQueued_ && pending_.empty() && framesPlayed_ >= framesDecoded_) {
      stopAfterQueued_ = false;
      rendering_ = false;
      stopDevice = true;
      setRunning(lock, false);
    }
    for (bool r : runningNotices_) events.emplace_back(r);
    runningNotices_.clear();
    if (events.empty() && !stopDevice) {
      wake_.wait(lock, [&] {
        return disposing_ || stopNow_ || flushRequested_ || !runningNotices_.empty() ||
               std::any_of(pending_.begin(), pending_.end(), [](const Pending& p) { return !p.decoded; }) ||
               (!pending_.empty() && pending_.front().endFrame <= framesPlayed_) ||
               (stopAfterQueued_ && pending_.empty() && framesPlayed_ >= framesDecoded_);
      });
      continue;
    }
    lock.unlock();
    if (stopDevice && device_) device_->stop_render();
    for (const Event& e : events) {
      if (const auto* b = std::get_if<AudioQueueBuffer*>(&e)) {
        if (callbacks_.bufferComplete) callbacks_.bufferComplete(*b);
      } else if (callbacks_.runningChanged) {
        callbacks_.runningChanged(std::get<bool>(e));
      }
    }
    lock.lock();
  }
}

}  // namespace zorva::media
