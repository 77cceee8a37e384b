#pragma once

// The phone's system services as a desktop gives them: the image picker is a screen listing the
// photo album folder (there is no camera), the SMS composer cannot send (canSendText is false),
// the pasteboard is the clipboard, the photo album is a folder under the documents folder, and
// there is no proximity sensor.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace zorva::ui {

class ImagePickerController;
class ImageView;
class TableView;

enum class ImagePickerSourceType : int { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

class ImagePickerDelegate {
 public:
  virtual ~ImagePickerDelegate() = default;
  // The picture as picked (its pixels and size).
  virtual void didFinishPickingImage(ImagePickerController& /*picker*/, std::shared_ptr<const Image> /*image*/) {}
  virtual void imagePickerControllerDidCancel(ImagePickerController& /*picker*/) {}
};

// The photo album: a folder of pictures under the documents folder.
class PhotoAlbum {
 public:
  static std::filesystem::path folder();
  // Saves the picture as a new PNG file; the file's path, or nothing when it cannot be written.
  static std::optional<std::filesystem::path> save(const Bitmap& bitmap);
  // The album's pictures (png, jpg, jpeg, gif), newest first.
  static std::vector<std::filesystem::path> pictures();
};

// The album's pictures as a list under a bar with "取消": each row shows the picture's thumbnail
// and file name, and a tap picks it; an empty album says where pictures go. Escape cancels. With
// allowsEditing the picked picture is clipped first: the largest square of it shows framed over the
// picture, the person drags the frame along the picture's long side and takes it with "选取" (the
// delegate gets the square) or goes back to the list with "重选".
class ImagePickerController : public ViewController {
  ZORVA_UI_CLASS(ImagePickerController, ViewController)
 public:
  static constexpr int kListTag = 9101;
  static constexpr int kCancelTag = 9102;
  static constexpr int kEmptyTag = 9103;
  static constexpr double kThumbnailSide = 56;

  ImagePickerController();
  ~ImagePickerController() override;

  static bool isSourceTypeAvailable(ImagePickerSourceType type) { return type != ImagePickerSourceType::Camera; }
  ImagePickerSourceType sourceType() const { return sourceType_; }
  // False (nothing changes) for a source that is not available.
  bool setSourceType(ImagePickerSourceType type);
  bool allowsEditing = false;
  void setDelegate(std::weak_ptr<ImagePickerDelegate> delegate) { delegate_ = std::move(delegate); }

  // The files offered (the album's pictures when the picker's view loads).
  const std::vector<std::filesystem::path>& choices() const { return choices_; }
  // What a person's choice does: the file's picture goes to the delegate; false when the file is
  // not a picture (the picker stays open).
  bool pick(const std::filesystem::path& file);
  void cancel();

  // The largest square of the picture, offset pixels from its left (a wide picture) or top (a tall
  // one), the offset kept inside the picture.
  static Bitmap squareClip(const Bitmap& picture, int offset);
  static constexpr int kClipPageTag = 9104;
  static constexpr int kClipFrameTag = 9105;
  static constexpr const char* kUseClip = "选取";
  static constexpr const char* kPickAgain = "重选";
  // The clip step: whether it shows, where the square starts (pixels along the long side), moving
  // it, taking it and going back to the list.
  bool clipping() const { return clipPicture_ != nullptr; }
  int clipOffset() const { return clipOffset_; }
  void setClipOffset(int offset);
  void useClip();
  void pickAgain();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool canBecomeFirstResponder() const override { return true; }
  bool escapePressed() override;

 private:
  class List;
  std::shared_ptr<const Image> thumbnail(const std::filesystem::path& file);
  void showClipPage();
  void layoutClipFrame();
  std::shared_ptr<const Image> clipPicture_;  // the picture being clipped
  int clipOffset_ = 0;
  int panStartOffset_ = 0;
  std::shared_ptr<View> clipPage_, clipFrame_;
  std::shared_ptr<ImageView> clipView_;
  std::map<std::filesystem::path, std::shared_ptr<const Image>> thumbnails_;
  std::shared_ptr<View> empty_;
  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  std::weak_ptr<ImagePickerDelegate> delegate_;
  std::vector<std::filesystem::path> choices_;
  std::shared_ptr<List> list_;
  std::shared_ptr<TableView> table_;
};

enum class MessageComposeResult : int { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposeDelegate {
 public:
  virtual ~MessageComposeDelegate() = default;
  virtual void didFinishWithResult(class MessageComposeViewController& /*composer*/, MessageComposeResult /*result*/) {}
};

// Text messages cannot be sent from a desktop: canSendText is false, and a composer shown anyway
// can only be cancelled (or finished by a test).
class MessageComposeViewController : public ViewController {
  ZORVA_UI_CLASS(MessageComposeViewController, ViewController)
 public:
  static bool canSendText() { return false; }
  std::string body;
  std::vector<std::string> recipients;
  void setDelegate(std::weak_ptr<MessageComposeDelegate> delegate) { delegate_ = std::move(delegate); }
  void finish(MessageComposeResult result);

 private:
  std::weak_ptr<MessageComposeDelegate> delegate_;
};

// The clipboard. Without a running Qt application (some tests) it keeps the text itself.
class Pasteboard {
 public:
  static Pasteboard& general();
  std::string string() const;
  void setString(const std::string& text);

 private:
  std::string fallback_;
};

// The proximity sensor, which a desktop lacks: monitoring never turns on.
class ProximitySensor {
 public:
  static bool available() { return false; }
  static bool monitoringEnabled() { return false; }
  static void setMonitoringEnabled(bool /*enabled*/) {}
  static bool proximityState() { return false; }
};

}  // namespace zorva::ui
