#pragma once
// The room's sub-channel page: a two-level tree with the top channel as its first row, then the
// first-level sub-channels; one of them at a time unfolds to show its children. While an unfolded
// parent row has scrolled out of sight above its children, a copy of it stays pinned at the top.
// Touching a row moves the user there; touching the icon of a parent row folds or unfolds it.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "channel/model/ChannelRecords.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "store/channel/ChannelRecords.h"
#include "widgets/EGORefreshTableHeaderView.h"

namespace zorva::channel {

class RoomController;
class SingleChannelView;
class SubChannelListView;
class BasketballLiveView;

// One row of the tree: the top channel (the home row) or a sub-channel.
struct SubChannelRow {
  std::optional<DBTChannel> home;
  std::shared_ptr<DBTSubchannel> sub;
  std::int32_t sid() const { return home ? home->sid : (sub ? sub->sid : 0); }
  std::string title() const { return home ? home->title : (sub ? sub->title.value_or(std::string()) : std::string()); }
};

class SubChannelCellView : public ui::View {
  ZORVA_UI_CLASS(SubChannelCellView, ui::View)
 public:
  SubChannelCellView(ui::Rect frame, SubChannelRow data, std::weak_ptr<SingleChannelView> room);
  void setNewData(SubChannelRow data);
  void setNewIndex(int index) { myIndex = index; }
  void refreshView();
  void refreshOnlineCount();
  void clickIcon();
  void clickBg();

  SubChannelRow mySubChannelData;
  int myIndex = -1;
  std::shared_ptr<ui::Label> nameLabel, countLabel;
  std::shared_ptr<ui::Button> iconButton, bgButton;
  std::shared_ptr<ui::ImageView> bgImageView, iconImageView, shadowImageView;
  std::shared_ptr<ui::View> oneLineView, leftOneLineView;

 private:
  std::shared_ptr<RoomController> room() const;
  std::weak_ptr<SingleChannelView> roomView_;
};

class SubChannelListView : public ui::View,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ui::EGORefreshTableHeaderDelegate {
  ZORVA_UI_CLASS(SubChannelListView, ui::View)
 public:
  static constexpr double kRowHeight = 42, kChildHeight = 33;
  SubChannelListView(ui::Rect frame, std::weak_ptr<SingleChannelView> room);

  void initSubViews();
  void unfoldChannelWithViewChange(std::int32_t sid);
  void foldChannelAndViewChange(std::int32_t sid);
  void findNewSubChannelInCurrentTableViewAndChangeCell();
  void refreshCurrentCellOnlineCount();
  bool isFirstSec(int row) const;
  std::shared_ptr<SubChannelCellView> getCurrentCellView();
  void refreshData();
  std::int32_t unfoldedSid() const;
  // The home row: a list that does not begin with the top channel gets the store's current top
  // channel at its front (none when the store has none).
  void insertHomeChannel(std::vector<SubChannelRow>& rows);
  // A basketball channel shows its game's live text instead of the tree.
  void refreshBasketballLive();
  void refreshBasketballSpeaker();
  std::shared_ptr<BasketballLiveView> myLiveView;

  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
  void egoRefreshTableHeaderDidTriggerRefresh(ui::EGORefreshTableHeaderView& header) override;
  bool egoRefreshTableHeaderDataSourceIsLoading(ui::EGORefreshTableHeaderView&) override { return reloading; }

  std::vector<SubChannelRow> myDataArray;
  ui::Rect unFoldParentCellRect{}, lastUnFoldSecCellRect{};
  std::shared_ptr<ui::TableView> myTableView;
  std::shared_ptr<ui::View> tumbleView;
  std::shared_ptr<ui::EGORefreshTableHeaderView> refreshHeaderView, firstHeaderView;
  bool reloading = false;
  bool initSubViewsExecuted = false;
  // In the tree's place while the service never answered for it.
  std::shared_ptr<ui::Button> notLoadedButton;
  static constexpr const char* kSubChannelsNotLoaded = "子频道列表未能获取，点此重试";

 private:
  std::shared_ptr<RoomController> room() const;
  std::vector<SubChannelRow> freshList();
  void filterBasketball(std::vector<SubChannelRow>& rows);
  void unfoldChannel(std::int32_t sid);
  void foldChannel();
  void addTableView();
  void placePinnedRow(double offset);
  std::weak_ptr<SingleChannelView> roomView_;
};

}  // namespace zorva::channel
