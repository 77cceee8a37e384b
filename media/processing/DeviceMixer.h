#pragma once
// The player's default mixer, the device's own: one mixer for the process with at most eight
// inputs, each fed through its own converter from a pull function, so that streams of any rate and
// channel count play together. The device layer here has no mixer or converter unit of its own:
// the mixer unit is the software mixer's record (GenericMixer.h), which also does each input's
// format conversion, and a slot's converter is the record that carries the input's render call to
// its pull function under the slot's rules (the slot's mutex only tried, the input's id checked).
#include <cstdint>

#include "media/processing/GenericMixer.h"

namespace zorva::media {

inline constexpr int kDeviceMixerInputs = 8;

// The render action flag that marks a rendered buffer as silence.
inline constexpr std::uint32_t kRenderOutputIsSilence = 16;

// The render call's parameters, carried in the data of the first buffer of the list given to
// ios_mixer_pull (the destinations follow it).
struct mixer_render_params {
  std::uint32_t* action_flags;
  const void* time_stamp;
  std::uint32_t bus;
  std::uint32_t frames;
};

// The mixer's handle, or -1 when the format is refused, more than eight inputs are asked for, or
// the process's mixer exists already.
int ios_mixer_create(const audio_format* format, int inputs);
// Adds an input (slot -1: the first free one) and gives its slot; with no format, removes the
// input of the slot (0). -1 for a bad handle, a slot above 7 (or below 0 for a removal), no pull
// function or a sample size that is no whole number of bytes ("mixer_config_input: invalid
// argments"), a slot given that holds an input ("mixer_config_input: reconfig an existing input
// channel"), no free slot ("too many streams for mixer") and an input that cannot be converted
// ("create_mixchan failed").
int ios_mixer_config_input(int handle, int slot, const audio_format* format, mixer_pull_fn pull, void* context);
// Takes the parameter buffer off the front of the list and renders the mixer into every buffer
// after it: the destinations' total length, 0 when every render was silent (the buffers then hold
// silence and the render call's action flags say so), -1 for a bad handle. An input being
// configured at that moment is silent for this cycle: the render thread never waits.
int ios_mixer_pull(int handle, audio_buffer* list);
int ios_mixer_destroy(int handle);  // 0
// The id of the input in a slot, -1 for a free slot or a bad handle.
int ios_mixer_input_id(int handle, int slot);

extern const mixer_operations ios_mop;

// The mixer record, destroyed by its entry's last reference.
struct ios_mixer;
// The entry's destroy function: destroys the mixer unit, then each slot's converter, and gives
// back each slot's pool mutex. Runs under the entry pool's lock: it never calls the pool.
void ios_mixer_free(void* mixer);
// Frees an input slot, its mutex held by the caller: the mixer input is disabled, the converter's
// input callback removed and the slot marked free (id -1, no pull, no context). The converter stays
// for the slot's next input.
void ios_mixer_reset_input(ios_mixer* mixer, int slot);
// The mixer unit's callback for an input (the pull function of its bus): renders the input's
// converter into the mixer's buffer; the bytes rendered, 0 for silence.
int mixer_input_render(void* converter, audio_buffer* list, audio_buffer* copy);
// The converter's input callback on the render thread, its context the input's id: the slot is id
// mod 8. A slot whose mutex is busy, or whose id is no longer the context's (the input was removed
// or replaced), marks the output silent. Otherwise the input's pull function fills the first buffer
// and, when a second is given, copies into it; 0 marks silence, else the rest of each buffer after
// the bytes written is zeroed. The bytes written.
int converter_input_render(void* context, std::uint32_t* action_flags, audio_buffer* first, audio_buffer* second);

}  // namespace zorva::media
