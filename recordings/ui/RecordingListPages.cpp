#include "recordings/ui/RecordingListPages.h"

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocSignals.h"
#include "recordings/ui/LocalRecordingListViewController.h"
#include "recordings/ui/RecordingViews.h"

namespace zorva {
namespace {

// One element of an empty view: a picture or a grey or orange label.
struct EmptyElement {
  enum Kind { Picture, Grey, Orange } kind;
  ui::Rect frame;
  const char* content;
};

void buildEmptyView(ui::View& view, std::initializer_list<EmptyElement> elements) {
  while (!view.subviews().empty()) view.subviews().back()->removeFromSuperview();
  for (const auto& element : elements) {
    if (element.kind == EmptyElement::Picture) {
      view.addSubview(recui::picture(element.frame, element.content));
      continue;
    }
    auto label = recui::label(element.frame, 14, element.kind == EmptyElement::Grey ? kEmptyGrey : kEmptyOrange,
                              ui::TextAlignment::Center);
    label->setMinimumFontSize(12);
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreak::CharacterWrap);
    label->setText(element.content);
    view.addSubview(label);
  }
  view.setHidden(false);
}

}  // namespace

std::optional<RecordingRows> recordingRowsOf(const std::optional<std::vector<std::uint64_t>>& ids) {
  if (!ids) return std::nullopt;
  RecordingRows rows;
  for (const auto id : *ids) rows.emplace_back(id);
  return rows;
}

// ---- paging shared by the four lists

void PagedRecordingListController::refreshListArrayFromServer() {
  query(0, kPageRows, true);
  setCurrentShowRowNumber(kPageRows);
}

void PagedRecordingListController::fetchMore(std::int32_t toRows) {
  const auto current = currentShowRowNumber();
  if (logsFetchMore()) {
    Utils::logf(LogModule::kUserList, LogLevel::kInfo, "Call fetchMore current:{} toIndex:{}", current, toRows);
  }
  query(current, toRows - current, false);
}

// ---- hot

HotestListViewController::~HotestListViewController() { SignalSocHotSegNotify::defaultInstance().disconnectAll(this); }

void HotestListViewController::viewDidLoad() {
  VirtualRecordingListViewController::viewDidLoad();
  SignalSocHotSegNotify::defaultInstance().connect(asList(), &VirtualRecordingListViewController::fetchMoreOver);
  query(0, kPageRows, true);
}

std::optional<RecordingRows> HotestListViewController::getRecordingIdList() {
  showHideNothingToShow(hotestIdArray_);
  return hotestIdArray_;
}

void HotestListViewController::reloadListFromFile() {
  auto* files = host().fileService();
  hotestIdArray_ = recordingRowsOf(files ? files->getHotestIdList() : std::nullopt);
}

void HotestListViewController::query(std::int32_t start, std::int32_t count, bool refresh) {
  if (auto* soc = host().socBiz()) soc->queryHotListDetail(start, count, kPrefetch, refresh);
}

// ---- latest

LatestListViewController::~LatestListViewController() {
  SignalSocLatestSegNotify::defaultInstance().disconnectAll(this);
  SignalSocRecordingPublishAck::defaultInstance().disconnectAll(this);
}

void LatestListViewController::viewDidLoad() {
  VirtualRecordingListViewController::viewDidLoad();
  SignalSocLatestSegNotify::defaultInstance().connect(asList(), &VirtualRecordingListViewController::fetchMoreOver);
  SignalSocRecordingPublishAck::defaultInstance().connect(this, &LatestListViewController::onPublishAck);
  query(0, kPageRows, true);
}

void LatestListViewController::onPublishAck(const std::int32_t& result, const std::int32_t&, const pb::RecordingInfo&) {
  if (result == 0) refreshListArrayFromServer();
}

std::optional<RecordingRows> LatestListViewController::getRecordingIdList() {
  showHideNothingToShow(latestIdArray_);
  return latestIdArray_;
}

void LatestListViewController::reloadListFromFile() {
  auto* files = host().fileService();
  latestIdArray_ = recordingRowsOf(files ? files->getLatestIdList() : std::nullopt);
}

void LatestListViewController::query(std::int32_t start, std::int32_t count, bool refresh) {
  if (auto* soc = host().socBiz()) soc->queryRecentListDetail(start, count, kPrefetch, refresh);
}

// ---- subscribed

SubscribeListViewController::~SubscribeListViewController() {
  SignalSocFollowListAck::defaultInstance().disconnectAll(this);
  SignalSocSubscribeListPageNotify::defaultInstance().disconnectAll(this);
}

void SubscribeListViewController::viewDidLoad() {
  VirtualRecordingListViewController::viewDidLoad();
  SignalSocFollowListAck::defaultInstance().connect(this, &SubscribeListViewController::onFollowListAck);
  SignalSocSubscribeListPageNotify::defaultInstance().connect(asList(), &VirtualRecordingListViewController::fetchMoreOver);
  if (!host().isGuest()) query(0, kPageRows, true);
}

void SubscribeListViewController::onFollowListAck() { reloadTable(); }

void SubscribeListViewController::showEmptyView() {
  if (!nothingToShowView()) return;
  buildEmptyView(*nothingToShowView(), {
                                           {EmptyElement::Picture, ui::Rect::make(116, 35, 84, 84), "icon_huiyin_kong_i2.png"},
                                           {EmptyElement::Grey, ui::Rect::make(0, 129, 320, 20), kNobody},
                                           {EmptyElement::Grey, ui::Rect::make(0, 159, 320, 20), kGoListen},
                                           {EmptyElement::Orange, ui::Rect::make(63, 159, 80, 20), kHotListName},
                                           {EmptyElement::Picture, ui::Rect::make(24, 189, 272, 100), "icon_huiyin_list_no3.png"},
                                       });
}

std::optional<RecordingRows> SubscribeListViewController::getRecordingIdList() {
  if (!subscribeIdArray_ || subscribeIdArray_->empty()) {
    showEmptyView();
  } else if (nothingToShowView()) {
    nothingToShowView()->setHidden(true);
  }
  return subscribeIdArray_;
}

void SubscribeListViewController::reloadListFromFile() {
  auto* files = host().fileService();
  subscribeIdArray_ = recordingRowsOf(files ? files->getSubscriberRecordingList(host().myUid()) : std::nullopt);
}

void SubscribeListViewController::query(std::int32_t start, std::int32_t count, bool refresh) {
  if (auto* soc = host().socBiz()) soc->querySubscribeListDetail(start, count, kPrefetch, refresh);
}

// ---- own

MyListViewController::~MyListViewController() {
  SignalSocHisPageNotify::defaultInstance().disconnectAll(this);
  SignalSocRecordingPublishAck::defaultInstance().disconnectAll(this);
  if (auto uploads = host().uploads()) {
    uploads->signalUploadFailed().disconnectAll(this);
    uploads->signalStartUpload().disconnectAll(this);
  }
}

std::int32_t MyListViewController::ownerUid() const { return ownerUid_ != 0 ? ownerUid_ : host().myUid(); }

bool MyListViewController::isOwn() const { return ownerUid_ == 0 || ownerUid_ == host().myUid(); }

void MyListViewController::viewDidLoad() {
  VirtualRecordingListViewController::viewDidLoad();
  SignalSocHisPageNotify::defaultInstance().connect(this, &MyListViewController::onPageNotify);
  query(0, kPageRows, true);
  SignalSocRecordingPublishAck::defaultInstance().connect(this, &MyListViewController::onPublishAck);
  // The service's list of the person's published recordings (asked by the local page after a
  // publish) is not listened to: the publish answer above asks the first page again, and that
  // page's notice redraws the rows from the same stored list.
  if (auto uploads = host().uploads()) {
    uploads->signalUploadFailed().connect(this, &MyListViewController::onUploadFail);
    uploads->signalStartUpload().connect(this, &MyListViewController::onUploadStart);
  }
}

void MyListViewController::onPageNotify(const std::int32_t& result, const std::int32_t& start) {
  auto* soc = host().socBiz();
  const auto served = soc ? soc->hisListOwner() : 0;
  if (served != 0 && served != ownerUid()) return;  // a page of another user's list
  fetchMoreOver(result, start);
}

void MyListViewController::showOwnEmptyView(const std::optional<RecordingRows>& rows) {
  if (!nothingToShowView()) return;
  if (rows && !rows->empty()) {
    nothingToShowView()->setHidden(true);
    return;
  }
  if (!isOwn()) {
    // Nothing of another user's invites the signed-in user to record.
    performButton_.reset();
    buildEmptyView(*nothingToShowView(), {
                                             {EmptyElement::Picture, ui::Rect::make(116, 35, 84, 84), "icon_huiyin_kong_i1.png"},
                                             {EmptyElement::Grey, ui::Rect::make(0, 129, 320, 20), kTheyShareNothing},
                                         });
    return;
  }
  buildEmptyView(*nothingToShowView(), {
                                           {EmptyElement::Picture, ui::Rect::make(116, 35, 84, 84), "icon_huiyin_kong_i1.png"},
                                           {EmptyElement::Grey, ui::Rect::make(0, 129, 320, 20), kNothingShared},
                                           {EmptyElement::Grey, ui::Rect::make(0, 159, 320, 20), kGoRecord},
                                           {EmptyElement::Orange, ui::Rect::make(78, 159, 80, 20), kRecordInChannel},
                                           {EmptyElement::Grey, ui::Rect::make(0, 189, 320, 20), kOrElse},
                                           {EmptyElement::Orange, ui::Rect::make(125, 189, 80, 20), kPerformOnce},
                                           {EmptyElement::Picture, ui::Rect::make(61, 219, 198, 62), "icon_huiyin_kong_pic1.png"},
                                       });
  // The orange words are the way to the perform panel.
  performButton_ = std::make_shared<ui::Button>(ui::Rect::make(125, 189, 80, 20));
  performButton_->setBackgroundColor(ui::Color::clear());
  std::weak_ptr<VirtualRecordingListViewController> list = self();
  performButton_->addAction(
      [list](ui::Control&) {
        if (auto own = list.lock()) static_cast<MyListViewController&>(*own).performButtonPressed();
      },
      ui::ControlEvent::TouchUpInside);
  nothingToShowView()->addSubview(performButton_);
}

void MyListViewController::performButtonPressed() {
  if (performOpener_) {
    performOpener_();
  } else {
    Utils::log(LogModule::kUserList, LogLevel::kWarning, "own list: no page to open the perform panel on");
  }
}

std::optional<RecordingRows> MyListViewController::getRecordingIdList() {
  showOwnEmptyView(myIdArray_);
  return myIdArray_;
}

void MyListViewController::addTipsCountToArray() {
  if (!myIdArray_) myIdArray_ = RecordingRows{};
  // The tips count this device's recordings: they belong to the signed-in user's list alone.
  if (!isOwn()) return;
  const auto failed = host().uploadFailCount();
  const auto uploading = host().uploadingCount();
  auto* files = host().fileService();
  const auto unpublished = files ? files->getUnpublishedRecordsCount() : 0;
  std::optional<std::string> tip;
  // The tip leads to the local page that holds what it counts: failed and running uploads both
  // wait in the uploading folder.
  if (failed >= 1) {
    tip = fmt::format(kFailedTip, failed);
    setTipPage(LocalRecordingListViewController::kUploading);
  } else if (uploading >= 1) {
    tip = fmt::format(kUploadingTip, uploading);
    setTipPage(LocalRecordingListViewController::kUploading);
  } else if (unpublished >= 1) {
    tip = fmt::format(kUnpublishedTip, unpublished);
    setTipPage(LocalRecordingListViewController::kUnpublished);
  }
  if (tip) myIdArray_->insert(myIdArray_->begin(), *tip);
}

void MyListViewController::refreshShowByUpdate() {
  auto* files = host().fileService();
  auto rows = recordingRowsOf(files ? files->getPublishedIdList(ownerUid()) : std::nullopt);
  myIdArray_ = rows ? *rows : RecordingRows{};
  const auto published = myIdArray_->size();
  addTipsCountToArray();
  if (published == 0 && !myIdArray_->empty()) myIdArray_->emplace_back(NoShareYet{});
  reloadTable();
}

void MyListViewController::onPublishAck(const std::int32_t&, const std::int32_t&, const pb::RecordingInfo&) {
  if (!isOwn()) return;  // the user's publishing changes no one else's list
  refreshListArrayFromServer();
  refreshShowByUpdate();
}

void MyListViewController::onByPublisher() {
  refreshShowByUpdate();
  if (refreshHeaderView()) doneLoadingTableViewData(*refreshHeaderView());
  if (refreshFooterView()) doneLoadingTableViewData(*refreshFooterView());
}

void MyListViewController::query(std::int32_t start, std::int32_t count, bool refresh) {
  if (auto* soc = host().socBiz()) soc->queryHisListDetail(ownerUid(), start, count, kPrefetch, refresh);
}

}  // namespace zorva
