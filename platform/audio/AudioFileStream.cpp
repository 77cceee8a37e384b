// libavformat pulls its bytes; this parser is pushed. The demuxer therefore runs on a thread of the
// parser's own, reading from the bytes pushed so far: when it needs bytes that have not come yet it
// waits, and `parse` returns once it waits again (or has ended), handing over what it found on the
// caller's thread. All bytes stay buffered, so the demuxer may seek back (an MP4 whose index follows
// its data reads the index first and then goes back for the packets).
#include "platform/audio/AudioFileStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace zorva::platform::audio {

AudioFileType audioFileTypeForExtension(std::string_view extension) {
  std::string e(extension);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (e == "wav") return AudioFileType::WAVE;
  if (e == "aifc") return AudioFileType::AIFC;
  if (e == "aiff") return AudioFileType::AIFF;
  if (e == "m4a") return AudioFileType::M4A;
  if (e == "mp4") return AudioFileType::MPEG4;
  if (e == "caf") return AudioFileType::CAF;
  if (e == "aac") return AudioFileType::ADTS;
  return AudioFileType::MP3;
}

const char* fileStreamErrorText(FileStreamError error) {
  switch (error) {
    case FileStreamError::None: return "no error";
    case FileStreamError::Truncated: return "the audio stream ended early";
    case FileStreamError::InvalidData: return "the audio stream is not valid";
    case FileStreamError::PacketTooLarge: return "an audio packet is larger than allowed";
    case FileStreamError::StreamTooLarge: return "the audio stream is larger than allowed";
    case FileStreamError::UnsupportedFormat: return "the audio stream has no playable audio";
  }
  return "unknown error";
}

namespace {

const char* demuxerName(AudioFileType type) {
  switch (type) {
    case AudioFileType::MP3: return "mp3";
    case AudioFileType::WAVE: return "wav";
    case AudioFileType::AIFC:
    case AudioFileType::AIFF: return "aiff";
    case AudioFileType::M4A:
    case AudioFileType::MPEG4: return "mov";
    case AudioFileType::CAF: return "caf";
    case AudioFileType::ADTS: return "aac";
  }
  return "mp3";
}

constexpr int kIoBufferSize = 4096;

struct Event {
  enum Kind { Property, Packets } kind = Property;
  FileStreamProperty property = FileStreamProperty::DataOffset;
  std::vector<std::uint8_t> bytes;
  std::vector<PacketDescription> packets;
};

}  // namespace

struct AudioFileStream::State {
  std::mutex mutex;
  std::condition_variable changed;
  // Shared with the demuxer thread, under `mutex`.
  std::vector<std::uint8_t> data;
  std::size_t readPos = 0;
  bool ended = false;     // finish() was called
  bool closing = false;   // the parser is being destroyed
  bool starved = false;   // the demuxer waits for bytes past data.size()
  bool done = false;      // the demuxer thread has ended
  bool hitEnd = false;    // the demuxer asked for bytes past the end of the finished file
  FileStreamError error = FileStreamError::None;
  std::deque<Event> events;
  // Properties, set before the event that announces them.
  bool ready = false;
  std::optional<AudioStreamDescription> format;
  std::optional<std::int64_t> dataOffset;
  std::vector<std::uint8_t> cookie;
  std::optional<std::uint32_t> bitRate;
  // Options.
  AudioFileType hint = AudioFileType::MP3;
  std::size_t maxPacketBytes = 0;
  std::size_t maxStreamBytes = 0;
  std::thread thread;

  static int read(void* opaque, std::uint8_t* buf, int size) {
    auto* self = static_cast<State*>(opaque);
    std::unique_lock lock(self->mutex);
    while (self->readPos >= self->data.size() && !self->ended && !self->closing) {
      self->starved = true;
      self->changed.notify_all();
      self->changed.wait(lock);
    }
    self->starved = false;
    if (self->closing) return AVERROR_EXIT;
    if (self->readPos >= self->data.size()) {
      self->hitEnd = true;
      return AVERROR_EOF;
    }
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), self->data.size() - self->readPos);
    std::memcpy(buf, self->data.data() + self->readPos, n);
    self->readPos += n;
    return static_cast<int>(n);
  }

  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<State*>(opaque);
    std::lock_guard lock(self->mutex);
    whence &= ~AVSEEK_FORCE;
    std::int64_t base = 0;
    switch (whence) {
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = static_cast<std::int64_t>(self->readPos); break;
      case SEEK_END:
        if (!self->ended) return AVERROR(ENOSYS);
        base = static_cast<std::int64_t>(self->data.size());
        break;
      case AVSEEK_SIZE: return self->ended ? static_cast<std::int64_t>(self->data.size()) : AVERROR(ENOSYS);
      default: return AVERROR(EINVAL);
    }
    if (offset > static_cast<std::int64_t>(self->maxStreamBytes) || offset < -base) return AVERROR(EINVAL);
    std::int64_t target = base + offset;
    if (target > static_cast<std::int64_t>(self->maxStreamBytes)) return AVERROR(EINVAL);
    self->readPos = static_cast<std::size_t>(target);
    return target;
  }

  static int interrupted(void* opaque) {
    auto* self = static_cast<State*>(opaque);
    std::lock_guard lock(self->mutex);
    return self->closing ? 1 : 0;
  }

  void fail(FileStreamError e) {
    std::lock_guard lock(mutex);
    if (error == FileStreamError::None) error = e;
  }

  // Which failure a libavformat error stands for: running out of a finished file is a cut stream.
  FileStreamError failureFor(int) {
    std::lock_guard lock(mutex);
    return hitEnd ? FileStreamError::Truncated : FileStreamError::InvalidData;
  }

  void post(Event e) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(e));
  }

  void describe(const AVFormatContext* fmt, const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    AudioStreamDescription d;
    d.sampleRate = par->sample_rate;
    d.channelsPerFrame = static_cast<std::uint32_t>(std::max(par->ch_layout.nb_channels, 0));
    switch (par->codec_id) {
      case AV_CODEC_ID_AAC:
        d.formatId = AudioFormatId::MPEG4AAC;
        d.formatFlags = static_cast<std::uint32_t>(std::max(par->profile + 1, 0));
        d.framesPerPacket = par->frame_size > 0 ? static_cast<std::uint32_t>(par->frame_size) : 1024;
        break;
      case AV_CODEC_ID_MP3:
        d.formatId = AudioFormatId::MPEGLayer3;
        d.framesPerPacket = par->frame_size > 0 ? static_cast<std::uint32_t>(par->frame_size) : 1152;
        break;
      default:
        if (const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id); desc && std::strncmp(desc->name, "pcm_", 4) == 0) {
          d.formatId = AudioFormatId::LinearPCM;
          d.bitsPerChannel = static_cast<std::uint32_t>(av_get_bits_per_sample(par->codec_id));
          d.framesPerPacket = 1;
          d.bytesPerFrame = d.bitsPerChannel / 8 * d.channelsPerFrame;
          d.bytesPerPacket = d.bytesPerFrame;
        }
        break;
    }
    std::int64_t rate = par->bit_rate > 0 ? par->bit_rate : fmt->bit_rate;
    std::lock_guard lock(mutex);
    format = d;
    if (par->extradata && par->extradata_size > 0) cookie.assign(par->extradata, par->extradata + par->extradata_size);
    if (rate > 0 && rate <= UINT32_MAX) bitRate = static_cast<std::uint32_t>(rate);
    ready = true;
  }

  void run() {
    av_log_set_level(AV_LOG_QUIET);
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    AVIOContext* io = avio_alloc_context(ioBuffer, kIoBufferSize, 0, this, &State::read, nullptr, &State::seek);
    AVFormatContext* fmt = avformat_alloc_context();
    AVPacket* pkt = av_packet_alloc();
    if (!io || !fmt || !pkt) {
      if (io) av_free(io->buffer);
      avio_context_free(&io);
      avformat_free_context(fmt);
      av_packet_free(&pkt);
      fail(FileStreamError::InvalidData);
      finishThread();
      return;
    }
    // The header is read as from a pipe, so that an MP4 whose index comes first is ready once the
    // index has come (a seekable MP4 is read to its end first); the packets may then be sought back to.
    io->seekable = 0;
    fmt->pb = io;
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    fmt->interrupt_callback = {&State::interrupted, this};
    fmt->probesize = 16 * 1024;
    fmt->max_analyze_duration = AV_TIME_BASE / 2;
    int ret = avformat_open_input(&fmt, nullptr, av_find_input_format(demuxerName(hint)), nullptr);
    if (ret < 0) {
      fail(failureFor(ret));  // avformat_open_input frees the context on failure
      fmt = nullptr;
    } else {
      io->seekable = AVIO_SEEKABLE_NORMAL;
      loop(fmt, pkt);
      avformat_close_input(&fmt);
    }
    av_packet_free(&pkt);
    if (io) av_free(io->buffer);
    avio_context_free(&io);
    finishThread();
  }

  void loop(AVFormatContext* fmt, AVPacket* pkt) {
    std::int64_t offset = avio_tell(fmt->pb);
    {
      std::lock_guard lock(mutex);
      dataOffset = offset;
    }
    post({Event::Property, FileStreamProperty::DataOffset, {}, {}});
    // A container that states its format (MP4, WAVE) needs no look at the packets; a bare stream
    // of frames (ADTS, MP3) is read until its first frames tell the format.
    int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0 || fmt->streams[index]->codecpar->sample_rate <= 0 ||
        fmt->streams[index]->codecpar->ch_layout.nb_channels <= 0) {
      if (avformat_find_stream_info(fmt, nullptr) < 0) return fail(failureFor(0));
      index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    if (index < 0 || fmt->streams[index]->codecpar->sample_rate <= 0 ||
        fmt->streams[index]->codecpar->ch_layout.nb_channels <= 0)
      return fail(hitEndNow() ? FileStreamError::Truncated : FileStreamError::UnsupportedFormat);
    const AVStream* st = fmt->streams[index];
    describe(fmt, st);
    post({Event::Property, FileStreamProperty::ReadyToProducePackets, {}, {}});
    int sampleRate = st->codecpar->sample_rate;
    while (true) {
      int ret = av_read_frame(fmt, pkt);
      if (ret == AVERROR_EOF) {
        // The file's index (MP4) may promise packets the bytes no longer hold.
        if (hitEndNow() && fmt->streams[index]->nb_frames > 0 && packetsSent < fmt->streams[index]->nb_frames)
          fail(FileStreamError::Truncated);
        return;
      }
      if (ret < 0) return fail(failureFor(ret));
      if (pkt->stream_index == index) {
        if (pkt->flags & AV_PKT_FLAG_CORRUPT) {
          av_packet_unref(pkt);
          return fail(hitEndNow() ? FileStreamError::Truncated : FileStreamError::InvalidData);
        }
        if (cutAdtsFrame(*pkt)) {
          av_packet_unref(pkt);
          return fail(hitEndNow() ? FileStreamError::Truncated : FileStreamError::InvalidData);
        }
        if (static_cast<std::size_t>(pkt->size) > maxPacketBytes) {
          av_packet_unref(pkt);
          return fail(FileStreamError::PacketTooLarge);
        }
        Event e{Event::Packets, {}, std::vector<std::uint8_t>(pkt->data, pkt->data + pkt->size), {}};
        std::int64_t frames = pkt->duration > 0 ? av_rescale_q(pkt->duration, st->time_base, AVRational{1, sampleRate}) : 0;
        e.packets.push_back({0, static_cast<std::uint32_t>(std::clamp<std::int64_t>(frames, 0, UINT32_MAX)),
                             static_cast<std::uint32_t>(pkt->size)});
        ++packetsSent;
        post(std::move(e));
      }
      av_packet_unref(pkt);
    }
  }

  // An ADTS frame states its own length; the last frame of a cut file is shorter than it says.
  bool cutAdtsFrame(const AVPacket& p) const {
    if (hint != AudioFileType::ADTS || p.size < 7 || p.data[0] != 0xFF || (p.data[1] & 0xF6) != 0xF0) return false;
    int length = ((p.data[3] & 0x03) << 11) | (p.data[4] << 3) | (p.data[5] >> 5);
    return length != p.size;
  }

  bool hitEndNow() {
    std::lock_guard lock(mutex);
    return hitEnd;
  }

  void finishThread() {
    std::lock_guard lock(mutex);
    done = true;
    changed.notify_all();
  }

  std::int64_t packetsSent = 0;  // demuxer thread only
};

AudioFileStream::AudioFileStream(AudioFileType hint, Callbacks callbacks, Options options)
    : state_(std::make_shared<State>()), callbacks_(std::move(callbacks)) {
  state_->hint = hint;
  state_->maxPacketBytes = options.maxPacketBytes;
  state_->maxStreamBytes = options.maxStreamBytes;
  state_->thread = std::thread([s = state_.get()] { s->run(); });
}

AudioFileStream::~AudioFileStream() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->changed.notify_all();
  }
  state_->thread.join();
}

FileStreamError AudioFileStream::parse(std::span<const std::uint8_t> bytes, bool) {
  {
    std::unique_lock lock(state_->mutex);
    if (state_->error != FileStreamError::None) return state_->error;
    if (state_->ended) return state_->error = FileStreamError::InvalidData;  // bytes after the end
    if (state_->data.size() + bytes.size() > state_->maxStreamBytes) {
      state_->error = FileStreamError::StreamTooLarge;
      state_->events.clear();
      return state_->error;
    }
    state_->data.insert(state_->data.end(), bytes.begin(), bytes.end());
    state_->changed.notify_all();
    state_->changed.wait(lock, [&] {
      return state_->done || (state_->starved && state_->readPos >= state_->data.size());
    });
  }
  return deliver();
}

FileStreamError AudioFileStream::finish() {
  {
    std::unique_lock lock(state_->mutex);
    if (state_->error != FileStreamError::None) return state_->error;
    state_->ended = true;
    state_->changed.notify_all();
    state_->changed.wait(lock, [&] { return state_->done; });
    if (state_->error == FileStreamError::None && !state_->ready) state_->error = FileStreamError::Truncated;
  }
  return deliver();
}

FileStreamError AudioFileStream::deliver() {
  std::deque<Event> events;
  FileStreamError error;
  {
    std::lock_guard lock(state_->mutex);
    events.swap(state_->events);
    error = state_->error;
  }
  // Packets found in one call go out together, described against one block of bytes.
  Event batch{Event::Packets, {}, {}, {}};
  auto flush = [&] {
    if (batch.packets.empty()) return;
    if (callbacks_.packets) callbacks_.packets(batch.bytes, batch.packets);
    batch.bytes.clear();
    batch.packets.clear();
  };
  for (Event& e : events) {
    if (e.kind == Event::Property) {
      flush();
      if (callbacks_.property) callbacks_.property(e.property);
      continue;
    }
    for (PacketDescription d : e.packets) {
      d.startOffset = static_cast<std::int64_t>(batch.bytes.size());
      batch.packets.push_back(d);
    }
    batch.bytes.insert(batch.bytes.end(), e.bytes.begin(), e.bytes.end());
  }
  flush();
  return error;
}

FileStreamError AudioFileStream::error() const {
  std::lock_guard lock(state_->mutex);
  return state_->error;
}
bool AudioFileStream::readyToProducePackets() const {
  std::lock_guard lock(state_->mutex);
  return state_->ready;
}
std::optional<AudioStreamDescription> AudioFileStream::dataFormat() const {
  std::lock_guard lock(state_->mutex);
  return state_->format;
}
std::optional<std::int64_t> AudioFileStream::dataOffset() const {
  std::lock_guard lock(state_->mutex);
  return state_->dataOffset;
}
std::vector<std::uint8_t> AudioFileStream::magicCookie() const {
  std::lock_guard lock(state_->mutex);
  return state_->cookie;
}
std::optional<std::uint32_t> AudioFileStream::bitRate() const {
  std::lock_guard lock(state_->mutex);
  return state_->bitRate;
}

}  // namespace zorva::platform::audio
