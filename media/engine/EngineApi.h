#pragma once
// The engine's plain functions, as the client glue calls them: each acts on the process's engine
// (installed once the glue has made it) and, with none installed, returns -1 or nothing.
#include "media/engine/MediaEngine.h"

namespace zorva::media {

// The engine the functions below act on (nullptr: none).
void media_engine_install(MediaEngine* engine);
MediaEngine* media_engine();

player* player_create(const mixer_operations* ops, int channels, int bits, int rate);
void player_destroy(player* p);
int local_stream_play(int kind, player* p, const decoder_format& format, const int* profile);
int local_stream_input(int handle, const std::uint8_t* frame, int length);
// The bytes the render has pulled from the stream so far, read under the stream's lock (the
// render thread moves it on); none for a handle that names no stream.
std::optional<std::uint64_t> local_stream_position(int handle);
void local_stream_destroy(int kind, player* p, int handle);
capture_writer* local_stream_capture_start(capture_writer* writer, const capture_params& params);
void local_stream_capture_stop(capture_writer* writer);
int network_stream_play(const net_stream_config& config, player* p, net_stream_stat* stat);
void network_stream_stop(int slot);
capture_writer* network_stream_upload_start(int slot, const capture_params& params);
void network_stream_upload_stop(capture_writer* writer);
int network_active_uids(std::uint32_t ssid, std::uint32_t* uids, int capacity);
void network_audio_hook(studio_hook_fn hook);
// The state machine of the engine's device (-1 without an engine).
int audio_control(int request, int flags);

}  // namespace zorva::media
