#pragma once
// The application's side of the media glue until the channel facade exists: what reaches it is
// logged, counted for the channel run's report, and main-thread work is posted to the main loop.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "media/client/AudioPorts.h"
#include "media/client/MediaGlue.h"

namespace zorva::app {

class AppGluePorts final : public media::GluePorts {
 public:
  void speaker_changed(std::uint32_t uid, std::uint32_t ssid, bool started) override;
  void set_media_front_ip(const std::string& ip) override;
  void login_channel_audio_fail(int code) override;
  void post_notification(const std::string& name) override;
  void media_server_switch(bool voice, bool text) override;
  void public_text(const media::PubTextLine& line) override;
  bool text_needs_filter(const std::string&) override { return false; }
  std::string time_text() override;
  void device_lost(bool lost) override;

  // What the channel run waits for: the TCP login at the media proxy and the UDP logins.
  bool tcp_logged_in() const { return tcp_logins_.load() > 0; }
  bool udp_logged_in() const { return udp_logins_.load() > 0; }
  std::string media_front_ip() const;
  // Speakers the engine started playing.
  int speakers_started() const { return speakers_started_.load(); }

 private:
  mutable std::mutex lock_;
  std::string front_ip_;
  std::atomic<int> tcp_logins_{0}, udp_logins_{0}, speakers_started_{0};
};

// The audio manager's client: the channel's voice and loudspeaker switches are logged, work for the
// main thread goes to the main loop, paths are in the application's folders.
class AppAudioClient final : public media::AudioClientPort {
 public:
  explicit AppAudioClient(std::uint32_t uid) : uid_(uid) {}
  void channel_voice(bool on) override;
  void loudspeaker(bool on) override;
  void toast(const std::string& text) override;
  void post_main(std::function<void()> work) override;
  std::uint32_t uid() override { return uid_; }
  bool online() override { return true; }
  bool has_record_download_urls() override { return false; }
  std::string cached_record_path(const std::string& url) override;
  std::string temp_voice_note_path() override;
  std::string voice_folder() override;

 private:
  std::uint32_t uid_;
};

}  // namespace zorva::app
