// The capture side of the engine: writers sharing one capture, the capture state events, the
// network upload writer, and the voice-processing seam on both paths.
#include <gtest/gtest.h>

#include "media/processing/HardWare.h"
#include "tests/media/support/EngineFixture.h"

namespace zorva::media {
namespace {

struct Writer {
  capture_writer w;
  std::vector<int> notices;
  std::vector<int> frame_lengths;
  Writer() {
    w.context = this;
    w.write = [](void* context, audio_buffer* frame, int, int kind) {
      auto* self = static_cast<Writer*>(context);
      if (kind == kWriterFrame) {
        self->frame_lengths.push_back(frame->length);
        buf_release(frame);
      } else {
        self->notices.push_back(kind);
      }
      return 0;
    };
  }
};

struct CaptureSide : testing::EngineFixture {
  capture_params speex8;
};

TEST_F(CaptureSide, WritersShareOneCaptureThatFollowsThem) {
  start();
  Writer a, b;
  ASSERT_EQ(engine_->local_stream_capture_start(&a.w, speex8), &a.w);
  EXPECT_EQ(a.notices, std::vector<int>{kWriterStarting});
  EXPECT_EQ(a.w.format.rate, 8000);
  EXPECT_EQ(a.w.format.channels, 1);
  EXPECT_EQ(engine_->control().in_stat(), 1);
  EXPECT_EQ(engine_->local_stream_capture_start(&a.w, speex8), nullptr);  // already attached
  capture_params other = speex8;
  other.quality = 4;
  EXPECT_EQ(engine_->local_stream_capture_start(&b.w, other), nullptr);  // another capture
  EXPECT_TRUE(b.notices.empty());
  ASSERT_EQ(engine_->local_stream_capture_start(&b.w, speex8), &b.w);
  device_.pump_periods(10);  // 20 ms periods: one frame each
  EXPECT_EQ(a.frame_lengths, std::vector<int>(10, 38));
  EXPECT_EQ(b.frame_lengths, std::vector<int>(10, 38));
  engine_->local_stream_capture_stop(&a.w);
  EXPECT_EQ(a.notices, (std::vector<int>{kWriterStarting, kWriterStopped}));
  EXPECT_EQ(engine_->control().in_stat(), 1);
  device_.pump_periods(2);
  EXPECT_EQ(a.frame_lengths.size(), 10u);
  EXPECT_EQ(b.frame_lengths.size(), 12u);
  engine_->local_stream_capture_stop(&b.w);
  EXPECT_EQ(engine_->control().in_stat(), 0);
  // Without a microphone the capture cannot start: the writer is told, and nothing is attached.
  session_.set_input_available(false);
  Writer c;
  EXPECT_EQ(engine_->local_stream_capture_start(&c.w, speex8), nullptr);
  EXPECT_EQ(c.notices, (std::vector<int>{kWriterStarting, kWriterFailed}));
  EXPECT_EQ(engine_->writers().writers(), 0);
}

int g_near_calls = 0;
// Voice in the first five buffers, silence after; the buffer is handed back in place.
int five_voiced(audio_buffer*, int, int) { return ++g_near_calls <= 5 ? 1 : 0; }

TEST_F(CaptureSide, TheCaptureStateFollowsTheVoiceSeam) {
  g_near_calls = 0;
  engine_options o;
  o.voice.near_in = five_voiced;
  start(o);
  Writer a;
  ASSERT_NE(engine_->local_stream_capture_start(&a.w, speex8), nullptr);
  device_.pump_periods(20);
  EXPECT_EQ(g_near_calls, 20);
  // Five voiced frames and six silent ones are coded as speech, then the empty frames (no voice).
  EXPECT_EQ(capture_states_, (std::vector<int>{2, 1}));
  EXPECT_EQ(a.frame_lengths.size(), 20u);  // empty frames are written too
  engine_->local_stream_capture_stop(&a.w);
}

TEST_F(CaptureSide, TheUploadWriterSpeaksOnItsChannel) {
  start();
  EXPECT_EQ(engine_->network_stream_upload_start(1, speex8), nullptr);  // a free slot
  capture_writer* up = engine_->network_stream_upload_start(slot_, speex8);
  ASSERT_NE(up, nullptr);
  device_.pump_periods(3);
  engine_->network_stream_upload_stop(up);
  ASSERT_EQ(net_.pushes.size(), 5u);
  EXPECT_EQ(net_.pushes[0].command, 1);  // speaking starts
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(net_.pushes[static_cast<std::size_t>(i)].payload_type, 0);
    EXPECT_EQ(net_.pushes[static_cast<std::size_t>(i)].length, 38);
  }
  EXPECT_EQ(net_.pushes[4].length, -1);
  EXPECT_EQ(net_.pushes[4].command, 0);  // speaking stops
  // Quality 2 is sent as payload type 23; stopping the stream ends the upload too.
  capture_params q2 = speex8;
  q2.quality = 2;
  ASSERT_NE(engine_->network_stream_upload_start(slot_, q2), nullptr);
  device_.pump_periods(1);
  EXPECT_EQ(net_.pushes.back().payload_type, 23);
  EXPECT_EQ(net_.pushes.back().length, 15);
  engine_->network_stream_stop(slot_);
  EXPECT_EQ(net_.pushes.back().command, 0);
  EXPECT_EQ(engine_->writers().writers(), 0);
}

struct FarEnd {
  static inline int samples = 0, rate = 0, channels = 0, calls = 0;
  static int far_out(audio_buffer* played, int r, int ch, int) {
    samples += played->length / 2;
    rate = r;
    channels = ch;
    ++calls;
    return 1;
  }
};

TEST_F(CaptureSide, PlayedAudioReachesTheFarEndSeamOnTheCaptureThread) {
  FarEnd::samples = FarEnd::calls = 0;
  engine_options o;
  o.voice.far_out = FarEnd::far_out;
  start(o);
  speak(9, 30);
  ASSERT_TRUE(pass());  // playback runs
  Writer a;
  ASSERT_NE(engine_->local_stream_capture_start(&a.w, speex8), nullptr);
  device_.pump_periods(10);
  // Each period captures before it renders: the capture side gets what the previous one played.
  EXPECT_EQ(FarEnd::calls, 9);
  EXPECT_EQ(FarEnd::samples, 9 * 160);
  EXPECT_EQ(FarEnd::rate, 8000);
  EXPECT_EQ(FarEnd::channels, 1);
  EXPECT_EQ(engine_->output().far_end().dropped(), 0);
  engine_->local_stream_capture_stop(&a.w);
}

TEST_F(CaptureSide, VoiceProcessingJoinsBothPaths) {
  start(engine_options{.voice = voice_processing()});
  speak(9, 30);
  ASSERT_TRUE(pass());  // playback runs: what it plays becomes the echo reference
  const auto deferred = audio_processor().far_deferred();
  capture_params echo = speex8;
  echo.echo_cancel = true;  // switches echo control and voice detection on
  Writer a;
  ASSERT_NE(engine_->local_stream_capture_start(&a.w, echo), nullptr);
  device_.pump_periods(20);
  // The null device captures digital silence: voice detection finds none, so after six frames
  // coded as speech the empty frames follow and the capture state says no voice.
  EXPECT_EQ(capture_states_, (std::vector<int>{2, 1}));
  EXPECT_EQ(a.frame_lengths.size(), 20u);
  // The played audio reached the processor on the capture thread, never waiting nor deferred.
  EXPECT_EQ(audio_processor().far_deferred(), deferred);
  EXPECT_EQ(engine_->output().far_end().dropped(), 0);
  engine_->local_stream_capture_stop(&a.w);
}

TEST(FarEndQueue, KeepsOrderAcrossTheRingAndDropsWhatDoesNotFit) {
  FarEndQueue q;
  std::vector<std::int16_t> in(100), out(100);
  for (int i = 0; i < 100; ++i) in[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
  q.push(in.data(), 10);  // no storage yet: dropped
  EXPECT_EQ(q.dropped(), 1);
  q.reset(64);
  q.push(in.data(), 50);
  q.push(in.data() + 50, 20);  // would overflow: the whole block is dropped
  EXPECT_EQ(q.dropped(), 2);
  EXPECT_EQ(q.drain(out.data(), 40), 40);
  q.push(in.data() + 50, 40);  // wraps around the end of the ring
  ASSERT_EQ(q.drain(out.data() + 40, 100), 50);
  for (int i = 0; i < 90; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)], i) << i;
  EXPECT_EQ(q.drain(out.data(), 100), 0);
}

}  // namespace
}  // namespace zorva::media
