#pragma once
// The audio manager's side of the application: the channel's voice and the loudspeaker go to the
// media facade, main-thread work to the main loop, files to the application's folders. (The glue's
// side is the channel feature's FacadeGluePorts.)
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/client/AudioPorts.h"

namespace zorva::app {

// The audio manager's client: a recording parks the channel's voice through the media facade, which
// also switches the loudspeaker; work for the main thread goes to the main loop. Its toasts and
// alerts reach the user through the installed toaster (the window's, or a headless run's report);
// a published recording plays from the copy the recordings cache kept of it.
class AppAudioClient final : public media::AudioClientPort {
 public:
  // `uid`: the signed-in account's; `online`: whether the user is signed in on the service link;
  // `downloadUrls`: the recordings download addresses (the account's list). Each is asked afresh.
  AppAudioClient(std::function<std::uint32_t()> uid, std::function<bool()> online,
                 std::function<std::vector<std::string>()> downloadUrls)
      : uid_(std::move(uid)), online_(std::move(online)), downloadUrls_(std::move(downloadUrls)) {}
  void channel_voice(bool on) override;
  void loudspeaker(bool on) override;
  // A warning toast (the audio manager's), an error toast (a failed stream) and an alert box.
  void toast(const std::string& text) override;
  void errorToast(const std::string& text);
  void alert(const std::string& title, const std::string& text);
  void post_main(std::function<void()> work) override;
  std::uint32_t uid() override { return uid_(); }
  bool online() override { return online_(); }
  bool has_record_download_urls() override { return downloadUrls_ && !downloadUrls_().empty(); }
  std::string cached_record_path(const std::string& url) override;
  std::string temp_voice_note_path() override;
  std::string voice_folder() override;

 private:
  std::function<std::uint32_t()> uid_;
  std::function<bool()> online_;
  std::function<std::vector<std::string>()> downloadUrls_;
};

}  // namespace zorva::app
