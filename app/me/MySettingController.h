#pragma once

// The own profile's editor, opened from the own profile page: the nickname and the signature in
// two fields, and "保存". Saving hands the stored own row with the edited texts to the profile
// upload (which refuses a text over 20 characters or an offline client with a warning and keeps
// the page open); an accepted upload goes back to the profile, and the service's answer (a toast,
// and on a refusal the stored row put back) comes later. Unchanged texts send nothing. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "store/DBTUser.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {

class MySettingController : public ui::ViewController, public ui::TextFieldDelegate, public SwitchableScreen {
  ZORVA_UI_CLASS(MySettingController, ViewController)
 public:
  static constexpr const char* kTitle = "编辑资料";
  static constexpr const char* kNicknameCaption = "昵称";
  static constexpr const char* kNicknamePlaceholder = "请输入昵称";
  static constexpr const char* kSignatureCaption = "个性签名";
  static constexpr const char* kSignaturePlaceholder = "请输入个性签名";
  static constexpr const char* kSaveTitle = "保存";

  struct Services {
    // The stored row of a user.
    std::function<std::optional<DBTUser>(std::int32_t uid)> storedRow;
    // Uploads the own row; false when it was refused before anything was sent.
    std::function<bool(const DBTUser&)> upload;
    std::function<SwitchViewPort*()> facade;
  };

  explicit MySettingController(Services services);

  void setUid(std::int32_t uid) override;
  std::int32_t uid() const { return uid_; }

  void loadView() override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  void onSave();
  void onBack();

  ui::TextField& nicknameField() { return *nickname_; }
  ui::TextField& signatureField() { return *signature_; }

 private:
  void fill();

  Services services_;
  std::int32_t uid_ = 0;
  std::shared_ptr<ui::TextField> nickname_;
  std::shared_ptr<ui::TextField> signature_;
  std::shared_ptr<ui::Button> save_;
};

}  // namespace zorva::app
