// The login screen's saved-account picker: at most eight rows, a tap logs in with the account, a
// delete removes it from the device.
#include "app/account/LoginController.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableViewCell.h"

namespace zorva::app {

using namespace ui;

void NewLoginController::selectLoginUserButtonPressed() {
  if (pickerData.empty()) return;
  userNameTextField->resignFirstResponder();
  passTextField->resignFirstResponder();
  mViewSelectExistUserView->setHidden(false);
  mViewInputUserPass->bringSubviewToFront(mViewSelectExistUserView.get());
  mViewTableViewInSelectExistUserView->reloadData();
}

void NewLoginController::selectLoginUserCloseButtonPressed() {
  mViewSelectExistUserView->setHidden(true);
  userNameTextField->focus();
}

int NewLoginController::numberOfRowsInSection(TableView&, int) {
  return std::min<int>(static_cast<int>(pickerData.size()), kMaxPickerRows);
}

std::shared_ptr<TableViewCell> NewLoginController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  // A reused cell gets every property set again: its check mark and background may be another row's.
  auto cell = table.dequeueReusableCellWithIdentifier(kPickerCellIdentifier);
  if (!cell) cell = std::make_shared<TableViewCell>(CellStyle::Default, kPickerCellIdentifier);
  cell->setAccessoryType(CellAccessory::None);
  cell->setBackgroundView(nullptr);
  const auto& account = pickerData.at(static_cast<std::size_t>(path.row));
  cell->textLabel()->setText(account.name);
  cell->textLabel()->setBackgroundColor(Color::clear());
  if (account.name == host_->loginUserName()) cell->setAccessoryType(CellAccessory::Checkmark);
  const int last = static_cast<int>(pickerData.size()) - 1;
  const char* name = "bg_login_selectuser_mid.png";
  if (pickerData.size() == 1) {
    name = "bg_login_selectuser_line.png";
  } else if (path.row == 0) {
    name = "bg_login_selectuser_top.png";
  } else if (path.row == last || path.row == kMaxPickerRows - 1) {
    name = "bg_login_selectuser_bottom.png";
  }
  if (auto image = Image::named(name)) {
    auto background = std::make_shared<ImageView>(image->stretchable(12, 0));
    background->setFrame(cell->bounds());
    cell->setBackgroundView(background);
  }
  return cell;
}

std::optional<IndexPath> NewLoginController::willSelectRowAtIndexPath(TableView&, IndexPath path) {
  pickRow(path.row);
  return path;
}

void NewLoginController::pickRow(int row) {
  if (row < 0 || row >= static_cast<int>(pickerData.size())) {
    mViewSelectExistUserView->setHidden(true);
    return;
  }
  const auto account = pickerData[static_cast<std::size_t>(row)];
  mIfOneKeyReg = false;
  userNameTextField->setText(account.name);
  passTextField->setText(kMask);
  realPassword = account.password.value_or("");
  mViewSelectExistUserView->setHidden(true);
  loginUserPickedFromPicker();
}

void NewLoginController::commitEditingStyle(TableView&, CellEditingStyle style, IndexPath path) {
  if (style == CellEditingStyle::Delete) deleteRow(path.row);
}

void NewLoginController::deleteRow(int row) {
  if (row >= 0 && row < static_cast<int>(pickerData.size())) {
    const auto account = pickerData[static_cast<std::size_t>(row)];
    accounts_->DelLastLoginInfo(account.uid);
    if (userNameTextField->text() == account.name) {
      userNameTextField->setText("");
      passTextField->setText("");
      realPassword.clear();
    }
  }
  refreshData();
  if (pickerData.empty()) selectLoginUserCloseButtonPressed();
}

}  // namespace zorva::app
