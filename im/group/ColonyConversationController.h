#pragma once

// The group chat screen: the messages of one of the user's groups, built on the chat screen (its
// header, input bar, smiley keyboard, picture sheet, copy button and time lines). What differs:
// rows show the sender's portrait and, for other members, the sender's name; pages and arrivals
// come from the group's stored messages; sends go through the group send queue, at most one per two
// whole seconds across all groups (a faster one is refused with a toast and the text stays in the
// input), with the group tail text appended now and then; the service is told when the group's
// window opens and closes; the block switch turns the group's automatic reception on and off; and
// removal, dissolution and a barred sender are told by alerts. Older pages come by pull-to-refresh.
//
// Pages are keyed by message like the chat screen's: each older page is the 25 messages stored
// before the oldest row shown, so arrivals, sends and deletes in between never repeat or skip one.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "im/chat/BaseConversationController.h"
#include "im/group/GroupHost.h"
#include "store/DBBaseMessage.h"
#include "widgets/EGORefreshTableHeaderView.h"

namespace zorva {
class DBTUser_UI;
}

namespace zorva::im {

class UIMsgCell;

class ColonyConversationController : public BaseConversationController, public ui::EGORefreshTableHeaderDelegate {
  ZORVA_UI_CLASS(ColonyConversationController, BaseConversationController)
 public:
  static constexpr std::int32_t kMaxTextWidth = 221;
  // Feature bits of a row's text: on Wi-Fi pictures are fetched at once.
  static constexpr std::int32_t kFeaturesWifi = 221;
  static constexpr std::int32_t kFeaturesCellular = 29;
  // Two sends need at least this many whole seconds between them.
  static constexpr std::int32_t kSendGapSeconds = 2;
  static constexpr std::int32_t kTailTextPeriod = 3601;
  static constexpr std::int32_t kTailTextRows = 9;
  static constexpr const char* kTooFastText = "您回复得太快了，请休息一会再发";
  static constexpr const char* kBlockedText = "群消息已经屏蔽，不进入此界面不再接收此群消息";
  static constexpr const char* kBarredText = "发送消息失败，您涉嫌扰乱平台秩序，暂被禁言。";
  static constexpr const char* kKickedFormat = "您已被请出{}群";
  static constexpr const char* kDissolvedFormat = "{}群已被解散";

  explicit ColonyConversationController(Services services = {}, std::shared_ptr<GroupHost> host = nullptr,
                                        std::string nibName = {});
  ~ColonyConversationController() override;

  void setMColonyId(std::int32_t colonyId) override { mColonyId_ = colonyId; }
  std::int32_t mColonyId() const override { return mColonyId_; }

  void loadView() override;
  void viewDidLoad() override;
  void onCancelEdit() override;
  // Drops the refresh header with the view, so the reloaded table gets a new one.
  void viewDidUnload() override;

  // ---- pages and arrivals
  void LoadDlgMsg(bool needScroll) override;
  void retrieveAndAddUnreadMessageFromDB() override;
  std::int32_t getTimestampForRow(std::int32_t row) const override;
  std::int32_t rowCount() const override { return static_cast<std::int32_t>(mColonyModel_.size()); }
  const std::vector<DBColonyMsg>& colonyModel() const { return mColonyModel_; }
  bool mIsAutoReceive() const { return mIsAutoReceive_; }

  // ---- sending
  bool canSendMessage() override;
  void sendMessage(const std::string& content, std::int32_t kind) override;
  // Whether the tail text goes onto the message being sent; when it does, the group's send stamp
  // becomes now.
  bool showAddColonyTailText();
  double bottomBarHeight() const override { return 0; }
  void hideBottomBar(bool) override {}

  // ---- the window state and the block switch
  void sendConversationIsOpenIfNeeded(bool isOpen);
  void refreshAutoReceiveUI(bool autoReceive);
  void onColonySwitchChanged() override { updateAutoReceive(); }
  void updateAutoReceive();

  // ---- rows
  std::string customizeCopyText(const std::string& text) override;
  void changeMsg(DBColonyMsg& message, std::int32_t state);
  void setBubble(ui::ZRichEdit& text, const DBColonyMsg& message);
  std::shared_ptr<ui::Label> allocTextLabel(const std::string& name) const;
  void deleteColonyRow(std::int32_t row);

  // ---- the service core
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  // Removal or dissolution of this group: the alert, the group's notices read, the screen closed.
  void colonyNotValid(std::int32_t colonyId, const char* format);

  // ---- pull-to-refresh
  void egoRefreshTableHeaderDidTriggerRefresh(ui::EGORefreshTableHeaderView& header) override;
  bool egoRefreshTableHeaderDataSourceIsLoading(ui::EGORefreshTableHeaderView&) override { return reloading_; }
  bool egoRefreshTableHeaderProvidesLastUpdated() const override { return true; }
  // The list is as new as the moment it is asked about.
  std::optional<std::chrono::system_clock::time_point> egoRefreshTableHeaderDataSourceLastUpdated(
      ui::EGORefreshTableHeaderView&) override {
    return std::chrono::system_clock::now();
  }
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
  // Loads the next older page; the header reads the load as in progress until it is done.
  void reloadTableViewDataSource();
  void doneLoadingTableViewData();

  // ---- table
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  // A group row: its message view is wider and marks its text as a group text.
  void CreateMsgCell(std::int32_t row, ui::TableViewCell& cell) override;
  void commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void willBeginEditingRowAtIndexPath(ui::TableView&, ui::IndexPath) override {}
  void didEndEditingRowAtIndexPath(ui::TableView&, ui::IndexPath) override {}

  std::shared_ptr<ui::Button> mColonySwitch;
  std::shared_ptr<ui::ImageView> mChannelBarLeftIcon, mChannelBarRightIcon;
  std::shared_ptr<ui::EGORefreshTableHeaderView> mRefreshHeaderView;

 protected:
  // The rows' rich-text mask on the current network.
  std::int32_t rowMask() const;
  void imageDownloaded(const Notification& notice) override;

 private:
  std::shared_ptr<ColonyConversationController> colonySelf();
  void customizeCell(std::int32_t row, ui::TableViewCell& cell) override { customizeColonyCell(row, cell); }
  void customizeColonyCell(std::int32_t row, ui::TableViewCell& cell);
  // The portrait of another member's message; starts a fetch for the cell when there is none.
  std::shared_ptr<const ui::Image> getPortraitForColonyMsg(const DBColonyMsg& message, UIMsgCell& cell);
  std::shared_ptr<DBTUser_UI> senderRecord(std::int32_t uid);
  std::string senderName(const DBColonyMsg& message) const;
  std::int32_t wallSeconds() const;
  void storeUnreadColonyCount();
  // Whether the reader sees (a part of) the newest row, or the list is empty: new lines then bring
  // the list down with them; a reader scrolled up to older lines stays there.
  bool showsNewestRow();

  std::shared_ptr<GroupHost> host_;
  std::int32_t mColonyId_ = 0;
  std::vector<DBColonyMsg> mColonyModel_;
  bool mIsAutoReceive_ = false;
  bool reloading_ = false;
  // The senders' display records, one per sender (the fetch of a missing portrait starts once).
  std::map<std::int32_t, std::shared_ptr<DBTUser_UI>> senders_;
};

}  // namespace zorva::im
