#pragma once
// The player's default mixer, the device's own: one mixer for the process, at most eight inputs,
// each input taken only while its slot is free. The device layer here has no mixer unit of its
// own, so the software mixer (GenericMixer.h) does the converting and mixing under these rules.
#include "media/processing/GenericMixer.h"

namespace zorva::media {

inline constexpr int kDeviceMixerInputs = 8;

// The mixer's handle, or -1 when the format is refused, more than eight inputs are asked for, or
// the process's mixer exists already.
int ios_mixer_create(const audio_format* format, int inputs);
// Adds an input (slot -1: the first free one) and gives its slot; with no format, removes the
// input of the slot (0). -1 for a bad handle, a slot above 7 (or below 0 for a removal), no pull
// function or a sample size that is no whole number of bytes ("mixer_config_input: invalid
// argments"), a slot given that holds an input ("mixer_config_input: reconfig an existing input
// channel") and no free slot ("too many streams for mixer").
int ios_mixer_config_input(int handle, int slot, const audio_format* format, mixer_pull_fn pull, void* context);
// Renders the inputs into every buffer of the list: the buffers' total length, 0 when nothing was
// heard (the buffers then hold silence), -1 for a bad handle. An input being reconfigured at that
// moment is silent for this cycle: the render thread never waits.
int ios_mixer_pull(int handle, audio_buffer* list);
int ios_mixer_destroy(int handle);  // 0

extern const mixer_operations ios_mop;

}  // namespace zorva::media
