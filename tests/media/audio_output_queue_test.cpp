// The output queue on real recordings: speech encoded in the test (AAC-LC in MP4 and ADTS), parsed
// by the file stream parser into 2048-byte buffers as a streamer fills them, decoded and rendered
// through a paced device that keeps what it renders.
#include "media/device/AudioOutputQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "tests/media/SpeechSamples.h"
#include "tests/platform/audio/AudioFileFixtures.h"

namespace zorva::media {
namespace {

using platform::audio::AudioFileStream;
using platform::audio::AudioFileType;
using platform::audio::AudioStreamDescription;
using platform::audio::FileStreamError;
using platform::audio::PacketDescription;
using platform::audio::testing::Container;
using platform::audio::testing::EncodedFile;
using platform::audio::testing::encodeSpeech;

// Keeps every rendered sample.
class KeepingDevice final : public PacedDevice {
 public:
  explicit KeepingDevice(std::vector<std::int16_t>* out) : PacedDevice(std::make_shared<ManualClock>()), out_(out) {}
  const char* name() const override { return "keeping"; }

 protected:
  void write_render(const std::int16_t* samples, int frames) override { out_->insert(out_->end(), samples, samples + frames); }

 private:
  std::vector<std::int16_t>* out_;
};

// A file cut into buffers of at most 2048 bytes, packets whole, as the streamer fills them.
struct Buffered {
  AudioStreamDescription format;
  std::vector<std::uint8_t> cookie;
  struct Buffer {
    std::vector<std::uint8_t> bytes;
    std::vector<PacketDescription> packets;
  };
  std::vector<Buffer> buffers;
};

Buffered bufferFile(const EncodedFile& f, AudioFileType hint) {
  Buffered out;
  out.buffers.emplace_back();
  AudioFileStream* self = nullptr;
  AudioFileStream stream(hint, {[&](platform::audio::FileStreamProperty p) {
                                  if (p != platform::audio::FileStreamProperty::ReadyToProducePackets) return;
                                  out.format = *self->dataFormat();
                                  out.cookie = self->magicCookie();
                                },
                                [&](std::span<const std::uint8_t> bytes, std::span<const PacketDescription> packets) {
                                  for (PacketDescription d : packets) {
                                    if (out.buffers.back().bytes.size() + d.dataByteSize > 2048) out.buffers.emplace_back();
                                    Buffered::Buffer& b = out.buffers.back();
                                    auto at = bytes.begin() + d.startOffset;
                                    d.startOffset = static_cast<std::int64_t>(b.bytes.size());
                                    b.bytes.insert(b.bytes.end(), at, at + d.dataByteSize);
                                    b.packets.push_back(d);
                                  }
                                }});
  self = &stream;
  EXPECT_EQ(stream.parse(f.bytes), FileStreamError::None);
  EXPECT_EQ(stream.finish(), FileStreamError::None);
  return out;
}

struct Harness {
  std::vector<std::int16_t> rendered;
  KeepingDevice* device = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<AudioQueueBuffer*> givenBack;
  std::vector<bool> running;
  std::unique_ptr<AudioOutputQueue> queue;
  std::vector<AudioQueueBuffer*> buffers;

  std::uint64_t periodFrames = 0;  // what one period of the queue's device plays (20 ms)

  explicit Harness(const Buffered& file) : periodFrames(static_cast<std::uint64_t>(file.format.sampleRate) / 50) {
    QueueStatus status;
    queue = AudioOutputQueue::create(
        file.format,
        {[this](AudioQueueBuffer* b) {
           std::lock_guard l(lock);
           givenBack.push_back(b);
           changed.notify_all();
         },
         [this](bool r) {
           std::lock_guard l(lock);
           running.push_back(r);
           changed.notify_all();
         }},
        [this] {
          auto d = std::make_unique<KeepingDevice>(&rendered);
          device = d.get();
          return d;
        },
        &status);
    EXPECT_EQ(status, QueueStatus::Ok);
    if (!file.cookie.empty()) {
      EXPECT_EQ(queue->setMagicCookie(file.cookie), QueueStatus::Ok);
    }
    for (const Buffered::Buffer& b : file.buffers) {
      AudioQueueBuffer* qb = queue->allocateBuffer(2048);
      std::copy(b.bytes.begin(), b.bytes.end(), qb->data.begin());
      qb->byteSize = static_cast<std::uint32_t>(b.bytes.size());
      buffers.push_back(qb);
    }
  }

  void enqueue(const Buffered& file, bool withDescriptions = true) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      ASSERT_EQ(queue->enqueueBuffer(buffers[i], withDescriptions ? std::span<const PacketDescription>(file.buffers[i].packets)
                                                                   : std::span<const PacketDescription>()),
                QueueStatus::Ok);
    }
  }

  // Renders period by period until `done` holds. While the queue's thread still has input to
  // decode, a period waits until a whole period is decoded for it, so that the render holds no gap a
  // real device's slower pace would not see, however slowly that thread is scheduled. With nothing
  // left to decode, periods go out as they are (silence once all is played). False after a minute.
  template <class Done>
  bool pumpUntil(Done done) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < giveUp) {
      {
        std::unique_lock l(lock);
        if (done()) return true;
        if (queue->bufferedFrames() < periodFrames && queue->decoding()) {
          changed.wait_for(l, std::chrono::milliseconds(1));
          continue;
        }
      }
      device->pump_periods(1);
    }
    return false;
  }
};

const Buffered& file(Container c) {
  static std::map<Container, Buffered> files;
  auto it = files.find(c);
  if (it == files.end()) {
    EncodedFile f = encodeSpeech(c, 3.0);
    it = files.emplace(c, bufferFile(f, c == Container::ADTS ? AudioFileType::ADTS : AudioFileType::M4A)).first;
  }
  return it->second;
}

TEST(AudioOutputQueue, PlaysWholeRecordingsThenStops) {
  struct Case {
    const char* name;
    Container container;
    bool descriptions;
  } cases[] = {{"mp4", Container::MP4, true}, {"adts", Container::ADTS, true}, {"adts as a byte run", Container::ADTS, false}};
  const std::vector<std::int16_t> speech = platform::audio::testing::speech22050(3.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Buffered& f = file(c.container);
    Harness h(f);
    h.enqueue(f, c.descriptions);
    ASSERT_EQ(h.queue->stop(false), QueueStatus::Ok);  // play what is queued, then stop
    ASSERT_EQ(h.queue->start(), QueueStatus::Ok);
    ASSERT_TRUE(h.pumpUntil([&] { return h.running.size() == 2; }));
    EXPECT_EQ(h.running, (std::vector<bool>{true, false}));
    EXPECT_EQ(h.givenBack, h.buffers);  // every buffer, in order
    // All the speech and no more than the codec's priming and the last frame's padding.
    double played = *h.queue->currentTime();
    EXPECT_GE(played, static_cast<double>(speech.size()));
    EXPECT_LE(played, static_cast<double>(speech.size()) + 2 * 1024);
    // It is the speech: the decoded envelope follows the input's (after the priming delay).
    EXPECT_GT(testing::envelope_correlation(speech, h.rendered, 441, 10), 0.9);
  }
}

TEST(AudioOutputQueue, PauseHoldsThePositionAndStartResumes) {
  const Buffered& f = file(Container::ADTS);
  Harness h(f);
  h.enqueue(f);
  ASSERT_EQ(h.queue->start(), QueueStatus::Ok);
  ASSERT_TRUE(h.pumpUntil([&] { return *h.queue->currentTime() >= 22050; }));  // one second in
  ASSERT_EQ(h.queue->pause(), QueueStatus::Ok);
  double at = *h.queue->currentTime();
  EXPECT_GT(at, 0);
  h.device->pump_periods(10);
  EXPECT_EQ(*h.queue->currentTime(), at);
  EXPECT_TRUE(h.queue->isRunning());  // a pause is no stop
  ASSERT_EQ(h.queue->start(), QueueStatus::Ok);
  ASSERT_TRUE(h.pumpUntil([&] { return *h.queue->currentTime() > at && !h.running.empty(); }));
  std::lock_guard l(h.lock);
  EXPECT_EQ(h.running, std::vector<bool>{true});  // one notice: pausing and resuming change nothing
}

TEST(AudioOutputQueue, StopNowGivesEveryBufferBack) {
  const Buffered& f = file(Container::MP4);
  Harness h(f);
  h.enqueue(f);
  ASSERT_EQ(h.queue->start(), QueueStatus::Ok);
  ASSERT_TRUE(h.pumpUntil([&] { return *h.queue->currentTime() >= 22050; }));
  ASSERT_EQ(h.queue->stop(true), QueueStatus::Ok);
  ASSERT_TRUE(h.pumpUntil([&] { return h.givenBack.size() == h.buffers.size() && h.running.size() == 2; }))
      << h.givenBack.size() << " of " << h.buffers.size() << ", running notices " << h.running.size();
  double at = *h.queue->currentTime();
  EXPECT_LT(at, 1.5 * 22050);
  h.device->pump_periods(10);
  EXPECT_EQ(*h.queue->currentTime(), at);
  // The queue plays again from new buffers.
  ASSERT_EQ(h.queue->enqueueBuffer(h.buffers[5], f.buffers[5].packets), QueueStatus::Ok);
  ASSERT_EQ(h.queue->start(), QueueStatus::Ok);
  ASSERT_TRUE(h.pumpUntil([&] { return h.givenBack.size() == h.buffers.size() + 1; }));
}

TEST(AudioOutputQueue, RefusesWhatItCannotPlay) {
  const Buffered& f = file(Container::ADTS);
  AudioStreamDescription other = f.format;
  other.formatId = platform::audio::AudioFormatId::Other;
  AudioStreamDescription noRate = f.format;
  noRate.sampleRate = 0;
  for (const AudioStreamDescription& format : {other, noRate}) {
    QueueStatus status = QueueStatus::Ok;
    EXPECT_EQ(AudioOutputQueue::create(format, {}, {}, &status), nullptr);
    EXPECT_EQ(status, QueueStatus::UnsupportedFormat);
  }
  Harness h(f);
  AudioQueueBuffer stranger;
  EXPECT_EQ(h.queue->enqueueBuffer(&stranger, {}), QueueStatus::UnknownBuffer);
  PacketDescription outside{2000, 1024, 100};
  EXPECT_EQ(h.queue->enqueueBuffer(h.buffers[0], std::span(&outside, 1)), QueueStatus::BadPackets);
  // A queue with no device fails to start and says so.
  QueueStatus status;
  auto noDevice = AudioOutputQueue::create(f.format, {}, [] { return std::unique_ptr<AudioDevice>(); }, &status);
  ASSERT_NE(noDevice, nullptr);
  EXPECT_EQ(noDevice->start(), QueueStatus::DeviceFailed);
}

}  // namespace
}  // namespace zorva::media
