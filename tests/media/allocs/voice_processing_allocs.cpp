// Voice processing allocates nothing in the steady state: once buffers of a size have passed,
// HardWareOut and HardWareIn (the library's processing included) make no heap allocation. The
// global operator new is replaced to count, so these checks are a program of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/processing/HardWare.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/allocs/CountingNew.h"

namespace zorva::media {
namespace {

using testing::Counting;

TEST(VoiceProcessingAllocations, SteadyCaptureAndPlaybackAllocateNothing) {
  for (int rate : {8000, 16000}) {
    CAProcessor p;
    p.InitAudioP(rate);
    p.EnableAec(true, 0);
    const auto near = testing::speech_at(rate, 2.0);
    const auto far44 = testing::speech_at(44100, 2.0);
    std::vector<std::int16_t> played(far44.size() * 2);
    for (std::size_t i = 0; i < far44.size(); ++i) played[2 * i] = played[2 * i + 1] = far44[i];
    const int capture = rate * 15 / 1000, headroom = 2 * rate / 100;
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(headroom + capture * 2));
    std::size_t near_at = 0, far_at = 0;
    auto step = [&] {
      audio_buffer out{nullptr, nullptr, 882 * 2, reinterpret_cast<std::uint8_t*>(played.data() + far_at), nullptr};
      p.HardWareOut(&out, 44100, 2, 40);
      far_at += 882;
      std::memcpy(scratch.data() + headroom, near.data() + near_at, static_cast<std::size_t>(capture) * 2);
      audio_buffer in{nullptr, nullptr, capture * 2, scratch.data() + headroom, nullptr};
      p.HardWareIn(&in, 15, headroom);
      near_at += static_cast<std::size_t>(capture);
    };
    for (int i = 0; i < 20; ++i) step();  // first buffers of each size may grow the scratch
    Counting counting;
    while (near_at + static_cast<std::size_t>(capture) <= near.size() && far_at + 882 <= played.size()) step();
    EXPECT_EQ(counting.count(), 0) << "allocations at " << rate << " Hz";
  }
}

}  // namespace
}  // namespace zorva::media
