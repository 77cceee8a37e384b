#pragma once

// The list of requests to join the user's groups and of the group notices, newest first (a
// request before a notice of the same second). Opening it marks everything read. A request can be
// agreed to (sent to the service) or rejected (dropped on this device only); any row can be swiped
// away. Icons not on the device are fetched once per address, into the picture folder under the
// digest of the address.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "im/group/GroupHost.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/contacts/DBTUserUIRegistry.h"
#include "store/ColonyRecords.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
class DBCenter;
class DBTUser_UI;
class ImBiz;
class Timer;
struct Notification;
}  // namespace zorva

namespace zorva::ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class ZRichEdit;
}  // namespace zorva::ui

namespace zorva::im {

using ColonyInviteEntry = std::variant<DBColonyInvite, DBCommunityMessage>;

// The requests and the notices merged: each notice goes before the first entry older than it.
std::vector<ColonyInviteEntry> mergeInvitesAndNotices(std::vector<DBColonyInvite> invites,
                                                      const std::vector<DBCommunityMessage>& notices);

class ColonyInviteViewController;

class ColonyInviteCell : public ui::TableViewCell, public DBTUser_UI_Delegate, public ImBizNotificationToUIDelegate {
  ZORVA_UI_CLASS(ColonyInviteCell, ui::TableViewCell)
 public:
  static constexpr const char* kIdentifier = "ColonyInviteCellIdentifier";
  static constexpr const char* kFetchingText = "申请人信息获取中...";
  static constexpr auto kAgreeTimeout = std::chrono::seconds(10);

  ColonyInviteCell();
  ~ColonyInviteCell() override;

  void refreshData();
  void agreeButtonPressed();
  void rejectButtonPressed();
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void infoFetched(DBTUser_UI& user) override;
  void portraitFetched(DBTUser_UI& user) override;

  std::shared_ptr<ui::ActivityIndicatorView> agreeIndicator, rejectIndicator;
  std::shared_ptr<ui::View> isColonyInviteView;
  std::shared_ptr<ui::ImageView> bottomLineImageView, colonyIconImageView;
  std::shared_ptr<ui::Label> inviteTimeLabel, colonyNameLabel;
  std::shared_ptr<ui::ZRichEdit> inviteMsgLabel;
  std::shared_ptr<ui::Button> agreeButton, rejectButton;
  ColonyInviteEntry toShowObject;
  std::weak_ptr<ColonyInviteViewController> viewController;
  std::shared_ptr<DBTUser_UI> userInfoUIApply;
  std::shared_ptr<Timer> timer;

 private:
  const DBColonyInvite* invite() const { return std::get_if<DBColonyInvite>(&toShowObject); }
  void layoutParts();
  void stopSpinners();
};

class ColonyInviteViewController : public ui::ViewController,
                                   public ImBizNotificationToUIDelegate,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public SwitchableScreen {
  ZORVA_UI_CLASS(ColonyInviteViewController, ui::ViewController)
 public:
  struct Services {
    std::shared_ptr<ImBiz> biz;
    std::shared_ptr<DBCenter> store;
    std::shared_ptr<GroupHost> host;
  };
  static constexpr double kMinRowHeight = 76;
  static constexpr std::int32_t kTextWidth = 250;
  static constexpr std::int32_t kRowFeatures = 229;
  static constexpr std::int32_t kMeasureFeatures = 37;
  static constexpr const char* kEnterChannelNavController = "kEnterChannelNavController";
  static constexpr const char* kDownloadColonyPortraitNotification = "kDownloadColonyPortraitNotification";
  static constexpr const char* kNotLoggedIn = "你未登录，请登录后再试！";

  explicit ColonyInviteViewController(Services services = {});
  ~ColonyInviteViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  void loadArrayFromDB();
  void markAllRead();
  // The channel navigation screen came into view: everything is marked read again.
  void enterChannelNavController(const Notification& notice);
  // A group icon or a chat picture arrived: the rows are drawn again.
  void downloadPortraitFinished(const Notification& notice);
  void backButtonPressed();
  // Queues the download of an icon not on the device, once per address.
  void fetchIcon(const std::string& address, std::int32_t key);

  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<ui::CellEditingStyle> editingStyleForRowAtIndexPath(ui::TableView&, ui::IndexPath) override {
    return ui::CellEditingStyle::Delete;
  }
  void commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, ui::IndexPath path) override;
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

  // The text of a request row once the applicant's name is known, else the bare message.
  static std::string requestText(const std::optional<std::string>& nickname, const std::string& inviteMsg);

  ImBiz* biz() const { return services_.biz.get(); }
  DBCenter* store() const { return services_.store.get(); }
  const std::vector<ColonyInviteEntry>& colonyInviteArray() const { return colonyInviteArray_; }
  std::shared_ptr<ui::TableView> tableViewInController;
  std::shared_ptr<ui::Button> mBackButton;

 private:
  std::shared_ptr<ColonyInviteViewController> self();

  Services services_;
  std::vector<ColonyInviteEntry> colonyInviteArray_;
  std::set<std::string> fetchedIcons_;
};

}  // namespace zorva::im
