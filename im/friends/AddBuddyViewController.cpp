#include "im/friends/AddBuddyViewController.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/FriendInvite.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"

namespace zorva::im {

using namespace ui;

namespace {

constexpr Rect kAddBuddyOverlayFrame = Rect::make(0, 0, 320, 244);
// Below the title bar: the form.

void setUpField(TextView& view) {
  view.layer().borderWidth = 1.0;
  view.layer().borderColor = Color::gray();
  view.layer().cornerRadius = 5.0;
  view.setContentInset(EdgeInsets{});
  view.scrollEnabled = false;
  view.pagingEnabled = false;
  view.bounces = false;
  view.setEditable(true);
  view.setContentSize(Size{300, 0});
  view.setFont(Font::system(style::fontSize::body));
}

}  // namespace

AddBuddyViewController::AddBuddyViewController(FriendServices services)
    : ViewController("AddBuddyViewController"), services_(std::move(services)) {}

AddBuddyViewController::~AddBuddyViewController() {
  spinner_.timer().stop();
  if (services_.biz) services_.biz->removeListener(this);
}

void AddBuddyViewController::loadView() {
  auto root = friendsRootView();
  root->addSubview(friendsTitleBar("添加好友", [this] { addBuddyCancelButtonPressed(); }));
  firstLabel_ = friendsLabel(Rect::make(15, 54, 290, 20), "请填写验证信息：", style::fontSize::body, style::color::text);
  // The placeholders sit behind the text views, on their first line and in their font.
  const Font fieldFont = Font::system(style::fontSize::body);
  const auto behindFirstLine = [&fieldFont](Rect viewFrame) {
    const double inset = TextView::TextInset - TextField::TextInset;
    const double line = TextMetrics::shared().lineHeight(fieldFont) + 2 * TextView::TextInset;
    return Rect::make(viewFrame.origin.x + inset, viewFrame.origin.y, viewFrame.size.width - 2 * inset,
                      std::min(line, viewFrame.size.height));
  };
  memoTextField_ = std::make_shared<TextField>(behindFirstLine(Rect::make(15, 78, 290, 80)));
  memoTextField_->setFont(fieldFont);
  memoTextField_->setPlaceholder("请输入验证信息（80字以内）");
  memoTextField_->setUserInteractionEnabled(false);
  memoTextView_ = std::make_shared<HPAddBuddyTextView>(Rect::make(15, 78, 290, 80));
  memoTextView_->setBackgroundColor(Color::clear());
  auto remarkTitle = friendsLabel(Rect::make(15, 168, 290, 20), "备注：", style::fontSize::body, style::color::text);
  remarkTextField_ = std::make_shared<TextField>(behindFirstLine(Rect::make(15, 192, 290, 36)));
  remarkTextField_->setFont(fieldFont);
  remarkTextField_->setPlaceholder("对方在好友列表中的名字（20字以内）");
  remarkTextField_->setUserInteractionEnabled(false);
  remarkTextView_ = std::make_shared<HPAddBuddyTextView>(Rect::make(15, 192, 290, 36));
  remarkTextView_->setBackgroundColor(Color::clear());
  phonebookFriendStatusImageView_ = std::make_shared<ImageView>(Image::named("icon_friends_phonebook_hint.png"));
  phonebookFriendStatusImageView_->setFrame(Rect::make(15, 240, 16, 16));
  phoneBookFriendStatusLabel_ =
      friendsLabel(Rect::make(36, 238, 270, 20), "", style::fontSize::footnote, style::color::positive);
  statusLabel_ = friendsLabel(Rect::make(15, 262, 290, 20), "", style::fontSize::footnote, style::color::negative);
  // In the title bar, where the keyboard leaves it in reach.
  submitButton_ = friendsButton(Rect::make(254, 7, 60, 30), "发送", "btn_register_green.png",
                                "btn_register_green_down.png");
  submitButton_->setBackgroundImage(Image::named("btn_register_green.png")->stretchable(15, 2), ControlState::Normal);
  submitButton_->addAction([this](Control&) { addBuddyOKButtonPressed(); }, ControlEvent::TouchUpInside);
  for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
           firstLabel_, memoTextField_, memoTextView_, remarkTitle, remarkTextField_, remarkTextView_,
           phonebookFriendStatusImageView_, phoneBookFriendStatusLabel_, statusLabel_, submitButton_})
    root->addSubview(view);
  setView(root);
}

void AddBuddyViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<AddBuddyViewController>(shared_from_this());
  setUpField(*memoTextView_);
  setUpField(*remarkTextView_);
  memoTextView_->setDelegate(self);
  remarkTextView_->setDelegate(self);
  memoTextView_->becomeFirstResponder();
  services_.biz->addProtocolListener(self, {pb::ZProto_TypeImBuddyVerifyAck, pb::ZProto_TypeImAddBuddyAck});
  if (auto row = services_.store->GetUserByUid(uid_); row && !row->remark.empty()) {
    remarkTextView_->setText(row->remark);
    remarkTextField_->setHidden(true);
  }
  phonebookFriendStatusImageView_->setHidden(true);
  phoneBookFriendStatusLabel_->setHidden(true);
  if (isPhoneBookContact()) {
    for (const auto& contact : services_.biz->phoneBook().contactsCopy()) {
      if (contact.uid != uid_) continue;
      remarkTextView_->setText(contact.name);
      remarkTextField_->setHidden(true);
      phonebookFriendStatusImageView_->setHidden(false);
      phoneBookFriendStatusLabel_->setHidden(false);
      phoneBookFriendStatusLabel_->setText("TA是你的手机联系人");
    }
    return;
  }
  services_.biz->GetBuddyVerifyMethod(uid_);
  rulePending_ = true;
  showWaitCyleTip("获取验证规则...");
  spinner_.timer().start(services_.loop(), kRuleTimeout, false, [this] { getVerifyTypeTimeOut(); });
}

// A contact the matching has not found carries uid 0: no user is one.
bool AddBuddyViewController::isPhoneBookContact() const {
  return uid_ != 0 && services_.biz->phoneBook().isUidInPhoneBook(uid_);
}

void AddBuddyViewController::showWaitCyleTip(const std::string& text) { spinner_.show(view(), kAddBuddyOverlayFrame, text); }

void AddBuddyViewController::closeWaiterCyleTip() { spinner_.close(); }

void AddBuddyViewController::backToPrevView() {
  if (auto* nav = services_.navigator()) nav->switchFromAddBuddyView();
}

void AddBuddyViewController::leaveLater(Duration delay) {
  std::weak_ptr<AddBuddyViewController> weak = std::static_pointer_cast<AddBuddyViewController>(shared_from_this());
  afterDelay(services_.loop(), delay, weak, [this] {
    // The user may have left already (the back button): then another screen is on top and stays.
    auto* nav = services_.navigator();
    if (nav && nav->getTopViewController() == this) backToPrevView();
  });
}

void AddBuddyViewController::addBuddyOKButtonPressed() {
  if (remarkTextView_->length16() > kRemarkLimit) {
    Toaster::showWarning("备注超长，需20字以内");
    return;
  }
  if (memoTextView_->length16() > kMemoLimit) {
    Toaster::showWarning("认证信息超长，需80字以内");
    return;
  }
  if (!services_.loggedIn()) {
    Toaster::showWarning("你未登录，请登录后再试");
    return;
  }
  // A send ends the wait for the rule: its overlay and time-out go, and a late rule changes nothing.
  if (rulePending_) {
    rulePending_ = false;
    closeWaiterCyleTip();
  }
  statusLabel_->setText("");
  showWaitCyleTip("正在提交验证信息...");
  // What was typed never carries the marker; only this screen adds it.
  const std::string memo = withoutPhoneBookMarker(memoTextView_->text());
  std::string text = memo;
  std::optional<std::string> phoneNumber;
  if (isPhoneBookContact()) {
    text += kPhoneBookMarker;
    if (auto bound = services_.store->ReadParam(kBoundPhoneParam); bound && !bound->empty()) phoneNumber = *bound;
  }
  services_.biz->addBuddy(uid_, text, remarkTextView_->text(), phoneNumber);
  // Seconds since 1970: the friend history's invite_time is defined in that epoch (like the
  // invitations), so every row of the history counts from the same day.
  services_.store->AddFriendHistory(uid_, memo, wallSeconds(*services_.loop().clock()), 1);
  if (services_.addPendingFriend) services_.addPendingFriend(uid_);
  services_.store->AddStrangerIfNeeded(uid_);
  spinner_.timer().start(services_.loop(), kAnswerTimeout, false, [this] { timeOut(); });
}

void AddBuddyViewController::timeOut() {
  // The service answers only some requests: while still signed in the request was sent and stands
  // (pending in the friend history and the buddy list), so the screen leaves; a second send would
  // only duplicate it. Signed out meanwhile, it may never have gone out: the screen says so and stays.
  closeWaiterCyleTip();
  if (services_.loggedIn()) {
    backToPrevView();
    return;
  }
  statusLabel_->setText("验证信息发送失败！");
}

void AddBuddyViewController::getVerifyTypeTimeOut() {
  rulePending_ = false;
  closeWaiterCyleTip();
  backToPrevView();
  Toaster::showWarning("获取验证规则超时！");
}

void AddBuddyViewController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  if (uri == pb::ZProto_TypeImBuddyVerifyAck) {
    if (!rulePending_) return;
    applyRule(data);
    return;
  }
  if (uri != pb::ZProto_TypeImAddBuddyAck || data.empty()) return;
  const auto* about = std::any_cast<ImUserNotification>(&data.front());
  if (!about || about->uid != uid_) return;
  closeWaiterCyleTip();
  applyAnswer(result);
}

// Only the rule of the user this screen asks: another user's rule must not decide here. The answer's
// `uid` is optional, though, and an answer without one is this screen's (it asked for one rule), or
// the wait would end in the time-out with the rule in hand.
bool AddBuddyViewController::isOurRule(const pb::ImBuddyVerifyAck& ack) const {
  return !ack.has_uid() || static_cast<std::int32_t>(ack.uid()) == uid_;
}

void AddBuddyViewController::applyRule(const BizDataArray& data) {
  bool forUs = false;
  for (const auto& item : data) {
    const auto* ack = std::any_cast<pb::ImBuddyVerifyAck>(&item);
    if (ack && isOurRule(*ack)) forUs = true;
  }
  if (!forUs) return;
  rulePending_ = false;
  closeWaiterCyleTip();
  for (const auto& item : data) {
    const auto* ack = std::any_cast<pb::ImBuddyVerifyAck>(&item);
    if (!ack || !isOurRule(*ack)) continue;
    if (ack->result() != 0 || !ack->has_verify()) continue;
    const auto& rule = ack->verify();
    switch (static_cast<int>(rule.verifytype())) {
      case 2:
        closeForm();
        Toaster::showWarning("此用户拒绝任何人添加");
        leaveLater(kLeaveAfterRefusal);
        break;
      case 3:
        if (!rule.canaddbyexp()) {
          closeForm();
          Toaster::showWarning(fmt::format("对方要求至少{}积分才可加好友", rule.minexp()));
          leaveLater(kLeaveAfterRefusal);
        }
        break;
      case 4:
        firstLabel_->setText(fmt::format("验证问题: {}", rule.question()));
        break;
      default:
        break;
    }
  }
}

void AddBuddyViewController::closeForm() {
  memoTextView_->resignFirstResponder();
  remarkTextView_->resignFirstResponder();
  memoTextView_->setEditable(false);
  remarkTextView_->setEditable(false);
  submitButton_->setEnabled(false);
}

void AddBuddyViewController::applyAnswer(std::int32_t result) {
  switch (result) {
    case 1:
      // The peer is a buddy now: the screens that show the peer say so.
      leaveLater(kLeaveAfterAnswer);
      break;
    case 4:
      Toaster::showWarning("您的积分不够，加好友失败");
      break;
    case 5:
      Toaster::showWarning("回答问题错误，加好友失败");
      break;
    case 6:
      // The request waits for the peer: said alike whatever rule came, a question or none.
      Toaster::showOK("回答问题正确，等待对方确认");
      leaveLater(kLeaveAfterAnswer);
      break;
    default:
      Toaster::showWarning("添加好友失败");
      break;
  }
}

bool AddBuddyViewController::shouldChangeTextInRange(TextView& view, Range16 range, std::string_view replacement) {
  if (replacement == "\n") {
    addBuddyOKButtonPressed();
    return false;
  }
  if (replacement.find(kPhoneBookMarker) != std::string_view::npos) {
    // The marker cannot be typed or pasted: the rest of the text goes in without it.
    view.replaceRange(range, withoutPhoneBookMarker(replacement));
    return false;
  }
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Text In View text:{} len:{}", view.text(), view.length16());
  const int limit = &view == memoTextView_.get() ? kMemoLimit : kRemarkLimit;
  if (view.length16() >= limit) return static_cast<int>(text::utf16Length(replacement)) < range.length;
  return true;
}

void AddBuddyViewController::textViewDidChange(TextView& view) {
  TextField* placeholder = &view == memoTextView_.get() ? memoTextField_.get() : remarkTextField_.get();
  placeholder->setHidden(view.length16() != 0);
}

}  // namespace zorva::im
