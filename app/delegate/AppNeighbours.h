#pragma once

#include <memory>
#include <string>

namespace zorva {
class HttpStatisticUtil;
}

namespace zorva::app {

// The usage-statistics events of the start-up and the life cycle.
enum class AppStatistic { AppCrash, AppStart, Update, ExitZorva };

// What the application delegate asks, at launch and in the life cycle, of the subsystems beside it:
// the channel side, the call service, the audio manager, the statistics and the log upload. Every
// call but the statistics and the log upload defaults to nothing until its subsystem exists; the
// program uses ProgramNeighbours. Main thread only.
class AppNeighbours {
 public:
  virtual ~AppNeighbours() = default;

  // The channel side drops its caches of an older version (the sensitive-word list, the grid lists).
  virtual void cleanDataWhenVersionIsNotEqual() {}
  // The one-to-one call service forgets the peer allowed for the next outgoing call.
  virtual void clearCallAllowedPeer() {}
  // The channel navigator, when it exists, re-lays its views after the application's frame changed.
  virtual void channelFrameChanged() {}
  // The channel navigator checks for an account change, or leaves and resets after a logout.
  virtual void channelLoginUserChanged() {}
  virtual void channelUserLoggedOut() {}

  virtual void initAudio() {}
  virtual void audioEnterBackground() {}
  virtual void audioEnterForeground() {}
  virtual void clearAudio() {}

  // Fire-and-forget: the caller never learns the outcome.
  virtual void sendStatistic(AppStatistic event) = 0;
  // Uploads the joined log files with the tag, without telling the user.
  virtual void uploadLog(const std::string& tag) = 0;
};

// The neighbours as the program has them: statistics through the reporter, the log through the
// feedback upload, and nothing for the subsystems not built yet.
class ProgramNeighbours : public AppNeighbours {
 public:
  // The shared reporter when none is given.
  explicit ProgramNeighbours(std::shared_ptr<HttpStatisticUtil> statistics = nullptr);

  void sendStatistic(AppStatistic event) override;
  void uploadLog(const std::string& tag) override;
  // The channel tab's navigator.
  void cleanDataWhenVersionIsNotEqual() override;
  void channelLoginUserChanged() override;
  void channelUserLoggedOut() override;

 private:
  std::shared_ptr<HttpStatisticUtil> statistics_;
};

}  // namespace zorva::app
