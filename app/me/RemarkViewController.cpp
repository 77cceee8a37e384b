#include "app/me/RemarkViewController.h"

#include "app/account/PhoneBindingKit.h"
#include "app/me/MePage.h"
#include "platform/ui/Style.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"

namespace zorva::app {

using namespace ui;

RemarkViewController::RemarkViewController(Services services) : services_(std::move(services)) {}

void RemarkViewController::setUid(std::int32_t uid) {
  uid_ = uid;
  if (field_) field_->setText(storedRemark());
}

std::string RemarkViewController::storedRemark() const {
  auto store = services_.store ? services_.store() : nullptr;
  if (!store || uid_ == 0) return {};
  const auto row = store->GetUserByUid(uid_);
  return row ? row->remark : std::string();
}

void RemarkViewController::loadView() {
  auto root = makeMePage(kTitle, [this] { onBack(); });
  field_ = makeField(Rect::make(15, 64, 290, 36), kPlaceholder);
  field_->setText(storedRemark());
  root->addSubview(field_);
  setView(root);
  field_->setDelegate(std::static_pointer_cast<RemarkViewController>(shared_from_this()));
}

bool RemarkViewController::commit() {
  if (!field_ || uid_ == 0) return true;
  refused_ = field_->length16() > kRemarkLimit;
  if (refused_) {
    warn(kTooLong);
    return false;
  }
  const std::string text = field_->text();
  if (text == storedRemark()) return true;
  if (auto shown = services_.shownUser ? services_.shownUser(uid_) : nullptr) shown->userInfo.remark = text;
  if (services_.biz) services_.biz->updateRemark(uid_, text);
  if (auto store = services_.store ? services_.store() : nullptr) store->UpdateUserField("remark", text, uid_);
  return true;
}

void RemarkViewController::textFieldDidEndEditing(TextField&) { commit(); }

bool RemarkViewController::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

void RemarkViewController::onBack() {
  // Going back while editing ends the editing, which commits; otherwise the back button commits.
  bool accepted = true;
  if (field_ && field_->isFirstResponder()) {
    field_->resignFirstResponder();
    accepted = !refused_;
  } else {
    accepted = commit();
  }
  if (!accepted) return;
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->popAndShowViewFromStack();
}

}  // namespace zorva::app
