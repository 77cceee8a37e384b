#include "recordings/ui/MyFollowedListViewController.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocSignals.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "recordings/ui/RecordingViews.h"

namespace zorva {
namespace {

namespace c = ui::style::color;
constexpr double kFollowedBarHeight = 44, kCountsHeight = 32;
constexpr const char* kPersonCell = "FollowedPersonCell";
constexpr int kPlaceTag = 4301;

RecordingScreensHost& followedHost() { return RecordingScreensHost::shared(); }

}  // namespace

MyFollowedListViewController::MyFollowedListViewController() : ui::ViewController("MyFollowedListViewController") {}

MyFollowedListViewController::~MyFollowedListViewController() {
  *alive_ = false;
  SignalSocFollowListAck::defaultInstance().disconnectAll(this);
  SignalSocFansListAck::defaultInstance().disconnectAll(this);
  SignalSocFollowAddAck::defaultInstance().disconnectAll(this);
  SignalSocFollowRemoveAck::defaultInstance().disconnectAll(this);
  SignalSocFansCountAck::defaultInstance().disconnectAll(this);
  SignalSocFollowCountByUser::defaultInstance().disconnectAll(this);
  SignalSocRecordingCountByUser::defaultInstance().disconnectAll(this);
  SignalSocMicqueueStatusAck::defaultInstance().disconnectAll(this);
  if (table_) {
    table_->setDelegate({});
    table_->setDataSource({});
  }
}

void MyFollowedListViewController::setUid(std::int32_t uid) {
  uid_ = uid;
  if (isViewLoaded()) ask();
}

void MyFollowedListViewController::setNTableMode(std::int32_t mode) {
  mode_ = mode == kFans ? kFans : kFollowed;
  if (isViewLoaded()) ask();
}

std::string MyFollowedListViewController::title() const {
  const bool mine = followedHost().myUid && uid_ == followedHost().myUid();
  return fmt::format("{}的{}", mine ? "我" : "TA", mode_ == kFans ? "粉丝" : "关注");
}

void MyFollowedListViewController::loadView() {
  const auto frame = ui::Application::shared().applicationFrame();
  const double width = frame.size.width;
  auto root = std::make_shared<ui::View>(ui::Rect::make(0, 0, width, frame.size.height));
  root->setBackgroundColor(c::page);
  auto [bar, back] = recui::titleBar(width, kFollowedBarHeight, title());
  root->addSubview(bar);
  titleLabel_ = std::dynamic_pointer_cast<ui::Label>(bar->subviews().front());
  backButton_ = back;
  backButton_->addAction([this](ui::Control&) { backButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  counts_ = recui::label(ui::Rect::make(12, kFollowedBarHeight, width - 24, kCountsHeight),
                         ui::style::fontSize::footnote, c::textSecondary);
  root->addSubview(counts_);
  const double top = kFollowedBarHeight + kCountsHeight;
  table_ = std::make_shared<ui::TableView>(ui::Rect::make(0, top, width, frame.size.height - top));
  table_->setBackgroundColor(c::page);
  root->addSubview(table_);
  nothing_ = recui::label(ui::Rect::make(0, top + 60, width, 24), ui::style::fontSize::body, c::textSecondary,
                          ui::TextAlignment::Center);
  root->addSubview(nothing_);
  setView(root);
}

void MyFollowedListViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<MyFollowedListViewController>(shared_from_this());
  table_->setDataSource(self);
  table_->setDelegate(self);
  using Self = MyFollowedListViewController;
  SignalSocFollowListAck::defaultInstance().connect(self, &Self::onFollowListAck);
  SignalSocFansListAck::defaultInstance().connect(self, &Self::onFansListAck);
  SignalSocFollowAddAck::defaultInstance().connect(self, &Self::onFollowChanged);
  SignalSocFollowRemoveAck::defaultInstance().connect(self, &Self::onFollowChanged);
  SignalSocFansCountAck::defaultInstance().connect(self, &Self::onFansCountAck);
  SignalSocFollowCountByUser::defaultInstance().connect(self, &Self::onFollowCountAck);
  SignalSocRecordingCountByUser::defaultInstance().connect(self, &Self::onRecordCountAck);
  SignalSocMicqueueStatusAck::defaultInstance().connect(self, &Self::onMicStatusAck);
  ask();
}

// Shows what the cache holds and asks the service for the list and the counts.
void MyFollowedListViewController::ask() {
  if (titleLabel_) titleLabel_->setText(title());
  peopleCount_.reset();
  recordCount_.reset();
  reloadList();
  auto* soc = followedHost().socBiz();
  if (!soc || uid_ == 0) return;
  if (mode_ == kFans) {
    soc->queryFansListForUser(uid_, 0, kFansPage);
    soc->queryFansCount(uid_);
  } else {
    soc->queryFollowListForUser(uid_, 0, 0);
    soc->queryFollowCountForUser(uid_);
  }
  soc->queryRecordCountForUser(uid_);
}

void MyFollowedListViewController::backButtonPressed() {
  if (auto* facade = getStaticSwitchViewController()) facade->switchFromMyFollowedListView();
}

void MyFollowedListViewController::reloadList() {
  people_.clear();
  if (auto* files = followedHost().fileService(); files && uid_ != 0) {
    if (mode_ == kFans) {
      for (const auto fan : files->getFansList(uid_).value_or(FileService::IdList{}))
        people_.push_back(static_cast<std::int32_t>(fan));
    } else {
      people_ = files->getFollowList(uid_).value_or(FileService::UidList{});
    }
  }
  if (!isViewLoaded()) return;
  nothing_->setText(mode_ == kFans ? kNoFans : kNobodyFollowed);
  nothing_->setHidden(!people_.empty());
  showCounts();
  table_->reloadData();
  askWhereTheyAre();
}

// Asks where the listed people are, once for each new list.
void MyFollowedListViewController::askWhereTheyAre() {
  if (people_.empty() || people_ == askedWhere_) return;
  auto* soc = followedHost().socBiz();
  if (!soc) return;
  askedWhere_ = people_;
  soc->queryMicStatus(people_);
}

void MyFollowedListViewController::onMicStatusAck(const bool& ok,
                                                  const std::vector<pb::MicqueueStatusAck_MicqueueStatus>& statuses) {
  if (!ok) return;
  bool ours = false;
  for (const auto& status : statuses) {
    const auto peer = static_cast<std::int32_t>(status.peer());
    if (std::find(people_.begin(), people_.end(), peer) == people_.end()) continue;
    places_[peer] = Place{static_cast<std::int32_t>(status.sid()), static_cast<std::int32_t>(status.micqueue())};
    ours = true;
  }
  if (ours && isViewLoaded()) table_->reloadData();
}

std::string MyFollowedListViewController::whereIs(std::int32_t uid) const {
  const auto place = places_.find(uid);
  if (place == places_.end()) return {};
  if (place->second.micqueue == 1) return kOnMic;
  return place->second.sid != 0 ? kInChannel : "";
}

std::string MyFollowedListViewController::detailOf(std::int32_t uid) {
  auto* soc = followedHost().socBiz();
  const bool followed = soc && uid != followedHost().myUid() && soc->isUserFollowed(uid) == 0;
  std::string detail = whereIs(uid);
  if (followed) detail += detail.empty() ? kFollowedMark : std::string(" ") + kFollowedMark;
  return detail;
}

void MyFollowedListViewController::showCounts() {
  if (!counts_) return;
  std::string text = fmt::format("{} {}", mode_ == kFans ? "粉丝" : "关注",
                                 peopleCount_.value_or(static_cast<std::int32_t>(people_.size())));
  if (recordCount_) text += fmt::format("    录音 {}", *recordCount_);
  counts_->setText(text);
}

std::string MyFollowedListViewController::nameOf(std::int32_t uid) {
  if (followedHost().user) {
    std::weak_ptr<bool> alive = alive_;
    auto shown = followedHost().user(uid, [this, alive] {
      if (alive.lock() && isViewLoaded()) table_->reloadData();
    });
    if (shown && !shown->nickname.empty()) return shown->nickname;
  }
  return std::to_string(uid);
}

std::vector<std::string> MyFollowedListViewController::rowLines() {
  std::vector<std::string> lines;
  for (const auto uid : people_) {
    const auto detail = detailOf(uid);
    lines.push_back(detail.empty() ? nameOf(uid) : nameOf(uid) + " " + detail);
  }
  return lines;
}

// ---- results

void MyFollowedListViewController::onFollowListAck() {
  if (mode_ == kFollowed) reloadList();
}

void MyFollowedListViewController::onFansListAck(const std::int32_t& uid, const std::int32_t&,
                                                 const std::vector<std::uint64_t>&) {
  if (mode_ == kFans && uid == uid_) reloadList();
}

// A follow of the signed-in user changed: the marks change, and so do the lists that hold them.
void MyFollowedListViewController::onFollowChanged(const bool& ok, const std::int32_t&) {
  if (!ok) return;
  auto* soc = followedHost().socBiz();
  const bool mine = followedHost().myUid && uid_ == followedHost().myUid();
  if (soc && mine && mode_ == kFollowed) soc->queryFollowListForUser(uid_, 0, 0);
  reloadList();
}

void MyFollowedListViewController::onFansCountAck(const std::int32_t& uid, const std::int32_t& count) {
  if (uid != uid_ || mode_ != kFans) return;
  peopleCount_ = count;
  showCounts();
}

void MyFollowedListViewController::onFollowCountAck(const std::int32_t& uid, const std::int32_t& count) {
  if (uid != uid_ || mode_ != kFollowed) return;
  peopleCount_ = count;
  showCounts();
}

void MyFollowedListViewController::onRecordCountAck(const std::int32_t& uid, const std::int32_t& count) {
  if (uid != uid_) return;
  recordCount_ = count;
  showCounts();
}

// ---- table

int MyFollowedListViewController::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(people_.size());
}

std::shared_ptr<ui::TableViewCell> MyFollowedListViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                      ui::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier(kPersonCell);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Value1, kPersonCell);
    // Where the person is, between the name and the follow mark.
    auto place = recui::label(ui::Rect::make(140, 0, 90, kRowHeight), ui::style::fontSize::footnote, c::brand);
    place->setTag(kPlaceTag);
    cell->contentView().addSubview(place);
  }
  const auto row = static_cast<std::size_t>(path.row);
  if (row >= people_.size()) return cell;
  const auto uid = people_[row];
  cell->textLabel()->setText(nameOf(uid));
  cell->textLabel()->setTextColor(c::text);
  cell->textLabel()->setFont(ui::Font::system(ui::style::fontSize::body));
  auto* soc = followedHost().socBiz();
  const bool followed = soc && uid != followedHost().myUid() && soc->isUserFollowed(uid) == 0;
  cell->detailTextLabel()->setText(followed ? kFollowedMark : "");
  if (auto* place = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kPlaceTag))) place->setText(whereIs(uid));
  cell->detailTextLabel()->setTextColor(c::textSecondary);
  cell->detailTextLabel()->setFont(ui::Font::system(ui::style::fontSize::footnote));
  return cell;
}

std::optional<double> MyFollowedListViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
  return kRowHeight;
}

std::optional<ui::IndexPath> MyFollowedListViewController::willSelectRowAtIndexPath(ui::TableView&,
                                                                                   ui::IndexPath path) {
  const auto row = static_cast<std::size_t>(path.row);
  if (row < people_.size()) {
    if (auto* facade = getStaticSwitchViewController()) facade->showFriendOrStrangerInfoViewByUid(people_[row]);
  }
  return std::nullopt;
}

}  // namespace zorva
