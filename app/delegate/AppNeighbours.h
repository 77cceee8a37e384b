#pragma once

#include <memory>
#include <string>

namespace zorva {
class HttpStatisticUtil;
}
namespace zorva::media {
class AudioMgr;
}

namespace zorva::app {

// The usage-statistics events of the start-up and the life cycle.
enum class AppStatistic { AppCrash, AppStart, Update, ExitZorva };

// What the application delegate asks, at launch and in the life cycle, of the subsystems beside it:
// the channel side, the call service, the audio manager, the statistics and the log upload; the
// program uses ProgramNeighbours. Main thread only.
class AppNeighbours {
 public:
  virtual ~AppNeighbours() = default;

  // The channel side drops its caches of an older version (the sensitive-word list, the grid lists).
  virtual void cleanDataWhenVersionIsNotEqual() = 0;
  // The one-to-one call service forgets the peer allowed for the next outgoing call.
  virtual void clearCallAllowedPeer() = 0;
  // The channel navigator, when it exists, re-lays its views after the application's frame changed.
  virtual void channelFrameChanged() = 0;
  // The channel navigator checks for an account change, or leaves, resets and forgets the account's
  // channel after a logout.
  virtual void channelLoginUserChanged() = 0;
  virtual void channelUserLoggedOut() = 0;

  virtual void initAudio() = 0;
  virtual void audioEnterBackground() = 0;
  virtual void audioEnterForeground() = 0;
  virtual void clearAudio() = 0;

  // Fire-and-forget: the caller never learns the outcome.
  virtual void sendStatistic(AppStatistic event) = 0;
  // Uploads the joined log files with the tag, without telling the user.
  virtual void uploadLog(const std::string& tag) = 0;
};

// The neighbours as the program has them: statistics through the reporter, the log through the
// feedback upload, the channel tab's navigator, the process's call service and the audio manager
// (none without a sound device: its calls then do nothing).
class ProgramNeighbours : public AppNeighbours {
 public:
  // The shared reporter when none is given.
  explicit ProgramNeighbours(std::shared_ptr<HttpStatisticUtil> statistics = nullptr,
                             std::shared_ptr<media::AudioMgr> audio = nullptr);

  void sendStatistic(AppStatistic event) override;
  void uploadLog(const std::string& tag) override;
  void cleanDataWhenVersionIsNotEqual() override;
  void clearCallAllowedPeer() override;
  void channelFrameChanged() override;
  void channelLoginUserChanged() override;
  void channelUserLoggedOut() override;
  void initAudio() override;
  void audioEnterBackground() override;
  void audioEnterForeground() override;
  void clearAudio() override;

 private:
  std::shared_ptr<HttpStatisticUtil> statistics_;
  std::shared_ptr<media::AudioMgr> audio_;
};

}  // namespace zorva::app
