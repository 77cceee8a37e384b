#include "recordings/ui/LocalRecordingListViewController.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundation/device/DisplayText.h"
#include "foundation/logging/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocSignals.h"
#include "recordings/ui/AudioClipSliderContainer.h"
#include "recordings/ui/EditAudioViewContainer.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "recordings/ui/RecordingViews.h"

namespace zorva {
namespace {

namespace c = ui::style::color;
constexpr double kLocalBarHeight = 44, kLocalTabHeight = 36;
constexpr const char* kLocalCell = "LocalRecordingCell";

RecordingScreensHost& localHost() { return RecordingScreensHost::shared(); }

}  // namespace

LocalRecordingListViewController::LocalRecordingListViewController()
    : ui::ViewController("LocalRecordingListViewController") {}

LocalRecordingListViewController::~LocalRecordingListViewController() {
  SignalSocRecordingPublishAck::defaultInstance().disconnectAll(this);
  if (auto uploads = localHost().uploads()) {
    uploads->signalChannelRecordUploadProgress().disconnectAll(this);
    uploads->signalChannelRecordUploaded().disconnectAll(this);
    uploads->signalStartUpload().disconnectAll(this);
    uploads->signalUploadFailed().disconnectAll(this);
  }
  if (table_) {
    table_->setDelegate({});
    table_->setDataSource({});
  }
}

void LocalRecordingListViewController::setNCurrentSelectedView(std::int32_t page) {
  page_ = std::clamp(page, static_cast<std::int32_t>(kUnpublished), static_cast<std::int32_t>(kUploaded));
  if (isViewLoaded()) showPage();
}

void LocalRecordingListViewController::loadView() {
  const auto frame = ui::Application::shared().applicationFrame();
  const double width = frame.size.width;
  auto root = std::make_shared<ui::View>(ui::Rect::make(0, 0, width, frame.size.height));
  root->setBackgroundColor(c::page);
  auto [bar, back] = recui::titleBar(width, kLocalBarHeight, kTitle);
  root->addSubview(bar);
  backButton_ = back;
  backButton_->addAction([this](ui::Control&) { backButtonPressed(); }, ui::ControlEvent::TouchUpInside);

  auto strip = std::make_shared<ui::View>(ui::Rect::make(0, kLocalBarHeight, width, kLocalTabHeight));
  strip->setBackgroundColor(c::surface);
  root->addSubview(strip);
  const double tabWidth = width / 3;
  for (std::int32_t i = 0; i < 3; ++i) {
    auto tab = std::make_shared<ui::Button>(ui::Rect::make(i * tabWidth, 0, tabWidth, kLocalTabHeight));
    tab->setTitle(kPageTitles[i], ui::ControlState::Normal);
    tab->titleLabel().setFont(ui::Font::system(ui::style::fontSize::footnote));
    tab->addAction([this, i](ui::Control&) { pageButtonPressed(i); }, ui::ControlEvent::TouchUpInside);
    strip->addSubview(tab);
    pageButtons_.push_back(tab);
  }

  const double top = kLocalBarHeight + kLocalTabHeight;
  table_ = std::make_shared<ui::TableView>(ui::Rect::make(0, top, width, frame.size.height - top));
  table_->setBackgroundColor(c::page);
  root->addSubview(table_);
  nothing_ = recui::label(ui::Rect::make(0, top + 60, width, 24), ui::style::fontSize::body, c::textSecondary,
                          ui::TextAlignment::Center);
  nothing_->setText(kNothing);
  root->addSubview(nothing_);
  setView(root);
}

void LocalRecordingListViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<LocalRecordingListViewController>(shared_from_this());
  table_->setDataSource(self);
  table_->setDelegate(self);
  using Self = LocalRecordingListViewController;
  SignalSocRecordingPublishAck::defaultInstance().connect(self, &Self::onPublishAck);
  if (auto uploads = localHost().uploads()) {
    uploads->signalChannelRecordUploadProgress().connect(self, &Self::onUploadProgress);
    uploads->signalStartUpload().connect(self, &Self::onUploadChanged);
    uploads->signalUploadFailed().connect(self, &Self::onUploadChanged);
  }
  showPage();
}

void LocalRecordingListViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  reloadList();
}

void LocalRecordingListViewController::showPage() {
  for (std::size_t i = 0; i < pageButtons_.size(); ++i) {
    const bool current = static_cast<std::int32_t>(i) == page_;
    pageButtons_[i]->setTitleColor(current ? c::brand : c::textSecondary, ui::ControlState::Normal);
  }
  reloadList();
}

void LocalRecordingListViewController::pageButtonPressed(std::int32_t page) { setNCurrentSelectedView(page); }

void LocalRecordingListViewController::backButtonPressed() {
  // A take still open in the edit panel is closed with the page, kept as it was.
  if (editPanel_) {
    editPanel_->clipSlider().setFileName(std::nullopt);
    editPanel_->removeFromSuperview();
    editPanel_.reset();
  }
  if (auto* facade = getStaticSwitchViewController()) facade->switchFromLocalRecordListView();
}

void LocalRecordingListViewController::reloadList() {
  records_.clear();
  if (auto* files = localHost().fileService()) {
    const auto me = localHost().myUid ? localHost().myUid() : 0;
    switch (page_) {
      case kUnpublished: records_ = files->GetLocalRecordingList(me); break;
      case kUploading: records_ = files->GetLocalUploadingRecordingList(me); break;
      default: records_ = files->GetLocalUploadedRecordingList(me); break;
    }
  }
  // The newest first.
  std::stable_sort(records_.begin(), records_.end(),
                   [](const RecordingInfoCoder& a, const RecordingInfoCoder& b) { return a.createTime > b.createTime; });
  if (!isViewLoaded()) return;
  nothing_->setHidden(!records_.empty());
  table_->reloadData();
}

std::string LocalRecordingListViewController::stateOf(const RecordingInfoCoder& record) const {
  if (page_ == kUnpublished) return "";
  if (page_ == kUploaded) return kPublishing;
  const auto path = record.recordingUrl.value_or("");
  auto uploads = localHost().uploads();
  const auto status = uploads ? uploads->queryUploadStatus(path) : -1;
  if (status == 1) return kFailed;
  if (status != 0) return kWaiting;
  const auto name = FileService::getFilenameFromPath(path);
  std::int32_t percent = static_cast<std::int32_t>(uploads->queryUPloadFileProgress(path));
  if (auto found = percents_.find(name); found != percents_.end()) percent = std::max(percent, found->second);
  return fmt::format(fmt::runtime(kUploadingPercent), std::clamp(percent, 0, 100));
}

// ---- results

void LocalRecordingListViewController::onPublishAck(const std::int32_t& result, const std::int32_t&,
                                                    const pb::RecordingInfo&) {
  // A recording left the uploaded folder: the user's published list changed at the service.
  if ((result == 0 || result == 3) && localHost().myUid) {
    if (auto* soc = localHost().socBiz()) soc->queryRecordingByPublisher(localHost().myUid(), 0, 20);
  }
  reloadList();
}

void LocalRecordingListViewController::onUploadProgress(const std::string& fileName, const std::int32_t& percent) {
  percents_[fileName] = percent;
  reloadList();
}

void LocalRecordingListViewController::onUploadChanged(const std::string&) { reloadList(); }

// ---- table

int LocalRecordingListViewController::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(records_.size());
}

std::shared_ptr<ui::TableViewCell> LocalRecordingListViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                          ui::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier(kLocalCell);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Subtitle, kLocalCell);
  const auto row = static_cast<std::size_t>(path.row);
  if (row >= records_.size()) return cell;
  const auto& record = records_[row];
  const auto title = record.title.value_or("");
  cell->textLabel()->setText(title.empty() ? std::string(kUntitled) : title);
  cell->textLabel()->setTextColor(c::text);
  cell->textLabel()->setFont(ui::Font::system(ui::style::fontSize::body));
  const auto now = ui::Application::shared().runLoop().clock()->wallNow();
  std::string detail = fmt::format("{}  {}", recordingClockText(record.duration),
                                   Utils::getDisplayTime(record.createTime, true, now));
  if (const auto state = stateOf(record); !state.empty()) detail += "  " + state;
  cell->detailTextLabel()->setText(detail);
  cell->detailTextLabel()->setTextColor(c::textSecondary);
  cell->detailTextLabel()->setFont(ui::Font::system(ui::style::fontSize::footnote));
  if (page_ == kUnpublished) {
    auto edit = recui::button(ui::Rect::make(0, 0, 56, 30), kEdit, "btn_common_zhihui32");
    edit->setTitleColor(c::text, ui::ControlState::Normal);
    edit->addAction([this, row](ui::Control&) { editButtonPressed(row); }, ui::ControlEvent::TouchUpInside);
    cell->setAccessoryView(edit);
  } else {
    cell->setAccessoryView(nullptr);
  }
  return cell;
}

std::optional<double> LocalRecordingListViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
  return kRowHeight;
}

void LocalRecordingListViewController::editButtonPressed(std::size_t row) {
  if (page_ != kUnpublished || row >= records_.size() || !isViewLoaded()) return;
  if (editPanel_) editPanel_->removeFromSuperview();
  const auto bounds = view().bounds();
  editPanel_ = EditAudioViewContainer::make(ui::Rect::make(0, bounds.size.height - EditAudioViewContainer::kHeight,
                                                           bounds.size.width, EditAudioViewContainer::kHeight));
  // A kept cut changes the recording's length: the page shows it once the panel has gone.
  editPanel_->closed = [this] { reloadList(); };
  view().addSubview(editPanel_);
  editPanel_->clipSlider().setFileName(records_[row].recordingUrl.value_or(""));
}

std::optional<ui::IndexPath> LocalRecordingListViewController::willSelectRowAtIndexPath(ui::TableView&,
                                                                                       ui::IndexPath path) {
  const auto row = static_cast<std::size_t>(path.row);
  if (row >= records_.size()) return std::nullopt;
  const auto file = records_[row].recordingUrl.value_or("");
  if (page_ == kUnpublished) {
    if (auto* facade = getStaticSwitchViewController()) facade->switchToPublishRecordView(file, 0);
  } else if (page_ == kUploading) {
    auto uploads = localHost().uploads();
    if (uploads && uploads->queryUploadStatus(file) != 0) {
      Utils::logf(LogModule::kBizClient, LogLevel::kInfo, "upload of {} tried again", FileService::getFilenameFromPath(file));
      uploads->continueUpload(FileService::getFilenameFromPath(file));
      reloadList();
    }
  }
  return std::nullopt;
}

}  // namespace zorva
