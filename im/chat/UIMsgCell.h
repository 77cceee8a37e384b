#pragma once

// The view of one chat row (in the one-to-one and the group chat): the time line, the bubble, the
// message's rich text, the delivery status, the mark of an unplayed voice note and the sender's
// portrait. The chat screens reach its parts by tag only; they set every frame per message.
// UIViewAsGradient: a plain view drawn as a dark radial shade. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/ui/View.h"
#include "service/contacts/DBTUserUIRegistry.h"

namespace zorva::ui {
class Button;
class ImageView;
class Label;
class ZRichEdit;
}  // namespace zorva::ui

namespace zorva::im {

class UIMsgCell : public ui::View, public DBTUser_UI_Delegate {
  ZORVA_UI_CLASS(UIMsgCell, ui::View)
 public:
  static constexpr int kTimeTag = 201;
  static constexpr int kCellTag = 202;
  static constexpr int kBubbleTag = 203;
  static constexpr int kTextTag = 204;
  static constexpr int kStatusTag = 205;
  static constexpr int kUnplayedTag = 206;
  static constexpr int kPortraitTag = 207;
  // The rich text's features: smileys, voice notes, pictures, call records and web links.
  static constexpr std::int32_t kFeatures = 31;
  // The portrait a row shows until the sender's own is in (and for a sender without one).
  static constexpr const char* kPlaceholderPortrait = "icon_conv_qun_face.png";

  static std::shared_ptr<UIMsgCell> initWithMinWidth(std::int32_t minWidth, std::int32_t maxWidth);
  UIMsgCell(std::int32_t minWidth, std::int32_t maxWidth);
  ~UIMsgCell() override;

  // A tap on the portrait: the sender's profile, unless the sender is the user.
  void clickPortrait();
  void portraitFetched(DBTUser_UI& user) override;

  ui::Label& mTimeText() const { return *timeText_; }
  ui::ImageView& mBubbleImageView() const { return *bubble_; }
  ui::ZRichEdit& mBubbleText() const { return *text_; }
  ui::Label& mStatusText() const { return *status_; }
  ui::ImageView& mUnplayedAudioView() const { return *unplayed_; }
  ui::Button& mPortraitImgView() const { return *portrait_; }
  std::int32_t mSenderUid = 0;

 private:
  std::shared_ptr<ui::Label> timeText_;
  std::shared_ptr<ui::ImageView> bubble_;
  std::shared_ptr<ui::ZRichEdit> text_;
  std::shared_ptr<ui::Label> status_;
  std::shared_ptr<ui::ImageView> unplayed_;
  std::shared_ptr<ui::Button> portrait_;
};

class UIViewAsGradient : public ui::View {
  ZORVA_UI_CLASS(UIViewAsGradient, ui::View)
 public:
  using View::View;
  void drawRect(ui::Canvas& canvas, ui::Rect rect) override;
};

}  // namespace zorva::im
