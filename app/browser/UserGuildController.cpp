#include "app/browser/UserGuildController.h"

#include <utility>

#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace zorva::app {

using namespace ui;

UserGuildController::UserGuildController(std::function<void(int)> openLogin)
    : ViewController("UserGuildController"), openLogin_(std::move(openLogin)) {}

void UserGuildController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  // Opaque: the tabs below never show through the guide.
  root->setBackgroundColor(style::color::brand);
  auto welcome = std::make_shared<Label>(Rect::make(20, 120, 280, 60));
  welcome->setText("欢迎使用手机Zorva\n和好友一起语音聊天");
  welcome->setNumberOfLines(2);
  welcome->setFont(Font::boldSystem(20));
  welcome->setTextColor(Color::white());
  welcome->setBackgroundColor(Color::clear());
  welcome->setTextAlignment(TextAlignment::Center);
  root->addSubview(welcome);
  mLoginBtn_ = std::make_shared<Button>(Rect::make(40, 300, 240, 44), ButtonType::Custom);
  mLoginBtn_->setTitle(std::string("登录"), ControlState::Normal);
  mLoginBtn_->setBackgroundColor(style::color::positive);
  mLoginBtn_->addAction([this](Control&) { onLogin(); }, ControlEvent::TouchUpInside);
  try_ = std::make_shared<Button>(Rect::make(40, 360, 240, 44), ButtonType::Custom);
  try_->setTitle(std::string("先随便看看"), ControlState::Normal);
  try_->addAction([this](Control&) { onHaveTry(); }, ControlEvent::TouchUpInside);
  root->addSubview(mLoginBtn_);
  root->addSubview(try_);
  setView(root);
}

void UserGuildController::viewDidLoad() { mLoginBtn_->layer().cornerRadius = 5; }

void UserGuildController::onLogin() {
  // The window lets the guide go when the login screen opens: it lives to the end of this call.
  const auto keep = shared_from_this();
  view().removeFromSuperview();
  if (openLogin_) openLogin_(1);
}

void UserGuildController::onHaveTry() {
  const auto keep = shared_from_this();
  view().removeFromSuperview();
  if (const auto tried = std::exchange(tried_, nullptr)) tried();
}

}  // namespace zorva::app
