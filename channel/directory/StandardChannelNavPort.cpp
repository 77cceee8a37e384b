#include <chrono>
#include <stdexcept>

#include "channel/controller/StandardRoomPort.h"
#include "channel/directory/ChannelCategoryLists.h"
#include "channel/directory/ChannelNavPort.h"
#include "service/incoming/IncomingPorts.h"
#include "channel/media/AudioMiddleBiz.h"
#include "channel/model/CurrentChannelInfo.h"
#include "channel/room/LogoSource.h"
#include "channel/room/RoomScreen.h"
#include "foundation/device/MilliSecondClass.h"
#include "media/client/MediaStubs.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/MUser.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "store/channel/ChannelDirectory.h"
#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::channel {
namespace {

// The navigation's port on the process's shared objects.
class StandardChannelNavPort : public ChannelNavPort {
 public:
  StandardChannelNavPort(RecordingNewsSource recordingNews, RecordingFollowListWatch followListWatch,
                         CommunityMessagesScreen communityMessages)
      : recordingNews_(std::move(recordingNews)),
        followListWatch_(std::move(followListWatch)),
        communityMessages_(std::move(communityMessages)) {
    if (!recordingNews_) throw std::invalid_argument("the channel tab needs the recordings' news source");
    if (!followListWatch_) throw std::invalid_argument("the channel tab needs the watch of the recordings' followed list");
    if (!communityMessages_) throw std::invalid_argument("the channel tab needs the maker of the group-invitation list");
  }
  static std::shared_ptr<ImBiz> biz() { return ImBiz::shareImBiz(); }
  static std::shared_ptr<DBCenter> store() { return DBCenter::installed(); }
  static std::shared_ptr<CurrentChannelInfo> model() { return CurrentChannelInfo::sharePtr(); }

  bool loginedSuccess() override { return biz() && biz()->state.loginedSuccess; }
  bool isGuest() override { return !biz() || biz()->state.is_guest; }
  std::int32_t myUid() override { return DBMyInfo::ShareDBCenter()->uid(); }
  bool isOnline() override { return biz() && biz()->IsOnline(true); }
  void checkFilter() override { MUser::sharedUser()->checkFilter(); }
  void joinChannel(std::int32_t sid) override {
    if (auto b = biz()) b->joinChannel(sid);
  }
  void joinChannelSubChannel(std::int32_t sid, std::int32_t subSid) override {
    if (auto b = biz()) b->joinChannelSubChannel(sid, subSid, false);
  }
  void leaveChannelOnService(std::int32_t topSid) override {
    if (auto b = biz()) b->leaveChannel(topSid);
    // The model forgets the channel with the leave request.
    if (auto m = model()) m->Reset();
  }
  void queryChannelUserInfo(const std::vector<std::int32_t>& uids) override {
    if (auto b = biz()) b->queryChannelUserInfo(uids);
  }
  void queryFavoriteList() override {
    if (auto b = biz()) b->queryFavoriteList();
  }
  void queryGuildList() override {
    if (auto b = biz()) b->queryGuildList();
  }
  void queryChannelOnlineCount(std::int32_t sid) override {
    if (auto b = biz()) b->queryChannelOnlineCount(sid);
  }
  std::int32_t topSid() override { return model() ? model()->topSid() : 0; }
  std::int32_t currentSid() override { return model() ? model()->currentSid() : 0; }
  void sendUsedTimeInChannel() override {
    if (auto m = model()) m->sendUsedTimeInChannel();
  }
  void resetChannelModel() override {
    if (auto m = model()) m->Reset();
  }
  void leaveChannelInMedia() override {
    if (auto f = AudioMiddleBiz::shareObj()) f->leaveChannelInMedia(media::kStubVoiceChannel);
  }
  void stopAllPreviousSound() override {
    if (const auto facade = AudioMiddleBiz::shareObj()) facade->stopAllPreviousSound();
  }
  void removeBuffer() override {
    if (auto s = store()) {
      s->subChannels().removeBuffer();
      s->members().removeMemberAndRoleBuffer();
    }
  }
  void initBuffer() override {
    if (auto s = store()) s->subChannels().initBuffer();
  }
  void deleteUserFavoriteAndGuild() override {
    if (auto* d = directory()) d->deleteUserFavoriteAndGuild();
  }
  std::shared_ptr<LogoSource> logoSource() override { return logos_; }
  ChannelDirectory* directory() override {
    auto s = store();
    return s ? &s->channelDirectory() : nullptr;
  }
  std::shared_ptr<RoomController> createRoom(std::shared_ptr<RoomNavigation> nav) override {
    // The room records through the program's audio manager: its pre-recording follows the
    // sub-channel and idle mode.
    auto room = std::make_shared<RoomController>(makeStandardRoomPort(roomScreenAudio()), model(), std::move(nav));
    installed_ = std::make_unique<InstalledRoom>(room);
    return room;
  }
  void dropRoom() override { installed_.reset(); }
  void showWarning(const std::string& text) override { ui::Toaster::showWarning(text); }
  void openLoginScreen() override {
    if (auto* facade = getStaticSwitchViewController()) facade->switchToLoginView(true);
  }
  std::shared_ptr<ui::ViewController> makeCommunityMessagesScreen() override { return communityMessages_(); }
  void openRecordingsTab() override {
    if (auto* facade = getStaticSwitchViewController()) facade->switchToRecordingViewController();
  }
  std::int64_t uptimeMs() override { return static_cast<std::int64_t>(MilliSecondClass::getUptimeInMilliseconds()); }
  bool ownRecordingsHaveNews() override { return recordingNews_(); }
  std::shared_ptr<void> watchRecordingFollowList(std::function<void()> answered) override {
    return followListWatch_(std::move(answered));
  }

 private:
  RecordingNewsSource recordingNews_;
  RecordingFollowListWatch followListWatch_;
  CommunityMessagesScreen communityMessages_;
  std::unique_ptr<InstalledRoom> installed_;
  std::shared_ptr<LogoSource> logos_ = makeStandardLogoSource();
};

class DirectoryOnlineCounts : public zorva::ChannelNavController {
 public:
  void setChannelOnlineCount(std::int32_t sid, std::int32_t count) override {
    auto store = DBCenter::installed();
    ChannelCategoryLists::setChannelOnlineCount(*MUser::sharedUser(), store ? &store->channelDirectory() : nullptr, sid, count);
  }
};

}  // namespace

std::shared_ptr<zorva::ChannelNavController> makeDirectoryOnlineCounts() { return std::make_shared<DirectoryOnlineCounts>(); }

std::shared_ptr<ChannelNavPort> makeStandardChannelNavPort(RecordingNewsSource recordingNews,
                                                           RecordingFollowListWatch followListWatch,
                                                           CommunityMessagesScreen communityMessages) {
  return std::make_shared<StandardChannelNavPort>(std::move(recordingNews), std::move(followListWatch),
                                                  std::move(communityMessages));
}

}  // namespace zorva::channel
