#include "media/engine/EngineApi.h"

#include <atomic>

namespace zorva::media {
namespace {
std::atomic<MediaEngine*> g_engine{nullptr};
}

void media_engine_install(MediaEngine* engine) { g_engine = engine; }
MediaEngine* media_engine() { return g_engine.load(); }

player* player_create(const mixer_operations* ops, int channels, int bits, int rate) {
  MediaEngine* e = media_engine();
  return e ? e->player_create(ops, channels, bits, rate) : nullptr;
}
void player_destroy(player* p) {
  if (MediaEngine* e = media_engine()) e->player_destroy(p);
}
int local_stream_play(int kind, player* p, const decoder_format& format, const int* profile) {
  MediaEngine* e = media_engine();
  return e ? e->local_stream_play(kind, p, format, profile) : -1;
}
int local_stream_input(int handle, const std::uint8_t* frame, int length) {
  MediaEngine* e = media_engine();
  return e ? e->local_stream_input(handle, frame, length) : -1;
}
std::optional<std::uint64_t> local_stream_position(int handle) {
  MediaEngine* e = media_engine();
  return e ? e->local_stream_position(handle) : std::nullopt;
}
void local_stream_destroy(int kind, player* p, int handle) {
  if (MediaEngine* e = media_engine()) e->local_stream_destroy(kind, p, handle);
}
capture_writer* local_stream_capture_start(capture_writer* writer, const capture_params& params) {
  MediaEngine* e = media_engine();
  return e ? e->local_stream_capture_start(writer, params) : nullptr;
}
void local_stream_capture_stop(capture_writer* writer) {
  if (MediaEngine* e = media_engine()) e->local_stream_capture_stop(writer);
}
int network_stream_play(const net_stream_config& config, player* p, net_stream_stat* stat) {
  MediaEngine* e = media_engine();
  return e ? e->network_stream_play(config, p, stat) : -1;
}
void network_stream_stop(int slot) {
  if (MediaEngine* e = media_engine()) e->network_stream_stop(slot);
}
capture_writer* network_stream_upload_start(int slot, const capture_params& params) {
  MediaEngine* e = media_engine();
  return e ? e->network_stream_upload_start(slot, params) : nullptr;
}
void network_stream_upload_stop(capture_writer* writer) {
  if (MediaEngine* e = media_engine()) e->network_stream_upload_stop(writer);
}
int network_active_uids(std::uint32_t ssid, std::uint32_t* uids, int capacity) {
  MediaEngine* e = media_engine();
  return e ? e->network_active_uids(ssid, uids, capacity) : 0;
}
void network_audio_hook(studio_hook_fn hook) {
  if (MediaEngine* e = media_engine()) e->network_audio_hook(hook);
}
int audio_control(int request, int flags) {
  MediaEngine* e = media_engine();
  return e ? e->control().audio_control(request, flags) : -1;
}

}  // namespace zorva::media
