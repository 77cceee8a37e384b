#include "app/account/BindMobileController.h"

#include <fmt/format.h>

#include "app/account/PasswordResetRules.h"
#include "foundation/device/AccountHelpers.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"

namespace zorva::app {

using namespace ui;

namespace {

std::string sentNotice(const std::string& number) { return "短信验证信息已发送到：" + number; }

}  // namespace

BindMobileController::BindMobileController(std::shared_ptr<ImBiz> biz, Actions actions)
    : ViewController("BindMobileController"), biz_(std::move(biz)), actions_(std::move(actions)) {}

BindMobileController::~BindMobileController() {
  stopTimers();
  screenLoop().cancel(this);
  if (biz_) biz_->removeListener(this);
}

void BindMobileController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(style::color::page);
  auto title = makeLabel({}, "关联手机号", 18);
  mExitLoginViewButton_ = makeButton({}, "退出");
  mExitLoginViewButton_->addAction([this](Control&) { backButtonPressed(); }, ControlEvent::TouchUpInside);
  root->addSubview(makeTitleBar(title, mExitLoginViewButton_));

  mViewInputPhone_ = makePage();
  mInputPhoneNoticeLabel_ = makeLabel(Rect::make(20, 14, 280, 40), "关联手机号后，可用手机号登录和找回密码", 14, Color::darkGray());
  mPhoneTextFieldInPhoneView_ = makeField(Rect::make(20, 60, 280, 36), "请输入手机号码");
  mPhoneTextFieldInPhoneView_->keyboardType = KeyboardType::NumberPad;
  phoneNext_ = makeButton(Rect::make(170, 116, 130, 40), "下一步", "btn_register_green.png", "btn_register_green_down.png");
  phoneNext_->addAction([this](Control&) { onBtnMobileNextFromPhone(true); }, ControlEvent::TouchUpInside);
  phoneBack_ = makeButton(Rect::make(20, 116, 130, 40), "返回");
  phoneBack_->addAction([this](Control&) { onBtnMobileBackFromPhone(); }, ControlEvent::TouchUpInside);
  privacy_ = makeButton(Rect::make(20, 176, 280, 30), "如何保护我的隐私？");
  privacy_->addAction([this](Control&) { onHowToProtectPrivacy(); }, ControlEvent::TouchUpInside);
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{mInputPhoneNoticeLabel_, mPhoneTextFieldInPhoneView_,
                                                                        phoneNext_, phoneBack_, privacy_})
    mViewInputPhone_->addSubview(view);

  mViewVerifyPhone_ = makePage();
  mSMSAlreadySendNoticeLabel_ = makeLabel(Rect::make(20, 14, 280, 40), "", 14, Color::darkGray());
  mVerifyCodeTextFieldInVerifyView_ = makeField(Rect::make(20, 60, 124, 36), "请输入验证码");
  mVerifyCodeTextFieldInVerifyView_->keyboardType = KeyboardType::NumberPad;
  mVerifyReSendSMSButton_ = makeButton(Rect::make(150, 60, 150, 36), "重发验证码", "btn_login_yanzheng.png",
                                       "btn_login_yanzheng_down.png");
  mVerifyReSendSMSButton_->titleLabel().setFont(Font::system(14));
  mVerifyReSendSMSButton_->addAction([this](Control&) { onSendVerifyCodeAgain(); }, ControlEvent::TouchUpInside);
  mReInputPhoneNoticeLabel_ = makeLabel(Rect::make(20, 100, 280, 22), "", 13, Color::darkGray());
  mBtnMobileNextInVerifyView_ =
      makeButton(Rect::make(170, 136, 130, 40), "提交", "btn_register_green.png", "btn_register_green_down.png");
  mBtnMobileNextInVerifyView_->addAction([this](Control&) { onBtnMobileNextFromVerify(); }, ControlEvent::TouchUpInside);
  verifyBack_ = makeButton(Rect::make(20, 136, 130, 40), "返回");
  verifyBack_->addAction([this](Control&) { onBtnMobileBackFromVerify(); }, ControlEvent::TouchUpInside);
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{
           mSMSAlreadySendNoticeLabel_, mVerifyCodeTextFieldInVerifyView_, mVerifyReSendSMSButton_,
           mReInputPhoneNoticeLabel_, mBtnMobileNextInVerifyView_, verifyBack_})
    mViewVerifyPhone_->addSubview(view);
  countDown_.setViews({mVerifyReSendSMSButton_, mReInputPhoneNoticeLabel_, mPhoneTextFieldInPhoneView_});
  setView(root);
  avoider_ = std::make_unique<KeyboardAvoider>(root, [this](const View& field) -> View* {
    return field.isDescendantOfView(mViewVerifyPhone_.get()) ? mBtnMobileNextInVerifyView_.get() : phoneNext_.get();
  });
}

void BindMobileController::touchesEnded(const TouchSet&, const Event&) {
  if (avoider_) avoider_->backgroundTapped();
}

void BindMobileController::viewDidLoad() {
  auto self = std::static_pointer_cast<BindMobileController>(shared_from_this());
  biz_->addProtocolListener(self, {pb::ZProto_TypeImPhoneVerifyAck, pb::ZProto_TypeRegisterAck, pb::ZProto_TypeLoginAck});
  mPhoneTextFieldInPhoneView_->setDelegate(self);
  mVerifyCodeTextFieldInVerifyView_->setDelegate(self);
  mPhoneRegisterAck_.reset();
  countDown_.stop();
  view().addSubview(mViewInputPhone_);
  mViewCur_ = mViewInputPhone_;
  mExitLoginViewButton_->setHidden(!biz_->state.is_guest);
  if (actions_.regIntoLoginView) actions_.regIntoLoginView();
  // The phone-book matching starts afresh: an empty contact list, saved.
  biz_->phoneBook().setPhoneBookContacts(std::make_shared<PhoneBookContacts>());
  biz_->phoneBook().savePhoneBookContacts();
}

void BindMobileController::slideTo(const std::shared_ptr<View>& page, bool back) {
  if (!transView(view(), mViewCur_, page, back, screenLoop(), this)) return;
  if (!actions_.focusPagesFirstField || !actions_.focusPagesFirstField()) return;
  std::weak_ptr weak = shared_from_this();
  screenLoop().performAfter(
      Duration::zero(),
      [weak, this] {
        if (!weak.lock()) return;
        if (mViewCur_ == mViewInputPhone_) {
          mPhoneTextFieldInPhoneView_->focus();
        } else if (mViewCur_ == mViewVerifyPhone_) {
          mVerifyCodeTextFieldInVerifyView_->focus();
        }
      },
      this, "timeoutToSetFirstResponder");
}

void BindMobileController::onBtnMobileNextFromPhone(bool fromButton) {
  if (countDown_.running()) {
    slideTo(mViewVerifyPhone_, false);
    mVerifyCodeTextFieldInVerifyView_->becomeFirstResponder();
    return;
  }
  const std::string number = mPhoneTextFieldInPhoneView_->text();
  if (!PasswordResetRules::isPhoneNumber(number)) {
    warn("请输入正确的手机号码");
    return;
  }
  biz_->sendImPhoneVerifyReq(number, fromButton ? pb::ImPhoneVerifyReqOpBind : pb::ImPhoneVerifyReqOpReBind);
  mSMSAlreadySendNoticeLabel_->setText(sentNotice(number));
  mSpinnerPhone_.show(view(), "正在发送...");
  mSendPhoneTimer_.start(std::chrono::seconds(kRequestTimeoutSeconds), false, [this] { onSendPhoneToServerTimeout(); });
}

void BindMobileController::onSendPhoneToServerTimeout() {
  if (!mSpinnerPhone_.shown()) return;
  mSpinnerPhone_.close();
  warn("发送超时！");
}

void BindMobileController::onBtnMobileBackFromPhone() { backButtonPressed(); }

void BindMobileController::onBtnMobileBackFromVerify() { slideTo(mViewInputPhone_, true); }

void BindMobileController::onSendVerifyCodeAgain() {
  if (countDown_.running()) return;
  const std::string number = mPhoneTextFieldInPhoneView_->text();
  biz_->sendImPhoneVerifyReq(number, pb::ImPhoneVerifyReqOpBind);
  mSMSAlreadySendNoticeLabel_->setText(sentNotice(number));
  countDown_.start(screenLoop());
}

void BindMobileController::onBtnMobileNextFromVerify() {
  if (text::utf16Length(mVerifyCodeTextFieldInVerifyView_->text()) < 2) {
    warn("请输入验证码！");
    return;
  }
  if (!biz_->state.loginedSuccess) {
    auto alert = std::make_shared<AlertView>("你未登录，请登录后再试！",
                                             "你未登录，请登录后再试，或者请稍后等待自动重新登录后再点击关联。",
                                             std::weak_ptr<AlertViewDelegate>{}, std::string("确定"));
    alert->show();
    return;
  }
  sendBinding();
}

void BindMobileController::sendBinding() {
  biz_->BindMobile(mPhoneTextFieldInPhoneView_->text(), mVerifyCodeTextFieldInVerifyView_->text(), pb::RegisterReqOpBind);
  mPhoneRegTimer_.start(std::chrono::seconds(kRequestTimeoutSeconds), false, [this] { onRegPhoneToServerTimeout(); });
  spinner_.show(view(), "正在提交验证码...");
}

void BindMobileController::onRegPhoneToServerTimeout() {
  mPhoneRegTimer_.stop();
  spinner_.close();
}

void BindMobileController::onHowToProtectPrivacy() {
  auto alert = std::make_shared<AlertView>(
      "Zorva隐私说明",
      "手机Zorva会以不可逆加密方式启用手机通讯录匹配，帮你找到通讯录中使用手机Zorva的好友，手机Zorva不会公开你的手机号。",
      std::weak_ptr<AlertViewDelegate>{}, std::string("确定"));
  alert->show();
}

void BindMobileController::stopTimers() {
  countDown_.stop();
  mSendPhoneTimer_.stop();
  mPhoneRegTimer_.stop();
}

void BindMobileController::backButtonPressed() {
  stopTimers();
  if (actions_.pop) actions_.pop();
}

void BindMobileController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  // Popping this screen may release it; it lives until the answer is handled.
  auto keep = shared_from_this();
  switch (uri) {
    case pb::ZProto_TypeImPhoneVerifyAck:
      codeAnswer(result, data);
      break;
    case pb::ZProto_TypeRegisterAck:
      bindAnswer(result, data);
      break;
    case pb::ZProto_TypeLoginAck:
      if (result == 0) mSMSAlreadySendNoticeLabel_->setText("登录成功，可以关联。");
      break;
    default:
      break;
  }
}

void BindMobileController::codeAnswer(std::int32_t result, const BizDataArray& data) {
  spinner_.close();
  mSpinnerPhone_.close();
  const std::string number = mPhoneTextFieldInPhoneView_->text();
  if (result == 0) {
    slideTo(mViewVerifyPhone_, false);
    mVerifyCodeTextFieldInVerifyView_->becomeFirstResponder();
    mSMSAlreadySendNoticeLabel_->setText(sentNotice(number));
    countDown_.start(screenLoop());
    return;
  }
  if (result == pb::ImPhoneVerifyAckResultBoundToOther) {
    std::optional<std::string> oldOwner;
    if (!data.empty())
      if (const auto* ack = std::any_cast<pb::ImPhoneVerifyAck>(&data.front()); ack && ack->has_oldowner())
        oldOwner = ack->oldowner();
    const bool ownerLogsInWithIt = oldOwner && Utils::getMobileNumber(*oldOwner);
    const std::string message =
        ownerLogsInWithIt ? fmt::format("此手机号({})已经被注册为登录帐号，若关联到当前帐号，则原帐号将无法登录，是否继续？", number)
                          : fmt::format("此手机号({})已经关联其他Zorva号，是否解除并关联当前帐号？", number);
    auto self = std::static_pointer_cast<BindMobileController>(shared_from_this());
    auto alert = std::make_shared<AlertView>("提示", message, self, std::string("否"), std::vector<std::string>{"是"});
    alert->setTag(kTagBoundElsewhere);
    alert->show();
    return;
  }
  warn(getErrorString(result));
}

void BindMobileController::bindAnswer(std::int32_t result, const BizDataArray& data) {
  spinner_.close();
  mPhoneRegTimer_.stop();
  if (data.empty()) return;
  const std::string number = mPhoneTextFieldInPhoneView_->text();
  if (result == 0) {
    if (const auto* ack = std::any_cast<pb::RegisterAck>(&data.front())) mPhoneRegisterAck_ = *ack;
    if (auto store = DBCenter::ShareDBCenter()) store->WriteParam(kPhoneBindParam, number);
    stopTimers();
    if (actions_.popNoAnimated) actions_.popNoAnimated();
    if (actions_.openSearchFriendByPhone) actions_.openSearchFriendByPhone(true);
    return;
  }
  if (result == pb::RegisterAckResultMobileAlreadyBound) {
    auto self = std::static_pointer_cast<BindMobileController>(shared_from_this());
    auto alert = std::make_shared<AlertView>("手机号已经被关联！",
                                             fmt::format("{}已经关联其他Zorva号，是否解除并关联当前手机号？", number), self,
                                             std::string("否"), std::vector<std::string>{"是"});
    alert->setTag(kTagBindingRefused);
    alert->show();
    return;
  }
  warn("验证码错误！");
  mVerifyCodeTextFieldInVerifyView_->setText("");
  mVerifyCodeTextFieldInVerifyView_->becomeFirstResponder();
}

void BindMobileController::clickedButtonAtIndex(AlertView& alert, int index) {
  if (index == alert.cancelButtonIndex()) return;
  if (alert.tag() == kTagBindingRefused) {
    biz_->BindMobile(mPhoneTextFieldInPhoneView_->text(), mVerifyCodeTextFieldInVerifyView_->text(), pb::RegisterReqOpBind);
  } else if (alert.tag() == kTagBoundElsewhere) {
    // A resend's answer may find the number taken while its count-down runs, and during a
    // count-down the phone page's next only turns the page: the count-down ends first, or "是"
    // would ask for nothing.
    countDown_.end();
    onBtnMobileNextFromPhone(false);
  }
}

void BindMobileController::serviceEventNotificationHandler(std::int32_t code) {
  if (code == BizEvent::kDisconnected) {
    mSMSAlreadySendNoticeLabel_->setText("断开与服务器连接，请稍后再关联。");
  } else if (code == BizEvent::kNetworkUnreachable) {
    spinner_.close();
    warn("没有找到可用网络，请检查网络连接");
  }
}

bool BindMobileController::shouldChangeCharactersInRange(TextField& field, Range16 range, std::string_view replacement) {
  const auto inserted = text::utf16Length(replacement);
  const auto current = static_cast<std::size_t>(field.length16());
  (void)range;
  if (&field == mPhoneTextFieldInPhoneView_.get()) return current + inserted <= PasswordResetRules::kPhoneLength;
  if (&field == mVerifyCodeTextFieldInVerifyView_.get()) {
    const bool enough = current + inserted >= 2;
    mBtnMobileNextInVerifyView_->setAlpha(enough ? 1.0 : 0.7);
    mBtnMobileNextInVerifyView_->setEnabled(enough);
  }
  return true;
}

}  // namespace zorva::app
