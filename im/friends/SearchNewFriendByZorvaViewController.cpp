#include "im/friends/SearchNewFriendByZorvaViewController.h"

#include <fmt/format.h>

#include <cctype>
#include <limits>

#include "foundation/device/DeviceInfo.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "im/buddy/BuddyListHost.h"
#include "platform/ui/Style.h"
#include "protocol/envelope/ZProto.pb.h"
#include "protocol/messages/profile/Profile.pb.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"

namespace zorva::im {

using namespace ui;

std::int32_t leadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) {
      value = std::numeric_limits<std::int32_t>::max();
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

SearchNewFriendByZorvaViewController::SearchNewFriendByZorvaViewController(FriendServices services)
    : ViewController("SearchNewFriendByZorvaViewController"), services_(std::move(services)) {}

SearchNewFriendByZorvaViewController::~SearchNewFriendByZorvaViewController() {
  timer_.stop();
  if (services_.biz) services_.biz->removeListener(this);
  DBTUserUIRegistry::shared().removeDelegate(this);
}

void SearchNewFriendByZorvaViewController::loadView() {
  auto root = friendsRootView();
  root->addSubview(friendsTitleBar("按Zorva号查找", [this] { backToFriendListView(); }));
  loginButton_ = friendsButton(Rect::make(254, 7, 60, 30), "登录", "btn_login_denglu.png", "btn_login_denglu_down.png");
  loginButton_->addAction([this](Control&) { loginButtonPressed(); }, ControlEvent::TouchUpInside);
  root->addSubview(loginButton_);
  searchBackgroundImageView_ = std::make_shared<ImageView>(Image::named("bg_conmmon_seach_bg.png")->stretchable(20, 0));
  searchBackgroundImageView_->setFrame(Rect::make(10, 54, 230, 36));
  field_ = std::make_shared<TextField>(Rect::make(40, 58, 170, 28));
  field_->setPlaceholder("输入对方的Zorva号");
  field_->keyboardType = KeyboardType::NumberPad;
  field_->addAction([this](Control&) { textFieldValueChanged(); }, ControlEvent::EditingChanged);
  searchCancelButton_ = std::make_shared<Button>(Rect::make(210, 58, 28, 28), ButtonType::Custom);
  searchCancelButton_->setTitle("×", ControlState::Normal);
  searchCancelButton_->setTitleColor(style::color::textTertiary, ControlState::Normal);
  searchCancelButton_->addAction([this](Control&) { searchCancelButtonPressed(); }, ControlEvent::TouchUpInside);
  searchButton_ = friendsButton(Rect::make(248, 54, 62, 36), "查找", "btn_register_green.png", "btn_register_green_down.png");
  searchButton_->addAction([this](Control&) { startSearchFriendButtonPressed(); }, ControlEvent::TouchUpInside);
  statusLabel_ = friendsLabel(Rect::make(10, 104, 300, 24), "", style::fontSize::body, style::color::textSecondary);
  statusLabel_->setTextAlignment(TextAlignment::Center);
  friendInfoView_ = std::make_shared<View>(Rect::make(0, 100, 320, 140));
  friendInfoView_->setBackgroundColor(style::color::surface);
  imageView_ = std::make_shared<ImageView>(Rect::make(12, 12, 60, 60));
  auto profile = std::make_shared<Button>(Rect::make(12, 12, 60, 60), ButtonType::Custom);
  profile->addAction([this](Control&) { showStrangerUserInfo(); }, ControlEvent::TouchUpInside);
  nickNameLabel_ = friendsLabel(Rect::make(84, 16, 220, 22), "", style::fontSize::headline, style::color::text);
  nickNameLabel_->setFont(Font::boldSystem(style::fontSize::headline));
  signatureLabel_ = friendsLabel(Rect::make(84, 44, 220, 20), "", style::fontSize::footnote, style::color::textSecondary);
  addButton_ = friendsButton(Rect::make(12, 86, 296, 42), "加为好友", "btn_register_green.png", "btn_register_green_down.png");
  addButton_->addAction([this](Control&) { addBuddyButtonPressed(); }, ControlEvent::TouchUpInside);
  for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
           imageView_, profile, nickNameLabel_, signatureLabel_, addButton_})
    friendInfoView_->addSubview(view);
  friendInfoView_->setHidden(true);
  for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
           searchBackgroundImageView_, field_, searchCancelButton_, searchButton_, statusLabel_, friendInfoView_})
    root->addSubview(view);
  setView(root);
}

void SearchNewFriendByZorvaViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<SearchNewFriendByZorvaViewController>(shared_from_this());
  services_.biz->addProtocolListener(self, {pb::ZProto_TypeImUserInfoAck, pb::ZProto_TypeImUserDetailAck,
                                            pb::ZProto_TypeImBuddyAdded, pb::ZProto_TypeImUsersLocationAck,
                                            pb::ZProto_TypeImMsgReceivedReq, pb::ZProto_TypeImAddBuddyResponseReq,
                                            pb::ZProto_TypeImUserInfoFromImidAck});
  field_->setDelegate(self);
  showOrHideCancelButton();
  field_->becomeFirstResponder();
  viewDidActive();
}

void SearchNewFriendByZorvaViewController::viewDidUnload() { services_.biz->removeListener(this); }

void SearchNewFriendByZorvaViewController::viewDidActive() { loginButton_->setHidden(!services_.isGuest()); }

void SearchNewFriendByZorvaViewController::showOrHideCancelButton() {
  searchCancelButton_->setHidden(field_->text().empty());
}

void SearchNewFriendByZorvaViewController::loginButtonPressed() {
  if (auto* nav = services_.navigator()) nav->switchToLoginView(true);
}

void SearchNewFriendByZorvaViewController::textFieldValueChanged() {
  showOrHideCancelButton();
  forgetResult();
}

bool SearchNewFriendByZorvaViewController::textFieldShouldReturn(ui::TextField&) {
  startSearchFriendButtonPressed();
  return true;
}

void SearchNewFriendByZorvaViewController::forgetResult() {
  if (friendInfoView_->hidden() && searchResultUID_ == 0) return;
  friendInfoView_->setHidden(true);
  searchResultUID_ = 0;
  searchResultUserUI_.reset();
}

void SearchNewFriendByZorvaViewController::searchCancelButtonPressed() {
  field_->setText("");
  forgetResult();
  // Cleared to type another number: the field holds the focus (takes it back when the keyboard had
  // been put away), so the next digits land in it.
  field_->focus();
}

void SearchNewFriendByZorvaViewController::backToFriendListView() {
  if (auto* nav = services_.navigator()) nav->switchFromSearchNewFriendByZorva();
}

void SearchNewFriendByZorvaViewController::showStatus(const std::string& text) {
  statusLabel_->setText(text);
  statusLabel_->setHidden(false);
  friendInfoView_->setHidden(true);
}

void SearchNewFriendByZorvaViewController::startSearchFriendButtonPressed() {
  const std::string text = field_->text();
  if (text.empty()) {
    showStatus("请输入对方Zorva号");
    return;
  }
  if (text == "1" || text == "0" || text == "1*") {
    showStatus("Zorva号不存在");
    return;
  }
  auto me = services_.host ? services_.host->loginUser() : nullptr;
  if (me && text == std::to_string(me->userInfo.imid)) {
    showStatus("无法搜索你自己。");
    return;
  }
  const std::int32_t n = leadingInteger(text);
  if (services_.host) {
    for (const auto& buddy : services_.host->cachedUsers()) {
      if (!buddy || buddy->userInfo.imid != n) continue;
      showSearchResultUserInfo(buddy->userInfo);
      searchResultUID_ = buddy->userInfo.uid;
      return;
    }
  }
  if (!services_.loggedIn()) {
    showStatus("你未登录，请登录后再试");
    return;
  }
  showStatus("正在查找");
  services_.biz->queryImUserByImid(n);
  query_time_counter_ = 0;
  timer_.start(services_.loop(), std::chrono::seconds(1), true, [this] { timeOut(); });
}

void SearchNewFriendByZorvaViewController::timeOut() {
  ++query_time_counter_;
  if (query_time_counter_ < kTimeoutTicks) {
    showStatus("正在查找...");
    return;
  }
  showStatus("查询超时，请检查网络连接！");
  timer_.stop();
}

void SearchNewFriendByZorvaViewController::BizNotificationToUI(std::int32_t result, std::int32_t uri,
                                                               const BizDataArray& data) {
  if (uri == pb::ZProto_TypeImUserInfoFromImidAck) {
    timer_.stop();
    switch (result) {
      case 0: {
        const auto* user = data.empty() ? nullptr : std::any_cast<DBTUser>(&data.front());
        if (!user || user->uid == 0) {
          showStatus("没有匹配的结果");
          break;
        }
        searchResultUID_ = user->uid;
        query_time_counter_ = 0;
        showStatus("查找到用户，获取详情中...");
        if (services_.loggedIn())
          services_.biz->QueryUserDetail(user->uid);
        else
          Utils::log(LogModule::kUserList, LogLevel::kError, "Not Login, can't query user detail!!!!!!!!");
        break;
      }
      case 3:
        showStatus("Zorva号不存在");
        break;
      case 4:
        showStatus("查找过于频繁");
        break;
      default:
        // 1, 2 and 5, and an answer without a result or with one outside its set (the dispatcher
        // hands those on as a failure): the search is over, so the status says it failed rather
        // than keeping "正在查找..." with the ticker stopped.
        showStatus("查找用户失败");
        break;
    }
    return;
  }
  if (uri != pb::ZProto_TypeImUserDetailAck) return;
  for (const auto& item : data) {
    std::int32_t uid = 0;
    if (const auto* user = std::any_cast<DBTUser>(&item)) uid = user->uid;
    if (uid == 0 || uid != searchResultUID_) continue;
    showSearchResultUserInfo(services_.store->GetUserByUid(uid));
  }
}

void SearchNewFriendByZorvaViewController::showSearchResultUserInfo(const std::optional<DBTUser>& user) {
  if (!user) return;
  searchResultUserUI_ = DBTUser_UI::getDBTUser_UI(*user, std::nullopt, *services_.biz);
  statusLabel_->setHidden(true);
  friendInfoView_->setHidden(false);
  nickNameLabel_->setText(user->nickname);
  signatureLabel_->setText(user->signature);
  imageView_->setImage(friendPortrait(std::nullopt, user->gender));
  if (!services_.loggedIn()) return;
  if (!user->portraitUrl.empty()) {
    if (auto bytes = services_.store->ReadUserIcon(user->portraitUrl)) {
      imageView_->setImage(friendPortrait(bytes, user->gender));
      return;
    }
  }
  auto self = std::static_pointer_cast<SearchNewFriendByZorvaViewController>(shared_from_this());
  searchResultUserUI_->startFetchUserInfo(std::shared_ptr<DBTUser_UI_Delegate>(self, this), false, false, true, true,
                                          false);
}

void SearchNewFriendByZorvaViewController::portraitFetched(DBTUser_UI& user) {
  if (&user != searchResultUserUI_.get()) return;
  if (user.iconImage) imageView_->setImage(friendPortrait(user.iconImage, user.userInfo.gender));
}

void SearchNewFriendByZorvaViewController::askToLogIn() {
  auto self = std::static_pointer_cast<SearchNewFriendByZorvaViewController>(shared_from_this());
  sheet_ = std::make_shared<ActionSheet>(kLoginSheetTitle, self, std::string("取消"), std::nullopt,
                                         std::vector<std::string>{Utils::getRegTextByPlatform(), "登录"});
  services_.showFromTabBar(*sheet_, view());
}

void SearchNewFriendByZorvaViewController::addBuddyButtonPressed() {
  if (!searchResultUserUI_) return;
  if (services_.isGuest()) {
    askToLogIn();
    return;
  }
  if (!services_.biz->IsOnline(true)) return;
  bool invited = false;
  if (auto invites = services_.store->GetInvitesList())
    for (const auto& invite : *invites) invited = invited || invite.uid == searchResultUserUI_->userInfo.uid;
  if (!invited) {
    addNewBuddy(*searchResultUserUI_);
    return;
  }
  auto self = std::static_pointer_cast<SearchNewFriendByZorvaViewController>(shared_from_this());
  sheet_ = std::make_shared<ActionSheet>(kAgreeSheetTitle, self, std::string("取消"), std::string("同意"));
  sheet_->showInView(view());
}

void SearchNewFriendByZorvaViewController::didDismissWithButtonIndex(ActionSheet& sheet, int index) {
  auto* nav = services_.navigator();
  const std::string title = sheet.title();
  auto keep = std::move(sheet_);  // the sheet lives until this call returns
  if (title == kLoginSheetTitle) {
    if (!nav || index == sheet.cancelButtonIndex()) return;
    const int chosen = index - sheet.firstOtherButtonIndex();
    if (chosen == 0) {
      if (services_.popOneKeyReg)
        services_.popOneKeyReg(*this);
      else
        nav->switchToRegisterView(true);
    }
    if (chosen == 1) nav->switchToLoginView(true);
    return;
  }
  if (title != kAgreeSheetTitle || !searchResultUserUI_) return;
  // Not agreeing now still leaves the user's own request to send.
  if (index == sheet.cancelButtonIndex()) {
    addNewBuddy(*searchResultUserUI_);
    return;
  }
  if (sheet.buttonTitleAtIndex(index) != "同意") return;
  if (!services_.loggedIn()) {
    showStatus("你未登录，请登录后再试");
    return;
  }
  services_.biz->acceptAddBuddyRequest(searchResultUserUI_->userInfo.uid, true);
  backToFriendListView();
}

void SearchNewFriendByZorvaViewController::addNewBuddy(const DBTUser_UI& user) {
  if (services_.store->IsFriend(user.userInfo.uid)) {
    showStatus("已经是你的好友，无需再次添加该好友。");
    return;
  }
  if (auto* nav = services_.navigator()) nav->switchToAddBuddyView(user.userInfo.uid);
}

void SearchNewFriendByZorvaViewController::showStrangerUserInfo() {
  if (searchResultUID_ == 0) return;
  if (auto* nav = services_.navigator()) nav->showFriendOrStrangerInfoViewByUid(searchResultUID_);
}

}  // namespace zorva::im
