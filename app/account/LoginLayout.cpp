// The login screen's views: the title bar, the account page with its saved-account picker, the
// phone page and the verify-code page. Frames are in points of the 320×460 application frame.
#include "app/account/LoginController.h"
#include "foundation/device/DeviceInfo.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"

namespace zorva::app {

using namespace ui;

namespace {

constexpr Color kBackground = style::color::page;
constexpr Color kTitleBar = style::color::brand;
constexpr Color kNoticeColor = style::color::textSecondary;
constexpr Color kMarkColor = style::color::negative;
constexpr double kPageTop = 44;
// Right edge of the fields that carry an error mark: the mark takes the column to their right.
constexpr double kFieldRight = 268;

std::shared_ptr<Label> makeLabel(Rect frame, Font font, Color color, int lines = 1) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setBackgroundColor(Color::clear());
  label->setNumberOfLines(lines);
  if (lines != 1) label->setLineBreakMode(LineBreak::CharacterWrap);
  return label;
}

std::shared_ptr<View> makeLoginPage() {
  auto page = std::make_shared<View>(Rect::make(0, kPageTop, ScreenWidth, 416));
  page->setBackgroundColor(kBackground);
  return page;
}

void setStretchedBackground(Button& button, const char* normal, const char* down) {
  if (auto image = Image::named(normal)) button.setBackgroundImage(image->stretchable(12, 0), ControlState::Normal);
  if (auto image = Image::named(down)) button.setBackgroundImage(image->stretchable(12, 0), ControlState::Highlighted);
  button.setTitleColor(Color::white(), ControlState::Normal);
}

}  // namespace

void FieldErrorMark::show(const std::string& text) {
  image->setHidden(false);
  label->setHidden(false);
  button->setHidden(false);
  label->setText(text);
}

void FieldErrorMark::hideAll() {
  image->setHidden(true);
  label->setHidden(true);
  button->setHidden(true);
}

std::shared_ptr<NewLoginController> NewLoginController::self() {
  return std::static_pointer_cast<NewLoginController>(shared_from_this());
}

std::shared_ptr<Button> NewLoginController::makeButton(Rect frame, const std::string& title,
                                                       void (NewLoginController::*action)(), ButtonType type) {
  auto button = std::make_shared<Button>(frame, type);
  button->setTitle(title, ControlState::Normal);
  std::weak_ptr<NewLoginController> weak = self();
  button->addAction(
      [weak, action](Control&) {
        if (auto screen = weak.lock()) ((*screen).*action)();
      },
      ControlEvent::TouchUpInside);
  return button;
}

std::shared_ptr<TextField> NewLoginController::makeField(Rect frame, const std::string& placeholder) {
  auto field = std::make_shared<TextField>(frame);
  // The rounded border fills its own rounded face: a square background would show at the corners.
  field->borderStyle = TextBorderStyle::RoundedRect;
  field->setPlaceholder(placeholder);
  field->setFont(Font::system(16));
  field->setDelegate(std::weak_ptr<TextFieldDelegate>(self()));
  return field;
}

FieldErrorMark NewLoginController::makeMark(View& parent, Rect field, void (NewLoginController::*action)()) {
  FieldErrorMark mark;
  mark.image = std::make_shared<ImageView>(Image::named("icon_login_wrong.png"));
  mark.image->setFrame(Rect::make(field.maxX() + 8, field.midY() - 12, 24, 24));
  mark.label = makeLabel(Rect::make(field.minX(), field.minY() - 18, 280, 16), Font::system(12), kMarkColor);
  mark.button =
      std::make_shared<Button>(Rect::make(field.maxX(), field.minY(), 40, field.size.height), ButtonType::Custom);
  std::weak_ptr<NewLoginController> weak = self();
  mark.button->addAction(
      [weak, action](Control&) {
        if (auto screen = weak.lock()) ((*screen).*action)();
      },
      ControlEvent::TouchUpInside);
  parent.addSubview(mark.image);
  parent.addSubview(mark.label);
  parent.addSubview(mark.button);
  mark.hideAll();
  return mark;
}

void NewLoginController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, ScreenWidth, ScreenHeight - StatusBarHeight));
  root->setBackgroundColor(kBackground);
  setView(root);
  // Each page's fields go with the page's submit button.
  avoider_ = std::make_unique<KeyboardAvoider>(root, [this](const View& field) -> View* {
    if (mViewVerifyPhone && field.isDescendantOfView(mViewVerifyPhone.get())) return mBtnMobileNextInVerifyView.get();
    if (mViewInputPhone && field.isDescendantOfView(mViewInputPhone.get())) return mBtnMobileNextInPhoneView.get();
    if (mViewInputUserPass && field.isDescendantOfView(mViewInputUserPass.get())) return loginButton.get();
    return nullptr;
  });

  mViewTop = std::make_shared<View>(Rect::make(0, 0, ScreenWidth, kPageTop));
  mViewTop->setBackgroundColor(kTitleBar);
  mTitleLabel = makeLabel(Rect::make(60, 0, 200, kPageTop), Font::boldSystem(20), Color::white());
  mTitleLabel->setTextAlignment(TextAlignment::Center);
  mViewTop->addSubview(mTitleLabel);
  mBackButton = makeButton(Rect::make(6, 7, 52, 30), "返回", &NewLoginController::titleBackPressed);
  mViewTop->addSubview(mBackButton);
  mExitLoginViewButton = makeButton(Rect::make(262, 7, 52, 30), "离开", &NewLoginController::backButtonPressed);
  mViewTop->addSubview(mExitLoginViewButton);
  root->addSubview(mViewTop);

  buildAccountPage();
  buildPhonePage();
  buildVerifyPage();
}

void NewLoginController::buildAccountPage() {
  mViewInputUserPass = makeLoginPage();
  mAlreadyRegistedView = std::make_shared<View>(Rect::make(10, 4, 300, 60));
  mAlreadyRegistedView->setBackgroundColor(style::color::noticeTint);
  auto notice = makeLabel(Rect::make(8, 4, 284, 52), Font::system(14), kNoticeColor, 2);
  notice->setText("该手机号已经注册，请直接用手机号和密码登录");
  mAlreadyRegistedView->addSubview(notice);
  mAlreadyRegistedView->setHidden(true);
  mViewInputUserPass->addSubview(mAlreadyRegistedView);

  mInputUserPassAreaView = std::make_shared<View>(Rect::make(0, 54, ScreenWidth, 200));
  mInputUserPassAreaView->setBackgroundColor(Color::clear());
  userNameTextField = makeField(Rect::make(20, 0, 244, 40), "帐号/手机号");
  // An account is a number, a bound phone number or a name: the full keyboard, on its digits first.
  userNameTextField->keyboardType = KeyboardType::NumbersAndPunctuation;
  selectLoginUserButton =
      makeButton(Rect::make(264, 0, 36, 40), "▼", &NewLoginController::selectLoginUserButtonPressed);
  passTextField = makeField(Rect::make(20, 50, 280, 40), "密码");
  passTextField->setSecureTextEntry(true);
  std::weak_ptr<NewLoginController> weak = self();
  passTextField->addAction(
      [weak](Control&) {
        if (auto screen = weak.lock()) screen->passwordFieldValueChanged();
      },
      ControlEvent::EditingChanged);
  loginButton =
      makeButton(Rect::make(20, 104, 280, 42), "登录", &NewLoginController::onBtnLoginWithUserPass, ButtonType::Custom);
  setStretchedBackground(*loginButton, "btn_login_denglu.png", "btn_login_denglu_down.png");
  registerButton = makeButton(Rect::make(20, 156, 135, 40), Utils::getRegTextByPlatform(),
                              &NewLoginController::onBtnRegisterNewUser, ButtonType::Custom);
  setStretchedBackground(*registerButton, "btn_login_zhuce.png", "btn_login_zhuce_down.png");
  forgetPassButton = makeButton(Rect::make(165, 156, 135, 40), "忘记密码？", &NewLoginController::onBtnForgetPass);
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{
           userNameTextField, selectLoginUserButton, passTextField, loginButton, registerButton, forgetPassButton})
    mInputUserPassAreaView->addSubview(view);
  mViewInputUserPass->addSubview(mInputUserPassAreaView);

  mViewSelectExistUserView = std::make_shared<View>(Rect::make(20, 94, 244, kPickerRowHeight * 2));
  mViewSelectExistUserView->setBackgroundColor(Color::white());
  mViewSelectExistUserView->layer().borderWidth = 1;
  mViewSelectExistUserView->layer().borderColor = style::color::fieldBorder;
  mViewTableViewInSelectExistUserView = std::make_shared<TableView>(Rect::make(0, 0, 244, kPickerRowHeight));
  mViewTableViewInSelectExistUserView->setRowHeight(kPickerRowHeight);
  mViewTableViewInSelectExistUserView->allowsSelectionDuringEditing = true;
  mViewSelectExistUserView->addSubview(mViewTableViewInSelectExistUserView);
  selectLoginUserCloseButton = makeButton(Rect::make(0, kPickerRowHeight, 244, kPickerRowHeight), "关闭",
                                          &NewLoginController::selectLoginUserCloseButtonPressed);
  mViewSelectExistUserView->addSubview(selectLoginUserCloseButton);
  mViewSelectExistUserView->setHidden(true);
}

void NewLoginController::buildPhonePage() {
  mViewInputPhone = makeLoginPage();
  mInputPhoneNoticeLabel = makeLabel(Rect::make(20, 12, 280, 40), Font::system(14), kNoticeColor, 2);
  mPhoneTextFieldInPhoneView = makeField(Rect::make(20, 60, 280, 40), "手机号码");
  mPhoneTextFieldInPhoneView->keyboardType = KeyboardType::NumberPad;
  mBtnMobileNextInPhoneView =
      makeButton(Rect::make(20, 114, 280, 42), "下一步", &NewLoginController::onBtnMobileNextFromPhone);
  mAlreadyHasCodeButton =
      makeButton(Rect::make(20, 166, 135, 36), "已有验证码", &NewLoginController::alreadyHasVerifyCode);
  mPrivacyButton = makeButton(Rect::make(165, 166, 135, 36), "隐私说明", &NewLoginController::onHowToProtectPrivacy);
  for (const auto& view :
       std::initializer_list<std::shared_ptr<View>>{mInputPhoneNoticeLabel, mPhoneTextFieldInPhoneView,
                                                    mBtnMobileNextInPhoneView, mAlreadyHasCodeButton, mPrivacyButton})
    mViewInputPhone->addSubview(view);
}

void NewLoginController::buildVerifyPage() {
  mViewVerifyPhone = makeLoginPage();
  mSMSAlreadySendNoticeLabel = makeLabel(Rect::make(20, 10, 280, 40), Font::system(14), kNoticeColor, 2);
  mReInputPhoneNoticeLabel = makeLabel(Rect::make(20, 52, 280, 20), Font::system(13), Color::gray());
  mNewNameTextField = makeField(Rect::make(20, 142, kFieldRight - 20, 40), "姓名");
  mNewNameTextField->addAction(
      [weak = std::weak_ptr<NewLoginController>(self())](Control& control) {
        if (auto screen = weak.lock()) screen->textFieldDoneEditing(static_cast<TextField&>(control));
      },
      ControlEvent::EditingDidEnd);
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{mSMSAlreadySendNoticeLabel,
                                                                       mReInputPhoneNoticeLabel, mNewNameTextField})
    mViewVerifyPhone->addSubview(view);
  wrongUsername =
      makeMark(*mViewVerifyPhone, mNewNameTextField->frame(), &NewLoginController::wrongUsernameButtonPressed);

  mInputVerifyCodeView = std::make_shared<View>(Rect::make(0, 142, ScreenWidth, 180));
  mInputVerifyCodeView->setBackgroundColor(kBackground);
  // Everything on this page ends where the error marks' column begins (kFieldRight); the code
  // field and its resend button together take one field's width.
  mVerifyCodeTextFieldInVerifyView = makeField(Rect::make(20, 0, 110, 40), "验证码");
  mVerifyCodeTextFieldInVerifyView->keyboardType = KeyboardType::NumberPad;
  mVerifyReSendSMSButton = makeButton(Rect::make(136, 0, kFieldRight - 136, 40), "重发验证码",
                                      &NewLoginController::onSendVerifyCodeAgain, ButtonType::Custom);
  mVerifyReSendSMSButton->titleLabel().setFont(Font::boldSystem(13));
  constexpr double kIdleGrey = 0.3046875;
  mVerifyReSendSMSButton->setTitleColor(Color::rgb(kIdleGrey, kIdleGrey, kIdleGrey), ControlState::Normal);
  if (auto image = Image::named("btn_login_yanzheng.png"))
    mVerifyReSendSMSButton->setBackgroundImage(image->stretchable(8, 4), ControlState::Normal);
  // Close enough that, registering, the name field above the block, the block's fields and the
  // submit button all fit between the title bar and the keyboard.
  mNewPasswordTextField = makeField(Rect::make(20, 52, kFieldRight - 20, 40), "新密码（6-20位字母或数字）");
  mNewPasswordTextField->setSecureTextEntry(true);
  mNewPasswordTextField->addAction(
      [weak = std::weak_ptr<NewLoginController>(self())](Control& control) {
        if (auto screen = weak.lock()) screen->textFieldDoneEditing(static_cast<TextField&>(control));
      },
      ControlEvent::EditingDidEnd);
  mBtnMobileNextInVerifyView =
      makeButton(Rect::make(20, 102, kFieldRight - 20, 42), "提交", &NewLoginController::onBtnMobileNextFromVerify);
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{
           mVerifyCodeTextFieldInVerifyView, mVerifyReSendSMSButton, mNewPasswordTextField, mBtnMobileNextInVerifyView})
    mInputVerifyCodeView->addSubview(view);
  wrongPassword =
      makeMark(*mInputVerifyCodeView, mNewPasswordTextField->frame(), &NewLoginController::wrongPasswordButtonPressed);
  mViewVerifyPhone->addSubview(mInputVerifyCodeView);
}

void NewLoginController::updateTitle() {
  if (!mTitleLabel) return;
  if (mViewCur == mViewInputPhone) {
    mTitleLabel->setText(mIsRegisterNewUser == 1 ? "手机注册" : "找回密码");
  } else if (mViewCur == mViewVerifyPhone) {
    mTitleLabel->setText("输入验证码");
  } else {
    mTitleLabel->setText("登录");
  }
}

}  // namespace zorva::app
