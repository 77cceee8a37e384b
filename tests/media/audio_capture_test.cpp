// The capture input end to end on the file device: speech captured from a WAV file reaches the
// writer as Speex packets, one capture at a time, and a capture that cannot start leaves nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "media/base/TrackedAlloc.h"
#include "media/codecs/Codec.h"
#include "media/device/AudioCapture.h"
#include "media/device/EntryPool.h"
#include "media/device/Wav.h"
#include "tests/media/SpeechSamples.h"

namespace zorva::media {
namespace {

struct Packets {
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<int> levels;
  static void write(void* context, audio_buffer* packet, int level) {
    auto* p = static_cast<Packets*>(context);
    p->frames.emplace_back(packet->data, packet->data + packet->length);
    p->levels.push_back(level);
    buf_release(packet);
  }
};

// The engine's clean-up frees the handle table: afterwards nothing is allocated, a table of another
// size can be made, and its handles count from the start again.
TEST(EntryPool, DestroyFreesTheTableAndItsHandleCount) {
  ASSERT_EQ(entry_init(8), 0);
  ASSERT_EQ(entry_used(), 0) << "no test leaves an entry behind";
  static int destroyed = 0;
  int object = 0;
  const entry_destroy_fn count_destroy = [](void*) { ++destroyed; };
  int handle = entry_alloc(&object, count_destroy);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(entry_dealloc(handle), 0);
  EXPECT_EQ(destroyed, 1);
  const int second = entry_alloc(&object, count_destroy);
  EXPECT_GT(second, handle) << "a slot's next handle is a new number";
  EXPECT_EQ(entry_dealloc(second), 0);
  EXPECT_EQ(entry_init(4), -1) << "a pool of another size is there";
  EXPECT_EQ(debug_live_blocks_tagged("entry_init"), 1) << "the table is a tracked block";

  entry_destroy();
  EXPECT_EQ(debug_live_blocks_tagged("entry_init"), 0);
  EXPECT_EQ(entry_used(), 0);
  EXPECT_EQ(entry_alloc(&object, count_destroy), -1) << "no pool";
  EXPECT_EQ(entry_get(second), nullptr);
  ASSERT_EQ(entry_init(4), 0);
  handle = entry_alloc(&object, count_destroy);
  EXPECT_EQ(handle, 0) << "handles start again";
  EXPECT_EQ(entry_get(handle), &object);
  EXPECT_EQ(entry_put(handle), 0);
  EXPECT_EQ(entry_dealloc(handle), 0);
  EXPECT_EQ(destroyed, 3);
  entry_destroy();
  ASSERT_EQ(entry_init(8), 0);
}

// A slot taken again gets the next number with its remainder (slot 1 of eight: 1, then 9), and the
// old number is refused from then on.
TEST(EntryPool, ASlotTakenAgainGetsTheNextNumberOfItsRemainder) {
  entry_destroy();
  ASSERT_EQ(entry_init(8), 0);
  int a = 0, b = 0, c = 0;
  const int first = entry_alloc(&a, nullptr);
  const int second = entry_alloc(&b, nullptr);
  ASSERT_EQ(first, 0);
  ASSERT_EQ(second, 1);
  entry_dealloc(second);
  const int again = entry_alloc(&c, nullptr);
  EXPECT_EQ(again, 9);
  EXPECT_EQ(entry_get(second), nullptr);
  EXPECT_EQ(entry_get(again), &c);
  entry_put(again);
  entry_dealloc(again);
  entry_dealloc(first);
}

// Dealloc while another thread holds the entry: nobody can pin it from then on, and the object is
// destroyed by the holder's put, not by the dealloc.
TEST(EntryPool, DeallocWhileHeldLeavesTheDestructionToTheLastHolder) {
  ASSERT_EQ(entry_init(8), 0);
  static int destroyed = 0;
  destroyed = 0;
  int object = 0;
  const int handle = entry_alloc(&object, [](void*) { ++destroyed; });
  ASSERT_EQ(entry_get(handle), &object);  // the other user's pin
  EXPECT_EQ(entry_dealloc(handle), 0);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(entry_get(handle), nullptr) << "dying";
  EXPECT_EQ(entry_put(handle), 0);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(entry_used(), 0);
}

TEST(AudioCapture, SpeechFromAFileReachesTheWriter) {
  ASSERT_EQ(entry_init(8), 0);
  std::string path = ::testing::TempDir() + "/zorva_capture_in.wav";
  auto speech = testing::speech_at(8000, 1.0);
  {
    auto header = wav_header({1, 8000, 16}, static_cast<std::uint32_t>(speech.size() * 2));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), f);
    std::fwrite(speech.data(), 2, speech.size(), f);
    std::fclose(f);
  }
  FileDevice device(path, "", std::make_shared<ManualClock>());
  AudioSession session;
  DevicePorts ports(device);
  AudioControl control(session, ports);
  AudioCapture capture(control, nullptr);
  DeviceCallbacks cb;
  cb.capture = AudioCapture::device_capture;
  cb.user = &capture;
  ASSERT_TRUE(device.open({1, 8000, 16}, {1, 8000, 16}, 30, cb));
  Packets packets;
  const decoder_format speex{kCodecSpeex, 0, 8000, 1, 16};
  ASSERT_EQ(capture.capture_create(speex, 4, true, false, Packets::write, &packets), 0);
  EXPECT_EQ(capture.capture_create(speex, 4, true, false, Packets::write, &packets), -1);  // one at a time
  EXPECT_EQ(control.in_stat(), 1);
  device.pump_periods(34);  // 30 ms periods, past the end of the file
  EXPECT_EQ(capture.last_duration_ms(), 30);
  EXPECT_EQ(packets.frames.size(), 51u);  // 34 buffers of 30 ms (the last padded) as 20 ms frames
  int voiced = 0;
  for (int level : packets.levels) voiced += level > 5;
  EXPECT_GT(voiced, 10);
  // Decoded, the packets sound like the speech.
  CAudioDecoder dec;
  ASSERT_NE(dec.Prepare(kCodecSpeex, 20, 8000, 1, 16, 0), 0);
  static std::vector<std::int16_t> out;
  out.clear();
  DecodeCallback sink;
  sink.fn = [](double, std::int32_t, audio_buffer* b) {
    auto* s = reinterpret_cast<std::int16_t*>(b->data);
    out.insert(out.end(), s, s + b->length / 2);
    buf_release(b);
  };
  for (auto& f : packets.frames) dec.Decode(f.data(), static_cast<unsigned>(f.size()), sink);
  EXPECT_GT(testing::envelope_correlation(speech, out, 160, 3), 0.85);
  capture.capture_destroy();
  EXPECT_EQ(control.in_stat(), 0);
  std::remove(path.c_str());

  // Without a microphone nothing starts and no encoder is left behind.
  session.set_input_available(false);
  int used = entry_used();
  EXPECT_EQ(capture.capture_create(speex, 4, true, false, Packets::write, &packets), -1);
  EXPECT_EQ(entry_used(), used);
}

// What voice processing was handed, and what it hands back: `grow` moves the data back into the
// headroom and lengthens it by as much (a lagging block handed back); `voice` is its answer.
struct Processing {
  static inline int calls = 0, delay_ms = -1, headroom = -1, length = -1, grow = 0, voice = 1;
  static int hardware_in(audio_buffer* captured, int delay, int room) {
    ++calls;
    delay_ms = delay;
    headroom = room;
    length = captured->length;
    captured->data -= grow;
    captured->length += grow;
    return voice;
  }
  static void reset(int g, int v) {
    calls = 0;
    delay_ms = headroom = length = -1;
    grow = g;
    voice = v;
  }
};

// The input callback on its own: the capture of a silent file device, fed buffers by hand.
struct InputCallback : ::testing::Test {
  FileDevice device{"", "", std::make_shared<ManualClock>()};
  AudioSession session;
  DevicePorts ports{device};
  AudioControl control{session, ports};
  AudioCapture capture{control, Processing::hardware_in};
  Packets packets;
  const decoder_format speex{kCodecSpeex, 0, 8000, 1, 16};
  std::vector<std::int16_t> tone = testing::speech_at(8000, 0.5);

  void SetUp() override {
    ASSERT_EQ(entry_init(8), 0);
    ASSERT_TRUE(device.open({1, 8000, 16}, {1, 8000, 16}, 30, DeviceCallbacks{}));
  }
  void feed(int buffers, int frames) {
    for (int i = 0; i < buffers; ++i) capture.input_callback(tone.data() + i * frames, frames);
  }
};

TEST_F(InputCallback, ABufferWithoutACaptureNeverReachesVoiceProcessing) {
  Processing::reset(0, 1);
  feed(2, 240);
  EXPECT_EQ(Processing::calls, 0) << "no capture: the buffer is dropped before processing";
  EXPECT_EQ(capture.dropped(), 2);
  ASSERT_EQ(capture.capture_create(speex, 4, true, false, Packets::write, &packets), 0);
  feed(1, 240);
  EXPECT_EQ(Processing::calls, 1);
  EXPECT_EQ(Processing::delay_ms, 30);
  EXPECT_EQ(Processing::headroom, 160) << "10 ms of 16-bit samples in front";
  EXPECT_EQ(Processing::length, 480);
  capture.capture_destroy();
  feed(1, 240);
  EXPECT_EQ(Processing::calls, 1);
}

// The encoder takes what processing hands back, however long: 30 ms buffers handed back with the
// 10 ms before them are 40 ms each, two 20 ms frames; cut to the buffer's own 30 ms, four buffers
// would make six frames.
TEST_F(InputCallback, TheEncoderTakesTheWholeBlockProcessingHandsBack) {
  struct Case {
    int grow;
    std::size_t frames;
  };
  for (const Case c : {Case{0, 6}, Case{160, 8}}) {
    SCOPED_TRACE(::testing::Message() << "handed back " << c.grow << " bytes more");
    Processing::reset(c.grow, 1);
    packets = Packets{};
    ASSERT_EQ(capture.capture_create(speex, 4, true, false, Packets::write, &packets), 0);
    feed(4, 240);
    capture.capture_destroy();
    EXPECT_EQ(packets.frames.size(), c.frames);
  }
}

}  // namespace
}  // namespace zorva::media
