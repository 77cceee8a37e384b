#include "app/me/PhotoAlbumViewController.h"

#include <algorithm>

#include "app/account/PhoneBindingKit.h"
#include "app/me/MePage.h"
#include "foundation/files/MediaFiles.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/BizClient.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"

namespace zorva::app {

using namespace ui;

PhotoAlbumViewController::PhotoAlbumViewController(Services services) : services_(std::move(services)) {}

PhotoAlbumViewController::~PhotoAlbumViewController() {
  if (services_.biz) services_.biz->removeListener(this);
  if (services_.client) services_.client->signalSmallPhotoDownloaded.disconnectAll(this);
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
  for (const auto& button : {next_, remove_}) {
    button->setTitleColor(Color::white(), ControlState::Normal);
    root->addSubview(button);
  }
  setView(root);
  if (services_.biz)
    services_.biz->addProtocolListener(std::static_pointer_cast<PhotoAlbumViewController>(shared_from_this()),
                                       {pb::ZProto_TypeFriendRemoveMyPictureAck});
  if (services_.client)
    services_.client->signalSmallPhotoDownloaded.connect(std::static_pointer_cast<PhotoAlbumViewController>(shared_from_this()),
                                                         &PhotoAlbumViewController::onPictureDownloaded);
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
  if (auto store = services_.store ? services_.store() : nullptr) store->deleteOnePhotoAlbum(*removed);
  redraw();
}

}  // namespace zorva::app
