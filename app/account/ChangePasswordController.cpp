#include "app/account/ChangePasswordController.h"

#include "foundation/device/AccountHelpers.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toaster.h"
#include "platform/ui/Style.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::app {

using namespace ui;

namespace {

constexpr const char* kRowCaption = "设置新密码：（6－20）个字符";
constexpr double kRow1 = 30, kRow2 = 90;

std::string answerText(std::int32_t result) {
  switch (result) {
    case 1: return "服务器错误，请稍候再试";
    case 2: return "验证码错误，请重新获取验证码";
    case 3: return "无效的密码，请重新设置密码";
    case 4: return "无效的用户名，请重新设置用户名";
    default: return "未知错误";
  }
}

}  // namespace

std::optional<std::string> testWord(const std::string& password) {
  const std::u16string units = text::toUtf16(password);
  if (units.empty()) return "密码不能为空";
  if (units.size() < 6 || units.size() > 20) return "密码必须在6－20字符";
  std::optional<std::string> answer;
  bool digitsOnly = true, allSame = true, ascending = true;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (c > 255) answer = "密码不能使用中文或全角符号";
    if (c < u'0' || c > u'9') digitsOnly = false;
    if (i > 0 && c != units[0]) allSame = false;
    if (i > 0 && c != units[i - 1] + 1) ascending = false;
  }
  if (digitsOnly) return "密码不得全部为数字";
  if (allSame) return "密码不得所有字符一样";
  if (ascending) return "密码不得是顺序字";
  return answer;
}

ChangePasswordController::ChangePasswordController(std::shared_ptr<ImBiz> biz, Actions actions)
    : ViewController("ChangePasswordController"), biz_(std::move(biz)), actions_(std::move(actions)) {}

ChangePasswordController::~ChangePasswordController() {
  mTimer_.stop();
  if (biz_) biz_->removeListener(this);
}

void ChangePasswordController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(style::color::page);
  mTitle_ = makeLabel({}, "设置密码", 18);
  back_ = makeButton({}, "返回");
  back_->addAction([this](Control&) { onBack(); }, ControlEvent::TouchUpInside);
  root->addSubview(makeTitleBar(mTitle_, back_));

  mLable1_ = makeLabel(Rect::make(20, kRow1 - 26, 280, 22), kRowCaption);
  mLable2_ = makeLabel(Rect::make(20, kRow2 - 26, 280, 22), "重复密码");

  mViewPass1_ = makePage();
  mPassOld_ = makeField(Rect::make(20, kRow1, 280, 36), "原密码");
  mPassOld_->setSecureTextEntry(true);
  next_ = makeButton(Rect::make(20, kRow1 + 50, 280, 40), "下一步", "btn_register_green.png", "btn_register_green_down.png");
  next_->addAction([this](Control&) { onNext(); }, ControlEvent::TouchUpInside);
  mViewPass1_->addSubview(mPassOld_);
  mViewPass1_->addSubview(next_);

  mViewPass2_ = makePage();
  mPassword1_ = makeField(Rect::make(20, kRow1, 240, 36), "新密码");
  mPassword2_ = makeField(Rect::make(20, kRow2, 240, 36), "再输入一次");
  show_ = std::make_shared<Button>(Rect::make(266, kRow1 + 2, 32, 32));
  show_->setImage(Image::named("icon_selfsetting_fx1.png"), ControlState::Normal);
  show_->addAction([this](Control&) { onShowPassword(); }, ControlEvent::TouchUpInside);
  submit_ = makeButton(Rect::make(20, kRow2 + 50, 280, 40), "提交", "btn_register_green.png", "btn_register_green_down.png");
  submit_->addAction([this](Control&) { onSubmit(); }, ControlEvent::TouchUpInside);
  for (const auto& view : {std::static_pointer_cast<View>(mPassword1_), std::static_pointer_cast<View>(mPassword2_),
                           std::static_pointer_cast<View>(show_), std::static_pointer_cast<View>(submit_)})
    mViewPass2_->addSubview(view);
  setView(root);
}

void ChangePasswordController::viewDidLoad() {
  if (biz_) {
    auto self = std::static_pointer_cast<ChangePasswordController>(shared_from_this());
    biz_->addProtocolListener(self, {pb::ZProto_TypeImPhoneVerifyAck, pb::ZProto_TypeChangePasswordAck});
  }
  mPassword1_->setSecureTextEntry(true);
  mPassword2_->setSecureTextEntry(true);
  mPassword1_->becomeFirstResponder();
}

void ChangePasswordController::viewDidUnload() { stopTest(); }

void ChangePasswordController::reloadView(bool setPassword) {
  view();
  mViewCur_.reset();
  if (setPassword)
    showNewPassModel();
  else
    showUpdatePassModle();
}

void ChangePasswordController::showUpdatePassModle() {
  mTitle_->setText("更新密码");
  mLable1_->setText("请输入原密码");
  mLable2_->setText(kRowCaption);
  mModel_ = 1;
  // The old-password page has one row: its caption is the first.
  mViewPass1_->addSubview(mLable1_);
  mLable2_->removeFromSuperview();
  transView(view(), mViewCur_, mViewPass1_, false);
  mPassOld_->becomeFirstResponder();
}

void ChangePasswordController::showNewPassModel() {
  mTitle_->setText("设置密码");
  mLable1_->setText(kRowCaption);
  mLable2_->setText("重复密码");
  mModel_ = 0;
  mViewPass2_->addSubview(mLable1_);
  mViewPass2_->addSubview(mLable2_);
  transView(view(), mViewCur_, mViewPass2_, false);
}

void ChangePasswordController::onNext() {
  auto info = DBMyInfo::ShareDBCenter();
  const auto saved = info ? info->password() : std::nullopt;
  if (saved && mPassOld_->text() == *saved)
    showNewPassModel();
  else
    warn("原密码错误");
}

void ChangePasswordController::onShowPassword() {
  mBShowPassword_ = !mBShowPassword_;
  show_->setImage(Image::named(mBShowPassword_ ? "icon_selfsetting_fx.png" : "icon_selfsetting_fx1.png"),
                  ControlState::Normal);
  mPassword1_->setSecureTextEntry(!mBShowPassword_);
  mPassword2_->setSecureTextEntry(!mBShowPassword_);
  mPassword1_->resignFirstResponder();
  mPassword2_->resignFirstResponder();
  mPassword1_->becomeFirstResponder();
}

void ChangePasswordController::onSubmit() {
  if (mPassword1_->text() != mPassword2_->text()) {
    warn("两次输入密码不一致！");
    return;
  }
  const auto passport = biz_->passport();
  mMobile_ = passport ? Utils::getMobileNumber(*passport) : std::nullopt;
  if (auto refused = testWord(mPassword2_->text())) {
    warn(*refused);
    return;
  }
  if (!biz_->IsOnline(true)) return;
  mPassword_ = mPassword2_->text();
  biz_->ChangePasswordReq(mPassword_, mMobile_);
  startTest();
}

void ChangePasswordController::onBack() {
  stopTest();
  if (actions_.pop) actions_.pop();
}

void ChangePasswordController::startTest() {
  ticks_ = 0;
  if (!mTimer_.running()) mTimer_.start(std::chrono::seconds(1), true, [this] { onTimerNet(); });
  spinner_.show(view(), "正在更改密码...");
}

void ChangePasswordController::stopTest() {
  mTimer_.stop();
  spinner_.close();
}

void ChangePasswordController::onTimerNet() {
  if (++ticks_ > kTimeoutTicks) {
    ticks_ = 0;
    warn("密码设置超时，请稍候再试");
    stopTest();
  }
  biz_->IsOnline(false);
}

void ChangePasswordController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray&) {
  if (uri != pb::ZProto_TypeChangePasswordAck) return;
  // Popping this screen may release it; it lives until the answer is handled.
  auto keep = shared_from_this();
  stopTest();
  if (result != 0) {
    warn(answerText(result));
    return;
  }
  if (auto info = DBMyInfo::ShareDBCenter()) {
    info->setPassword(mPassword_);
    info->SaveMyInfo();
  }
  if (actions_.setLoginPassword) actions_.setLoginPassword(mPassword_);
  if (auto store = DBCenter::ShareDBCenter()) {
    const auto passport = biz_->passport();
    store->WriteParam(Utils::getSetMobilePasswordParam(passport ? std::optional<std::string_view>(*passport) : std::nullopt),
                      std::string("NO"));
  }
  Toaster::showWarning("密码更改成功");
  if (actions_.pop) actions_.pop();
}

}  // namespace zorva::app
