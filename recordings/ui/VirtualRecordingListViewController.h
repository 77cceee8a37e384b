#pragma once
// The base of the recordings lists: runs one table of recording rows (a RecordingListCell each), a
// tip row (a text) and the no-share-yet row (the empty marker); row heights, taps, playback of a
// row's recording with its progress, pull-down refresh and pull-up loading of more rows, and each
// page result. The list pages supply the ids, the cached list and the paged query. The list's
// shared caches of users and performer card pictures are filled by its cells. Main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "media/client/AudioMgr.h"
#include "platform/RunLoop.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "recordings/SocRecords.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "widgets/EGORefreshTableHeaderView.h"

namespace zorva {

class RecordingListCell;

// A row of a list: a recording id, a tip text, or the no-share-yet marker.
struct NoShareYet {
  bool operator==(const NoShareYet&) const = default;
};
using RecordingRow = std::variant<std::uint64_t, std::string, NoShareYet>;
using RecordingRows = std::vector<RecordingRow>;

class VirtualRecordingListViewController : public ui::ViewController,
                                           public ui::TableViewDataSource,
                                           public ui::TableViewDelegate,
                                           public ui::EGORefreshTableHeaderDelegate,
                                           public media::SocAudioPlayProtocol {
 public:
  static constexpr std::int32_t kPageRows = 20;
  static constexpr double kTipRowHeight = 30, kNoShareRowHeight = 80, kRecordingRowHeight = 155;
  static constexpr auto kRefreshDelay = std::chrono::milliseconds(100);
  static constexpr auto kDurationTick = std::chrono::milliseconds(200);
  static constexpr const char* kNoShareGrey = "你还没有任何分享，赶快                      吧";
  static constexpr const char* kNoShareOrange = "发布你的录音";
  static constexpr const char* kLoginFirst = "请登录后再试";

  VirtualRecordingListViewController();
  ~VirtualRecordingListViewController() override;

  void viewDidLoad() override;

  // ---- what the pages answer
  virtual std::optional<RecordingRows> getRecordingIdList() = 0;
  virtual bool isInSubscribeListView() const { return false; }
  virtual bool isInMyListView() const { return false; }
  virtual void reloadListFromFile() = 0;
  virtual void fetchMore(std::int32_t toRows) = 0;
  virtual void refreshListArrayFromServer() = 0;

  // ---- table
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidScrollToBottomByWheel(ui::ScrollView& scrollView) override;
  void egoRefreshTableHeaderDidTriggerRefresh(ui::EGORefreshTableHeaderView& header) override;
  bool egoRefreshTableHeaderDataSourceIsLoading(ui::EGORefreshTableHeaderView& header) override;

  // ---- playback
  void refreshShow();
  void startDurationTimer();
  void durationTimeout();
  void startOrStopPlaySound(const RecordingInfoCoder& record);
  void onStopped(int reason) override;
  void backButtonPressed();

  // ---- paging
  void reloadTableViewDataSource(ui::EGORefreshTableHeaderView& view);
  void doneLoadingTableViewData(ui::EGORefreshTableHeaderView& view);
  void fetchMoreOver(const std::int32_t& result, const std::int32_t& start);
  void showHideNothingToShow(const std::optional<RecordingRows>& rows);
  // A user's record arrived (the cells redraw).
  void infoFetched() { refreshShow(); }

  // ---- state the cells and the page use
  void setTableViewInController(std::shared_ptr<ui::TableView> table);
  const std::shared_ptr<ui::TableView>& tableViewInController() const { return table_; }
  void setNothingToShowView(std::shared_ptr<ui::View> view) { nothingToShowView_ = std::move(view); }
  const std::shared_ptr<ui::View>& nothingToShowView() const { return nothingToShowView_; }
  std::map<std::int32_t, ShownUser>& userInfoUiArray() { return userInfoUiArray_; }
  std::map<std::string, std::shared_ptr<const ui::Image>>& performerCardImageDict() { return performerCardImageDict_; }
  const std::shared_ptr<const ui::Image>& defaultImage() const { return defaultImage_; }
  const std::shared_ptr<const ui::Image>& defaultPerformerCardImage() const { return defaultPerformerCardImage_; }
  std::int32_t playStatus() const { return playStatus_; }
  void setPlayStatus(std::int32_t status) { playStatus_ = status; }
  std::int32_t duration_inpregress() const { return durationInProgress_; }
  std::int32_t currentShowRowNumber() const { return currentShowRowNumber_; }
  void setCurrentShowRowNumber(std::int32_t rows) { currentShowRowNumber_ = rows; }
  ui::EGORefreshTableHeaderView* refreshHeaderView() const { return refreshHeaderView_.get(); }
  ui::EGORefreshTableHeaderView* refreshFooterView() const { return refreshFooterView_.get(); }
  bool durationTimerRunning() const { return durationTimer_ != nullptr; }

 protected:
  void reloadTable();
  std::shared_ptr<VirtualRecordingListViewController> self();
  RecordingScreensHost& host() const { return RecordingScreensHost::shared(); }
  // The page of the local recordings a tip row opens (the list that shows a tip says which).
  void setTipPage(std::int32_t page) { tipPage_ = page; }

 private:
  std::shared_ptr<ui::TableViewCell> tipRow(ui::TableView& table, const std::string& text);
  std::shared_ptr<ui::TableViewCell> noShareRow(ui::TableView& table);
  void placeFooter();
  // The refresh view a drag of the table belongs to.
  ui::EGORefreshTableHeaderView* refreshViewFor(const ui::ScrollView& scrollView);
  void stopDurationTimer();

  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::View> nothingToShowView_;
  std::map<std::int32_t, ShownUser> userInfoUiArray_;
  std::map<std::string, std::shared_ptr<const ui::Image>> performerCardImageDict_;
  std::shared_ptr<const ui::Image> defaultImage_, defaultPerformerCardImage_, bubbleImage_, bubbleDownImage_;
  std::int32_t playStatus_ = 0;
  std::int32_t tipPage_ = 0;
  std::int32_t durationInProgress_ = 0;
  std::int32_t currentShowRowNumber_ = 0;
  std::shared_ptr<ui::EGORefreshTableHeaderView> refreshHeaderView_, refreshFooterView_;
  bool headerLoading_ = false, footerLoading_ = false;
  // How many rows the list held when the service said there are no more (none: not said since the
  // last first page).
  std::optional<std::size_t> endOfList_;
  std::shared_ptr<Timer> durationTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva
