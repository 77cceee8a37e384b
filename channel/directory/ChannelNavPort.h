#pragma once
// What the channel tab's navigation reaches outside itself: the messaging core's login state and
// channel requests, the channel model, the media facade, the store's channel buffers and lists,
// the room controller's life, toasts and the clock. The standard port wires the process's shared
// objects; tests put their own in its place.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "store/channel/ChannelRecords.h"

namespace zorva {
class ChannelDirectory;
class ChannelNavController;
}

namespace zorva::ui {
class ViewController;
}

namespace zorva::channel {

class RoomController;
class RoomNavigation;
class LogoSource;

class ChannelNavPort {
 public:
  virtual ~ChannelNavPort() = default;

  // ---- the messaging core
  virtual bool loginedSuccess() = 0;
  virtual bool isGuest() = 0;
  virtual std::int32_t myUid() = 0;
  // Online now; when not, the core says so and starts a relogin.
  virtual bool isOnline() = 0;
  virtual void checkFilter() = 0;
  virtual void joinChannel(std::int32_t sid) = 0;
  virtual void joinChannelSubChannel(std::int32_t sid, std::int32_t subSid) = 0;
  virtual void leaveChannelOnService(std::int32_t topSid) = 0;
  virtual void queryChannelUserInfo(const std::vector<std::int32_t>& uids) = 0;
  // The user's favourite and guild channels asked of the service; the answers (uri 12 and 14)
  // are stored by the messaging core and reach the navigation controller as listener.
  virtual void queryFavoriteList() = 0;
  virtual void queryGuildList() = 0;
  // A directory row's channel: the service answers with its online count (uri 42), which the
  // messaging core stores as the attribute "onLineCount_<sid>".
  virtual void queryChannelOnlineCount(std::int32_t sid) = 0;

  // ---- the channel model
  virtual std::int32_t topSid() = 0;
  virtual std::int32_t currentSid() = 0;
  virtual void sendUsedTimeInChannel() = 0;
  virtual void resetChannelModel() = 0;

  // ---- the media facade and the store
  virtual void leaveChannelInMedia() = 0;
  // Every sound of the audio manager stops (a join starts).
  virtual void stopAllPreviousSound() = 0;
  virtual void removeBuffer() = 0;
  virtual void initBuffer() = 0;
  virtual void deleteUserFavoriteAndGuild() = 0;
  virtual ChannelDirectory* directory() = 0;
  // The channel logos the rows and the current-channel bar draw.
  virtual std::shared_ptr<LogoSource> logoSource() = 0;

  // ---- the room: made and installed (listener, model hooks), and dropped again
  virtual std::shared_ptr<RoomController> createRoom(std::shared_ptr<RoomNavigation> nav) = 0;
  virtual void dropRoom() = 0;

  virtual void showWarning(const std::string& text) = 0;
  // The application's login screen (a guest's login button on the grid).
  virtual void openLoginScreen() = 0;
  // The grid's cells that lead out of the channel side: the group-invitation list (community
  // messages), which the tab pushes on its home view's own stack, and the recordings tab.
  virtual std::shared_ptr<ui::ViewController> makeCommunityMessagesScreen() = 0;
  virtual void openRecordingsTab() = 0;
  virtual std::int64_t uptimeMs() = 0;

  // ---- the recordings side: whether the user's own recordings profile has unseen news (the
  // grid's "new" mark on the recordings entry)
  virtual bool ownRecordingsHaveNews() = 0;
  // `answered` runs on the main thread each time the recordings service answers the list of the
  // followed users' recordings (which decides that news); it runs until the handle is released.
  virtual std::shared_ptr<void> watchRecordingFollowList(std::function<void()> answered) = 0;
};

// The recordings side lives above the channel side: the program hands its answer in, and the
// watch of the followed list's answers.
using RecordingNewsSource = std::function<bool()>;
using RecordingFollowListWatch = std::function<std::shared_ptr<void>(std::function<void()> answered)>;
// The group side lives beside the channel side: the program makes its invitation list.
using CommunityMessagesScreen = std::function<std::shared_ptr<ui::ViewController>()>;
// Throws std::invalid_argument when the recordings' news source, the watch or the invitation
// list's maker is missing.
std::shared_ptr<ChannelNavPort> makeStandardChannelNavPort(RecordingNewsSource recordingNews,
                                                           RecordingFollowListWatch followListWatch,
                                                           CommunityMessagesScreen communityMessages);

// The service's online-count answers, kept for the channels the directory's lists show.
std::shared_ptr<zorva::ChannelNavController> makeDirectoryOnlineCounts();

}  // namespace zorva::channel
