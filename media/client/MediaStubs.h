#pragma once
// The two stub channels of the client (index 0 the voice channel, index 1 the one-to-one call):
// the engine started once, a stub's media channel opened with the user's credentials and the
// channel's media servers, played, spoken into and left. The channel's events and data come back
// through the glue's callbacks (MediaGlue.h) to GluePorts. Players and network streams belong to
// the media thread, reached through StreamPort.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/client/MediaGlue.h"
#include "media/net/MediaClient.h"
#include "media/stream/NetworkStream.h"

namespace zorva::pb {
class ServerInfo;
}

namespace zorva::media {

class AudioSession;

inline constexpr int kStubVoiceChannel = 0;
inline constexpr int kStubCall = 1;

// The media thread's side of a stub.
class StreamPort {
 public:
  virtual ~StreamPort() = default;
  // What the engine needs before channels beside the device layer: the studio's feed on the media
  // thread; false when it cannot start.
  virtual bool stub_engine_start() = 0;
  virtual void stub_engine_stop() = 0;
  // A player (two channels at 44100 Hz for the voice channel, one at 8000 Hz for a call) and a
  // network stream pulling the channel's voice; false when either cannot be made.
  virtual bool play(int kind, mc_handle channel) = 0;
  virtual void stop(int kind) = 0;
  // The user's voice into the channel; false when no upload could be started.
  virtual bool upload_start(int kind, int capture_setting, int a) = 0;
  virtual void upload_stop(int kind) = 0;
  // Reads or changes the statistics record of a kind's network stream while the media thread
  // cannot add to it; false when the port keeps no statistics.
  virtual bool stat_edit(int kind, const std::function<void(net_stream_stat&)>& edit) = 0;
};

// One media server of a join answer.
struct MediaServerRecord {
  std::uint32_t ip = 0;  // network order
  std::vector<std::uint16_t> udp_ports, tcp_ports;
};
// The records of a join answer's servers, in their order; released by stub_server_list_free once
// the channel has taken its own copy (stub_open_media_server).
std::vector<MediaServerRecord> stub_server_list_build(const std::vector<pb::ServerInfo>& servers);
// Releases a built list, its records and their ports; the list is empty afterwards.
void stub_server_list_free(std::vector<MediaServerRecord>& servers);

struct GlueConfig {
  // The carrier's gateway, used when the service link goes through it (a deployment setting; with
  // none set the media links connect directly).
  std::string gateway_ip;
  std::uint16_t gateway_port = 80;
  int connect_timeout_ms = 8000;
  // The process's audio session, which the device layer sets up to report the microphone, the
  // route and the volume to the glue; with none the glue keeps a session of its own.
  AudioSession* session = nullptr;
};

struct StubCredentials {
  std::uint32_t uid = 0;
  std::string cookie;
};

class MediaStubs {
 public:
  // The process has one glue: its channel callbacks reach this object while it lives.
  MediaStubs(std::shared_ptr<GluePorts> ports, std::shared_ptr<StreamPort> streams, GlueConfig config = {});
  ~MediaStubs();
  MediaStubs(const MediaStubs&) = delete;
  MediaStubs& operator=(const MediaStubs&) = delete;

  // Starts the engine once; 0 when it is up, -1 otherwise.
  int stub_engine_ready();
  // Opens a stub's media channel on the servers of the channel (sid, ssid); 0 or -1.
  int stub_open_media_server(int index, const std::vector<MediaServerRecord>& servers, const StubCredentials& who,
                             std::uint32_t sid, std::uint32_t ssid, bool service_via_gateway);
  void stub_channel_leave(int index);
  int stub_speak_start(int index, int a, int capture_setting);
  void stub_speak_stop(int index);
  mc_handle channel(int index);
  // Runs an mc_* call on a stub's channel under the stub's lock, the handle checked before and
  // after taking it; -1 without a channel, else the call's result.
  int with_channel(int index, const std::function<int(mc_handle)>& call);
  // Moves a stub's channel to another sub-channel; true when the channel took it.
  bool reset_sub_chan(int index, std::uint32_t ssid);
  // The statistics record of a stub's stream (StreamPort::stat_edit); false without one.
  bool stat_edit(int index, const std::function<void(net_stream_stat&)>& edit);
  std::uint32_t ssid(int index);
  bool playing(int index);

 private:
  struct Stub {
    std::mutex lock;
    int kind = 0;
    mc_handle channel = kNoChannel;
    int udp_links = 0;
    std::uint32_t ssid = 0;
    bool playing = false;
    bool uploading = false;
  };
  int stub_channel_start(Stub& stub, const std::vector<MediaServerRecord>& servers, const StubCredentials& who,
                         std::uint32_t sid, std::uint32_t ssid, const stub_settings& settings);
  int stub_channel_play(Stub& stub);
  void stub_channel_stop(Stub& stub);
  Stub* stub_get_channel(int index);
  // The engine's base (timers, buffer pool, the device layer reporting to stub_device_event) and
  // the media thread's side; what succeeded is undone on failure. 0 or -1. Called under
  // engine_lock_.
  int stub_engine_init();
  // Undoes the whole start, the media client first. Called under engine_lock_.
  void stub_engine_stop();
  // The device layer's events on the glue's ports (the user pointer).
  static void device_event(void* ports, int kind, int value);

  static int stub_channel_event(mc_handle channel, int code, const char* text, int value);
  static void stub_channel_data(mc_handle channel, int kind, audio_buffer* data);

  std::shared_ptr<GluePorts> ports_;
  std::shared_ptr<StreamPort> streams_;
  GlueConfig config_;
  std::unique_ptr<AudioSession> own_session_;  // when the config names none
  AudioSession* session_ = nullptr;
  std::mutex engine_lock_;
  int engine_ = -1;
  Stub stubs_[2];
  std::mutex bucket_lock_;
  TextBucket bucket_;
};

}  // namespace zorva::media
