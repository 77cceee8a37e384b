#pragma once

// A user's photo album, one picture at a time from the one it was opened on, with its review
// state. In the own album, while signed in, a picture can be removed after "确定删除该照片？": the
// service is asked and the stored picture goes at once; the service's answer brings
// "删除照片成功" (the picture leaves the album on show and the store) or "删除照片失败". A picture still
// on its way when the album opens shows the downloading sign until it arrives. "添加照片" adds a
// picture to the own album: the person picks one from the photo album folder, it is sent to the
// service under the next free picture id while the wait overlay says "正在上传相片" (10 s at most),
// and once the service has it the album shows it, as the service keeps it. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "store/ColonyRecords.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
namespace ui {
class WaitingViewController;
}
class BizClient;
class DBCenter;
class DBTUser_UI;
class ImBiz;
}  // namespace zorva

namespace zorva::app {

class PhotoAlbumViewController : public ui::ViewController,
                                 public ImBizNotificationToUIDelegate,
                                 public ui::AlertViewDelegate,
                                 public ui::ImagePickerDelegate,
                                 public SwitchableScreen {
  ZORVA_UI_CLASS(PhotoAlbumViewController, ViewController)
 public:
  static constexpr const char* kTitle = "相册";
  static constexpr const char* kRemoveTitle = "删除";
  static constexpr const char* kRemoveQuestion = "确定删除该照片？";
  static constexpr const char* kNextTitle = "下一张";
  static constexpr const char* kAddTitle = "添加照片";
  static constexpr const char* kUploading = "正在上传相片";
  static constexpr std::int32_t kUploadTimeout = 10;
  static constexpr const char* kUploadFailed = "上传相片失败";
  // A picked picture is sent at most this wide and high.
  static constexpr std::int32_t kUploadSide = 800;

  struct Services {
    std::shared_ptr<ImBiz> biz;
    std::shared_ptr<BizClient> client;  // tells of the album's pictures downloaded
    std::function<std::shared_ptr<DBCenter>()> store;
    std::function<std::int32_t()> ownUid;  // 0: a guest
    std::function<SwitchViewPort*()> facade;
  };

  explicit PhotoAlbumViewController(Services services);
  ~PhotoAlbumViewController() override;

  void setUserInfoUI(const std::shared_ptr<DBTUser_UI>& user) override;
  void setToShowIndex(std::int32_t index) override;
  void loadView() override;
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void clickedButtonAtIndex(ui::AlertView& alert, int index) override;

  void onRemove();
  void onNext();
  void onAdd();
  void didFinishPickingImage(ui::ImagePickerController& picker, std::shared_ptr<const ui::Image> image) override;
  void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
  // The id a new picture of the own album gets: the next number of the counter that numbers the chat
  // messages. The store keeps every user's pictures by picture id alone, so an id must be unique across
  // users; one counted per album (every account's first picture 2) made a buddy's album overwrite the own.
  [[nodiscard]] std::int32_t nextPictureId() const;

  const std::vector<PhotoAlbumOnePicture>& album() const { return album_; }
  std::int32_t shownIndex() const { return index_; }
  ui::Button& removeButton() { return *remove_; }
  ui::Button& addButton() { return *add_; }
  ui::Label& reviewLabel() { return *review_; }
  ui::ImageView& pictureView() { return *picture_; }

 private:
  [[nodiscard]] bool ownAlbum() const;
  void redraw();
  void onPictureDownloaded(bool ok, std::int32_t owner, std::int32_t index);
  void onUploadFinished(std::int32_t pictureId);
  void onUploadTimeout();
  void endUpload();

  Services services_;
  std::int32_t uid_ = 0;
  std::int32_t index_ = 0;
  std::vector<PhotoAlbumOnePicture> album_;
  std::shared_ptr<ui::ImageView> picture_;
  std::shared_ptr<ui::Label> review_;
  std::shared_ptr<ui::Button> remove_, next_, add_;
  std::shared_ptr<ui::ImagePickerController> picker_;
  std::shared_ptr<ui::WaitingViewController> waiting_;
  std::int32_t uploading_ = 0;  // the picture id on its way to the service; 0: none
};

}  // namespace zorva::app
