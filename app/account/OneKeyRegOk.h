#pragma once

// The welcome screen after a one-key registration: shows the new account and lets the user pick a
// nickname and a gender, then uploads the profile and returns to the tab bar. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "app/account/KeyboardAvoider.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
class DBTUser_UI;
class ImBiz;
}  // namespace zorva

namespace zorva::app {

class OneKeyRegOk : public ui::ViewController, public ui::TextFieldDelegate, public SwitchableScreen {
  ZORVA_UI_CLASS(OneKeyRegOk, ViewController)
 public:
  static constexpr std::size_t kMaxNickname = 20;
  static constexpr const char* kDefaultNickname = "手机Zorva新人";

  struct Actions {
    std::function<std::shared_ptr<DBTUser_UI>()> loginUser;             // the delegate's login user
    std::function<std::pair<std::string, std::string>()> loginCredentials;  // its login name and password
    std::function<bool(const DBTUser_UI&)> uploadInfoToServer;
    std::function<void()> showTabs;                                      // switchToTabView: 0, animated
  };

  OneKeyRegOk(std::shared_ptr<ImBiz> biz, Actions actions);

  // Shows the account of the passport.
  void Reload(const std::string& passport);
  // The facade's form: the passport as a text value, or under "passport" in a dictionary.
  void Reload(const Value& passport) override;
  void onSelGirl();
  void onSelBoy();
  void onSubmit();

  void loadView() override;
  void viewDidLoad() override;
  bool shouldChangeCharactersInRange(ui::TextField& field, ui::Range16 range, std::string_view replacement) override;
  // Return puts the keyboard away, uncovering the gender choice and the button.
  bool textFieldShouldReturn(ui::TextField& field) override;
  // A tap on the background puts the keyboard away too.
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

  bool isGirl() const { return mIsGirl_; }
  ui::Label& accountLabel() { return *mLabUserName_; }
  ui::TextField& nicknameField() { return *mNickname_; }
  ui::Button& okButton() { return *mBtnOk_; }
  ui::Button& girlButton() { return *mGirl_; }
  ui::Button& boyButton() { return *mBoy_; }
  ui::ImageView& picture() { return *mIconView_; }
  ui::ImageView& genderBackground() { return *mGBBk_; }

 private:
  std::shared_ptr<ImBiz> biz_;
  Actions actions_;
  std::shared_ptr<ui::Button> mBtnOk_, mGirl_, mBoy_;
  std::shared_ptr<ui::ImageView> mGBBk_, mIconView_;
  std::shared_ptr<ui::TextField> mNickname_;
  std::shared_ptr<ui::Label> mLabUserName_;
  bool mIsGirl_ = true;
  // The nickname field and the button stay above the keyboard.
  std::unique_ptr<KeyboardAvoider> avoider_;
};

}  // namespace zorva::app
