// The sound device backends (null and file, paced by a manual clock), WAV files and the audio
// session's values and events.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "media/device/AudioDevice.h"
#include "media/device/AudioSession.h"
#include "media/device/Wav.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

struct Recorder {
  int capture_calls = 0, render_calls = 0;
  std::vector<std::int16_t> captured;
  std::vector<std::int16_t> to_render;  // played back in order, then silence
  std::size_t render_pos = 0;
  DeviceCallbacks callbacks() {
    DeviceCallbacks cb;
    cb.user = this;
    cb.capture = [](void* u, const std::int16_t* s, int frames) {
      auto* r = static_cast<Recorder*>(u);
      ++r->capture_calls;
      r->captured.insert(r->captured.end(), s, s + frames);
    };
    cb.render = [](void* u, std::int16_t* s, int frames) {
      auto* r = static_cast<Recorder*>(u);
      ++r->render_calls;
      for (int i = 0; i < frames && r->render_pos < r->to_render.size(); ++i) s[i] = r->to_render[r->render_pos++];
    };
    return cb;
  }
};

TEST(NullDevice, RunsOnePeriodPerPeriodOfTheClock) {
  auto clock = std::make_shared<ManualClock>();
  NullDevice device(clock);
  Recorder rec;
  ASSERT_TRUE(device.open({1, 16000, 16}, {2, 44100, 16}, 20, rec.callbacks()));
  EXPECT_EQ(device.pump(), 0);  // nothing started
  ASSERT_TRUE(device.start_capture());
  ASSERT_TRUE(device.start_render());
  clock->advance(std::chrono::milliseconds(100));
  EXPECT_EQ(device.pump(), 5);
  clock->advance(std::chrono::milliseconds(10));
  EXPECT_EQ(device.pump(), 0);
  clock->advance(std::chrono::milliseconds(10));
  EXPECT_EQ(device.pump(), 1);
  EXPECT_EQ(rec.capture_calls, 6);
  EXPECT_EQ(rec.render_calls, 6);
  EXPECT_EQ(rec.captured.size(), 6u * 320);
  for (auto s : rec.captured) ASSERT_EQ(s, 0);
  device.stop_capture();
  clock->advance(std::chrono::milliseconds(40));
  EXPECT_EQ(device.pump(), 2);
  EXPECT_EQ(rec.capture_calls, 6);
  EXPECT_EQ(rec.render_calls, 8);
}

// The pacing thread sleeps while the device is idle: starting a direction must wake it, every
// time, or the device stays silent.
TEST(NullDevice, ItsThreadWakesWhenADirectionStarts) {
  NullDevice device;
  Recorder rec;
  ASSERT_TRUE(device.open({1, 16000, 16}, {1, 16000, 16}, 20, rec.callbacks()));
  device.start_thread();
  const auto ranTo = [&](std::int64_t periods) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device.periods_run() < periods && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return device.periods_run() >= periods;
  };
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const auto before = device.periods_run();
    if (round % 2 == 1) {
      ASSERT_TRUE(device.start_render());
    } else {
      ASSERT_TRUE(device.start_capture());
    }
    EXPECT_TRUE(ranTo(before + 3));
    device.stop_render();
    device.stop_capture();
  }
  device.stop_thread();
}

TEST(NullDevice, RefusesFormatsItCannotServe) {
  NullDevice device(std::make_shared<ManualClock>());
  Recorder rec;
  EXPECT_FALSE(device.open({1, 16000, 8}, {2, 44100, 16}, 20, rec.callbacks()));
  EXPECT_FALSE(device.open({3, 16000, 16}, {2, 44100, 16}, 20, rec.callbacks()));
  EXPECT_FALSE(device.open({1, 16000, 16}, {2, 44100, 16}, 0, rec.callbacks()));
  EXPECT_FALSE(device.start_capture());
  EXPECT_STREQ(make_audio_device("pulse", {}, {}, "unix:/nonexistent/zorva-no-server")->name(), "null");
  EXPECT_STREQ(make_audio_device("file")->name(), "file");
}

TEST(FileDevice, CapturesAWavFileAndRendersOneBack) {
  std::string dir = ::testing::TempDir();
  std::string in_path = dir + "/zorva_device_in.wav", out_path = dir + "/zorva_device_out.wav";
  auto speech = testing::speech_at(16000, 1.01);
  {
    auto header = wav_header({1, 16000, 16}, static_cast<std::uint32_t>(speech.size() * 2));
    std::FILE* f = std::fopen(in_path.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), f);
    std::fwrite(speech.data(), 2, speech.size(), f);
    std::fclose(f);
  }
  FileDevice device(in_path, out_path, std::make_shared<ManualClock>());
  Recorder rec;
  rec.to_render = speech;
  ASSERT_TRUE(device.open({1, 16000, 16}, {1, 16000, 16}, 20, rec.callbacks())) << device.error();
  device.start_capture();
  device.start_render();
  device.pump_periods(52);  // as fast as the test pulls: 1.04 s, past the file's end
  EXPECT_TRUE(device.capture_ended());
  EXPECT_EQ(rec.capture_calls, 51);  // the last period is padded with silence
  EXPECT_EQ(std::vector<std::int16_t>(rec.captured.begin(), rec.captured.begin() + static_cast<long>(speech.size())), speech);
  device.close_output();
  WavRead back = wav_read_file(out_path);
  ASSERT_TRUE(back.wav) << back.error;
  EXPECT_EQ(back.wav->format.rate, 16000);
  ASSERT_EQ(back.wav->samples.size(), 52u * 320);
  EXPECT_EQ(std::vector<std::int16_t>(back.wav->samples.begin(), back.wav->samples.begin() + static_cast<long>(speech.size())),
            speech);
  // A capture file of another format is refused with a reason.
  FileDevice wrong(in_path, "", std::make_shared<ManualClock>());
  EXPECT_FALSE(wrong.open({1, 8000, 16}, {1, 8000, 16}, 20, rec.callbacks()));
  EXPECT_FALSE(wrong.error().empty());
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
}

TEST(Wav, RefusesWhatItCannotRead) {
  auto good = wav_header({2, 8000, 16}, 4);
  good.insert(good.end(), {1, 0, 2, 0});
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool ok;
  };
  auto with = [&](std::size_t at, std::uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  auto truncated = good;
  truncated.resize(46);
  for (const Case& c : {Case{good, true}, Case{with(0, 'X'), false}, Case{with(20, 3), false} /* float */,
                        Case{with(34, 8), false} /* 8-bit */, Case{with(22, 5), false} /* 5 channels */,
                        Case{truncated, false}, Case{{}, false}}) {
    WavRead r = wav_parse(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(r.wav.has_value(), c.ok) << r.error;
  }
  WavRead r = wav_parse(good.data(), good.size());
  EXPECT_EQ(r.wav->samples, (std::vector<std::int16_t>{1, 2}));
}

TEST(AudioSession, ReportsChangesByTheSessionsRules) {
  static std::vector<std::pair<int, int>> events;
  events.clear();
  AudioSession session;
  EXPECT_EQ(session.hardware_latency(), 15);
  session.set_latency(0.012, 0.023);
  EXPECT_EQ(session.hardware_latency(), 35);
  session.set_volume(0.8);  // before set-up: nothing is reported
  session.audio_session_setup([](void*, int kind, int value) { events.emplace_back(kind, value); }, nullptr);
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {3, 80}}));
  events.clear();
  session.audio_session_setup([](void*, int kind, int value) { events.emplace_back(kind, value); }, nullptr);
  EXPECT_TRUE(events.empty());  // a second set-up repeats nothing
  session.audio_dev_event(kEventInterrupt, 0, false);  // 0 is never reported before a 1
  session.audio_dev_event(kEventInterrupt, 1, false);
  session.audio_dev_event(kEventInterrupt, 1, false);
  session.audio_dev_event(kEventInterrupt, 0, false);
  session.set_route("Headphones");
  session.set_input_available(false);
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{4, 1}, {4, 0}, {1, 1}, {0, 0}}));
  EXPECT_TRUE(session.headset());
  EXPECT_FALSE(session.input_available());
  for (auto [name, headset] : std::vector<std::pair<std::string, bool>>{
           {"HeadsetInOut", true}, {"Headphone", true}, {"Speaker", false}, {"ReceiverAndMicrophone", false},
           {"headset", false}}) {
    EXPECT_EQ(route_is_headset(name), headset) << name;
  }
}

}  // namespace
}  // namespace zorva::media

namespace zorva::media {
namespace {

TEST(AudioSessionVolume, ListenersHearEachChangeUntilRemoved) {
  AudioSession session;
  std::vector<std::pair<char, double>> heard;
  const int a = session.add_volume_listener([&heard](double v) { heard.emplace_back('a', v); });
  const int b = session.add_volume_listener([&heard](double v) { heard.emplace_back('b', v); });
  EXPECT_NE(a, b);
  session.set_volume(0.25);
  session.remove_volume_listener(a);
  session.remove_volume_listener(a);  // twice is harmless
  session.set_volume(0.75);
  EXPECT_EQ(heard, (std::vector<std::pair<char, double>>{{'a', 0.25}, {'b', 0.25}, {'b', 0.75}}));
  EXPECT_DOUBLE_EQ(session.volume(), 0.75);
}

TEST(AudioSessionRoute, UnpluggingHeadphonesPutsTheLoudspeakerBack) {
  AudioSession session;
  session.set_route("Headphones");
  session.audio_session_setup(nullptr, nullptr);
  EXPECT_FALSE(session.speaker_override());  // a headset: no override
  EXPECT_EQ(session.current_output_dev(), 0);
  session.set_route("ReceiverAndMicrophone", 2);  // the old device went away
  EXPECT_TRUE(session.speaker_override());
  // A new device arriving changes nothing of the override.
  session.set_route("Headset", 1);
  EXPECT_TRUE(session.speaker_override());
}

TEST(AudioSessionRoute, TheOverrideWaitsWhileAnotherUserHoldsTheRoute) {
  AudioSession session;
  session.audio_session_setup(nullptr, nullptr);
  EXPECT_TRUE(session.speaker_override());
  EXPECT_EQ(session.stop_dominate_route(), 1);
  EXPECT_EQ(session.switch_to_speaker(0), 0);  // only recorded
  EXPECT_TRUE(session.speaker_override());
  EXPECT_EQ(session.current_output_dev(), 1);
  EXPECT_EQ(session.start_dominate_route(false), 0);  // applied now
  EXPECT_FALSE(session.speaker_override());
  EXPECT_EQ(session.current_output_dev(), 1);
  // Without a microphone the category is playback: the receiver needs no change then.
  session.set_input_available(false);
  EXPECT_TRUE(session.speaker_override());  // the microphone went while the receiver was used
  EXPECT_FALSE(session.play_and_record());
  EXPECT_EQ(session.switch_to_speaker(0), 0);
  EXPECT_TRUE(session.speaker_override());
  session.set_override_fails(true);
  EXPECT_EQ(session.switch_to_speaker(1), -1);
}

TEST(AudioSessionRoute, TheCategoryAndItsBluetoothInputAreLoggedWithWhatThePlatformSaid) {
  struct Case {
    const char* name;
    bool microphone;
    int category_error, bluetooth_error;
    const char* log;
    bool bluetooth;
  };
  for (const Case& c : {
           Case{"both accepted", true, 0, 0, "set category to PlayAndRecord...ok\nbluetooth input to 1...ok\n", true},
           Case{"no microphone", false, 0, 0, "set category to Playback...ok\nbluetooth input to 0...ok\n", false},
           Case{"category refused", true, -50, 0,
                "set category to PlayAndRecord...failed -50\nbluetooth input to 1...ok\n", true},
           Case{"bluetooth refused", true, 0, 561017449,
                "set category to PlayAndRecord...ok\nbluetooth input to 1...failed 561017449\n", false},
       }) {
    AudioSession session;
    session.set_category_errors(c.category_error, c.bluetooth_error);
    testing::LogCapture log;
    session.audio_session_setup(nullptr, nullptr);
    if (!c.microphone) session.set_input_available(false);
    EXPECT_TRUE(log.contains(c.log)) << c.name;
    EXPECT_EQ(session.bluetooth_input(), c.bluetooth) << c.name;
  }
  // While another user holds the route nothing is set, so nothing is logged.
  AudioSession session;
  session.audio_session_setup(nullptr, nullptr);
  session.stop_dominate_route();
  testing::LogCapture log;
  session.set_input_available(false);
  EXPECT_FALSE(log.contains("set category")) << "not dominated";
  EXPECT_FALSE(log.contains("bluetooth input")) << "not dominated";
}

}  // namespace
}  // namespace zorva::media
