#pragma once
// The room's member page: the members of the current sub-channel, highest effective role first
// (a stable sort: members of equal role keep the order of the list), each row with the role icon
// and the name ("手机游客" for a guest id); touching a row opens the member's profile, pulling the
// list down asks the service for it again.
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "channel/model/ChannelRecords.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "widgets/EGORefreshTableHeaderView.h"

namespace zorva::channel {

class RoomController;
class SingleChannelView;

class MajiaItemCellView : public ui::View {
  ZORVA_UI_CLASS(MajiaItemCellView, ui::View)
 public:
  MajiaItemCellView(ui::Rect frame, std::weak_ptr<SingleChannelView> room);
  void setNewMember(std::shared_ptr<ChannelMember> member, std::shared_ptr<ChannelRole> role);
  void refreshView();

  std::shared_ptr<ChannelMember> member;
  std::shared_ptr<ChannelRole> role;
  std::shared_ptr<ui::View> realContentView;
  std::shared_ptr<ui::Label> nameLabel;
  std::shared_ptr<ui::ImageView> imageView;

 private:
  std::weak_ptr<SingleChannelView> roomView_;
};

class MajiaView : public ui::View,
                  public ui::TableViewDataSource,
                  public ui::TableViewDelegate,
                  public ui::EGORefreshTableHeaderDelegate {
  ZORVA_UI_CLASS(MajiaView, ui::View)
 public:
  static constexpr double kRowHeight = 42;
  MajiaView(ui::Rect frame, std::weak_ptr<SingleChannelView> room);

  void initSubViews();
  void refreshData();

  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return kRowHeight; }
  void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
  void egoRefreshTableHeaderDidTriggerRefresh(ui::EGORefreshTableHeaderView& header) override;
  bool egoRefreshTableHeaderDataSourceIsLoading(ui::EGORefreshTableHeaderView&) override { return reloading; }
  // The list is as new as the moment it is asked about.
  std::optional<std::chrono::system_clock::time_point> egoRefreshTableHeaderDataSourceLastUpdated(
      ui::EGORefreshTableHeaderView&) override {
    return std::chrono::system_clock::now();
  }

  // The member at a displayed row.
  const ChannelMember* memberAtRow(int row) const;

  std::vector<std::shared_ptr<ChannelMember>> memberAry;
  std::vector<std::shared_ptr<ChannelRole>> roleAry;
  std::vector<std::pair<std::size_t, std::int32_t>> orderAry;  // index in memberAry -> effective role
  std::int32_t mySid = 0;
  std::shared_ptr<ui::TableView> myTableView;
  std::shared_ptr<ui::EGORefreshTableHeaderView> refreshHeaderView, firstHeaderView;
  bool reloading = false;
  // In the list's place while the service never answered for it.
  std::shared_ptr<ui::Button> notLoadedButton;
  static constexpr const char* kMembersNotLoaded = "成员列表未能获取，点此重试";

 private:
  std::shared_ptr<RoomController> room() const;
  std::weak_ptr<SingleChannelView> roomView_;
};

// A plain page with a red background. The room view keeps a slot for one and makes none.
class MoreViewInChannel : public ui::View {
  ZORVA_UI_CLASS(MoreViewInChannel, ui::View)
 public:
  explicit MoreViewInChannel(ui::Rect frame);
};

}  // namespace zorva::channel
