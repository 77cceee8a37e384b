#pragma once
// The channel tab's navigation controller: the one long-lived object of the channel side. It owns
// the room controller of the channel the user is in (created when a join starts, dropped on
// leave), remembers the last channel so that it is joined again after the service link comes back
// (only for the same account), leaves and resets on logout and on another account, runs the room's
// refresh timers and the idle clock, keeps the category lists of the grid and opens the grid's
// screens. Its root is the channel list page; the room's screen is pushed on top of it through a
// factory the application sets.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "channel/controller/RoomPorts.h"
#include "channel/directory/ChCustomRequest.h"
#include "channel/directory/ChannelCategoryLists.h"
#include "channel/directory/ChannelNavPort.h"
#include "channel/directory/ResizeFrameProtocol.h"
#include "platform/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
class ImBiz;
}

namespace zorva::channel {

class ChannelViewController;
class BasketballModel;
struct BasketballPlaybill;
class RoomController;
class RoomClocks;

// The directory host (category lists and recommendations): the setting, else the host of the
// embedded world when the program runs one, else the service's default.
inline constexpr const char* kDirectoryHostSetting = "ChannelDirectoryHost";
inline constexpr const char* kDefaultDirectoryHost = "http://directory.zorva.example";
std::string directoryHostSetting();
void setEmbeddedDirectoryHost(std::string host);

class ChannelNavController : public ui::NavigationController,
                             public SwitchableScreen,
                             public ImBizNotificationToUIDelegate,
                             public ResizeFrameProtocol {
  ZORVA_UI_CLASS(ChannelNavController, ui::NavigationController)
 public:
  static constexpr std::int32_t kClubTopSid = 31673686;
  static constexpr std::int32_t kClubSubSid = 929903519;
  static constexpr std::int32_t kBasketballListSid = 96;
  static constexpr double kReJoinDelay = 10.0;

  // The room's screen for a room controller; the default is a plain screen with the channel's name.
  using RoomScreenFactory = std::function<std::shared_ptr<ui::ViewController>(RoomController& room)>;
  static void setRoomScreenFactory(RoomScreenFactory factory);
  // Where the idle clock's text goes (the room's idle cover).
  using GuajiTextSink = std::function<void(const std::string& text)>;
  static void setGuajiTextSink(GuajiTextSink sink);

  ChannelNavController(std::shared_ptr<ChannelNavPort> port, std::string directoryHost);
  ~ChannelNavController() override;
  // Listens to the messaging core (when given) and publishes itself as "channelNav_obj".
  void attach(const std::shared_ptr<ImBiz>& biz);
  // The tab's navigator as other screens find it.
  static std::shared_ptr<ChannelNavController> installed();
  // Posted each time the tab comes into view (the group notices mark theirs read).
  static constexpr const char* kEnterNotification = "kEnterChannelNavController";

  // Coming into view: the enter notification, and the grid's "new" mark as the own recordings
  // profile says.
  void viewWillAppear(bool animated) override;
  // The application became active again: every screen of the tab's stack that lays itself out
  // anew does so.
  void frameHasBeenChangedSize() override;
  // Logged, then handled as any controller does.
  void didReceiveMemoryWarning() override;

  // ---- the messaging core
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  // The list page's answers are heard from the page's first ask on: the join answer and channel
  // events (18, 40) from its first join, the favourite and guild lists (12, 14) from its first
  // list request. Before that the service has nothing to answer the page.
  void listenFor(std::initializer_list<std::int32_t> uris);
  void serviceEventNotificationHandler(std::int32_t code) override;

  // ---- the tab as the application's navigation reaches it
  void popContentNavigatorToRoot() override;
  void shouldJoinChannel(std::int32_t sid) override { shouldJoinChannelSid(sid); }
  bool shouldJoinChannelSid(std::int32_t sid);
  void showNotLoginSuccess(std::int32_t sid) override;

  // ---- logins and the last channel
  void loginSuccessDo();
  void changeLoginUserSuccess();
  void userLogoutSuccess();
  // The account goes (the user switches account, another account logs in): its channel is left as
  // on a logout, and forgotten, so that no later login joins it again.
  void leaveWithAccount();
  // The channel grid's bar lets its typed number go (the user it was typed for left).
  void forgetTypedNumber();
  void recordCurrentChannelInfo();
  void reLoginChannel();
  void resetAllChannelSid();
  std::int32_t lastTopSid() const { return lastTopSid_; }
  std::int32_t lastCurrentSid() const;
  const std::shared_ptr<BasketballModel>& lastBasketballModel() const { return lastBasketballModel_; }
  // The account of the last IM login that was not a guest's; 0 before the first.
  std::int32_t lastUid() const { return lastUid_; }

  // ---- the basketball entries: a game of the list, and the fans' club
  void joinBasketballChannel(const BasketballPlaybill& playbill);
  void joinBasketballClub(std::int32_t sid, std::int32_t subSid);

  // ---- the room
  // Leaves the channel the model holds; with none there (a join the service has not answered yet),
  // the one `unansweredJoin` names.
  void leaveChannel(std::int32_t unansweredJoin = 0);
  void leaveChannelInData(std::int32_t unansweredJoin = 0);
  void createSingleController();
  void goSingleController();
  void releaseRetainedSingleController();
  RoomController* room() const { return room_.get(); }
  std::shared_ptr<RoomNavigation> roomNavigation() const;
  bool roomShown() const;

  // ---- the room's timers (their rules are RoomClocks'; each may be called from any thread)
  void startGuajiTimer(double seconds);
  void stopGuajiTimer();
  void refreshGuaji();
  void initTimer();
  void startRefreshSingleViewTimer();
  void releaseRefreshSingleViewTimer();
  void releaseTimer();
  void refreshGeCi();
  void startSelfSpeakTimer();
  void stopSelfSpeakTimer();
  // The queue list every 2 s, the queue counters and the speaker's countdown every second, the
  // details of queued members every `seconds`.
  void startMikeBabyTimer();
  void stopMikeBabyTimer();
  void startCurrMikeInfoTimer();
  void stopCurrMikeInfoTimer();
  void startGeCiTimer(double seconds);
  void stopGeCiTimer();
  // The flowers' clock: the bubble of the give-flower button grows while flowers are on.
  void startFlowerTimer();
  void stopFlowerTimer();
  const std::string& guajiText() const;
  double guajiInterval() const;
  bool timerRunning(const std::string& name) const;

  // ---- the grid's lists and screens
  ChannelCategoryLists& lists() { return *lists_; }
  FetchRecommendChannelList& recommendations() { return *recommend_; }
  OperationQueue& httpQueue() { return http_; }
  void pushIndexCategory(int index);
  static void pushSheQuXiaoXiCount(std::int32_t count);
  // Shows or hides the grid's "new" mark on the recordings entry; nothing without a grid.
  static void showHideNewRecordingTip(bool shown);
  static std::int32_t getSheQuXiaoXiCount();
  void refreshUnreadMessageCount();
  // The service's online counts arrived: the grid recounts and the channel rows on show redraw, so
  // that each shows the one count the service gave.
  void refreshOnlineCounts();

  ChannelViewController& listPage() const;
  ChannelNavPort& port() { return *port_; }

 private:
  class Bridge;
  void loginAnswer(std::int32_t result);
  void imLoginAnswer(std::int32_t result);
  void joinAnswer(std::int32_t result);
  void sessionEvent(std::int32_t event);
  // The room's clocks, made at the first use (they reach this controller weakly).
  RoomClocks& clocks();
  void makeClocks();

  std::shared_ptr<ChannelNavPort> port_;
  std::shared_ptr<Bridge> bridge_;
  std::shared_ptr<RoomController> room_;
  std::int32_t lastTopSid_ = 0;
  std::shared_ptr<BasketballModel> lastBasketballModel_;
  std::int32_t lastUid_ = 0;
  bool reJoinPending_ = false;
  std::shared_ptr<RoomClocks> clocks_;
  OperationQueue http_{2, "ChannelDirectory"};
  std::shared_ptr<ChannelCategoryLists> lists_;
  std::shared_ptr<FetchRecommendChannelList> recommend_;
  std::weak_ptr<ImBiz> biz_;
  // This controller as the list callbacks reach it (set by attach).
  std::shared_ptr<std::weak_ptr<ChannelNavController>> self_ = std::make_shared<std::weak_ptr<ChannelNavController>>();
  bool hooksSet_ = false;
};

}  // namespace zorva::channel
