// Echo control end to end through HardWareOut and HardWareIn: speech played at 44.1 kHz stereo
// comes back into the microphone 60 ms later at -6 dB; once the canceller has converged the echo
// must be at least 10 dB weaker in the processed capture, while a near talker comes through.
// Steady noise is suppressed and voice detection tells speech from silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "media/processing/HardWare.h"
#include "tests/media/SpeechSamples.h"

namespace zorva::media {
namespace {

constexpr int kEchoRate = 16000;
constexpr int kFarRate = 44100;

double energy(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to && i < s.size(); ++i) sum += double(s[i]) * s[i];
  return sum;
}

double db(double ratio) { return 10 * std::log10(ratio); }

struct EchoRun {
  std::vector<std::int16_t> near_in;   // what the microphone took (echo + near talker)
  std::vector<std::int16_t> echo;      // the echo alone
  std::vector<std::int16_t> talker;    // the near talker alone
  std::vector<std::int16_t> out;       // processed capture, aligned with near_in
};

// Far speech for the first `far_s` seconds, then a near talker (the same voice, higher and
// faster) alone for the rest. Played audio goes out in 20 ms buffers, capture comes in 15 ms.
EchoRun run_echo(double far_s, double total_s) {
  const auto far16 = testing::speech_at(kEchoRate, far_s);
  const auto far44 = testing::speech_at(kFarRate, far_s);
  // Resampled for 12.8 kHz and taken as 16 kHz: a different, higher voice.
  const auto near_voice = testing::speech_at(12800, total_s);
  const std::size_t total = static_cast<std::size_t>(total_s * kEchoRate);
  const std::size_t delay = 60 * kEchoRate / 1000;

  EchoRun r;
  r.echo.assign(total, 0);
  r.talker.assign(total, 0);
  r.near_in.assign(total, 0);
  for (std::size_t i = 0; i + delay < total && i < far16.size(); ++i) r.echo[i + delay] = static_cast<std::int16_t>(far16[i] / 2);
  const std::size_t talk_from = static_cast<std::size_t>(far_s * kEchoRate) + kEchoRate / 2;
  for (std::size_t i = talk_from; i < total && i - talk_from < near_voice.size(); ++i) r.talker[i] = near_voice[i - talk_from];
  for (std::size_t i = 0; i < total; ++i) r.near_in[i] = static_cast<std::int16_t>(r.echo[i] + r.talker[i]);

  CAProcessor p;
  p.InitAudioP(kEchoRate);
  p.EnableAec(true, 0);
  std::vector<std::int16_t> played(static_cast<std::size_t>(total_s * kFarRate) * 2, 0);
  for (std::size_t i = 0; i < far44.size(); ++i) played[2 * i] = played[2 * i + 1] = far44[i];

  constexpr int kCapture = 240, kHeadroom = 320;  // 15 ms buffers, 10 ms of headroom
  std::vector<std::uint8_t> scratch(kHeadroom + kCapture * 2);
  std::size_t played_at = 0, captured_at = 0;
  for (int ms = 0; captured_at + kCapture <= total; ms += 5) {
    if (ms % 20 == 0 && played_at + 1764 <= played.size()) {
      audio_buffer b{nullptr, nullptr, 1764 * 2, reinterpret_cast<std::uint8_t*>(played.data() + played_at), nullptr};
      p.HardWareOut(&b, kFarRate, 2, 45);
      played_at += 1764;
    }
    if (ms % 15 == 0) {
      std::memcpy(scratch.data() + kHeadroom, r.near_in.data() + captured_at, kCapture * 2);
      audio_buffer b{nullptr, nullptr, kCapture * 2, scratch.data() + kHeadroom, nullptr};
      p.HardWareIn(&b, 15, kHeadroom);
      const auto* s = reinterpret_cast<const std::int16_t*>(b.data);
      r.out.insert(r.out.end(), s, s + b.length / 2);
      captured_at += kCapture;
    }
  }
  return r;
}

TEST(EchoControl, EchoReducedByTenDecibelsAfterConvergenceAndNearSpeechKept) {
  const double far_s = 6.0, total_s = 9.0;
  const EchoRun r = run_echo(far_s, total_s);
  ASSERT_GE(r.out.size(), static_cast<std::size_t>((total_s - 0.1) * kEchoRate));

  // Echo only, after three seconds to converge.
  const std::size_t from = 3 * kEchoRate, to = static_cast<std::size_t>(far_s * kEchoRate);
  const double erle = db(energy(r.echo, from, to) / std::max(energy(r.out, from, to), 1.0));
  EXPECT_GE(erle, 10.0) << "echo return loss enhancement in dB";

  // The near talker alone: still there, about as loud and with the same shape.
  const std::size_t talk_from = static_cast<std::size_t>((far_s + 0.5) * kEchoRate), talk_to = r.out.size();
  const double kept = db(energy(r.out, talk_from, talk_to) / energy(r.talker, talk_from, talk_to));
  EXPECT_GT(kept, -6.0) << "near speech level change in dB";
  const std::vector<std::int16_t> talker(r.talker.begin() + static_cast<long>(talk_from), r.talker.begin() + static_cast<long>(talk_to));
  const std::vector<std::int16_t> out(r.out.begin() + static_cast<long>(talk_from), r.out.begin() + static_cast<long>(talk_to));
  EXPECT_GT(testing::envelope_correlation(talker, out, 320, 3), 0.85);
}

// Noise suppression and voice detection on the same path: one second of speech, one of steady
// noise, one of digital silence, one of speech again.
TEST(EchoControl, SteadyNoiseIsSuppressedAndVoiceIsDetected) {
  const auto speech = testing::speech_at(kEchoRate, 2.5);
  const std::size_t second = kEchoRate;
  std::vector<std::int16_t> in(4 * second, 0);
  unsigned noise_state = 12345;
  for (std::size_t i = 0; i < second; ++i) {
    in[i] = speech[i + second / 2];
    noise_state = noise_state * 1103515245u + 12345u;
    in[second + i] = static_cast<std::int16_t>(static_cast<int>((noise_state >> 16) & 0x7ff) - 1024);
    in[3 * second + i] = speech[i + second + second / 2];
  }
  CAProcessor p;
  p.InitAudioP(kEchoRate);
  p.EnableAec(true, 0);
  std::vector<std::int16_t> out;
  std::vector<int> voice;  // per 10 ms buffer
  std::vector<std::uint8_t> scratch(320 + 320);
  for (std::size_t at = 0; at + 160 <= in.size(); at += 160) {
    std::memcpy(scratch.data() + 320, in.data() + at, 320);
    audio_buffer b{nullptr, nullptr, 320, scratch.data() + 320, nullptr};
    voice.push_back(p.HardWareIn(&b, 10, 320));
    const auto* s = reinterpret_cast<const std::int16_t*>(b.data);
    out.insert(out.end(), s, s + b.length / 2);
  }
  // Gain control lifts everything; the suppressor must leave the noise (its second half, once
  // learnt) well below the speech's gain. Without suppression both gains are equal.
  auto gain = [&](std::size_t from, std::size_t to) { return db(std::max(energy(out, from, to), 1.0) / energy(in, from, to)); };
  const double speech_gain = gain(second / 2, second), noise_gain = gain(second + second / 2, 2 * second);
  EXPECT_GE(speech_gain - noise_gain, 2.0) << "speech gain " << speech_gain << " dB, noise gain " << noise_gain << " dB";
  // Voice per 10 ms buffer, in hundredths of a second.
  auto share = [&](std::size_t first, std::size_t last) {
    int n = 0;
    for (std::size_t k = first; k < last; ++k) n += voice[k];
    return n / double(last - first);
  };
  EXPECT_EQ(share(220, 300), 0.0) << "digital silence (after the detector's hangover) reported as voice";
  EXPECT_GT(share(300, 400), 0.5) << "speech not reported as voice";
}

}  // namespace
}  // namespace zorva::media
