#pragma once
// The client's side of the media glue: what the engine reports goes to the media facade, the
// channel model's public text and the notification centre, moved to the main run loop where the
// glue asks for it. It also counts the media logins and started speakers, which the program's
// voice run reports.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "channel/media/AudioMiddleBiz.h"
#include "media/client/MediaGlue.h"

namespace zorva::channel {

class FacadeGluePorts final : public media::GluePorts {
 public:
  // needFilter: the word filter's test of received text (none: nothing is filtered).
  explicit FacadeGluePorts(std::function<bool(const std::string&)> needFilter = {});

  // The facade is made after the glue it drives; events before it exists are only counted.
  void setFacade(std::weak_ptr<AudioMiddleBiz> facade);
  // The audio manager's device-lost flag.
  void setDeviceLostHandler(std::function<void(bool)> handler);

  void speaker_changed(std::uint32_t uid, std::uint32_t ssid, bool started) override;
  void set_media_front_ip(const std::string& ip) override;
  void login_channel_audio_fail(int code) override;
  void post_notification(const std::string& name) override;
  void media_server_switch(bool voice, bool text) override;
  void public_text(const media::PubTextLine& line) override;
  bool text_needs_filter(const std::string& text) override;
  std::string time_text() override;
  void device_lost(bool lost) override;

  bool tcp_logged_in() const { return tcp_logins_.load() > 0; }
  bool udp_logged_in() const { return udp_logins_.load() > 0; }
  int speakers_started() const { return speakers_started_.load(); }

 private:
  std::shared_ptr<AudioMiddleBiz> facade() const;
  static void onMain(std::function<void()> work);

  std::function<bool(const std::string&)> needFilter_;
  std::function<void(bool)> deviceLost_;
  mutable std::mutex lock_;
  std::weak_ptr<AudioMiddleBiz> facade_;
  std::atomic<int> tcp_logins_{0}, udp_logins_{0}, speakers_started_{0};
};

}  // namespace zorva::channel
