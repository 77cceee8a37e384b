#include "app/account/OneKeyRegOk.h"

#include "app/account/PhoneBindingKit.h"
#include "foundation/device/AccountHelpers.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"

namespace zorva::app {

using namespace ui;

OneKeyRegOk::OneKeyRegOk(std::shared_ptr<ImBiz> biz, Actions actions)
    : ViewController("OneKeyRegOk"), biz_(std::move(biz)), actions_(std::move(actions)) {}

void OneKeyRegOk::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(style::color::page);
  root->addSubview(makeTitleBar(makeLabel({}, "注册成功", 18), nullptr));
  mIconView_ = std::make_shared<ImageView>(Rect::make(110, 60, 100, 100));
  mLabUserName_ = makeLabel(Rect::make(20, 170, 280, 24), "");
  mLabUserName_->setTextAlignment(TextAlignment::Center);
  mNickname_ = makeField(Rect::make(20, 210, 280, 36), "请输入昵称");
  mGBBk_ = std::make_shared<ImageView>(Rect::make(60, 262, 200, 36));
  mGBBk_->setImage(Image::named("bg_setting_xingbie_nv.png"));
  mGirl_ = std::make_shared<Button>(Rect::make(60, 262, 100, 36));
  mGirl_->setTitle(std::string("女"), ControlState::Normal);
  mGirl_->addAction([this](Control&) { onSelGirl(); }, ControlEvent::TouchUpInside);
  mBoy_ = std::make_shared<Button>(Rect::make(160, 262, 100, 36));
  mBoy_->setTitle(std::string("男"), ControlState::Normal);
  mBoy_->addAction([this](Control&) { onSelBoy(); }, ControlEvent::TouchUpInside);
  mBtnOk_ = std::make_shared<Button>(Rect::make(20, 320, 280, 44));
  mBtnOk_->setTitle(std::string("开始使用"), ControlState::Normal);
  mBtnOk_->setTitleColor(Color::white(), ControlState::Normal);
  mBtnOk_->addAction([this](Control&) { onSubmit(); }, ControlEvent::TouchUpInside);
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{mIconView_, mLabUserName_, mNickname_, mGBBk_,
                                                                        mGirl_, mBoy_, mBtnOk_})
    root->addSubview(view);
  setView(root);
  avoider_ = std::make_unique<KeyboardAvoider>(root, [this](const View&) -> View* { return mBtnOk_.get(); });
}

void OneKeyRegOk::viewDidLoad() {
  mBtnOk_->setBackgroundImage(Image::named("btn_register_green.png")->stretchable(8, 8), ControlState::Normal);
  mBtnOk_->setBackgroundImage(Image::named("btn_register_green_down.png")->stretchable(8, 8), ControlState::Highlighted);
  mNickname_->setBackground(Image::named("bg_setting_input36.png")->stretchable(8, 8));
  mNickname_->setDelegate(std::static_pointer_cast<OneKeyRegOk>(shared_from_this()));
  mIsGirl_ = true;
}

void OneKeyRegOk::Reload(const std::string& passport) {
  view();
  // A passport that is not a phone number's is the account's name itself.
  mLabUserName_->setText("帐号：" + Utils::getMobileNumber(passport).value_or(passport));
  mIconView_->setImage(Image::named("female_zorva_bear.png"));
}

void OneKeyRegOk::Reload(const Value& result) {
  if (result.is_string()) return Reload(result.get<std::string>());
  const auto found = result.is_object() ? result.find("passport") : result.end();
  Reload(found != result.end() && found->is_string() ? found->get<std::string>() : std::string());
}

void OneKeyRegOk::onSelGirl() {
  mIconView_->setImage(Image::named("female_zorva_bear.png"));
  mGBBk_->setImage(Image::named("bg_setting_xingbie_nv.png"));
  mIsGirl_ = true;
}

void OneKeyRegOk::onSelBoy() {
  mIconView_->setImage(Image::named("male_zorva_bear.png"));
  mGBBk_->setImage(Image::named("bg_setting_xingbie_nan.png"));
  mIsGirl_ = false;
}

bool OneKeyRegOk::shouldChangeCharactersInRange(TextField& field, Range16, std::string_view replacement) {
  return static_cast<std::size_t>(field.length16()) + text::utf16Length(replacement) <= kMaxNickname;
}

void OneKeyRegOk::touchesEnded(const TouchSet&, const Event&) {
  if (avoider_) avoider_->backgroundTapped();
}

bool OneKeyRegOk::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

void OneKeyRegOk::onSubmit() {
  const std::string nickname = mNickname_->text();
  if (text::utf16Length(nickname) > kMaxNickname) {
    warn("姓名不要超过20字符");
    return;
  }
  if (!biz_->state.loginedSuccess) {
    if (actions_.loginCredentials) {
      const auto [name, password] = actions_.loginCredentials();
      biz_->loginFromUI(name, password);
    }
    warn("正在重新登录，请稍候再试");
    return;
  }
  auto user = actions_.loginUser ? actions_.loginUser() : nullptr;
  if (user) {
    user->userInfo.nickname = nickname.empty() ? kDefaultNickname : nickname;
    user->userInfo.gender = mIsGirl_ ? 0 : 1;
  }
  mNickname_->resignFirstResponder();
  if (user && actions_.uploadInfoToServer) actions_.uploadInfoToServer(*user);
  if (biz_->IsOnline(true) && actions_.showTabs) actions_.showTabs();
}

}  // namespace zorva::app
