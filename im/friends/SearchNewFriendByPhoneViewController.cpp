#include "im/friends/SearchNewFriendByPhoneViewController.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/BizNotifications.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::im {

using namespace ui;

namespace {

constexpr Rect kMatchingOverlayFrame = Rect::make(0, 0, 320, 244);
constexpr Color kContactNameColor = Color::rgb255(30, 30, 30);
constexpr Color kPhoneColor = Color::rgb255(140, 140, 140);
constexpr double kStatusHeight = 24;

}  // namespace

SearchNewFriendByPhoneViewController::SearchNewFriendByPhoneViewController(FriendServices services)
    : ViewController("SearchNewFriendByPhoneViewController"), services_(std::move(services)) {}

SearchNewFriendByPhoneViewController::~SearchNewFriendByPhoneViewController() {
  spinner_.timer().stop();
  if (tableViewInController_) {
    tableViewInController_->setDataSource({});
    tableViewInController_->setDelegate({});
  }
  if (services_.biz) services_.biz->removeListener(this);
}

void SearchNewFriendByPhoneViewController::loadView() {
  auto root = friendsRootView();
  root->addSubview(friendsTitleBar("通讯录好友", [this] { backButtonPressed(); }));
  auto band = std::make_shared<View>(Rect::make(0, 44, 320, kStatusHeight));
  band->setBackgroundColor(Color::rgb255(218, 224, 232));
  phoneBookNumberLabel_ = friendsLabel(Rect::make(10, 0, 300, kStatusHeight), "", style::fontSize::footnote,
                                       style::color::textSecondary);
  band->addSubview(phoneBookNumberLabel_);
  tableViewInController_ = std::make_shared<TableView>(Rect::make(0, 44 + kStatusHeight, 320, 460 - 44 - kStatusHeight));
  noPhoneView_ = std::make_shared<View>(Rect::make(0, 140, 320, 140));
  auto empty = std::make_shared<ImageView>(Image::named("icon_friends_no_phone.png"));
  empty->setFrame(Rect::make(120, 0, 80, 80));
  auto emptyText = friendsLabel(Rect::make(20, 90, 280, 22), "通讯录里还没有联系人", style::fontSize::body,
                                style::color::textTertiary);
  emptyText->setTextAlignment(TextAlignment::Center);
  noPhoneView_->addSubview(empty);
  noPhoneView_->addSubview(emptyText);
  root->addSubview(band);
  root->addSubview(tableViewInController_);
  root->addSubview(noPhoneView_);
  setView(root);
}

void SearchNewFriendByPhoneViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<SearchNewFriendByPhoneViewController>(shared_from_this());
  services_.biz->addProtocolListener(self, {pb::ZProto_TypeUpdateContactAck, pb::ZProto_TypeSearchContactAck});
  auto& book = services_.biz->phoneBook();
  if (book.hasContacts()) {
    book.startSearchContact();
  } else {
    showWaitCyleTip("正在刷新通讯录...");
    book.startGetAllContacts();
  }
  tableViewInController_->setBackgroundPattern(Image::named("zorva_win_bg.png"));
  tableViewInController_->setDataSource(self);
  tableViewInController_->setDelegate(self);
  if (!refreshHeaderView_) {
    const Rect bounds = tableViewInController_->bounds();
    refreshHeaderView_ = std::make_shared<EGORefreshTableHeaderView>(
        Rect::make(0, -bounds.size.height, bounds.size.width, bounds.size.height));
    refreshHeaderView_->setDelegate(self);
    tableViewInController_->addSubview(refreshHeaderView_);
  }
  refreshHeaderView_->refreshLastUpdatedDate();
  setAllHasZorvaReaded();
  refreshData();
}

void SearchNewFriendByPhoneViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  refreshData();
}

void SearchNewFriendByPhoneViewController::viewDidUnload() {
  tableViewInController_->setDataSource({});
  tableViewInController_->setDelegate({});
  tableViewInController_.reset();
  phoneBookNumberLabel_.reset();
  noPhoneView_.reset();
  refreshHeaderView_.reset();
}

void SearchNewFriendByPhoneViewController::refreshData() {
  if (!isViewLoaded()) return;
  additionalFriendArray_ = services_.store->GetUserInFriendHistoryByMeAndNotApproved();
  tableViewInController_->reloadData();
}

void SearchNewFriendByPhoneViewController::setAllHasZorvaReaded() { services_.biz->phoneBook().markMatchedContactsSeen(); }

std::size_t SearchNewFriendByPhoneViewController::contactCount() const {
  return services_.biz->phoneBook().contactsCopy().size();
}

void SearchNewFriendByPhoneViewController::refreshPhoneBook() { services_.biz->phoneBook().startReadAllContacts(); }

void SearchNewFriendByPhoneViewController::backButtonPressed() {
  if (auto* nav = services_.navigator()) nav->switchFromSearchNewFriendByPhone();
}

void SearchNewFriendByPhoneViewController::addFriendButtonPressed(std::int32_t uid) {
  if (auto* nav = services_.navigator()) nav->switchToAddBuddyView(uid);
}

void SearchNewFriendByPhoneViewController::showWaitCyleTip(const std::string& text) { spinner_.show(view(), kMatchingOverlayFrame, text); }

void SearchNewFriendByPhoneViewController::closeWaiterCyleTip() { spinner_.close(); }

void SearchNewFriendByPhoneViewController::closeSpinnerLater() {
  std::weak_ptr<SearchNewFriendByPhoneViewController> weak =
      std::static_pointer_cast<SearchNewFriendByPhoneViewController>(shared_from_this());
  services_.loop().post([weak] {
    if (auto self = weak.lock()) self->closeWaiterCyleTip();
  });
}

// The phone book's events keep coming while the view is unloaded (the screen object outlives its
// views): the status line and the list are drawn anew when the view loads again.
void SearchNewFriendByPhoneViewController::setStatus(const std::string& text) {
  if (phoneBookNumberLabel_) phoneBookNumberLabel_->setText(text);
}

void SearchNewFriendByPhoneViewController::reloadList() {
  if (tableViewInController_) tableViewInController_->reloadData();
}

void SearchNewFriendByPhoneViewController::serviceEventNotificationHandler(std::int32_t code) {
  const auto n = contactCount();
  const auto b = services_.biz->toUploadBatchArray().size();
  switch (code) {
    case BizEvent::kPhoneBookFiftyRead:
    case BizEvent::kPhoneBookReadingDone:
      reloadList();
      setStatus(fmt::format("通讯录:{}人", n));
      break;
    case BizEvent::kPhoneBookUploadStarted:
    case BizEvent::kPhoneBookBatchAccepted:
      setStatus(fmt::format("通讯录:{}人 刷新进度:{}", n, b));
      break;
    case BizEvent::kPhoneBookBatchRefused:
      Toaster::showWarning("更新通讯录失败");
      setStatus(fmt::format("通讯录:{} 上传失败", n));
      closeSpinnerLater();
      doneLoadingTableViewData();
      break;
    case BizEvent::kPhoneBookUploadDone:
      setStatus(fmt::format("通讯录:{} 上传结束", n));
      break;
    case BizEvent::kMatchingSent:
      setStatus(fmt::format("通讯录:{} 开始搜索Z友", n));
      break;
    case BizEvent::kMatchingApplied:
      setStatus(fmt::format("通讯录:{} 搜索Z友结束", n));
      closeSpinnerLater();
      setAllHasZorvaReaded();
      reloadList();
      doneLoadingTableViewData();
      break;
    case BizEvent::kMatchingFailed:
      Toaster::showWarning("搜索安装Zorva的通讯录好友失败");
      setStatus(fmt::format("通讯录:{} 搜索Z友失败", n));
      closeSpinnerLater();
      doneLoadingTableViewData();
      break;
    case BizEvent::kNoBoundPhone: {
      auto& book = services_.biz->phoneBook();
      book.clearPhoneBookContacts();
      book.readPhoneBookContacts();
      backButtonPressed();
      if (auto* nav = services_.navigator()) nav->switchToBindMobileView();
      break;
    }
    default:
      break;
  }
}

int SearchNewFriendByPhoneViewController::numberOfRowsInSection(TableView&, int) {
  shown_ = services_.biz->phoneBook().contactsCopy();
  noPhoneView_->setHidden(!shown_.empty());
  return static_cast<int>(shown_.size());
}

std::optional<double> SearchNewFriendByPhoneViewController::heightForRowAtIndexPath(TableView&, IndexPath) {
  return kRowHeight;
}

std::shared_ptr<TableViewCell> SearchNewFriendByPhoneViewController::cellForRowAtIndexPath(TableView&, IndexPath path) {
  auto cell = std::make_shared<TableViewCell>(CellStyle::Default, kCellIdentifier);
  if (path.row < 0 || path.row >= static_cast<int>(shown_.size())) return cell;
  auto& contact = shown_[static_cast<std::size_t>(path.row)];
  auto& content = cell->contentView();
  auto background = std::make_shared<ImageView>(Image::named("user_list_bg_66.png"));
  background->setFrame(Rect::make(0, 0, 320, 60));
  content.addSubview(background);
  auto name = friendsLabel(Rect::make(10, 12, 250, 20), contact.name, 18, kContactNameColor);
  name->setFont(Font::boldSystem(18));
  content.addSubview(name);
  if (contact.userStatus == 1 || contact.userStatus == 2) {
    const double width = TextMetrics::shared().size(contact.name, name->font()).width;
    auto icon = std::make_shared<ImageView>(Image::named("icon_friends_txl_zorva"));
    icon->setFrame(Rect::make(name->frame().origin.x + width + 5, 15, 26, 16));
    content.addSubview(icon);
  }
  auto added = friendsLabel(Rect::make(260, 20, 250, 16), "已添加", 16, kContactNameColor);
  added->setHidden(true);
  content.addSubview(added);
  auto phone = friendsLabel(Rect::make(10, 38, 250, 16), contact.phone, 16, kPhoneColor);
  content.addSubview(phone);
  const bool asked =
      std::any_of(additionalFriendArray_.begin(), additionalFriendArray_.end(),
                  [&](const DBTUser& user) { return user.uid == contact.uid; }) ||
      services_.store->IsFriend(contact.uid);
  if (contact.userStatus == 2) {
    added->setHidden(false);
  } else if (contact.userStatus == 1 && asked) {
    added->setHidden(false);
    contact.userStatus = 2;
    services_.biz->phoneBook().setContactStatus(contact.tag, 2);
  } else if (contact.userStatus == 1) {
    auto add = std::make_shared<Button>(Rect::make(270, 5, 53, 53), ButtonType::Custom);
    add->setImage(Image::named("icon_friends_add.png"), ControlState::Normal);
    add->setImage(Image::named("icon_friends_add_down.png"), ControlState::Highlighted);
    add->setTag(contact.uid);
    add->addAction([this](Control& control) { addFriendButtonPressed(control.tag()); }, ControlEvent::TouchUpInside);
    content.addSubview(add);
  } else {
    cell->setAccessoryType(CellAccessory::DisclosureIndicator);
  }
  return cell;
}

std::optional<IndexPath> SearchNewFriendByPhoneViewController::willSelectRowAtIndexPath(TableView&, IndexPath path) {
  if (path.row < 0 || path.row >= static_cast<int>(shown_.size())) return std::nullopt;
  const auto& contact = shown_[static_cast<std::size_t>(path.row)];
  auto* nav = services_.navigator();
  const auto me = DBMyInfo::ShareDBCenter();
  const std::int32_t own = me ? me->uid() : services_.store->ownUid();
  // A contact the matching has not found (or not yet) carries uid 0; while the own uid also reads 0
  // (no account record yet) such a contact would be taken for the user and could never be invited.
  if (contact.uid != 0 && contact.uid == own) {
    Toaster::showWarning("该用户为你自己");
  } else if (contact.userStatus == 0) {
    if (nav) nav->switchToInvitePhonebookFriendView(contact);
  } else if (nav) {
    nav->showFriendOrStrangerInfoViewByUid(contact.uid);
  }
  return std::nullopt;
}

void SearchNewFriendByPhoneViewController::scrollViewDidScroll(ScrollView& scrollView) {
  if (refreshHeaderView_) refreshHeaderView_->egoRefreshScrollViewDidScroll(scrollView);
}

void SearchNewFriendByPhoneViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
  if (refreshHeaderView_) refreshHeaderView_->egoRefreshScrollViewDidEndDragging(scrollView);
}

void SearchNewFriendByPhoneViewController::egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) {
  reloadTableViewDataSource();
}

void SearchNewFriendByPhoneViewController::reloadTableViewDataSource() {
  refreshPhoneBook();
  reloading_ = true;
}

void SearchNewFriendByPhoneViewController::doneLoadingTableViewData() {
  reloading_ = false;
  if (refreshHeaderView_) refreshHeaderView_->egoRefreshScrollViewDataSourceDidFinishedLoading(*tableViewInController_);
}

}  // namespace zorva::im
