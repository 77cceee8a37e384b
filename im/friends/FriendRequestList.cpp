#include "im/friends/FriendRequestList.h"

#include <algorithm>

#include "foundation/device/DisplayText.h"
#include "im/friends/FriendScreensKit.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextMetrics.h"
#include "service/contacts/FriendInvite.h"

namespace zorva::im {

using namespace ui;

namespace {

constexpr Color kStrangerText = Color::rgb255(30, 30, 30);
constexpr Color kBuddyText = Color::rgb255(60, 60, 60);
constexpr double kLineEnd = 310;
constexpr double kBlockY = 65;
constexpr double kBlockWithHintY = 95;

bool hasMarker(const FriendRequestRow& row) {
  return row.inviteInfo && endsWithPhoneBookMarker(row.inviteInfo->inviteMsg);
}

bool requesterInPhoneBook(const FriendRequestRow& row, const std::vector<PhoneBookContact>& contacts) {
  return std::any_of(contacts.begin(), contacts.end(), [&](const auto& contact) { return contact.uid == row.uid(); });
}

void partitionRequests(std::vector<std::shared_ptr<FriendRequestRow>>& rows, const std::function<bool(FriendRequestRow&)>& test,
               const char* passed, const char* failed) {
  for (auto& row : rows) {
    const bool ok = test(*row);
    const char* words = ok ? passed : failed;
    if (words && row->inviteInfo) row->inviteInfo->sortReasonForDebug += words;
  }
  std::stable_partition(rows.begin(), rows.end(), [&](const auto& row) { return test(*row); });
}

}  // namespace

void sortFriendList(std::vector<std::shared_ptr<FriendRequestRow>>& rows, const std::vector<PhoneBookContact>* contacts,
                    const std::function<bool(std::int32_t uid)>& shownInBuddyList) {
  for (auto& row : rows) {
    if (!row->inviteInfo) continue;
    row->inviteInfo->sortReasonForDebug.clear();
    if (shownInBuddyList && shownInBuddyList(row->uid())) row->inviteInfo->deal_status = 1;
  }
  // The partition run last decides most.
  partitionRequests(rows, [](FriendRequestRow& row) { return hasMarker(row); }, "有我号码", nullptr);
  if (contacts)
    partitionRequests(rows, [contacts](FriendRequestRow& row) { return requesterInPhoneBook(row, *contacts); }, "在通讯录里", nullptr);
  partitionRequests(rows, [](FriendRequestRow& row) { return row.inviteInfo && row.inviteInfo->deal_status == 0; }, "未处理",
            "已处理");
  partitionRequests(rows, [](FriendRequestRow& row) { return row.inviteInfo && row.inviteInfo->read_status == 0; }, "未读",
            "已读");
}

std::optional<std::string> friendRequestHint(const FriendRequestRow& row, const std::vector<PhoneBookContact>* contacts) {
  std::optional<std::string> hint;
  if (hasMarker(row)) hint = "TA有你的手机号";
  if (contacts)
    for (const auto& contact : *contacts)
      if (contact.uid == row.uid()) hint = "TA是你的手机联系人" + contact.name;
  return hint;
}

AddBuddyRequestCustomCell::AddBuddyRequestCustomCell() : TableViewCell(CellStyle::Default, kIdentifier) {
  auto& content = contentView();
  auto background = std::make_shared<View>(Rect::make(0, 0, 320, kRequestRowWithHintHeight));
  background->setBackgroundColor(style::color::surface);
  setBackgroundView(background);
  userImageImageView_ = std::make_shared<ImageView>(Rect::make(10, 10, 50, 50));
  userImageImageView_->setUserInteractionEnabled(true);
  auto portraitTap = std::make_shared<Button>(Rect::make(10, 10, 50, 50), ButtonType::Custom);
  portraitTap->addAction([this](Control&) { showUserInfo(); }, ControlEvent::TouchUpInside);
  nameLabel_ = friendsLabel(Rect::make(70, 10, 120, 22), "", style::fontSize::headline, kStrangerText);
  nameLabel_->setFont(Font::boldSystem(style::fontSize::headline));
  inviteStatusLabel_ = friendsLabel(Rect::make(200, 10, 110, 22), "", style::fontSize::footnote, kStrangerText);
  inviteMsgLabel_ = friendsLabel(Rect::make(70, 36, 160, 20), "", style::fontSize::footnote, style::color::textSecondary);
  inviteTimeLabel_ = friendsLabel(Rect::make(230, 36, 80, 20), "", style::fontSize::caption, style::color::textTertiary);
  inviteTimeLabel_->setTextAlignment(TextAlignment::Right);
  sortReasonLabel_ = friendsLabel(Rect::make(70, 56, 240, 12), "", style::fontSize::caption, style::color::textTertiary);
  sortReasonLabel_->setHidden(true);
  phonebookFriendStatusImageView_ = std::make_shared<ImageView>(Image::named("icon_friends_phonebook_hint.png"));
  phonebookFriendStatusImageView_->setFrame(Rect::make(70, 70, 16, 16));
  phoneBookFriendStatusLabel_ =
      friendsLabel(Rect::make(90, 68, 220, 20), "", style::fontSize::footnote, style::color::positive);
  isPhoneBookUserView_ = std::make_shared<View>(Rect::make(0, kBlockY, 320, 46));
  talkButton_ = friendsButton(Rect::make(70, 4, 74, 36), "聊天", "btn_conv_talk.png", "btn_conv_talk_down.png");
  talkButton_->setTitleColor(style::color::text, ControlState::Normal);
  rejectButton_ = friendsButton(Rect::make(152, 4, 74, 36), "忽略", "btn_conv_talk.png", "btn_conv_talk_down.png");
  rejectButton_->setTitleColor(style::color::text, ControlState::Normal);
  agreeButton_ = friendsButton(Rect::make(234, 4, 76, 36), "同意", "btn_register_green.png", "btn_register_green_down.png");
  for (auto* button : {talkButton_.get(), rejectButton_.get(), agreeButton_.get()})
    button->titleLabel().setFont(Font::system(style::fontSize::footnote));
  talkButton_->addAction([this](Control&) { talkButtonPressed(); }, ControlEvent::TouchUpInside);
  rejectButton_->addAction([this](Control&) { ignoreButtonPressed(); }, ControlEvent::TouchUpInside);
  agreeButton_->addAction([this](Control&) { okButtonPressed(); }, ControlEvent::TouchUpInside);
  isPhoneBookUserView_->addSubview(talkButton_);
  isPhoneBookUserView_->addSubview(rejectButton_);
  isPhoneBookUserView_->addSubview(agreeButton_);
  for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
           userImageImageView_, portraitTap, nameLabel_, inviteStatusLabel_, inviteMsgLabel_, inviteTimeLabel_,
           sortReasonLabel_, phonebookFriendStatusImageView_, phoneBookFriendStatusLabel_, isPhoneBookUserView_})
    content.addSubview(view);
}

AddBuddyRequestCustomCell::~AddBuddyRequestCustomCell() {
  if (registered_) DBTUserUIRegistry::shared().removeDelegate(this);
}

void AddBuddyRequestCustomCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  row_.reset();
  userImageImageView_->setImage(nullptr);
}

void AddBuddyRequestCustomCell::setRow(std::shared_ptr<FriendRequestRow> row, FriendRequestActions* actions) {
  row_ = std::move(row);
  actions_ = actions;
  setSelectionStyle(CellSelectionStyle::Blue);
  refreshData();
}

void AddBuddyRequestCustomCell::refreshData() {
  if (!row_ || !actions_) return;
  auto& user = *row_->user;
  const auto& info = user.userInfo;
  nameLabel_->setText(actions_->phoneBookName(info.uid).value_or(info.nickname));
  const std::string inviteText = row_->inviteInfo ? row_->inviteInfo->inviteMsg : std::string{};
  inviteMsgLabel_->setText(friendInviteVerifyText(inviteText));
  inviteTimeLabel_->setText(row_->inviteInfo ? Utils::getDisplayTime(row_->inviteInfo->time, false) : std::string{});
  userImageImageView_->setImage(friendPortrait(user.iconImage, info.gender));
  const bool buddy = actions_->isFriend(info.uid);
  const Color color = buddy ? kBuddyText : kStrangerText;
  const char* agree = buddy ? "打个招呼" : "同意";
  const char* reject = buddy ? "删除此消息" : "忽略";
  for (auto state : {ControlState::Normal, ControlState::Highlighted}) {
    agreeButton_->setTitle(agree, state);
    rejectButton_->setTitle(reject, state);
  }
  inviteStatusLabel_->setText(buddy ? "已经成为你的好友" : "请求加你为好友");
  nameLabel_->setTextColor(color);
  inviteStatusLabel_->setTextColor(color);
  // The first line: the name as wide as its text unless the status would not fit after it.
  const auto& metrics = TextMetrics::shared();
  const double n = metrics.size(nameLabel_->text(), nameLabel_->font()).width;
  const double s = metrics.size(inviteStatusLabel_->text(), inviteStatusLabel_->font()).width;
  Rect name = nameLabel_->frame();
  name.size.width = n + s <= kLineEnd - name.origin.x ? n : kLineEnd - name.origin.x - s;
  nameLabel_->setFrame(name);
  inviteStatusLabel_->setFrame(Rect::make(name.origin.x + name.size.width + 10, name.origin.y, s, name.size.height));
  Rect time = inviteTimeLabel_->frame();
  const double right = time.origin.x + time.size.width;
  time.size.width = metrics.size(inviteTimeLabel_->text(), inviteTimeLabel_->font()).width;
  time.origin.x = right - time.size.width;
  inviteTimeLabel_->setFrame(time);
  Rect msg = inviteMsgLabel_->frame();
  msg.size.width = std::max(0.0, time.origin.x - msg.origin.x);
  inviteMsgLabel_->setFrame(msg);
  Rect block = isPhoneBookUserView_->frame();
  if (!row_->isPhonebookFriendLabelText) {
    phoneBookFriendStatusLabel_->setText("");
    phoneBookFriendStatusLabel_->setHidden(true);
    phonebookFriendStatusImageView_->setHidden(true);
    block.origin.y = kBlockY;
  } else {
    phoneBookFriendStatusLabel_->setText(*row_->isPhonebookFriendLabelText);
    phoneBookFriendStatusLabel_->setHidden(false);
    phonebookFriendStatusImageView_->setHidden(false);
    block.origin.y = kBlockWithHintY;
  }
  isPhoneBookUserView_->setFrame(block);
  const bool needInfo = info.nickname.empty();
  const bool needPortrait = !user.iconImage && !info.portraitUrl.empty();
  if (needInfo || needPortrait) {
    if (needInfo) user.infoFetched = false;
    auto self = std::static_pointer_cast<AddBuddyRequestCustomCell>(shared_from_this());
    std::shared_ptr<DBTUser_UI_Delegate> delegate(self, static_cast<DBTUser_UI_Delegate*>(this));
    registered_ = true;
    user.startFetchUserInfo(delegate, needInfo, false, needPortrait, false, false);
  }
  if (row_->inviteInfo) sortReasonLabel_->setText(row_->inviteInfo->sortReasonForDebug);
}

void AddBuddyRequestCustomCell::okButtonPressed() {
  if (row_ && actions_) actions_->agree(*row_);
}
void AddBuddyRequestCustomCell::ignoreButtonPressed() {
  if (row_ && actions_) actions_->ignore(*row_);
}
void AddBuddyRequestCustomCell::talkButtonPressed() {
  if (row_ && actions_) actions_->talk(*row_);
}
void AddBuddyRequestCustomCell::showUserInfo() {
  if (row_ && actions_) actions_->showUserInfo(*row_);
}

}  // namespace zorva::im
