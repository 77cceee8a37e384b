#pragma once

// The own portrait's picture: the person picks one from the album (or takes one, where there is a
// camera) and clips it to a square; the square is saved to fit 800 × 800 and uploaded as the
// portrait. When the upload reports the stored picture's address and the account is signed in, the
// own record takes the address, the service is told (ImUpdateMyPortrait1x1Req), the picture becomes
// the own icon, the record is stored and the clipped picture is written as PNG to the local copy of
// the new address, which the record in memory takes as its file, all before the service's answer. Signed out: "你未登录，请登录后再试"; a failed upload: "上传头像失败，请稍后再试";
// nothing is sent then. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
class DBCenter;
class ImBiz;
}  // namespace zorva

namespace zorva::app {

class TakePictureViewController : public ui::ViewController, public ui::ImagePickerDelegate, public SwitchableScreen {
  ZORVA_UI_CLASS(TakePictureViewController, ViewController)
 public:
  static constexpr const char* kTitle = "更换头像";
  static constexpr const char* kFromAlbum = "选择相册图片";
  static constexpr const char* kTakePhoto = "拍照";
  static constexpr const char* kNotLoggedIn = "你未登录，请登录后再试";
  static constexpr const char* kUploadFailed = "上传头像失败，请稍后再试";
  static constexpr std::int32_t kPortraitPictureId = 1;
  static constexpr const char* kUploadAction = "kUploadGalleryNotification";

  struct Services {
    std::shared_ptr<ImBiz> biz;
    std::function<std::shared_ptr<DBCenter>()> store;
    std::function<std::int32_t()> ownUid;                      // 0: not signed in
    std::function<bool(const std::string& file)> upload;       // starts the portrait upload
    std::function<void(const std::string& file)> setOwnIcon;   // the own icon of the application
    // The signed-in user's record in memory takes the new portrait's address and local file.
    std::function<void(const std::string& url, const std::string& file)> setOwnPortrait;
    std::function<SwitchViewPort*()> facade;
  };

  explicit TakePictureViewController(Services services);
  ~TakePictureViewController() override;

  void loadView() override;
  void pick(ui::ImagePickerSourceType source);
  void didFinishPickingImage(ui::ImagePickerController& picker, std::shared_ptr<const ui::Image> image) override;
  void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
  // The upload's end, as the transfer manager reports it.
  void uploadFinished(const Value& values);

  const std::optional<std::string>& pendingFile() const { return file_; }
  // The facade's setters when it opens the page for an album picture: whether a new picture is
  // taken, whether the page acts on its own when the picture is chosen, and the picture's id.
  void setTakeNewPicture(bool on) override { takeNewPicture_ = on; }
  void setNeedToDoAction(bool on) override { needToDoAction_ = on; }
  void setPictureid(std::int32_t id) override { pictureId_ = id; }
  bool takeNewPicture() const { return takeNewPicture_; }
  bool needToDoAction() const { return needToDoAction_; }
  std::int32_t pictureId() const { return pictureId_; }

 private:
  void leave();

  Services services_;
  std::shared_ptr<ui::ImagePickerController> picker_;
  std::optional<std::string> file_;  // the saved picture while its upload runs
  std::shared_ptr<const ui::Image> clipped_;  // the clipped picture while its upload runs
  bool takeNewPicture_ = true;
  bool needToDoAction_ = true;
  std::int32_t pictureId_ = kPortraitPictureId;
};

}  // namespace zorva::app
