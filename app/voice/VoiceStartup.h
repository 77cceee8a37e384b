#pragma once
// The media side of the program, made once: the sound device (the sound server when one answers,
// else the null device; a file device when a WAV file is given), the engine on it with voice
// processing, the glue's two stub channels, the audio manager and the media facade over them. Device and speaker events reach
// the glue's ports; the sound server's own changes (a capture source gone, headphones, the volume,
// another stream taking the device) reach the session and the engine's state machine on the main loop. The sound server's measured playback latency goes to the audio session when
// playback starts and stops, and when asked.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/voice/AppVoicePorts.h"
#include "channel/media/AudioMiddleBiz.h"
#include "channel/media/FacadeGluePorts.h"
#include "app/voice/LatencyReportingDevice.h"
#include "media/client/AudioMgr.h"
#include "media/client/EngineStreamPort.h"
#include "media/client/MediaStubs.h"
#include "media/device/AudioDevice.h"
#include "media/device/AudioSession.h"
#include "media/device/PulseDevice.h"
#include "media/device/SessionDeviceWatcher.h"
#include "media/engine/MediaEngine.h"

namespace zorva::app {

class StreamInterruptions;

struct VoiceStartupOptions {
  // "" (the sound server, else the null device), "pulse", "null" or "file".
  std::string device;
  // A 16-bit PCM WAV file at 8000 Hz, mono, to capture from instead of a microphone (a file device).
  std::string capture_wav;
  // Where a file device writes what it plays (empty: discarded).
  std::string render_wav;
  // The sound server to use (empty: the user's default).
  std::string pulse_server;
  // Where recordings are downloaded from (empty: the account's recordings download addresses).
  std::string recording_download_base;
  // The carrier's gateway of the service link's settings: the media links go through it while the
  // service link does (empty: they always connect directly).
  std::string gateway_ip;
  std::uint16_t gateway_port = 80;
  // Whether the service link goes through the gateway now (none: it never does).
  std::function<bool()> service_via_gateway;
};

class VoiceStartup {
 public:
  // The engine started on its device, or null (logged) when it could not be.
  static std::unique_ptr<VoiceStartup> start(const VoiceStartupOptions& options);
  ~VoiceStartup();
  VoiceStartup(const VoiceStartup&) = delete;
  VoiceStartup& operator=(const VoiceStartup&) = delete;

  media::MediaStubs& stubs() { return *stubs_; }
  media::AudioMgr& audio() { return *audio_; }
  channel::FacadeGluePorts& ports() { return *ports_; }
  channel::AudioMiddleBiz& facade() { return *facade_; }
  media::MediaEngine& engine() { return *engine_; }
  const char* device_name() const { return device_->name(); }
  // A paced (file or null) device's capture ran out of input.
  bool capture_ended() const;
  const media::AudioSession& session() const { return session_; }
  // Hands the sound server's playback latency to the session now (while playback runs); the figure,
  // or -1 when the device measures none or has none yet.
  int refresh_render_latency();
  bool measures_latency() const { return latency_ != nullptr; }
  // Decoded frames the studio's replays handed to the sound device so far.
  std::uint64_t studio_frames_played() { return studioOutput_ ? studioOutput_->frames_played() : 0; }

 private:
  VoiceStartup() = default;
  static void on_device_event(void* self, int kind, int value);
  static void on_speaker_event(void* self, std::uint32_t uid, std::uint32_t ssid, int flag);

  std::unique_ptr<media::AudioDevice> device_;
  LatencyReportingDevice* latency_ = nullptr;  // device_ when it measures its latency
  media::PulseDevice* pulse_ = nullptr;         // the sound server inside device_, when it is one
  // Hands the sound server's device changes (microphone, route, volume, interruptions) to the session.
  std::shared_ptr<media::SessionDeviceWatcher> watcher_;
  media::AudioSession session_;
  std::unique_ptr<media::MediaEngine> engine_;
  std::shared_ptr<channel::FacadeGluePorts> ports_;
  std::shared_ptr<media::EngineStreamPort> streams_;
  std::unique_ptr<media::MediaStubs> stubs_;
  std::unique_ptr<media::AudioMgr> audio_;
  // The studio's player on the engine (the process's studio replays through it).
  std::shared_ptr<media::EngineLocalOutput> studioOutput_;
  std::shared_ptr<channel::AudioMiddleBiz> facade_;
  // The sound server's interruptions on their way to the streamed recording playing.
  std::shared_ptr<StreamInterruptions> interruptions_;
  // The sound player's devices: their interruptions go to the sound player.
  std::shared_ptr<StreamInterruptions> soundInterruptions_;
};

}  // namespace zorva::app
