#include "channel/model/ChannelModelPort.h"

#include <any>

#include "foundation/device/NSDate_rfc.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextMetrics.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/MUser.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"

namespace zorva::channel {
namespace {

std::int32_t intOfAttr(const std::any& value) {
  if (const auto* i = std::any_cast<std::int32_t>(&value)) return *i;
  if (const auto* l = std::any_cast<std::int64_t>(&value)) return static_cast<std::int32_t>(*l);
  if (const auto* s = std::any_cast<std::string>(&value)) {
    try {
      return std::stoi(*s);
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

class StandardPort final : public ChannelModelPort {
 public:
  std::optional<DBTSubchannel> subchannel(std::int32_t sid) override {
    const auto store = DBCenter::installed();
    std::optional<DBTSubchannel> copy;
    if (store) store->subChannels().updateSubchannel(sid, [&](DBTSubchannel& record) { copy = record; });
    return copy;
  }
  std::optional<ChannelRole> roleOf(std::int32_t uid) override {
    const auto store = DBCenter::installed();
    if (!store) return std::nullopt;
    const auto record = store->members().GetRoleByUid(uid);
    if (!record) return std::nullopt;
    return *record;
  }
  std::int32_t myUid() override { return DBMyInfo::ShareDBCenter()->uid(); }
  std::string myNickname() override {
    const auto store = DBCenter::installed();
    if (!store) return {};
    const auto user = store->GetUserByUid(myUid());
    return user ? user->nickname : std::string();
  }
  bool isGuestLogin() override { return ImBiz::shareImBiz()->state.is_guest; }
  std::optional<RoomState> room() override {
    const auto& hook = ChannelModelHooks::shared().room;
    return hook ? hook() : std::nullopt;
  }
  std::string filteredOriginalString(const std::string& text) override {
    return MUser::sharedUser()->filteredOriginalString(text);
  }
  bool sendText(const std::string& text) override {
    const auto& hook = ChannelModelHooks::shared().sendText;
    return hook && hook(text);
  }
  // Through the store, the one road of a public text line to the room.
  void addNewTextInPub(const TextInPubType& line) override {
    if (const auto store = DBCenter::installed()) store->members().addNewTextInPub(line);
  }
  double noticeTextHeight(const std::string& text) override {
    // Measured where the window's font is known; headless, the text page measures it later.
    if (!ui::Application::hasShared()) return 0;
    return ui::TextMetrics::shared().size(text, ui::Font::system(16), ui::Size{278, 1000}, ui::LineBreak::WordWrap).height;
  }
  void queryChannelUserInfo(const std::vector<std::int32_t>& uids) override {
    ImBiz::shareImBiz()->queryChannelUserInfo(uids);
  }
  void channelExit(std::int32_t topSid, std::int64_t seconds, std::int32_t category) override {
    HttpStatisticUtil::Share()->channelExit(topSid, seconds, category, 0, 0);
  }
  std::int32_t channelCategory() override {
    const auto value = MUser::sharedUser()->attr("macro_channelCategoryString");
    return value ? intOfAttr(*value) : 0;
  }
  bool takeCancelledJoin() override {
    const auto user = MUser::sharedUser();
    if (!user->attr("cancelJoinChannel")) return false;
    user->removeAttr("cancelJoinChannel");
    user->removeAttr("clickCancelJoinChannelButton");
    return true;
  }
  void cancelJoinChannelDo() override {
    if (const auto& hook = ChannelModelHooks::shared().cancelJoinChannelDo) hook();
  }
  void refreshWhenLeave() override {
    if (const auto& hook = ChannelModelHooks::shared().refreshWhenLeave) hook();
  }
  void performAfterOnce(const std::string& name, double seconds, std::function<void()> work) override {
    RunLoop* loop = RunLoop::main();
    if (!loop) return;
    loop->cancel(this, name);
    loop->performAfter(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)), std::move(work),
                       this, name);
  }
  std::string timeText() override {
    const RunLoop* loop = RunLoop::main();
    const auto now = loop ? loop->clock()->wallNow() : Clock::system()->wallNow();
    return "(" + NSDate_rfc::strForGlobalFormatter(now) + ")";
  }
};

}  // namespace

std::shared_ptr<ChannelModelPort> ChannelModelPort::standard() {
  static const std::shared_ptr<ChannelModelPort> port = std::make_shared<StandardPort>();
  return port;
}

std::vector<std::string> ChannelModelHooks::missingTabHooks() const {
  std::vector<std::string> names;
  if (!cancelJoinChannelDo) names.emplace_back("cancelJoinChannelDo");
  if (!refreshWhenLeave) names.emplace_back("refreshWhenLeave");
  return names;
}

ChannelModelHooks& ChannelModelHooks::shared() {
  static ChannelModelHooks hooks;
  return hooks;
}

}  // namespace zorva::channel
