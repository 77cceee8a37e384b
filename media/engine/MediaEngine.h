#pragma once
// The media engine's running part: the sound device with its capture and render paths, the one
// player and its output unit, the capture-writer fan-out, the two network stream slots and the
// media thread. Every 80 ms the media thread pulls the frames the receive caches release, gives
// each speaker a decoding stream and a mixer input (seven render slots), feeds the studio hook,
// and every statistics period tunes each stream's jitter delay, loss level and UDP links.
//
// The engine is an object so that a test can run two of them in one process; the glue uses one.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <optional>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "media/device/AudioCapture.h"
#include "media/device/AudioControl.h"
#include "media/device/AudioDevice.h"
#include "media/device/AudioSession.h"
#include "media/device/InputUnit.h"
#include "media/engine/OutputUnit.h"
#include "media/engine/VoiceSeam.h"
#include "media/net/ReceiveCache.h"
#include "media/stream/CaptureWriters.h"
#include "media/stream/NetworkStream.h"
#include "media/stream/ProcessPlayer.h"

namespace zorva::media {

// A speaker starts (flag 0) or ends (flag 1) being played: device event 5 with {uid, ssid, flag}.
using speaker_event_fn = void (*)(void* user, std::uint32_t uid, std::uint32_t ssid, int flag);
// The studio hook, in the studio feed's form: one frame and no list, or no frame and the list of
// late frames. 1 when it took them (the frame kept, the list emptied), 0 when the engine releases
// them.
using studio_hook_fn = int (*)(audio_buffer* packet, audio_buffer* late);

inline constexpr int kRenderSlots = 7;
inline constexpr int kMediaPassMs = 80;
inline constexpr int kRenderCachePeriodMs = 15000;

struct engine_options {
  audio_format capture_format{1, 8000, 16};
  audio_format render_format{2, 44100, 16};
  int period_ms = 20;
  // false: no media thread; the caller runs pass() itself (tests on the manual clock).
  bool media_thread = true;
  // Frames are pulled from these caches instead of through the stream's operations (a second
  // engine in one process, whose channels feed caches of their own).
  ReceiveCaches* caches = nullptr;
  voice_processing_ports voice;
  device_event_fn device_events = nullptr;  // kinds 0-4 from the session, 6 from the capture
  speaker_event_fn speaker_events = nullptr;
  void* user = nullptr;
};

struct render_slot {
  std::int32_t uid = -1;  // -1: free
  std::uint32_t ssid = 0;
  int stream = -1;
  std::uint32_t payload_type = 0;
  render_cache_state cache;
  int input = -1;
};

class MediaEngine final : private PlayerOutput, private AudioPorts {
 public:
  MediaEngine(AudioDevice& device, AudioSession& session, engine_options options);
  ~MediaEngine() override;
  MediaEngine(const MediaEngine&) = delete;
  MediaEngine& operator=(const MediaEngine&) = delete;

  bool device_ready() const { return device_ready_; }

  // The player and local streams.
  player* player_create(const mixer_operations* ops, int channels, int bits, int rate);
  void player_destroy(player* p);
  int local_stream_play(int kind, player* p, const decoder_format& format, const int* profile);
  int local_stream_input(int handle, const std::uint8_t* frame, int length);
  std::optional<std::uint64_t> local_stream_position(int handle);
  void local_stream_destroy(int kind, player* p, int handle);
  capture_writer* local_stream_capture_start(capture_writer* writer, const capture_params& params);
  void local_stream_capture_stop(capture_writer* writer);

  // Network streams: slot 0 or 1, or -1.
  int network_stream_play(const net_stream_config& config, player* p, net_stream_stat* stat);
  void network_stream_stop(int slot);
  // Runs work under a network stream slot's lock, which the media thread holds while it adds to the
  // slot's statistics record (the record a caller gave network_stream_play).
  void network_stream_locked(int slot, const std::function<void()>& work);
  capture_writer* network_stream_upload_start(int slot, const capture_params& params);
  void network_stream_upload_stop(capture_writer* writer);
  int network_active_uids(std::uint32_t ssid, std::uint32_t* uids, int capacity);
  void network_audio_hook(studio_hook_fn hook);

  // One pass of the media thread; false when no stream is active (the render slots are then
  // released and the thread ends).
  bool pass();
  bool media_thread_running() const { return thread_.joinable(); }

  // What tests and the glue look at.
  net_stream_slot slot_state(int slot);
  std::vector<render_slot> render_slots();
  // Frames of other members decoded and pulled whole by the device's render, since the engine
  // started; of all of them, or of one member.
  std::uint64_t speaker_frames_played();
  std::uint64_t speaker_frames_played(int uid);
  AudioControl& control() { return control_; }
  OutputUnit& output() { return output_; }
  CaptureFanout& writers() { return fanout_; }
  AudioSwitch& audio_switch() { return switch_; }

 private:
  // PlayerOutput: the output unit over the device's render direction.
  int audio_create_player(const audio_format& format, const mixer_operations* ops, int mixer) override;
  void audio_destroy_player() override;
  // AudioPorts: playback is the output unit, capture the device's capture direction.
  int output_start(int request, int current) override;
  int output_stop(int request, int current) override;
  int start_input() override;
  int stop_input(bool keep) override;

  static void device_capture(void* user, const std::int16_t* samples, int frames);
  static void device_render(void* user, std::int16_t* samples, int frames);
  void on_capture(const std::int16_t* samples, int frames);
  static int upload_write(void* context, audio_buffer* frame, int level, int kind);
  // Frees a network stream slot; the last active one joins the media thread (whose last pass
  // releases the render slots) and forgets the process-wide player and network operations, so
  // that the next first stream may bring others. Never called from the media thread itself.
  void driver_stop(int slot);

  void run_thread();
  void statistics(std::uint32_t t);
  void size_render_caches();
  void dispatch(audio_buffer* frame, studio_hook_fn hook);
  render_slot* find_speaker(std::uint32_t uid, std::uint32_t ssid);
  bool create_speaker(render_slot& slot, const media_packet_header& h);
  void destroy_speaker(render_slot& slot, const char* why);
  void release_render_slots();

  AudioDevice& device_;
  AudioSession& session_;
  engine_options options_;
  bool device_ready_ = false;
  OutputUnit output_;
  input_unit input_;  // the device's capture direction, started and stopped by the state machine
  AudioControl control_;
  AudioCapture capture_;
  CaptureFanout fanout_;
  AudioSwitch switch_;
  ProcessPlayer player_;

  // Capture path scratch (made at start, grown only for a larger buffer).
  std::vector<std::int16_t> far_scratch_;

  // Driver lock, then a slot lock.
  std::mutex driver_lock_;
  std::mutex slot_locks_[kNetStreamSlots];
  net_stream_slot slots_[kNetStreamSlots];
  struct UploadContext {
    MediaEngine* engine;
    int slot;
  } upload_context_[kNetStreamSlots];
  std::atomic<int> active_{0};
  player* stream_player_ = nullptr;
  const mc_net_ops* stream_ops_ = nullptr;

  std::mutex render_lock_;
  render_slot render_[kRenderSlots];
  std::uint64_t frames_played_closed_ = 0;  // by the speakers' streams already destroyed
  std::map<int, std::uint64_t> frames_played_closed_by_uid_;  // the same, per member
  bool cache_started_ = false;
  std::uint32_t cache_at_ms_ = 0;

  std::mutex hook_lock_;
  studio_hook_fn hook_ = nullptr;

  std::thread thread_;
  std::mutex thread_lock_;
  std::condition_variable thread_wake_;
};

}  // namespace zorva::media
