// Voice processing: the block carry of captured audio (in place, across odd buffer sizes), the
// stream-delay average and clamp, sample-rate and output-format changes, the far channel's
// conversion, and a render thread that never waits for capture processing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "media/codecs/Codec.h"
#include "media/device/EntryPool.h"
#include "media/processing/HardWare.h"
#include "media/stream/CaptureEncoder.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

using testing::LogCapture;

// A processor whose library steps are all off passes each block through unchanged, so the carried
// stream can be compared sample by sample.
void all_off(CAudioProcessor& p) {
  p.EnableAgc(false, 1, 0);
  p.EnableNoiseSuppression(false, -1);
  p.EnableVoiceDetect(false);
}

// A captured buffer with the capture layer's headroom before its data.
struct CaptureRecord {
  std::vector<std::uint8_t> scratch;
  audio_buffer record{};
  CaptureRecord(const std::int16_t* samples, int count, int headroom)
      : scratch(static_cast<std::size_t>(headroom + count * 2)) {
    std::memcpy(scratch.data() + headroom, samples, static_cast<std::size_t>(count) * 2);
    record = {&record, &record, count * 2, scratch.data() + headroom, [](audio_buffer*) {}};
  }
  std::vector<std::int16_t> out() const {
    const auto* s = reinterpret_cast<const std::int16_t*>(record.data);
    return {s, s + record.length / 2};
  }
};

struct CarryCase {
  const char* name;
  int rate;
  std::vector<int> sizes;      // samples per captured buffer
  std::vector<int> written;    // samples handed out per buffer
  int headroom_ms;             // room before the data the capture layer keeps
};

class BlockCarry : public ::testing::TestWithParam<CarryCase> {};

TEST_P(BlockCarry, WholeBlocksOutAndTheRestCarriedInPlace) {
  const CarryCase& c = GetParam();
  CAProcessor p;
  p.InitAudioP(c.rate);
  all_off(p);
  const int headroom = 2 * c.rate / 100 * c.headroom_ms / 10;
  const auto input = testing::tone(c.rate, 440, std::accumulate(c.sizes.begin(), c.sizes.end(), 0));
  std::vector<std::int16_t> output;
  int pos = 0;
  for (std::size_t i = 0; i < c.sizes.size(); ++i) {
    CaptureRecord cap(input.data() + pos, c.sizes[i], headroom);
    EXPECT_EQ(p.HardWareIn(&cap.record, 15, headroom), 1);
    EXPECT_EQ(cap.record.length / 2, c.written[i]) << "buffer " << i;
    EXPECT_EQ(cap.record.data, cap.scratch.data()) << "output starts at the front of the headroom";
    const auto out = cap.out();
    output.insert(output.end(), out.begin(), out.end());
    pos += c.sizes[i];
  }
  ASSERT_EQ(static_cast<int>(output.size()) + p.near_pending(), pos);
  EXPECT_TRUE(std::equal(output.begin(), output.end(), input.begin())) << "samples lost, repeated or reordered";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BlockCarry,
    ::testing::Values(CarryCase{"fifteen_ms_at_16k", 16000, {240, 240, 240}, {160, 320, 160}, 10},
                      CarryCase{"odd_sizes_at_8k", 8000, {45, 45, 7, 113, 1, 80}, {0, 80, 0, 80, 0, 80}, 10},
                      CarryCase{"one_large_buffer", 16000, {1000, 33, 130}, {960, 0, 160}, 10},
                      // Without headroom the output overlaps input still to be read and has room
                      // for one block per buffer: the rest waits instead of being written past it.
                      CarryCase{"no_headroom", 16000, {250, 250, 250}, {160, 160, 160}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceProcessing, OutputLargerThanTheRoomGivenIsCarriedNotWrittenPastIt) {
  CAudioProcessor p;
  ASSERT_EQ(p.Init(16000, 1, 16000), 1);
  all_off(p);
  const auto input = testing::tone(16000, 300, 800);
  std::vector<std::int16_t> out(800 + 8, 0x5A5A);
  // Room for two blocks only: two come out, three wait.
  EXPECT_EQ(p.ProcessNear(const_cast<std::int16_t*>(input.data()), 500, out.data(), 330, 10), 320 * 2);
  EXPECT_EQ(p.near_pending(), 180);
  EXPECT_EQ(out[320], 0x5A5A);
  EXPECT_EQ(p.ProcessNear(const_cast<std::int16_t*>(input.data()) + 500, 300, out.data() + 320, 480, 10), 480 * 2);
  EXPECT_EQ(p.near_pending(), 0);
  EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
  EXPECT_EQ(out[800], 0x5A5A);

  // A caller that never leaves room: the carry keeps the latest second, not everything.
  const auto tone = testing::tone(16000, 300, 3 * 16000);
  for (int at = 0; at < 3 * 16000; at += 1600) p.ProcessNear(const_cast<std::int16_t*>(tone.data()) + at, 1600, out.data(), 0, 10);
  EXPECT_EQ(p.near_pending(), 16000);
  std::vector<std::int16_t> rest(16000);
  EXPECT_EQ(p.ProcessNear(const_cast<std::int16_t*>(tone.data()), 0, rest.data(), 16000, 10), 0) << "nothing new: no call";
  std::int16_t one = 0;
  EXPECT_EQ(p.ProcessNear(&one, 1, rest.data(), 16000, 10), 16000 * 2);
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), tone.end() - 16000)) << "the latest second comes out";
}

// A far channel's 10 ms block follows the played audio's format, whatever the processor's is; a
// handle that is not the current far channel has none.
TEST(VoiceProcessing, FarBlockSizeIsTenMillisecondsOfThePlayedFormat) {
  CAudioProcessor p;
  ASSERT_EQ(p.Init(16000, 1, 16000), 1);
  EXPECT_EQ(p.GetFarBlockSize(nullptr), 0);
  const struct {
    int rate, channels, block;
  } cases[] = {{16000, 1, 160}, {44100, 2, 882}, {48000, 1, 480}, {8000, 2, 160}};
  for (const auto& c : cases) {
    void* far = p.GetProcessFarHandle(c.rate, c.channels);
    ASSERT_NE(far, nullptr) << c.rate;
    EXPECT_EQ(p.GetFarBlockSize(far), c.block) << c.rate << "/" << c.channels;
    int other = 0;
    EXPECT_EQ(p.GetFarBlockSize(&other), 0);
  }
  EXPECT_EQ(p.GetProcessFarHandle(16000, 3), nullptr) << "one or two channels only";
}

TEST(VoiceProcessing, StreamDelayAveragesTheFarDelayAndClampsInEchoModeZero) {
  struct Case {
    int mode;
    std::vector<int> far;  // latencies given with played audio before the captured buffer
    int near;
    int expected;
  };
  const Case cases[] = {
      {0, {40, 60}, 23, 23 + 50}, {0, {0}, 5, 20},     {0, {300, 300}, 0, 200},
      {1, {0}, 5, 5},             {1, {300, 300}, 0, 300},
  };
  for (const Case& c : cases) {
    CAudioProcessor p;
    ASSERT_EQ(p.Init(16000, 1, 16000), 1);
    p.EnableAecM(true, c.mode);
    void* far = p.GetProcessFarHandle(16000, 1);
    std::int16_t block[160] = {};
    int got = 0;
    for (int latency : c.far) {
      p.ProcessFar(far, block, 160, latency);
      got = p.stream_delay(c.near);
    }
    EXPECT_EQ(got, c.expected) << "mode " << c.mode << " near " << c.near;
  }
}

TEST(VoiceProcessing, SameRateInitialisesOnceAndANewRateStartsAfresh) {
  LogCapture log;
  CAProcessor p;
  EXPECT_EQ(p.InitAudioP(8000), 1);
  EXPECT_TRUE(log.contains("InitAudioP 8000"));
  EXPECT_EQ(p.GetBlockSize(), 80);
  std::int16_t in[50] = {}, out[160];
  p.ProcessNear(in, 50, out, 160, 10);
  p.InitAudioP(8000);
  EXPECT_EQ(p.near_pending(), 50) << "the same rate must not reinitialise";
  p.InitAudioP(16000);
  EXPECT_EQ(p.GetBlockSize(), 160);
  EXPECT_EQ(p.near_pending(), 0);
  EXPECT_EQ(p.sample_rate(), 16000);
}

TEST(VoiceProcessing, FarChannelFollowsTheOutputFormatAndTheProcessorRate) {
  LogCapture log;
  CAProcessor p;
  p.InitAudioP(16000);
  p.EnableAec(true, 0);
  // One second of 44.1 kHz stereo in 20 ms buffers becomes one second at 16 kHz mono.
  const auto mono = testing::tone(44100, 500, 44100);
  std::vector<std::int16_t> stereo(mono.size() * 2);
  for (std::size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
  for (std::size_t at = 0; at + 1764 <= stereo.size(); at += 1764) {
    audio_buffer b{nullptr, nullptr, 1764 * 2, reinterpret_cast<std::uint8_t*>(stereo.data() + at), nullptr};
    EXPECT_EQ(p.HardWareOut(&b, 44100, 2, 40), 1);
  }
  EXPECT_TRUE(log.contains("HardWareOut Init 44100 2"));
  EXPECT_TRUE(log.contains("CFarChannel::Init 44100 2, 16000"));
  EXPECT_NEAR(static_cast<double>(p.far_blocks()), 100, 2);

  // The output moves to 8 kHz mono: a new far channel; 80 samples make half a block.
  const auto low = testing::tone(8000, 500, 8000);
  const std::int64_t before = p.far_blocks();
  for (std::size_t at = 0; at + 80 <= low.size(); at += 80) {
    audio_buffer b{nullptr, nullptr, 160, reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(low.data() + at)), nullptr};
    p.HardWareOut(&b, 8000, 1, 40);
  }
  EXPECT_TRUE(log.contains("HardWareOut Init 8000 1"));
  EXPECT_NEAR(static_cast<double>(p.far_blocks() - before), 100, 2);

  // The processor moves to 8 kHz: the far channel keeps working at the new rate (80-sample blocks).
  p.InitAudioP(8000);
  p.EnableAec(true, 0);
  const std::int64_t at8 = p.far_blocks();
  audio_buffer b{nullptr, nullptr, 1600, reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(low.data())), nullptr};
  p.HardWareOut(&b, 8000, 1, 40);
  EXPECT_EQ(p.far_blocks() - at8, 10);
}

TEST(VoiceProcessing, PlayedAudioIsNotFedWhileEchoControlIsOff) {
  CAProcessor p;
  p.InitAudioP(16000);
  const auto tone = testing::tone(16000, 400, 1600);
  audio_buffer b{nullptr, nullptr, 3200, reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(tone.data())), nullptr};
  p.HardWareOut(&b, 16000, 1, 40);
  EXPECT_EQ(p.far_blocks(), 0);
  p.EnableAec(true, 0);
  p.HardWareOut(&b, 16000, 1, 40);
  EXPECT_EQ(p.far_blocks(), 10);
  p.EnableAec(false, 0);
  p.HardWareOut(&b, 16000, 1, 40);
  EXPECT_EQ(p.far_blocks(), 10);
}

TEST(VoiceProcessing, WithoutAnInstanceAudioPassesUntouchedAndCountsAsVoice) {
  for (int rate : {0, 22050}) {
    CAProcessor p;
    if (rate) p.InitAudioP(rate);  // not a rate the library processes
    EXPECT_FALSE(p.initialised());
    const auto tone = testing::tone(16000, 400, 240);
    CaptureRecord cap(tone.data(), 240, 320);
    std::uint8_t* data = cap.record.data;
    EXPECT_EQ(p.HardWareIn(&cap.record, 15, 320), 1);
    EXPECT_EQ(cap.record.data, data);
    EXPECT_EQ(cap.out(), tone);
    EXPECT_EQ(p.HardWareOut(&cap.record, 16000, 1, 40), 1);
    EXPECT_EQ(p.HardWareIn(nullptr, 15, 0), 1);
  }
}

TEST(VoiceProcessing, SilenceIsReportedOnlyWhileVoiceDetectionIsOn) {
  CAProcessor p;
  p.InitAudioP(16000);
  std::vector<std::int16_t> quiet(1600, 0);
  CaptureRecord off(quiet.data(), 1600, 320);
  EXPECT_EQ(p.HardWareIn(&off.record, 100, 320), 1) << "detection off: voice";
  p.EnableAec(true, 0);  // detection follows echo control
  CaptureRecord on(quiet.data(), 1600, 320);
  EXPECT_EQ(p.HardWareIn(&on.record, 100, 320), 0);
  EXPECT_TRUE(p.IsSilence());
}

// Stands for a capture being processed: holds the holder's lock on another thread until released.
class LockHolder {
 public:
  explicit LockHolder(std::mutex& m) : thread_([this, &m] {
    std::unique_lock held(m);
    std::unique_lock g(state_);
    locked_ = true;
    cv_.notify_all();
    cv_.wait(g, [this] { return release_; });
  }) {
    std::unique_lock g(state_);
    cv_.wait(g, [this] { return locked_; });
  }
  ~LockHolder() {
    {
      std::lock_guard g(state_);
      release_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex state_;
  std::condition_variable cv_;
  bool locked_ = false, release_ = false;
  std::thread thread_;
};

TEST(VoiceProcessing, RenderNeverWaitsForCaptureAndQueuedAudioReachesTheReference) {
  CAProcessor p;
  p.InitAudioP(16000);
  p.EnableAec(true, 0);
  const auto tone = testing::tone(16000, 400, 320);
  audio_buffer b{nullptr, nullptr, 640, reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(tone.data())), nullptr};
  {
    LockHolder busy(p.holder_lock());
    // Would block forever if HardWareOut waited for the lock.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.HardWareOut(&b, 16000, 1, 40), 1);
    EXPECT_EQ(p.far_deferred(), 3);
    EXPECT_EQ(p.far_blocks(), 0);
  }
  CaptureRecord cap(tone.data(), 160, 320);
  p.HardWareIn(&cap.record, 10, 320);
  EXPECT_EQ(p.far_blocks(), 6) << "queued played audio is fed before the captured buffer";
  EXPECT_EQ(p.far_dropped(), 0);

  // A full queue drops (and counts) what does not fit rather than waiting or allocating.
  {
    LockHolder busy(p.holder_lock());
    for (int i = 0; i < 10; ++i) p.HardWareOut(&b, 16000, 1, 40);
  }
  EXPECT_EQ(p.far_dropped(), 2 * 320);
}

// The capture encoder drives the process-wide processor: its rate, and echo control while an
// encoder that asked for it lives.
TEST(VoiceProcessing, TheCaptureEncoderSetsTheRateAndEchoControlOfTheProcessor) {
  ASSERT_EQ(entry_init(8), 0);
  auto writer = [](void*, audio_buffer* packet, int) { buf_release(packet); };
  const int plain = enc_create(decoder_format{kCodecSpeex, 0, 8000, 1, 16}, 4, false, false, writer, nullptr);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(audio_processor().sample_rate(), 8000);
  EXPECT_FALSE(audio_processor().echo_control_on());
  enc_destroy(plain);

  const int echo = enc_create(decoder_format{kCodecSpeex, 0, 16000, 1, 16}, 8, false, true, writer, nullptr);
  ASSERT_GE(echo, 0);
  EXPECT_EQ(audio_processor().sample_rate(), 16000);
  EXPECT_TRUE(audio_processor().echo_control_on());
  enc_destroy(echo);
  EXPECT_FALSE(audio_processor().echo_control_on());
}


// Noise a microphone picks up in a quiet room: Gaussian, RMS 2000, through the capture processing
// as the capture callback hands it (20 ms buffers); the RMS of the last second that comes out.
double processed_noise_rms(int rate) {
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 2000.0);
  const int per_buffer = rate / 50;
  const int headroom = rate / 100 * 2;
  double sum = 0;
  long counted = 0;
  for (int b = 0; b < 150; ++b) {
    std::vector<std::int16_t> in(static_cast<std::size_t>(per_buffer));
    for (auto& s : in) s = static_cast<std::int16_t>(std::clamp(noise(gen), -32768.0, 32767.0));
    CaptureRecord r(in.data(), per_buffer, headroom);
    HardWareIn(&r.record, 20, headroom);
    if (b < 100) continue;
    for (std::int16_t s : r.out()) sum += double(s) * s;
    counted += r.record.length / 2;
  }
  return counted ? std::sqrt(sum / double(counted)) : 0.0;
}

// Every capture is cleaned alike: the encoder destroyed after the first capture must not leave
// the next one at the same rate without noise suppression.
TEST(VoiceProcessing, EveryCaptureAtTheSameRateSuppressesNoiseAlike) {
  ASSERT_EQ(entry_init(8), 0);
  auto writer = [](void*, audio_buffer* packet, int) { buf_release(packet); };
  const decoder_format narrow{kCodecSpeex, 0, 8000, 1, 16};
  // Another rate first, so that the first capture below starts a fresh processor.
  const int wide = enc_create(decoder_format{kCodecSpeex, 0, 16000, 1, 16}, 4, false, false, writer, nullptr);
  ASSERT_GE(wide, 0);
  enc_destroy(wide);

  double rms[3] = {};
  for (double& r : rms) {
    const int h = enc_create(narrow, 4, false, false, writer, nullptr);
    ASSERT_GE(h, 0);
    r = processed_noise_rms(8000);
    enc_destroy(h);
  }
  EXPECT_LT(rms[0], 1000.0) << "the first capture suppresses the noise";
  for (int i = 1; i < 3; ++i) EXPECT_NEAR(rms[i], rms[0], rms[0] * 0.25) << "capture " << i + 1;

  // A capture with echo control between two plain ones changes nothing for the plain one after it.
  const int echo = enc_create(narrow, 4, false, true, writer, nullptr);
  ASSERT_GE(echo, 0);
  const double with_echo = processed_noise_rms(8000);
  enc_destroy(echo);
  EXPECT_LT(with_echo, 2000.0);
  const int again = enc_create(narrow, 4, false, false, writer, nullptr);
  ASSERT_GE(again, 0);
  EXPECT_NEAR(processed_noise_rms(8000), rms[0], rms[0] * 0.25);
  EXPECT_FALSE(audio_processor().echo_control_on());
  enc_destroy(again);
}

}  // namespace
}  // namespace zorva::media
