#include "app/me/MySettingController.h"

#include "app/account/PhoneBindingKit.h"
#include "app/me/MePage.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/ui/Style.h"

namespace zorva::app {

using namespace ui;

MySettingController::MySettingController(Services services) : services_(std::move(services)) {}

void MySettingController::setUid(std::int32_t uid) {
  uid_ = uid;
  fill();
}

void MySettingController::fill() {
  if (!nickname_) return;
  const auto row = services_.storedRow && uid_ != 0 ? services_.storedRow(uid_) : std::nullopt;
  nickname_->setText(row ? row->nickname : std::string());
  signature_->setText(row ? row->signature : std::string());
}

void MySettingController::loadView() {
  auto root = makeMePage(kTitle, [this] { onBack(); });
  // Both fields stay above the on-screen keyboard.
  root->addSubview(makeLabel(Rect::make(15, 56, 290, 20), kNicknameCaption, 14, style::color::textSecondary));
  nickname_ = makeField(Rect::make(15, 78, 290, 36), kNicknamePlaceholder);
  root->addSubview(nickname_);
  root->addSubview(makeLabel(Rect::make(15, 122, 290, 20), kSignatureCaption, 14, style::color::textSecondary));
  signature_ = makeField(Rect::make(15, 144, 290, 36), kSignaturePlaceholder);
  root->addSubview(signature_);
  save_ = makeButton(Rect::make(20, 194, 280, 40), kSaveTitle, "btn_register_green.png", "btn_register_green_down.png");
  save_->setTitleColor(Color::white(), ControlState::Normal);
  save_->addAction([this](Control&) { onSave(); }, ControlEvent::TouchUpInside);
  root->addSubview(save_);
  setView(root);
  auto self = std::static_pointer_cast<MySettingController>(shared_from_this());
  nickname_->setDelegate(self);
  signature_->setDelegate(self);
  fill();
}

bool MySettingController::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

void MySettingController::onSave() {
  if (!nickname_ || uid_ == 0) return;
  nickname_->resignFirstResponder();
  signature_->resignFirstResponder();
  auto row = services_.storedRow ? services_.storedRow(uid_) : std::nullopt;
  if (!row) {
    row.emplace();
    row->uid = uid_;
  }
  const std::string nickname = nickname_->text();
  const std::string signature = signature_->text();
  if (nickname != row->nickname || signature != row->signature) {
    row->nickname = nickname;
    row->signature = signature;
    Utils::logf(LogModule::kUserList, LogLevel::kInfo, "own profile edited: nickname {} signature {}", nickname, signature);
    if (!services_.upload || !services_.upload(*row)) return;  // the warning says why; the texts stay
  }
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->popAndShowViewFromStack();
}

void MySettingController::onBack() {
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->popAndShowViewFromStack();
}

}  // namespace zorva::app
