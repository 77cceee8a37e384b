#include "recordings/ui/VirtualRecordingListViewController.h"

#include <algorithm>

#include "foundation/logging/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "recordings/FileService.h"
#include "recordings/ui/RecordingListCell.h"
#include "recordings/ui/RecordingViews.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
namespace {

namespace c = ui::style::color;
int& liveLists() {
  static int count = 0;
  return count;
}

constexpr const char* kTipIdentifier = "RecordingTipRow";
constexpr const char* kNoShareIdentifier = "RecordingNoShareRow";
constexpr double kFooterHeight = 60;

}  // namespace

VirtualRecordingListViewController::VirtualRecordingListViewController() {
  ++liveLists();
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "VirtualRecordingListViewController initWithNibName,Soc List Count:{}",
              liveLists());
}

VirtualRecordingListViewController::~VirtualRecordingListViewController() {
  *alive_ = false;
  --liveLists();
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "VirtualRecordingListViewController dealloc,Soc List Count:{}",
              liveLists());
  if (liveLists() == 0) {
    Utils::log(LogModule::kUserList, LogLevel::kInfo,
               "VirtualRecordingListViewController dealloc,Soc List Count is 0, stop play soc audio");
    if (auto audio = host().audio) audio->stopPlayUrl();
  }
  stopDurationTimer();
  if (auto audio = host().audio; audio && audio->socAudioReplayDelegate() == this) audio->setSocAudioReplayDelegate(nullptr);
  if (ui::Application::hasShared()) ui::Application::shared().runLoop().cancel(this);
}

std::shared_ptr<VirtualRecordingListViewController> VirtualRecordingListViewController::self() {
  return std::static_pointer_cast<VirtualRecordingListViewController>(shared_from_this());
}

void VirtualRecordingListViewController::setTableViewInController(std::shared_ptr<ui::TableView> table) {
  table_ = std::move(table);
}

void VirtualRecordingListViewController::viewDidLoad() {
  defaultImage_ = ui::Image::named("bg_huiyin_face30.png");
  defaultPerformerCardImage_ = ui::Image::named("icon_huiyin_maipian.png");
  bubbleImage_ = ui::Image::named("bg_huiyin_qipao.png");
  bubbleDownImage_ = ui::Image::named("bg_huiyin_qipao_down.png");
  currentShowRowNumber_ = kPageRows;
  if (!table_) return;
  const double width = table_->frame().size.width;
  refreshHeaderView_ = std::make_shared<ui::EGORefreshTableHeaderView>(ui::Rect::make(0, -460, width, 460));
  refreshHeaderView_->mRefeshWhenBottomBuncing = true;
  refreshHeaderView_->setDelegate(self());
  table_->addSubview(refreshHeaderView_);
  refreshFooterView_ = std::make_shared<ui::EGORefreshTableHeaderView>(ui::Rect::make(0, 0, width, kFooterHeight));
  refreshFooterView_->mTextReleaseToUpdate = "松开获取更多...";
  refreshFooterView_->mTextFetchingUpdate = "正在获取...";
  refreshFooterView_->mTextPullDownToUpdate = "获取更多...";
  refreshFooterView_->mRefeshWhenBottomBuncing = true;
  refreshFooterView_->setDelegate(self());
  refreshFooterView_->setHidden(true);
  table_->addSubview(refreshFooterView_);
}

int VirtualRecordingListViewController::numberOfRowsInSection(ui::TableView&, int) {
  const auto rows = getRecordingIdList();
  if (!rows) return 0;
  const auto count = static_cast<std::int32_t>(rows->size());
  if (currentShowRowNumber_ > count) currentShowRowNumber_ = count;
  return std::min(count, currentShowRowNumber_);
}

std::shared_ptr<ui::TableViewCell> VirtualRecordingListViewController::tipRow(ui::TableView& table,
                                                                             const std::string& text) {
  auto cell = table.dequeueReusableCellWithIdentifier(kTipIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, kTipIdentifier);
    cell->setFrame(ui::Rect::make(0, 0, table.frame().size.width, kTipRowHeight));
    auto background = recui::picture(ui::Rect::make(0, 0, table.frame().size.width, kTipRowHeight), "");
    background->setImage(recui::stretched("bg_conv_tipsbg.png", 20, 20));
    cell->contentView().addSubview(background);
    cell->contentView().addSubview(recui::picture(ui::Rect::make(10, 3, 24, 24), "icon_huiyin_luyinji.png"));
    auto label = recui::label(ui::Rect::make(40, 5, table.frame().size.width - 70, 20), ui::style::fontSize::footnote,
                              c::text);
    label->setTag(1);
    cell->contentView().addSubview(label);
    cell->contentView().addSubview(
        recui::picture(ui::Rect::make(table.frame().size.width - 20, 8, 8, 13), "icon_huiyin_tips_jt.png"));
  }
  if (auto* label = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(1))) label->setText(text);
  return cell;
}

std::shared_ptr<ui::TableViewCell> VirtualRecordingListViewController::noShareRow(ui::TableView& table) {
  auto cell = table.dequeueReusableCellWithIdentifier(kNoShareIdentifier);
  if (cell) return cell;
  cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, kNoShareIdentifier);
  const double width = table.frame().size.width;
  cell->setFrame(ui::Rect::make(0, 0, width, kNoShareRowHeight));
  cell->contentView().addSubview(recui::picture(ui::Rect::make(width / 2 - 10, 10, 20, 20), "icon_huiyin_kong_jt.png"));
  auto grey = recui::label(ui::Rect::make(0, 40, width, 20), 14, ui::Color::rgb255(165, 171, 178),
                           ui::TextAlignment::Center);
  grey->setText(kNoShareGrey);
  cell->contentView().addSubview(grey);
  auto orange = recui::label(ui::Rect::make(width / 2 - 10, 40, 90, 20), 14, ui::Color::rgb255(226, 120, 62));
  orange->setText(kNoShareOrange);
  cell->contentView().addSubview(orange);
  return cell;
}

std::shared_ptr<ui::TableViewCell> VirtualRecordingListViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                           ui::IndexPath path) {
  const auto rows = getRecordingIdList();
  if (!rows || path.row < 0 || static_cast<std::size_t>(path.row) >= rows->size()) {
    return std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "");
  }
  const auto& item = (*rows)[static_cast<std::size_t>(path.row)];
  std::shared_ptr<ui::TableViewCell> made;
  if (const auto* text = std::get_if<std::string>(&item)) {
    made = tipRow(table, *text);
  } else if (std::holds_alternative<NoShareYet>(item)) {
    made = noShareRow(table);
  } else {
    const auto id = std::get<std::uint64_t>(item);
    auto cell = std::dynamic_pointer_cast<RecordingListCell>(
        table.dequeueReusableCellWithIdentifier(RecordingListCell::kReuseIdentifier));
    if (!cell) {
      cell = std::make_shared<RecordingListCell>();
      cell->userIconImageView().setClipsToBounds(true);
      cell->connectSignals();
    }
    auto* files = host().fileService();
    cell->resetForRow(*this);
    cell->recordingId = static_cast<std::int64_t>(id);
    cell->recordingInfo = files ? files->getRecordingInfo(id) : std::nullopt;
    if (!cell->recordingInfo) Utils::logf(LogModule::kUserList, LogLevel::kInfo, "RecordingInfo is nil!!!!id={}", id);
    cell->friendCommentIdList = files ? files->getCommentedFriendListForRecording(id) : std::nullopt;
    cell->commentIdList = files ? files->getCommentIdList(id) : std::nullopt;
    cell->commentDict = files ? files->getCommentInfoDict(id) : std::nullopt;
    cell->inSubscribeListView = isInSubscribeListView();
    cell->viewController = this;
    cell->row = path.row;
    cell->doRefreshShow();
    made = cell;
  }
  // The footer offers more rows at the last one shown, unless the service said there are no more
  // beyond the rows the list holds.
  const bool atTheEnd = endOfList_ && rows->size() <= *endOfList_;
  if (path.row == currentShowRowNumber_ - 1 && currentShowRowNumber_ >= kPageRows && !atTheEnd) placeFooter();
  return made;
}

void VirtualRecordingListViewController::placeFooter() {
  if (!refreshFooterView_ || !table_) return;
  auto frame = refreshFooterView_->frame();
  frame.origin.y = table_->contentSize().height;
  refreshFooterView_->setFrame(frame);
  refreshFooterView_->setHidden(false);
}

std::optional<double> VirtualRecordingListViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath path) {
  const auto rows = getRecordingIdList();
  if (!rows || static_cast<std::size_t>(path.row) >= rows->size()) return 0.0;
  const auto& item = (*rows)[static_cast<std::size_t>(path.row)];
  if (std::holds_alternative<std::string>(item)) return kTipRowHeight;
  if (std::holds_alternative<NoShareYet>(item)) return kNoShareRowHeight;
  const auto id = std::get<std::uint64_t>(item);
  auto* files = host().fileService();
  if (files && files->isRecordingExists(id)) return kRecordingRowHeight;
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "Record not exist in FileService,Height=0, id={}", id);
  return 0.0;
}

std::optional<ui::IndexPath> VirtualRecordingListViewController::willSelectRowAtIndexPath(ui::TableView&,
                                                                                        ui::IndexPath path) {
  const auto rows = getRecordingIdList();
  if (!rows || static_cast<std::size_t>(path.row) >= rows->size()) return std::nullopt;
  const auto& item = (*rows)[static_cast<std::size_t>(path.row)];
  auto* facade = getStaticSwitchViewController();
  if (std::holds_alternative<std::string>(item)) {
    if (facade) facade->switchToLocalRecordListView(tipPage_);
  } else if (const auto* id = std::get_if<std::uint64_t>(&item)) {
    auto* files = host().fileService();
    if (auto record = files ? files->getRecordingInfo(*id) : std::nullopt; record && facade) {
      facade->switchToRecordingDetailViewController(record->encode());
    }
  }
  return std::nullopt;
}

ui::EGORefreshTableHeaderView* VirtualRecordingListViewController::refreshViewFor(const ui::ScrollView& scrollView) {
  // Below the top, with more rows to load, a pull past the bottom is the footer's: it loads the
  // next rows. Otherwise the header refreshes (also from the bottom of a list that has no footer).
  const bool footerShown = refreshFooterView_ && !refreshFooterView_->hidden();
  if (refreshHeaderView_) refreshHeaderView_->mRefeshWhenBottomBuncing = !footerShown;
  if (footerShown && (scrollView.contentOffset().y > 0 || footerLoading_)) return refreshFooterView_.get();
  return refreshHeaderView_.get();
}

void VirtualRecordingListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (auto* view = refreshViewFor(scrollView)) view->egoRefreshScrollViewDidScroll(scrollView);
}

void VirtualRecordingListViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
  if (auto* view = refreshViewFor(scrollView)) view->egoRefreshScrollViewDidEndDragging(scrollView);
}

// On the desktop the wheel and the paging keys reach the end without a pull: the footer loads the
// next rows from there too.
void VirtualRecordingListViewController::scrollViewDidScrollToBottomByWheel(ui::ScrollView& scrollView) {
  if (auto* view = refreshViewFor(scrollView); view != nullptr && view == refreshFooterView_.get()) {
    view->egoRefreshScrollViewDidScrollToBottomByWheel(scrollView);
  }
}

void VirtualRecordingListViewController::egoRefreshTableHeaderDidTriggerRefresh(ui::EGORefreshTableHeaderView& header) {
  reloadTableViewDataSource(header);
}

bool VirtualRecordingListViewController::egoRefreshTableHeaderDataSourceIsLoading(ui::EGORefreshTableHeaderView& header) {
  return &header == refreshFooterView_.get() ? footerLoading_ : headerLoading_;
}

void VirtualRecordingListViewController::reloadTableViewDataSource(ui::EGORefreshTableHeaderView& view) {
  if (&view == refreshFooterView_.get()) {
    footerLoading_ = true;
    fetchMore(currentShowRowNumber_ + 10);
  } else {
    headerLoading_ = true;
    refreshListArrayFromServer();
  }
}

void VirtualRecordingListViewController::doneLoadingTableViewData(ui::EGORefreshTableHeaderView& view) {
  if (&view == refreshFooterView_.get()) {
    footerLoading_ = false;
    view.setHidden(true);
  } else {
    headerLoading_ = false;
  }
  reloadTable();
  if (table_) view.egoRefreshScrollViewDataSourceDidFinishedLoading(*table_);
}

void VirtualRecordingListViewController::fetchMoreOver(const std::int32_t& result, const std::int32_t& start) {
  switch (result) {
    case 0:
      Utils::logf(LogModule::kUserList, LogLevel::kInfo, "fetchMoreOver Success result:{} fromIndex:{}", result, start);
      reloadListFromFile();
      if (start == 0) endOfList_.reset();  // a first page starts over: its end is not known yet
      currentShowRowNumber_ = std::max(currentShowRowNumber_, start == 0 ? kPageRows : start + 10);
      reloadTable();
      break;
    case 1:
      Utils::logf(LogModule::kUserList, LogLevel::kInfo, "fetchMoreOver Fail result:{} fromIndex:{}", result, start);
      break;
    case 2:
      Utils::logf(LogModule::kUserList, LogLevel::kInfo, "fetchMoreOver Timeout result:{} fromIndex:{}", result, start);
      break;
    case 3:
      if (start != 0) host().warning(kLoginFirst);
      break;
    case 4:
      Utils::logf(LogModule::kUserList, LogLevel::kInfo, "fetchMoreOver no more data result:{} fromIndex:{}", result,
                  start);
      if (const auto rows = getRecordingIdList()) endOfList_ = rows->size();
      break;
    default:
      break;
  }
  if (refreshHeaderView_) doneLoadingTableViewData(*refreshHeaderView_);
  if (refreshFooterView_) doneLoadingTableViewData(*refreshFooterView_);
}

void VirtualRecordingListViewController::showHideNothingToShow(const std::optional<RecordingRows>& rows) {
  if (!nothingToShowView_) return;
  if (rows && !rows->empty()) {
    nothingToShowView_->setHidden(true);
    return;
  }
  while (!nothingToShowView_->subviews().empty()) nothingToShowView_->subviews().back()->removeFromSuperview();
  nothingToShowView_->addSubview(recui::picture(ui::Rect::make(32, 56, 250, 160), "icon_huiyin_list_no2.png"));
  nothingToShowView_->addSubview(recui::picture(ui::Rect::make(24, 230, 272, 100), "icon_huiyin_list_no3.png"));
  nothingToShowView_->setHidden(false);
}

void VirtualRecordingListViewController::reloadTable() {
  if (table_) table_->reloadData();
}

void VirtualRecordingListViewController::refreshShow() {
  auto& loop = ui::Application::shared().runLoop();
  loop.cancel(this, "refreshShow");
  std::weak_ptr<bool> alive = alive_;
  loop.performAfter(
      kRefreshDelay,
      [this, alive] {
        if (alive.lock()) reloadTable();
      },
      this, "refreshShow");
}

void VirtualRecordingListViewController::stopDurationTimer() {
  if (durationTimer_) durationTimer_->invalidate();
  durationTimer_.reset();
}

void VirtualRecordingListViewController::startDurationTimer() {
  stopDurationTimer();
  std::weak_ptr<bool> alive = alive_;
  durationTimer_ = ui::Application::shared().runLoop().scheduleTimer(kDurationTick, true, [this, alive](Timer&) {
    if (alive.lock()) durationTimeout();
  });
}

void VirtualRecordingListViewController::durationTimeout() {
  auto audio = host().audio;
  const double played = audio ? audio->getPlayUrlTime() : 0;
  durationInProgress_ = played < 0 ? 0 : static_cast<std::int32_t>(played);
  const auto soundId = audio ? audio->getSoundId() : 0;
  if (soundId == 0) {
    playStatus_ = 0;
    stopDurationTimer();
  } else {
    playStatus_ = 1;
    auto* files = host().fileService();
    if (auto record = files ? files->getRecordingInfo(static_cast<std::uint64_t>(soundId)) : std::nullopt) {
      durationInProgress_ = std::min(durationInProgress_, record->duration);
    }
  }
  if (!table_) return;
  for (auto* cell : table_->visibleCells()) {
    if (auto* row = dynamic_cast<RecordingListCell*>(cell)) row->durationTimeout();
  }
}

void VirtualRecordingListViewController::startOrStopPlaySound(const RecordingInfoCoder& record) {
  durationInProgress_ = 0;
  stopDurationTimer();
  auto audio = host().audio;
  if (!audio) return;
  if (audio->getSoundId() == record.recordingId && record.recordingId != 0) {
    playStatus_ = 0;
    Utils::logf(LogModule::kUserList, LogLevel::kInfo, "try stop in list:{}", record.recordingId);
    audio->stopPlayUrl();
    return;
  }
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "try play in list:{}", record.recordingId);
  if (audio->startPlayUrl(record.recordingUrl.value_or(""), this, static_cast<std::uint32_t>(record.duration),
                          record.recordingId)) {
    playStatus_ = 1;
    startDurationTimer();
  }
}

void VirtualRecordingListViewController::onStopped(int) {
  stopDurationTimer();
  playStatus_ = 0;
  if (auto audio = host().audio) {
    audio->stopSocReplay();
    audio->closeSocReplay();
  }
  refreshShow();
}

void VirtualRecordingListViewController::backButtonPressed() {
  stopDurationTimer();
  if (auto audio = host().audio; audio && audio->socAudioReplayDelegate() == this) audio->setSocAudioReplayDelegate(nullptr);
}

}  // namespace zorva
