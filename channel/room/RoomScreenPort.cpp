#include "channel/room/RoomScreenPort.h"

#include <map>
#include <system_error>

#include "channel/directory/ChannelNavController.h"
#include "channel/media/AudioMiddleBiz.h"
#include "foundation/files/MediaFiles.h"
#include "store/channel/ChannelDirectory.h"
#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/NotificationCenter.h"
#include "service/biz/ImBiz.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::channel {
namespace {

constexpr const char* kLogoNotification = "kDownloadChannelLogoNotification";

class StandardRoomScreenPort : public RoomScreenPort, public std::enable_shared_from_this<StandardRoomScreenPort> {
 public:
  ~StandardRoomScreenPort() override { NotificationCenter::defaultCenter().removeObserver(this); }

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
  std::optional<std::filesystem::path> logoFile(const std::string& address) override {
    auto path = Utils::getLocalImageFilePath(address);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
    return path;
  }
  void fetchLogo(const std::string& address, std::function<void(bool ok)> done) override {
    if (!observing_) {
      observing_ = true;
      std::weak_ptr<StandardRoomScreenPort> weak = shared_from_this();
      NotificationCenter::defaultCenter().addObserver(this, kLogoNotification, nullptr, [weak](const Notification& n) {
        if (const auto self = weak.lock()) self->logoArrived(n.userInfo);
      });
    }
    waiting_[address].push_back(std::move(done));
    Value values = Value::object();
    values["key_url"] = address;
    if (!NetworkTaskMgr2::shareNetworkTaskMgr().addDownloadImageTask(address, std::move(values), kLogoNotification,
                                                                     true, nullptr)) {
      logoArrived(Value{{"key_result", "result_failed"}, {"key_url", address}});
    }
  }

 private:
  void logoArrived(const Value& result) {
    if (!result.is_object() || !result.contains("key_url") || !result["key_url"].is_string()) return;
    const auto address = result["key_url"].get<std::string>();
    const bool ok = result.contains("key_result") && result["key_result"] == "result_ok";
    const auto found = waiting_.find(address);
    if (found == waiting_.end()) return;
    auto callbacks = std::move(found->second);
    waiting_.erase(found);
    for (auto& callback : callbacks) callback(ok);
  }

  bool observing_ = false;
  std::map<std::string, std::vector<std::function<void(bool)>>> waiting_;
};

}  // namespace

std::shared_ptr<RoomScreenPort> makeStandardRoomScreenPort() { return std::make_shared<StandardRoomScreenPort>(); }

}  // namespace zorva::channel
