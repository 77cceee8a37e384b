#include "app/me/TakePictureViewController.h"

#include <filesystem>

#include "app/account/PhoneBindingKit.h"
#include "app/me/MePage.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "im/chat/PictureSaving.h"
#include "platform/NotificationCenter.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"

namespace zorva::app {

using namespace ui;

TakePictureViewController::TakePictureViewController(Services services) : services_(std::move(services)) {}

TakePictureViewController::~TakePictureViewController() { NotificationCenter::defaultCenter().removeObserver(this); }

void TakePictureViewController::loadView() {
  auto root = makeMePage(kTitle, [this] { leave(); });
  auto album = makeButton(Rect::make(20, 80, 280, 40), kFromAlbum, "btn_register_green.png", "btn_register_green_down.png");
  album->addAction([this](Control&) { pick(ImagePickerSourceType::PhotoLibrary); }, ControlEvent::TouchUpInside);
  album->setTitleColor(Color::white(), ControlState::Normal);
  root->addSubview(album);
  if (ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
    auto camera = makeButton(Rect::make(20, 132, 280, 40), kTakePhoto, "btn_register_green.png", "btn_register_green_down.png");
    camera->addAction([this](Control&) { pick(ImagePickerSourceType::Camera); }, ControlEvent::TouchUpInside);
    camera->setTitleColor(Color::white(), ControlState::Normal);
    root->addSubview(camera);
  }
  setView(root);
  std::weak_ptr<TakePictureViewController> weak = std::static_pointer_cast<TakePictureViewController>(shared_from_this());
  NotificationCenter::defaultCenter().addObserver(this, kUploadAction, nullptr, [weak](const Notification& note) {
    if (auto self = weak.lock()) self->uploadFinished(note.userInfo);
  });
}

void TakePictureViewController::pick(ImagePickerSourceType source) {
  picker_ = presentPicker(*this, std::static_pointer_cast<TakePictureViewController>(shared_from_this()), source, true);
}

void TakePictureViewController::imagePickerControllerDidCancel(ImagePickerController&) { dismissPicker(*this, picker_); }

void TakePictureViewController::didFinishPickingImage(ImagePickerController&, std::shared_ptr<const Image> image) {
  dismissPicker(*this, picker_);
  if (!image) return;
  const auto saved = im::saveAndResizeImageToFile(*image, 800, 800);
  if (!saved || !services_.upload) {
    warn(kUploadFailed);
    return;
  }
  file_ = saved->string();
  clipped_ = image;
  if (!services_.upload(*file_)) {
    file_.reset();
    clipped_.reset();
    warn(kUploadFailed);
  }
}

void TakePictureViewController::uploadFinished(const Value& values) {
  if (!file_ || !values.is_object() || values.value("picId", 0) != kPortraitPictureId) return;
  const std::string file = *std::exchange(file_, std::nullopt);
  const auto clipped = std::exchange(clipped_, nullptr);
  const bool ok = values.value("key_result", std::string()) == "result_ok";
  const std::string url = values.value("url", std::string());
  const std::int32_t own = services_.ownUid ? services_.ownUid() : 0;
  if (own == 0) {
    warn(kNotLoggedIn);
    return leave();
  }
  if (!ok || url.empty()) {
    warn(kUploadFailed);
    return leave();
  }
  auto store = services_.store ? services_.store() : nullptr;
  DBTUser row;
  row.uid = own;
  if (store)
    if (auto stored = store->GetUserByUid(own)) row = *stored;
  row.portraitUrl = url;
  if (services_.biz) services_.biz->ImUpdateMyPortrait1X1Req(url);
  if (services_.setOwnIcon) services_.setOwnIcon(file);
  if (store) store->UpdateUser(row);
  // The clipped picture, as PNG, becomes the local copy of the new address: no download of what is
  // here already.
  std::string localFile;
  if (const auto local = Utils::getLocalImageFilePath(url); local && clipped) {
    std::error_code error;
    std::filesystem::create_directories(local->parent_path(), error);
    if (!clipped->bitmap().savePng(*local))
      Utils::logf(LogModule::kUserList, LogLevel::kWarning, "own portrait not kept locally at {}", local->string());
    localFile = local->string();
  }
  services_.setOwnPortrait(url, localFile);
  leave();
}

void TakePictureViewController::leave() {
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchFromTakePictureView();
}

}  // namespace zorva::app
