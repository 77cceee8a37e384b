#pragma once
// Record files built from known packets on the manual clock, and a local output that plays the
// replayed streams out as a render thread would.
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "media/base/AudioBuffer.h"
#include "media/base/MediaClock.h"
#include "media/base/MediaPacket.h"
#include "media/codecs/Codec.h"
#include "media/studio/AudioStudio.h"
#include "media/studio/RecordFile.h"
#include "media/stream/DecodingStream.h"
#include "tests/media/SpeechSamples.h"

namespace zorva::media::testing {

// Speex frames of quality 4 (20 bytes each) of a tone, made once.
inline const std::vector<std::vector<std::uint8_t>>& studio_speex_frames() {
  static std::vector<std::vector<std::uint8_t>> frames = [] {
    static std::vector<std::vector<std::uint8_t>>* out = nullptr;
    std::vector<std::vector<std::uint8_t>> made;
    out = &made;
    CAudioEncoder enc;
    enc.Prepare(kCodecSpeex, 8000, 1, 16, 4);
    auto pcm = tone(8000, 300, 160 * 50);
    DecodeCallback sink;
    sink.fn = [](double, std::int32_t, audio_buffer* b) {
      out->emplace_back(b->data, b->data + b->length);
      buf_release(b);
    };
    enc.Encode(reinterpret_cast<const std::uint8_t*>(pcm.data()), static_cast<unsigned>(pcm.size() * 2), sink);
    return made;
  }();
  return frames;
}

// The bytes of a media packet: header, then a Speex frame (or `frame_bytes` zero bytes).
inline std::vector<std::uint8_t> packet_bytes(std::uint32_t uid, std::uint32_t payload_type, std::uint32_t seq,
                                              int frame_bytes = -1) {
  media_packet_header h{};
  h.kind = 2;
  h.uid = uid;
  h.ssid = 0xFFFFFFFFu;
  h.seq = seq;
  h.frame_seq = 0xFFFFFFFFu;
  h.payload_type = payload_type;
  std::vector<std::uint8_t> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  if (frame_bytes < 0) {
    const auto& f = studio_speex_frames()[seq % studio_speex_frames().size()];
    out.insert(out.end(), f.begin(), f.end());
  } else {
    out.resize(out.size() + static_cast<std::size_t>(frame_bytes));
  }
  return out;
}

inline audio_buffer* packet_buffer(std::uint32_t uid, std::uint32_t payload_type, std::uint32_t seq) {
  const auto bytes = packet_bytes(uid, payload_type, seq);
  audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(bytes.size()));
  std::memcpy(b->data, bytes.data(), bytes.size());
  return b;
}

struct FileRecord {
  std::uint32_t time;
  std::vector<std::uint8_t> packet;
};

// Writes a record file with the given header and records.
inline void write_record_file(const std::string& path, const RecordHeader& header, const std::vector<FileRecord>& records) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  record_header_write(f, header);
  for (const auto& r : records) record_write(f, r.time, r.packet.data(), static_cast<std::uint32_t>(r.packet.size()));
  std::fclose(f);
}

// Every record of a file, read the plain way.
inline std::vector<FileRecord> read_records(const std::string& path, RecordHeader* header = nullptr) {
  std::vector<FileRecord> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  RecordHeader h;
  if (record_header_read(f, h)) {
    if (header) *header = h;
    RecordReader reader(f);
    std::uint32_t time = 0, length = 0;
    std::vector<std::uint8_t> packet;
    while (reader.head(time, length) == RecordReader::Result::record &&
           reader.body(length, packet) == RecordReader::Result::record)
      out.push_back({time, packet});
  }
  std::fclose(f);
  return out;
}

// Plays the local player's streams out: each drain pulls everything queued, as the render thread would.
class FakeLocalOutput final : public LocalOutput {
 public:
  bool open(int channels, int bits, int rate) override {
    std::lock_guard g(lock);
    ++opens;
    format = {channels, bits, rate};
    return can_open;
  }
  int add_stream(int stream, int, int, int) override {
    std::lock_guard g(lock);
    streams.push_back(stream);
    ++added;
    return static_cast<int>(streams.size()) - 1 + 100;
  }
  bool remove_stream(int slot) override {
    std::lock_guard g(lock);
    const auto i = static_cast<std::size_t>(slot - 100);
    if (i >= streams.size() || streams[i] < 0) return false;
    streams[i] = -1;
    ++removed;
    return true;
  }
  void close() override {
    std::lock_guard g(lock);
    ++closes;
  }
  // Pulls every queued PCM byte of every live stream.
  void drain() {
    std::lock_guard g(lock);
    std::vector<std::uint8_t> data(320);
    for (int s : streams) {
      if (s < 0) continue;
      for (;;) {
        audio_buffer head, b{nullptr, nullptr, 320, data.data(), [](audio_buffer*) {}};
        buf_list_init(&head);
        buf_list_init(&b);
        buf_link_tail(&head, &b);
        int count = 0;
        backend_stat(s, nullptr, &count, nullptr, nullptr);
        if (count == 0) break;
        const int got = backend_pull(s, &head, nullptr);
        pulled += got;
        if (got == 0) break;  // below its start level: tried again at the next drain
      }
    }
  }

  std::mutex lock;
  bool can_open = true;
  struct {
    int channels = 0, bits = 0, rate = 0;
  } format;
  std::vector<int> streams;
  int opens = 0, closes = 0, added = 0, removed = 0;
  long pulled = 0;
};

// Sleeping moves the manual clock; a hook sees each tick on the sleeping thread.
class ClockSleeper final : public StudioSleeper {
 public:
  explicit ClockSleeper(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
  void sleep_ms(std::uint32_t ms) override {
    {
      std::unique_lock g(lock_);
      ++sleeps_;
      changed_.notify_all();
      changed_.wait(g, [&] { return !held_; });
    }
    clock_->advance(std::chrono::milliseconds(ms));
    if (on_sleep) on_sleep(ms);
  }
  // Holds every sleeper in its sleep until released.
  void hold() {
    std::lock_guard g(lock_);
    held_ = true;
  }
  void release() {
    std::lock_guard g(lock_);
    held_ = false;
    changed_.notify_all();
  }
  void wait_for_sleeps(int n) {
    std::unique_lock g(lock_);
    changed_.wait(g, [&] { return sleeps_ >= n; });
  }
  std::function<void(std::uint32_t)> on_sleep;

 private:
  std::shared_ptr<ManualClock> clock_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool held_ = false;
  int sleeps_ = 0;
};

}  // namespace zorva::media::testing
