#pragma once
// The software stream mixer: pulls 16-bit PCM from up to eight inputs, converts each to the
// output format (channel count by averaging or duplication, rate by the speexdsp resampler, the
// frames the resampler did not consume carried to the next pull), and mixes them with a running
// anti-clipping gain. On Linux this is also the player's device mixer: the device layer has no
// mixer of its own, so the operation table below stands in for it.
#include <cstdint>

#include "media/base/AudioBuffer.h"
#include "media/device/AudioFormat.h"

namespace zorva::media {

// Fills the first buffer of `list` with up to its length bytes; returns the bytes produced.
using mixer_pull_fn = int (*)(void* user, audio_buffer* list, audio_buffer* copy);

inline constexpr int kMixerMaxMixed = 8;

int generic_mixer_create(const audio_format* output, int slots);
// Slot -1 takes a new slot; a null format removes the slot's input (result 0).
int generic_mixer_config_input(int handle, int slot, const audio_format* input, mixer_pull_fn pull, void* user);
// Mixes into every buffer of the list `outputs` (a list head); the largest byte count an input
// delivered, 0 when none did, -1 for a bad handle. An input whose slot is being reconfigured at
// that moment is skipped for this cycle: the render thread never waits. An input whose cycle
// cannot be held in memory is dropped for that cycle ("no memory, just drop %d bytes
// (unresampled)" when it had given its bytes); the pull allocates only when it asks for more than
// before, and never throws.
int generic_mixer_pull(int handle, audio_buffer* outputs);
int generic_mixer_destroy(int handle);

// The mixer itself without a handle, as the device's mixer unit: the same operations on the
// record, which is made and destroyed without the entry pool (so that a pool entry's destroy
// function may destroy it).
struct mixer_core;
mixer_core* mixer_core_create(const audio_format* output, int slots);  // nullptr as create gives -1
void mixer_core_destroy(mixer_core* mixer);
int mixer_core_config(mixer_core* mixer, int slot, const audio_format* input, mixer_pull_fn pull, void* user);
int mixer_core_pull(mixer_core* mixer, audio_buffer* outputs);

struct mixer_operations {
  int (*create)(const audio_format* output, int slots);
  int (*config_input)(int handle, int slot, const audio_format* input, mixer_pull_fn pull, void* user);
  int (*pull)(int handle, audio_buffer* outputs);
  int (*destroy)(int handle);
};
extern const mixer_operations generic_mop;

// The anti-clipping mix of n inputs into one output run (exposed for the tests and the benchmark).
// `sources[i]` holds `available[i]` samples; missing samples count as 0.
void mix_with_gain(const std::int16_t* const* sources, const int* available, int n, std::int16_t* out, int samples,
                   int offset);

}  // namespace zorva::media
