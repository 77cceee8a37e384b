#pragma once
// The timed loop of a mixer benchmark: every iteration pulls the mixer into one interleaved
// stereo buffer of `frames` frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "media/processing/GenericMixer.h"

namespace zorva::media {

inline void run_mixer_pulls(benchmark::State& state, int mixer, int frames) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
  audio_buffer head, b{nullptr, nullptr, frames * 4, reinterpret_cast<std::uint8_t*>(out.data()), [](audio_buffer*) {}};
  buf_list_init(&head);
  buf_list_init(&b);
  buf_link_tail(&head, &b);
  for (auto _ : state) {
    benchmark::DoNotOptimize(generic_mixer_pull(mixer, &head));
    benchmark::ClobberMemory();
  }
}

}  // namespace zorva::media
