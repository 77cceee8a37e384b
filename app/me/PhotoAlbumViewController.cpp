#include "app/me/PhotoAlbumViewController.h"

#include <algorithm>

#include "app/account/PhoneBindingKit.h"
#include "app/me/MePage.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "im/chat/PictureSaving.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/BizClient.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "store/generateID.h"
#include "widgets/WaitingViewController.h"

namespace zorva::app {

using namespace ui;

PhotoAlbumViewController::PhotoAlbumViewController(Services services) : services_(std::move(services)) {}

PhotoAlbumViewController::~PhotoAlbumViewController() {
  if (services_.biz) services_.biz->removeListener(this);
  if (services_.client) {
    services_.client->signalSmallPhotoDownloaded.disconnectAll(this);
    QSigSlot::DisconnectAll(&services_.client->signalUploadGalleryImageFinished, this);
  }
  if (waiting_) {
    waiting_->signalTimeout().disconnectAll(this);
    waiting_->close();
  }
}

void PhotoAlbumViewController::setUserInfoUI(const std::shared_ptr<DBTUser_UI>& user) {
  uid_ = user ? user->userInfo.uid : 0;
  auto store = services_.store ? services_.store() : nullptr;
  album_ = store && uid_ != 0 ? store->GetPhotoAlbumByUid(uid_) : std::vector<PhotoAlbumOnePicture>{};
  if (isViewLoaded()) redraw();
}

void PhotoAlbumViewController::setToShowIndex(std::int32_t index) {
  index_ = index;
  if (isViewLoaded()) redraw();
}

bool PhotoAlbumViewController::ownAlbum() const {
  return uid_ != 0 && services_.ownUid && services_.ownUid() == uid_;
}

void PhotoAlbumViewController::loadView() {
  auto root = makeMePage(kTitle, [this] {
    if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchFromPhotoAlbumView();
  });
  picture_ = std::make_shared<ImageView>(Rect::make(20, 60, 280, 280));
  picture_->setContentMode(ContentMode::ScaleAspectFit);
  root->addSubview(picture_);
  review_ = makeLabel(Rect::make(20, 344, 280, 20), "", 14, style::color::textSecondary);
  root->addSubview(review_);
  next_ = makeButton(Rect::make(20, 372, 135, 40), kNextTitle, "btn_register_green.png", "btn_register_green_down.png");
  next_->addAction([this](Control&) { onNext(); }, ControlEvent::TouchUpInside);
  remove_ = makeButton(Rect::make(165, 372, 135, 40), kRemoveTitle, "btn_register_green.png", "btn_register_green_down.png");
  remove_->addAction([this](Control&) { onRemove(); }, ControlEvent::TouchUpInside);
  add_ = makeButton(Rect::make(20, 420, 280, 36), kAddTitle, "btn_register_green.png", "btn_register_green_down.png");
  add_->addAction([this](Control&) { onAdd(); }, ControlEvent::TouchUpInside);
  for (const auto& button : {next_, remove_, add_}) {
    button->setTitleColor(Color::white(), ControlState::Normal);
    root->addSubview(button);
  }
  setView(root);
  if (services_.biz)
    services_.biz->addProtocolListener(std::static_pointer_cast<PhotoAlbumViewController>(shared_from_this()),
                                       {pb::ZProto_TypeFriendRemoveMyPictureAck});
  if (services_.client) {
    auto self = std::static_pointer_cast<PhotoAlbumViewController>(shared_from_this());
    services_.client->signalSmallPhotoDownloaded.connect(self, &PhotoAlbumViewController::onPictureDownloaded);
    QSigSlot::Connect(&services_.client->signalUploadGalleryImageFinished, self, &PhotoAlbumViewController::onUploadFinished);
  }
  redraw();
}

void PhotoAlbumViewController::onPictureDownloaded(bool ok, std::int32_t owner, std::int32_t /*index*/) {
  // The profile that opened the album fetches its pictures; whichever arrived, the one on show is
  // read again (the index is the profile's strip, not the album's).
  if (ok && owner == uid_) redraw();
}

void PhotoAlbumViewController::redraw() {
  if (!picture_) return;
  if (index_ < 0 || static_cast<std::size_t>(index_) >= album_.size()) index_ = 0;
  const bool any = !album_.empty();
  remove_->setHidden(!any || !ownAlbum());
  add_->setHidden(!ownAlbum() || !services_.client);
  next_->setHidden(album_.size() < 2);
  if (!any) {
    picture_->setImage(nullptr);
    review_->setText("");
    return;
  }
  const auto& shown = album_[static_cast<std::size_t>(index_)];
  review_->setText(shown.verificationStatus == 0 ? "审核中" : shown.verificationStatus == 2 ? "未通过" : "");
  auto image = Image::fromFile(Utils::getLocalAlbumFilePath(uid_, shown.pictureId, "small"));
  picture_->setImage(image ? image : Image::named("icon_conv_img_downloading.png"));
}

void PhotoAlbumViewController::onNext() {
  if (album_.empty()) return;
  index_ = (index_ + 1) % static_cast<std::int32_t>(album_.size());
  redraw();
}

void PhotoAlbumViewController::onRemove() {
  if (album_.empty() || !ownAlbum()) return;
  auto self = std::static_pointer_cast<PhotoAlbumViewController>(shared_from_this());
  std::make_shared<AlertView>(kRemoveQuestion, "", self, std::string("取消"), std::vector<std::string>{"确定"})->show();
}

void PhotoAlbumViewController::clickedButtonAtIndex(AlertView& alert, int index) {
  if (alert.title() != kRemoveQuestion || index == alert.cancelButtonIndex() || album_.empty() || !services_.biz) return;
  const std::int32_t pictureId = album_[static_cast<std::size_t>(index_)].pictureId;
  services_.biz->FriendRemoveMyPictureReq(pictureId);
  if (auto store = services_.store ? services_.store() : nullptr) store->deleteOnePhotoAlbum(pictureId);
}

std::int32_t PhotoAlbumViewController::nextPictureId() const { return generateID::getMsgID(); }

void PhotoAlbumViewController::onAdd() {
  if (!ownAlbum() || !services_.client || uploading_ != 0) return;
  picker_ = presentPicker(*this, std::static_pointer_cast<PhotoAlbumViewController>(shared_from_this()),
                          ImagePickerSourceType::PhotoLibrary, false);
}

void PhotoAlbumViewController::imagePickerControllerDidCancel(ImagePickerController&) { dismissPicker(*this, picker_); }

void PhotoAlbumViewController::didFinishPickingImage(ImagePickerController&, std::shared_ptr<const Image> image) {
  dismissPicker(*this, picker_);
  if (!image || !ownAlbum() || !services_.client || uploading_ != 0) return;
  const auto saved = im::saveAndResizeImageToFile(*image, kUploadSide, kUploadSide);
  if (!saved) {
    Toaster::showWarning(kUploadFailed);
    return;
  }
  uploading_ = nextPictureId();
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "own album picture {} uploading", uploading_);
  services_.client->uploadGalleryImage("", saved->string(), uploading_);
  if (auto* facade = services_.facade ? services_.facade() : nullptr) {
    waiting_ = facade->switchToWaitingView(kUploading, kUploadTimeout);
    if (waiting_)
      waiting_->signalTimeout().connect(std::static_pointer_cast<PhotoAlbumViewController>(shared_from_this()),
                                        &PhotoAlbumViewController::onUploadTimeout);
  }
}

void PhotoAlbumViewController::endUpload() {
  uploading_ = 0;
  if (!waiting_) return;
  waiting_->signalTimeout().disconnectAll(this);
  waiting_->close();
  waiting_.reset();
}

void PhotoAlbumViewController::onUploadTimeout() {
  // The overlay is gone; the upload goes on, and its end still brings the picture into the album.
  if (waiting_) waiting_->signalTimeout().disconnectAll(this);
  waiting_.reset();
}

void PhotoAlbumViewController::onUploadFinished(std::int32_t pictureId) {
  if (pictureId != uploading_ || uploading_ == 0) return;
  endUpload();
  auto store = services_.store ? services_.store() : nullptr;
  album_ = store && uid_ != 0 ? store->GetPhotoAlbumByUid(uid_) : std::vector<PhotoAlbumOnePicture>{};
  const auto added = std::find_if(album_.begin(), album_.end(), [&](const auto& p) { return p.pictureId == pictureId; });
  if (added == album_.end()) {
    Toaster::showWarning(kUploadFailed);
    redraw();
    return;
  }
  // The new picture is shown as the service keeps it.
  index_ = static_cast<std::int32_t>(added - album_.begin());
  services_.client->downloadSmallPhotoWithUid(uid_, pictureId, index_);
  redraw();
}

void PhotoAlbumViewController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  if (uri != pb::ZProto_TypeFriendRemoveMyPictureAck) return;
  if (result != 0 || data.empty()) {
    Toaster::showWarning("删除照片失败");
    return;
  }
  Toaster::showOK("删除照片成功");
  const auto* removed = std::any_cast<std::int32_t>(&data.front());
  if (!removed) return;
  std::erase_if(album_, [&](const auto& picture) { return picture.pictureId == *removed; });
  if (auto store = services_.store ? services_.store() : nullptr) store->markOnePhotoAlbumDeleted(*removed);
  redraw();
}

}  // namespace zorva::app
