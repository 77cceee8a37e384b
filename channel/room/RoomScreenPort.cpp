#include "channel/room/RoomScreenPort.h"

#include "channel/directory/ChannelNavController.h"
#include "channel/media/AudioMiddleBiz.h"
#include "store/channel/ChannelDirectory.h"
#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "service/biz/ImBiz.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::channel {
namespace {

class StandardRoomScreenPort : public RoomScreenPort {
 public:
  std::vector<std::int32_t> currentMikeUids(std::int32_t sid) override {
    std::vector<std::int32_t> uids;
    if (const auto facade = AudioMiddleBiz::shareObj()) {
      for (const auto uid : facade->getAllCurrentMikeUid(static_cast<std::uint32_t>(sid))) {
        uids.push_back(static_cast<std::int32_t>(uid));
      }
    }
    return uids;
  }
  std::optional<std::vector<std::shared_ptr<ChannelMember>>> memberList(std::int32_t sid) override {
    const auto store = DBCenter::installed();
    if (!store) return std::nullopt;
    const auto lists = store->members().getMemberAndRoleWithSid(sid);
    if (!lists) return std::nullopt;
    return lists->memberList;
  }
  std::optional<DBTChannel> topChannel() override {
    const auto store = DBCenter::installed();
    return store ? store->channelDirectory().getCurrentTopChannel() : std::nullopt;
  }
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> children(std::int32_t sid) override {
    const auto store = DBCenter::installed();
    return store ? store->subChannels().getSubChannelArray(sid) : std::nullopt;
  }
  bool isParentSubChannel(std::int32_t sid) override {
    const auto store = DBCenter::installed();
    return store && store->subChannels().isParentSubChannel(sid);
  }
  std::int32_t subChannelOnlineCount(std::int32_t sid) override {
    const auto store = DBCenter::installed();
    return store ? store->subChannels().getMySubChannelOnLineCount(sid) : 0;
  }
  std::optional<std::string> readParam(const std::string& key) override {
    const auto store = DBCenter::installed();
    return store ? store->ReadParam(key) : std::nullopt;
  }
  void writeParam(const std::string& key, const std::string& value) override {
    if (const auto store = DBCenter::installed()) store->WriteParam(key, value);
  }
  void markSubChannelsNotFetched() override {
    if (const auto store = DBCenter::installed()) store->subChannels().setNewStateToNoValue();
  }
  bool isWifi() override {
    const auto biz = ImBiz::shareImBiz();
    return !biz || biz->isWifi();
  }
  void flowerGiftReq(std::int32_t count, std::int32_t peerUid) override {
    if (const auto biz = ImBiz::shareImBiz()) biz->flowerGiftReq(count, peerUid);
  }
  void textSentStatistic(std::int32_t topSid, std::int32_t mode) override {
    HttpStatisticUtil::Share()->channelInFreeChannel(topSid, mode);
  }
  void openProfile(std::int32_t uid) override {
    if (auto* facade = getStaticSwitchViewController()) facade->showFriendOrStrangerInfoViewByUid(uid);
  }
  void openLogin() override {
    if (auto* facade = getStaticSwitchViewController()) facade->switchToLoginView(false);
  }
  void openRegistration() override {
    if (auto* facade = getStaticSwitchViewController()) facade->switchToRegisterView(false);
  }
  // The room lives on the channel tab: back is the tab's root, the speaking clock the navigator's.
  void popRoom() override {
    if (const auto nav = ChannelNavController::installed()) nav->popToRootViewControllerAnimated(true);
  }
  void startSelfSpeakTimer() override {
    if (const auto nav = ChannelNavController::installed()) nav->startSelfSpeakTimer();
  }
  void stopSelfSpeakTimer() override {
    if (const auto nav = ChannelNavController::installed()) nav->stopSelfSpeakTimer();
  }
  std::optional<std::filesystem::path> logoFile(const std::string& address) override { return logos_->logoFile(address); }
  void fetchLogo(const std::string& address, std::function<void(bool ok)> done) override {
    logos_->fetchLogo(address, std::move(done));
  }

 private:
  std::shared_ptr<LogoSource> logos_ = makeStandardLogoSource();
};

}  // namespace

std::shared_ptr<RoomScreenPort> makeStandardRoomScreenPort() { return std::make_shared<StandardRoomScreenPort>(); }

}  // namespace zorva::channel
