#include "im/friends/SearchNewFriendViewController.h"

#include <fmt/format.h>

#include "foundation/device/DeviceInfo.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/transfer/location.h"
#include "im/buddy/BuddyListHost.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/ZProto.pb.h"
#include "protocol/envelope/requests/AccountRequests.h"
#include "protocol/messages/login/Login.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"

namespace zorva::im {

using namespace ui;

namespace {

constexpr Rect kPageOverlayFrame = Rect::make(0, 0, 320, 460);
constexpr Color kNewJoinerColor = Color::rgb255(243, 128, 51);
constexpr Color kFindFriendsNoticeGray = Color::rgb255(160, 160, 160);
constexpr const char* kFindFriendsBoundPhoneParam = PhoneBook::kBoundPhoneParam;

std::shared_ptr<Button> entryButton(double y, const std::string& title, const char* icon) {
  auto button = std::make_shared<Button>(Rect::make(0, y, 320, 50), ButtonType::Custom);
  button->setBackgroundImage(Image::named("user_list_bg_66.png")->stretchable(12, 12), ControlState::Normal);
  button->setTitle(title, ControlState::Normal);
  button->setTitleColor(style::color::text, ControlState::Normal);
  auto picture = std::make_shared<ImageView>(Image::named(icon));
  picture->setFrame(Rect::make(12, 5, 40, 40));
  button->addSubview(picture);
  auto arrow = std::make_shared<ImageView>(Image::named("icon_friends_fenzu_jiantou1.png"));
  arrow->setFrame(Rect::make(290, 15, 20, 20));
  button->addSubview(arrow);
  return button;
}

}  // namespace

SearchNewFriendViewController::SearchNewFriendViewController(FriendServices services)
    : ViewController("SearchNewFriendViewController"), services_(std::move(services)) {}

SearchNewFriendViewController::~SearchNewFriendViewController() {
  spinner_.timer().stop();
  if (services_.biz) services_.biz->removeListener(this);
  location::GetLocationCenter().RemoveNotification(this);
}

void SearchNewFriendViewController::loadView() {
  auto root = friendsRootView();
  root->addSubview(friendsTitleBar("查找好友", [this] { backToFriendListView(); }));
  loginButton_ = friendsButton(Rect::make(254, 7, 60, 30), "登录", "btn_login_denglu.png", "btn_login_denglu_down.png");
  loginButton_->addAction([this](Control&) { loginButtonPressed(); }, ControlEvent::TouchUpInside);
  root->addSubview(loginButton_);
  byNumber_ = entryButton(50, "按Zorva号查找", "icon_friends_search_number.png");
  byNumber_->addAction([this](Control&) { searchFriendByZorva(); }, ControlEvent::TouchUpInside);
  byPhone_ = entryButton(104, "查找通讯录好友", "icon_friends_search_phone.png");
  byPhone_->addAction([this](Control&) { searchFriendByPhone(); }, ControlEvent::TouchUpInside);
  notice_ = friendsLabel(Rect::make(12, 156, 296, 20), kDefaultNotice, style::fontSize::footnote, kFindFriendsNoticeGray);
  notice_->setUserInteractionEnabled(false);
  tableViewInController_ = std::make_shared<TableView>(Rect::make(0, 180, 320, 280));
  tableViewInController_->setBackgroundColor(style::color::page);
  for (const std::shared_ptr<View>& view :
       std::initializer_list<std::shared_ptr<View>>{byNumber_, byPhone_, notice_, tableViewInController_})
    root->addSubview(view);
  setView(root);
}

void SearchNewFriendViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<SearchNewFriendViewController>(shared_from_this());
  if (!services_.biz->phoneBook().hasList()) services_.biz->phoneBook().readPhoneBookContacts();
  services_.biz->addProtocolListener(self, {pb::ZProto_TypeImUserInfoAck, pb::ZProto_TypeImUserDetailAck, 185,
                                            pb::ZProto_TypeImBuddyAdded, pb::ZProto_TypeImUsersLocationAck,
                                            pb::ZProto_TypeImMsgReceivedReq, pb::ZProto_TypeImAddBuddyResponseReq,
                                            pb::ZProto_TypeImUserInfoFromImidAck});
  tableViewInController_->setBackgroundPattern(Image::named("zorva_win_bg.png"));
  tableViewInController_->setDataSource(self);
  tableViewInController_->setDelegate(self);
  refreshData();
  refreshFriendListFromDB();
  viewDidActive();
}

void SearchNewFriendViewController::viewDidUnload() {
  services_.biz->removeListener(this);
  byNumber_.reset();
  byPhone_.reset();
  loginButton_.reset();
  notice_.reset();
}

void SearchNewFriendViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  refreshData();
  viewDidActive();
}

void SearchNewFriendViewController::viewDidActive() { loginButton_->setHidden(!services_.isGuest()); }

std::vector<PhoneBookContact> SearchNewFriendViewController::contacts() const {
  return services_.biz->phoneBook().contactsCopy();
}

void SearchNewFriendViewController::refreshData() {
  if (!isViewLoaded()) return;
  std::int32_t uid = 0;
  std::string name;
  for (const auto& contact : contacts()) {
    if (contact.userStatus != 1 || contact.isNewZorvaReaded != 0) continue;
    uid = contact.uid;
    name = contact.name;
  }
  if (uid != 0) {
    notice_->setText(fmt::format("{}安装了手机Zorva，点击查看", name));
    notice_->setTextColor(kNewJoinerColor);
  } else {
    notice_->setText(kDefaultNotice);
    notice_->setTextColor(kFindFriendsNoticeGray);
  }
}

void SearchNewFriendViewController::refreshFriendListFromDB() {
  auto users = services_.store->GetDisplayInviteUserList();
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Friend count read from db StrangerViewController {}", users.size());
  auto old = std::move(strangerUserInfoDictionary_);
  strangerUserInfoDictionary_.clear();
  rows_.clear();
  copyFriendArray(users, rows_, old, strangerUserInfoDictionary_);
  if (auto invites = services_.store->GetInvitesList()) {
    for (const auto& invite : *invites) {
      auto found = strangerUserInfoDictionary_.find(invite.uid);
      if (found != strangerUserInfoDictionary_.end()) found->second->inviteInfo = invite;
    }
  }
  const auto all = contacts();
  const auto* host = services_.host.get();
  sortFriendList(rows_, services_.biz->phoneBook().hasList() ? &all : nullptr,
                 [host](std::int32_t uid) { return host && host->getUserByUID(uid) != nullptr; });
  tableViewInController_->reloadData();
}

void SearchNewFriendViewController::copyFriendArray(const std::vector<DBTUser>& users, RowArray& destArray,
                                                    const RowDictionary& olddict, RowDictionary& newdict) {
  for (const auto& user : users) {
    std::shared_ptr<FriendRequestRow> row;
    if (auto kept = olddict.find(user.uid); kept != olddict.end()) {
      row = kept->second;
      row->user->userInfo = user;
      // The invitations are given out afresh after the rows are made.
      row->inviteInfo.reset();
    } else {
      row = std::make_shared<FriendRequestRow>();
      row->user = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *services_.biz);
    }
    destArray.push_back(row);
    newdict[user.uid] = row;
  }
}

void SearchNewFriendViewController::backToFriendListView() {
  services_.store->markAllInvite2Readed();
  if (auto* nav = services_.navigator()) nav->switchToTabView(true, true);
}

void SearchNewFriendViewController::searchFriendByZorva() {
  if (auto* nav = services_.navigator()) nav->switchToSearchNewFriendByZorvaView();
}

void SearchNewFriendViewController::loginButtonPressed() {
  if (auto* nav = services_.navigator()) nav->switchToLoginView(true);
}

void SearchNewFriendViewController::searchFriendByPhone() {
  if (services_.isGuest()) {
    auto self = std::static_pointer_cast<SearchNewFriendViewController>(shared_from_this());
    loginSheet_ = std::make_shared<ActionSheet>(kLoginSheetTitle, self, std::string("取消"), std::nullopt,
                                                std::vector<std::string>{Utils::getRegTextByPlatform(), "登录"});
    services_.showFromTabBar(*loginSheet_, view());
    return;
  }
  if (services_.biz->IsOnline(true)) startReadPhoneBook();
}

void SearchNewFriendViewController::didDismissWithButtonIndex(ActionSheet& sheet, int index) {
  if (sheet.title() != kLoginSheetTitle) return;
  auto keep = std::move(loginSheet_);  // the sheet lives until this call returns
  auto* nav = services_.navigator();
  if (!nav || index == sheet.cancelButtonIndex()) return;
  const int chosen = index - sheet.firstOtherButtonIndex();
  if (chosen == 0) nav->switchToRegisterView(true);
  if (chosen == 1) nav->switchToLoginView(true);
}

void SearchNewFriendViewController::startReadPhoneBook() {
  services_.store->WriteParam("NeedPhoneBookAlert", std::string("1"));
  if (auto bound = services_.store->ReadParam(kFindFriendsBoundPhoneParam); bound && !bound->empty()) {
    if (auto* nav = services_.navigator()) nav->switchToSearchNewFriendByPhoneView();
    return;
  }
  showWaitCyleTip("正在查询手机状态...");
  spinner_.timer().start(services_.loop(), kBindQueryTimeout, false, [this] { queryTimeout(); });
  auto self = std::static_pointer_cast<SearchNewFriendViewController>(shared_from_this());
  services_.biz->addProtocolListener(self, {pb::ZProto_TypeGetBindMobileAck});
  services_.biz->send(toProtobuf::toImGetBindMobileReq(), true);
}

void SearchNewFriendViewController::showWaitCyleTip(const std::string& text) { spinner_.show(view(), kPageOverlayFrame, text); }

void SearchNewFriendViewController::closeWaiterCyleTip() { spinner_.close(); }

void SearchNewFriendViewController::queryTimeout() {
  closeWaiterCyleTip();
  Toaster::showWarning("查询是否绑定手机超时");
}

void SearchNewFriendViewController::addBuddyTimeout() { closeWaiterCyleTip(); }

void SearchNewFriendViewController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  switch (uri) {
    case pb::ZProto_TypeImUserInfoAck:
      if (services_.host && services_.host->isTabViewOnTop()) {
        Utils::log(LogModule::kUserList, LogLevel::kDebug, "user info arrived: the request list is rebuilt");
        refreshFriendListFromDB();
      }
      break;
    case pb::ZProto_TypeImMsgReceivedReq:
    case pb::ZProto_TypeImAddBuddyResponseReq:
      refreshData();
      break;
    case pb::ZProto_TypeImUsersLocationAck:
      if (services_.refreshMessageCountData) services_.refreshMessageCountData();
      break;
    case pb::ZProto_TypeImBuddyAdded:
      for (const auto& item : data)
        if (const auto* added = std::any_cast<ImUserNotification>(&item)) services_.store->markOneInvite2Dealed(added->uid);
      tableViewInController_->reloadData();
      closeWaiterCyleTip();
      if (services_.refreshMessageCountData) services_.refreshMessageCountData();
      refreshData();
      break;
    case pb::ZProto_TypeGetBindMobileAck: {
      closeWaiterCyleTip();
      services_.biz->removeSomeListenProtocol(this, {pb::ZProto_TypeGetBindMobileAck});
      auto* nav = services_.navigator();
      if (result == 0) {
        const auto* ack = data.empty() ? nullptr : std::any_cast<pb::GetBindMobileAck>(&data.front());
        if (ack) services_.store->WriteParam(kFindFriendsBoundPhoneParam, ack->mobile());
        if (nav) nav->switchToSearchNewFriendByPhoneView();
      } else if (result == 1) {
        if (nav) nav->switchToBindMobileView();
      } else {
        auto alert = std::make_shared<AlertView>("错误！", "服务器错误，请稍后再试", std::weak_ptr<AlertViewDelegate>{},
                                                 std::string("确定"));
        alert->show();
      }
      break;
    }
    default:
      break;
  }
}

int SearchNewFriendViewController::numberOfRowsInSection(TableView&, int) { return static_cast<int>(rows_.size()); }

std::optional<double> SearchNewFriendViewController::heightForRowAtIndexPath(TableView&, IndexPath path) {
  if (path.row < 0 || path.row >= static_cast<int>(rows_.size())) return kRequestRowHeight;
  auto& row = *rows_[static_cast<std::size_t>(path.row)];
  const auto all = contacts();
  row.isPhonebookFriendLabelText = friendRequestHint(row, services_.biz->phoneBook().hasList() ? &all : nullptr);
  return row.isPhonebookFriendLabelText ? kRequestRowWithHintHeight : kRequestRowHeight;
}

std::optional<double> SearchNewFriendViewController::heightForHeaderInSection(TableView&, int) {
  return kRequestHeaderHeight;
}

std::shared_ptr<View> SearchNewFriendViewController::viewForHeaderInSection(TableView&, int) {
  if (rows_.empty()) return std::make_shared<View>(Rect::make(0, 0, 320, 0));
  auto header = std::make_shared<View>(Rect::make(0, 0, 320, kRequestHeaderHeight));
  header->setBackgroundColor(Color::rgb255(218, 224, 232));
  auto label = friendsLabel(Rect::make(10, 0, 80, kRequestHeaderHeight), "好友请求", 12, Color::rgb255(60, 60, 60));
  header->addSubview(label);
  return header;
}

std::shared_ptr<TableViewCell> SearchNewFriendViewController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  auto cell = std::dynamic_pointer_cast<AddBuddyRequestCustomCell>(
      table.dequeueReusableCellWithIdentifier(AddBuddyRequestCustomCell::kIdentifier));
  if (!cell) cell = std::make_shared<AddBuddyRequestCustomCell>();
  cell->setRow(rows_[static_cast<std::size_t>(path.row)], this);
  return cell;
}

std::optional<IndexPath> SearchNewFriendViewController::willSelectRowAtIndexPath(TableView&, IndexPath) {
  return std::nullopt;
}

bool SearchNewFriendViewController::isFriend(std::int32_t uid) const { return services_.store->IsFriend(uid); }

std::optional<std::string> SearchNewFriendViewController::phoneBookName(std::int32_t uid) const {
  std::optional<std::string> name;
  for (const auto& contact : contacts())
    if (contact.uid == uid) name = contact.name;
  return name;
}

void SearchNewFriendViewController::agree(FriendRequestRow& row) {
  const auto uid = row.uid();
  if (isFriend(uid)) {
    if (auto* nav = services_.navigator()) nav->switchToTalkView(uid);
    return;
  }
  if (services_.loggedIn()) {
    services_.biz->acceptAddBuddyRequest(uid, true);
    services_.store->markOneInvite2Dealed(uid);
    if (row.inviteInfo) row.inviteInfo->deal_status = 1;
    spinner_.timer().start(services_.loop(), kAgreeTimeout, false, [this] { addBuddyTimeout(); });
    showWaitCyleTip("发送中");
  } else {
    auto alert = std::make_shared<AlertView>("你未登录，请登录后再试！", "你未登录，请登录后再试",
                                             std::weak_ptr<AlertViewDelegate>{}, std::string("确定"));
    alert->show();
  }
  refreshData();
  tableViewInController_->reloadData();
}

void SearchNewFriendViewController::ignore(FriendRequestRow& row) {
  services_.store->DelInvite(row.uid());
  refreshData();
  refreshFriendListFromDB();
}

void SearchNewFriendViewController::talk(FriendRequestRow& row) {
  if (auto* nav = services_.navigator()) nav->switchToTalkView(row.uid());
}

void SearchNewFriendViewController::showUserInfo(FriendRequestRow& row) {
  auto* nav = services_.navigator();
  if (!nav) return;
  if (isFriend(row.uid()))
    nav->switchToFriendInfoView(row.user);
  else
    nav->switchToStrangerInfoView(row.user);
}

}  // namespace zorva::im
